// The process-wide state every updater test runs with: the running build
// that requests name in their user agent.
#include <optional>

#include <gtest/gtest.h>

#include "common/process_instance.h"
#include "core/global_state.h"

namespace {

class UpdaterEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        _state = std::make_unique<core::GlobalState>();
        _state->setBuildNumber(100);
        _stateInstalled.emplace(*_state);
    }
    void TearDown() override
    {
        _stateInstalled.reset();
        _state.reset();
    }

private:
    std::unique_ptr<core::GlobalState> _state;
    std::optional<common::ScopedInstance<core::GlobalState>> _stateInstalled;
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new UpdaterEnvironment);

} // namespace
