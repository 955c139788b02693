// The window's close request and the orderly exit of the controller, with
// the process end recorded instead of done.
#include <QtCore/QFileInfo>

#include "common/credential_store.h"
#include "common/mac_os.h"
#include "common/preferences.h"
#include "common/system_settings_journal.h"
#include "controller_fixture.h"
#include "plugins/system_proxy.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;

namespace {

// Records what the exit asked of the system proxy.
class RecordingProxy final : public plugins::ProxyPlatform
{
public:
    QCoro::Task<std::optional<bool>> startProxy(int, QStringList) override { co_return true; }
    QCoro::Task<std::optional<bool>> stopProxy(int) override
    {
        ++stops;
        co_return true;
    }
    int stops = 0;
};

} // namespace

// Gathers the three traces that closing the window can leave: window hides, stops of the system
// proxy, and recorded exit codes. Together they tell a minimise (hides grows, exits stays empty)
// from a real exit (exits holds its code).
class ExitTest : public ControllerTest
{
protected:
    app::AppController &controllerWithExit()
    {
        app::AppControllerOptions options;
        options.hideWindow = [this] { ++hides; };
        // The exit callback just records the code, so the test process lives on and can check what
        // the controller left behind.
        options.exitOptions = {
            .watchdog = 3s, .realTimeBackstop = std::nullopt, .exit = [this](int code) { exits.push_back(code); }};
        return makeController(std::move(options));
    }

    void setMinimizeOnExit(bool value)
    {
        providers::notifier(providers::appSettingProvider)->updateState([value](const models::AppSettingProps &props) {
            return props.copyWith({.minimizeOnExit = value});
        });
    }

    [[nodiscard]] bool configSaved()
    {
        // Two optionals are flattened here: the outer one is empty when the read gave no result,
        // the inner one when no config is stored. Both count as not saved.
        return driveTask(preferences.getConfig()).value.value_or(std::nullopt).has_value();
    }

    testing_support::StoredState stored{harness.rootPath()};
    // A reference into stored, which therefore has to be declared first.
    common::Preferences &preferences = stored.preferences();
    RecordingProxy proxy;
    // Members are destroyed in reverse order, so this scope ends while the recorder it was given
    // still exists.
    common::ScopedInstance<plugins::ProxyPlatform> proxyInstalled{proxy};
    int hides = 0;
    std::vector<int> exits;
};

TEST_F(ExitTest, closingTheWindowHidesItOrExitsOrDoesNothingWhileBlocked)
{
    useProfile();
    controllerWithExit();
    startProxy();

    // While blocked, the request still completes, but it neither hides the window nor saves the
    // config.
    controller->backBlock();
    ASSERT_TRUE(driveTask(controller->handleBackOrExit()).done);
    EXPECT_EQ(hides, 0);
    EXPECT_FALSE(configSaved());
    controller->unBackBlock();

    // Minimising saves the config and hides the window, and leaves the core connected and the
    // start time set.
    setMinimizeOnExit(true);
    ASSERT_TRUE(driveTask(controller->handleBackOrExit()).done);
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(configSaved());
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(coreController->isCompleted());
    EXPECT_TRUE(state.startTime().has_value());

    setMinimizeOnExit(false);
    ASSERT_TRUE(driveTask(controller->handleBackOrExit()).done);
    EXPECT_EQ(exits, std::vector<int>({0}));
    EXPECT_EQ(proxy.stops, 1);
    EXPECT_FALSE(coreController->isCompleted());
    EXPECT_FALSE(QFileInfo::exists(harness.socketPath()));
    // The exit is one-way: a second request starts nothing.
    ASSERT_TRUE(driveTask(controller->handleExit()).done);
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_EQ(proxy.stops, 1);
}
