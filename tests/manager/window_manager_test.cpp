/*
 * Checks how window events, settings and host calls turn into saves, frame pauses, launch-at-login
 * changes and exits. A fake window holds a position and size, records what it is asked to do, and
 * raises events to its listeners; the WindowManager under test answers through hooks that write to
 * a log. Waiting is done by advancing the fixture's clock, so delays can be checked to the
 * millisecond. The last tests leave out the manager and drive AutoLaunch over a messenger whose
 * handler plays the host.
 */
#include "manager/window_manager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>

#include <gtest/gtest.h>

#include "app_state_test_support.h"
#include "common/auto_launch.h"
#include "common/debouncer.h"
#include "common/host_channels.h"
#include "common/method_channel.h"
#include "common/process_instance.h"
#include "common/window.h"
#include "plugins/pelvane_manager.h"
#include "providers/config_save.h"
#include "providers/settings_providers.h"
#include "task_runner.h"

using namespace providers;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

namespace names = common::host_channels;

// The window service as a record: a position and size the test sets, and
// what the application asked of it.
class FakeWindow final : public common::WindowService
{
public:
    void show() override
    {
        visible = true;
        calls.append(u"show"_s);
    }
    void hide() override
    {
        visible = false;
        calls.append(u"hide"_s);
    }
    void focus() override { calls.append(u"focus"_s); }
    [[nodiscard]] std::optional<bool> isVisible() const override { return visible; }
    void setSkipTaskbar(bool skip) override { calls.append(skip ? u"skipTaskbar"_s : u"taskbar"_s); }
    [[nodiscard]] QPoint position() const override { return where; }
    [[nodiscard]] QSize size() const override { return extent; }
    [[nodiscard]] bool isMaximized() const override { return false; }
    void maximize() override { }
    void unmaximize() override { }
    void startDragging() override { }
    void stopFrames() override { frames.append(u"stop"_s); }
    void startFrames() override { frames.append(u"start"_s); }

    void moveTo(QPoint point)
    {
        where = point;
        // The new position is stored before listeners are told, because the event carries no
        // coordinates and a listener has to ask position() for them. resizeTo keeps the same
        // order.
        notify([](common::WindowListener &listener) { listener.onWindowMoved(); });
    }
    void resizeTo(QSize size)
    {
        extent = size;
        notify([](common::WindowListener &listener) { listener.onWindowResized(); });
    }
    void event(void (common::WindowListener::*handler)())
    {
        // Raises an event that takes no arguments, named by a pointer to the listener's method,
        // without changing the window's recorded state.
        notify([handler](common::WindowListener &listener) { (listener.*handler)(); });
    }

    std::optional<bool> visible = false;
    QPoint where;
    QSize extent{680, 580};
    QStringList calls;
    QStringList frames;
};

class WindowManagerTest : public app_state_test::AppStateTest
{
protected:
    // Members are initialized in declaration order, not in the order of this list, so window has
    // to stay declared before render and both before mainWindow, which takes them.
    WindowManagerTest() : render(window), mainWindow(window, &render, [this](int code) { exitCodes.append(code); }) { }

    manager::WindowManagerHooks hooks()
    {
        return {
            .handleBackOrExit = [this] { done.append(u"backOrExit"_s); },
            .handleExit = [this] { done.append(u"exit"_s); },
            .savePreferencesDebounce = [this] { done.append(u"save"_s); },
            .updateAutoLaunch = [this](bool wanted) { done.append(wanted ? u"autoLaunch on"_s : u"autoLaunch off"_s); },
        };
    }

    static void setAutoLaunch(bool on)
    {
        notifier(appSettingProvider)->updateState([on](const models::AppSettingProps &props) {
            return props.copyWith({.autoLaunch = on});
        });
    }

    common::BinaryMessenger messenger;
    FakeWindow window;
    common::Render render;
    common::Window mainWindow;
    QStringList done;
    QList<int> exitCodes;
    common::ScopedInstance<common::Render> renderInstalled{render};
    common::ScopedInstance<common::Window> windowInstalled{mainWindow};
    common::ScopedInstance<common::BinaryMessenger> messengerInstalled{messenger};
};

} // namespace

