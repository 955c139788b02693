// The process-wide state every updater test runs with: the running build
// that requests name in their user agent.
#include <gtest/gtest.h>

#include "core/global_state.h"

namespace {

class UpdaterEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        _state = std::make_unique<core::GlobalState>();
        _state->setBuildNumber(100);
        core::GlobalState::setInstance(_state.get());
    }
    void TearDown() override
    {
        core::GlobalState::setInstance(nullptr);
        _state.reset();
    }

private:
    std::unique_ptr<core::GlobalState> _state;
};

const auto *const registered = ::testing::AddGlobalTestEnvironment(new UpdaterEnvironment);

} // namespace