TEST_F(WindowManagerTest, movesAndResizesReachTheSettingsAndOneSaveFollows)
{
    manager::WindowManager manager(hooks(), &window, nullptr);
    // The configuration's saves, 3 s after the last change as production has them.
    int saved = 0;
    // Each settings change that reaches the listener restarts one shared wait under the
    // savePreferences tag, so a burst ends in a single save.
    providers::ConfigSaveListener saves([&] {
        common::debouncer().call(
            FunctionTag::savePreferences, [&] { ++saved; }, providers::savePreferencesDelay);
    });

    window.moveTo({100, 40});
    time->advance(1s);
    window.resizeTo({700, 620});
    time->advance(1s);
    window.moveTo({120, 50});
    // The settings hold the last values at once, without waiting for the save: x = 120 becomes
    // left and y = 50 becomes top.
    EXPECT_EQ(read(windowSettingProvider),
              models::WindowProps({.width = 700, .height = 620, .top = 50.0, .left = 120.0}));

    // The changes fall at 0, 1 and 2 s, so the save is due 3 s after the last one, at 5 s. This
    // step ends at 4.999 s, the next at 5 s.
    time->advance(2999ms);
    EXPECT_EQ(saved, 0);
    time->advance(1ms);
    EXPECT_EQ(saved, 1);
    time->advance(10s);
    EXPECT_EQ(saved, 1);
}

TEST_F(WindowManagerTest, framesPauseFiveSecondsAfterHidingUnlessShownAgain)
{
    manager::WindowManager manager(hooks(), &window, nullptr);
    app_state_test::LogCapture log;

    // Hidden and shown again within 5 s: frames never stop.
    mainWindow.hide();
    time->advance(4s);
    mainWindow.show();
    time->advance(10s);
    EXPECT_TRUE(window.frames.isEmpty());

    // Two hides 3 s apart: one pause, 5 s after the first.
    mainWindow.hide();
    time->advance(3s);
    mainWindow.hide();
    // This reaches 4.999 s after the first hide and the next step 5 s. Had the second hide
    // restarted the wait, the pause would come at 8 s; the 10 s that follow pass that point and
    // show that no second pause comes.
    time->advance(1999ms);
    EXPECT_TRUE(window.frames.isEmpty());
    time->advance(1ms);
    EXPECT_EQ(window.frames, QStringList{u"stop"_s});
    EXPECT_TRUE(render.isPaused());
    time->advance(10s);
    EXPECT_EQ(log.count(u"pause"_s), 1);

    // Showing resumes at once and draws a frame.
    mainWindow.show();
    EXPECT_EQ(window.frames, QStringList({u"stop"_s, u"start"_s}));
    EXPECT_EQ(log.count(u"resume"_s), 1);
    // Earlier hides and shows are in the record too, so only the last three calls are compared.
    EXPECT_EQ(window.calls.mid(window.calls.size() - 3), QStringList({u"show"_s, u"focus"_s, u"taskbar"_s}));
}

TEST_F(WindowManagerTest, minimizeSavesAndPausesRestoreAndFocusResume)
{
    manager::WindowManager manager(hooks(), &window, nullptr);
    window.event(&common::WindowListener::onWindowMinimize);
    // The save is asked for at once, while the pause waits five seconds.
    EXPECT_EQ(done, QStringList{u"save"_s});
    time->advance(5s);
    EXPECT_TRUE(render.isPaused());
    window.event(&common::WindowListener::onWindowRestore);
    EXPECT_FALSE(render.isPaused());

    window.event(&common::WindowListener::onWindowMinimize);
    time->advance(5s);
    window.event(&common::WindowListener::onWindowFocus);
    EXPECT_FALSE(render.isPaused());
    // Two rounds of minimizing give two stop and start pairs: the first ended by restore, the
    // second by focus. Neither needs the window to be shown through mainWindow.
    EXPECT_EQ(window.frames, QStringList({u"stop"_s, u"start"_s, u"stop"_s, u"start"_s}));

    window.event(&common::WindowListener::onWindowClose);
    EXPECT_EQ(done.last(), u"backOrExit"_s);
}

TEST_F(WindowManagerTest, launchAtLoginFollowsTheLastToggleOfABurst)
{
    manager::WindowManager manager(hooks(), &window, nullptr);
    setAutoLaunch(true);
    time->advance(200ms);
    setAutoLaunch(false);
    time->advance(200ms);
    setAutoLaunch(true);
    // The last toggle came at 400 ms, and the hook runs 600 ms after it. The value switched off in
    // between never reaches the hook.
    time->advance(599ms);
    EXPECT_TRUE(done.isEmpty());
    time->advance(1ms);
    EXPECT_EQ(done, QStringList{u"autoLaunch on"_s});
    // Another setting changes nothing.
    notifier(appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showTrayTitle = true});
    });
    time->advance(1s);
    EXPECT_EQ(done.size(), 1);
}

TEST_F(WindowManagerTest, hostQuitRequestRunsTheExitOncePerCallAndTaskbarNothing)
{
    plugins::PelvaneManager pelvane(&messenger);
    // Plays the host's side: it calls over the same channel name and messenger that the
    // PelvaneManager was given.
    const common::MethodChannel host(names::pelvane, &messenger);
    {
        manager::WindowManager manager(hooks(), &window, &pelvane);
        const auto taskbar = testing_support::runTask(host.invokeMethod(names::taskbarCreated));
        EXPECT_TRUE(taskbar.value->isSuccess());
        EXPECT_TRUE(done.isEmpty());
        const auto quit = testing_support::runTask(host.invokeMethod(names::shouldTerminate));
        EXPECT_TRUE(quit.value->isSuccess());
        EXPECT_EQ(done, QStringList{u"exit"_s});
    }
    // Nobody listens: the request does nothing.
    const auto unheard = testing_support::runTask(host.invokeMethod(names::shouldTerminate));
    // The call still succeeds because pelvane outlives the inner block and answers it; the exit
    // hook is not run again, as the manager that passed the request on is gone.
    EXPECT_TRUE(unheard.value->isSuccess());
    EXPECT_EQ(done, QStringList{u"exit"_s});
}

TEST(AutoLaunchTest, updateStatusChangesTheRegistrationOnlyWhenItDiffers)
{
    common::BinaryMessenger messenger;
    bool registered = true;
    QList<bool> changes;
    // The channel object is a temporary, yet later calls reach the handler, so the registration
    // lives in the messenger under the channel's name. The handler refers to registered and
    // changes, which must exist as long as calls can arrive.
    common::MethodChannel(names::launchAtLogin, &messenger)
        .setMethodCallHandler([&](const common::MethodCall &call, const common::ReplyCallback &reply) {
            if (call.method == names::launchAtLoginIsEnabled) {
                reply(common::MethodResult::success(registered));
                return;
            }
            registered = call.arguments.toMap().value(names::launchAtLoginEnabledKey).toBool();
            changes.append(registered);
            reply(common::MethodResult::success());
        });
    const common::AutoLaunch autoLaunch(&messenger);

    ASSERT_TRUE(testing_support::runTask(autoLaunch.updateStatus(true)).done);
    // Lets pending events run first, so that a change sent late would be seen before the list is
    // found empty.
    testing_support::VirtualScheduler::flushEvents();
    EXPECT_TRUE(changes.isEmpty());

    ASSERT_TRUE(testing_support::runTask(autoLaunch.updateStatus(false)).done);
    // Waits for the change to arrive instead of assuming that it has been handled once the update
    // task is done.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QList<bool>{false});
    EXPECT_FALSE(*testing_support::runTask(autoLaunch.isEnable()).value);
}

TEST(AutoLaunchTest, hostFailureReachesTheCaller)
{
    common::BinaryMessenger messenger;
    // With nobody answering, the query ends in an error rather than in a plain false, so a caller
    // can tell a missing host from a disabled launch at login.
    const common::AutoLaunch autoLaunch(&messenger);
    // No handler at all.
    EXPECT_FALSE(testing_support::runTask(autoLaunch.isEnable()).errorText().isEmpty());
    common::MethodChannel(names::launchAtLogin, &messenger)
        .setMethodCallHandler([](const common::MethodCall &, const common::ReplyCallback &reply) {
            reply(common::MethodResult::error(names::launchAtLoginFailed, u"Cannot write"_s));
        });
    const auto outcome = testing_support::runTask(autoLaunch.enable());
    EXPECT_TRUE(outcome.errorText().contains(u"Cannot write"_s));
}
