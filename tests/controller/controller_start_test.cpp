// The controller's start after the first frame, against the stand-in core,
// and the deep links that offer a profile, against a loopback server.
#include <QtCore/QDir>
#include <QtCore/QFile>

#include "common/credential_store.h"
#include "common/preferences.h"
#include "common/process_instance.h"
#include "controller_fixture.h"
#include "fake_http_server.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace controller_testing;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;

namespace {

// A minimal profile with a single proxy. The saved file is compared with these bytes, so the
// download must be stored unchanged.
const QByteArray linkedProfile = "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 1}\n";

} // namespace

// Adds to the base fixture a loopback server with one profile, a preference store under the
// harness root and recorders for the controller's callbacks. The tests call init or a link
// handler, then compare the recorded steps, questions and files.
class ControllerStartTest : public ControllerTest
{
protected:
    ControllerStartTest() { server.route("GET", "/linked.yaml", FakeResponse::text(linkedProfile)); }
    // The controller whose every outside effect is recorded in order.
    app::AppController &makeRecordingController()
    {
        app::AppControllerOptions options;
        // The callbacks append to the fixture's list through this, so the fixture must outlive the
        // controller's use of them.
        options.installErrorHandler = [this] { steps.append(u"errorHandler"_s); };
        options.updateTrayMenu = [this](const models::TrayState &) { steps.append(u"tray"_s); };
        options.updateAutoLaunchStatus = [this](bool enabled) -> QCoro::Task<void> {
            steps.append(enabled ? u"autoLaunch on"_s : u"autoLaunch off"_s);
            co_return;
        };
        options.showWindow = [this] { steps.append(u"showWindow"_s); };
        options.localIpAddress = [] { return u"10.0.0.7"_s; };
        options.hideWindow = [this] { steps.append(u"hideWindow"_s); };
        options.writeUpdateHealthyMarker = [this]() -> QCoro::Task<void> {
            // The core is connected before the marker is written.
            steps.append(coreController->isCompleted() ? u"healthyMarker after core"_s : u"healthyMarker"_s);
            co_return;
        };
        options.startUpdateChecks = [this] {
            // As with the marker, the flag is read when the checks start, which ties their place
            // in the order to init being set.
            const bool init = providers::read(providers::initProvider);
            steps.append(init ? u"updateChecks after init"_s : u"updateChecks"_s);
        };
        options.askMessage = [this](app::MessageRequest request) -> QCoro::Task<std::optional<bool>> {
            asked.push_back(request);
            // The answer is read when the question is asked, so a test can change it between links
            // without a new controller.
            co_return answer;
        };
        options.listenForLinks = [this](std::function<void(const QString &)> callback) {
            // Keeps the controller's callback so that a test can play the part of the system
            // opening a link by calling it with a URL.
            linkCallback = std::move(callback);
        };
        return makeController(std::move(options));
    }

    // Goes through the notifier, as a change made in the running application does. Settings that
    // init acts on must be set before init runs.
    void setAppSetting(models::AppSettingPropsChanges changes)
    {
        providers::notifier(providers::appSettingProvider)->updateState([&](const models::AppSettingProps &props) {
            return props.copyWith(changes);
        });
    }

    FakeHttpServer server;
    testing_support::StoredState stored{harness.rootPath()};
    // Refers into the store above, so it has to stay declared after it.
    common::Preferences &preferences = stored.preferences();
    QStringList steps;
    std::vector<app::MessageRequest> asked;
    // How the user answers every question.
    std::optional<bool> answer = true;
    std::function<void(const QString &)> linkCallback;
};

TEST_F(ControllerStartTest, initRunsItsStepsInOrderAndLeavesAStoppedProxyWithOneConnectionCheck)
{
    makeRecordingController();
    // The counter is compared with its value before init, so the test does not depend on where it
    // starts.
    const qint64 checksBefore = providers::read(providers::checkIpNumProvider);
    const auto init = driveTask(controller->init());
    ASSERT_TRUE(init.done);
    ASSERT_FALSE(init.error) << init.errorText().toStdString();
    // The whole list is compared, so an extra, repeated or swapped step fails as well as a missing
    // one.
    EXPECT_EQ(steps, (QStringList{u"errorHandler"_s, u"tray"_s, u"autoLaunch off"_s, u"showWindow"_s,
                                  u"healthyMarker after core"_s, u"updateChecks after init"_s}));
    EXPECT_TRUE(providers::read(providers::initProvider));
    EXPECT_EQ(providers::read(providers::coreStatusProvider), CoreStatus::connected);
    // The core was initialised and never asked to listen.
    EXPECT_TRUE(harness.waitForRequest("initClash"));
    EXPECT_TRUE(harness.requests("startListener").empty());
    EXPECT_FALSE(state.startTime().has_value());
    // A stopped proxy asks for a connection check.
    EXPECT_TRUE(drive([&] { return providers::read(providers::checkIpNumProvider) > checksBefore; }));
    // The local address is read at start, with no change of network.
    EXPECT_TRUE(drive([&] { return providers::read(providers::localIpProvider) == u"10.0.0.7"_s; }));
}

// Silent launch swaps showWindow for hideWindow, and auto run makes the core listen and sets a
// start time; neither keeps the update checks from starting after init.
TEST_F(ControllerStartTest, aSilentLaunchHidesTheWindowAndAutoRunStartsTheProxy)
{
    setAppSetting({.silentLaunch = true, .autoRun = true});
    makeRecordingController();
    const auto init = driveTask(controller->init());
    ASSERT_FALSE(init.error) << init.errorText().toStdString();
    EXPECT_TRUE(steps.contains(u"hideWindow"_s));
    EXPECT_FALSE(steps.contains(u"showWindow"_s));
    EXPECT_TRUE(harness.waitForRequest("startListener"));
    EXPECT_TRUE(state.startTime().has_value());
    EXPECT_TRUE(steps.contains(u"updateChecks after init"_s));
}

TEST_F(ControllerStartTest, aConfirmedLinkReplacesTheOtherProfilesAndSaysItWasAddedOrUpdated)
{
    makeRecordingController();
    ASSERT_FALSE(driveTask(controller->tryStartCore()).error);
    // Three profiles exist before the link.
    for (const QString &id : {u"1"_s, u"2"_s, u"3"_s}) {
        providers::notifier(providers::profilesProvider)->setProfile(models::Profile(id, 3600s, {}));
    }
    controller->initLink();
    ASSERT_TRUE(linkCallback);
    const QString url = server.url(u"/linked.yaml"_s).toString();
    const QStringList ids{u"1"_s, u"2"_s, u"3"_s};
    // The same link twice: the second replaces the first's profile, no copy.
    for (const QString &said : {u"Profile added"_s, u"Profile updated"_s}) {
        SCOPED_TRACE(said.toStdString());
        notified.clear();
        linkCallback(url);
        // The callback returns before the work is done, so the notification is the sign that the
        // profile has been handled.
        ASSERT_TRUE(drive([&] { return !notified.empty(); }));
        EXPECT_EQ(notified, std::vector<QString>{said});
        const auto profiles = providers::read(providers::profilesProvider);
        ASSERT_EQ(profiles.size(), 1u);
        const models::Profile &added = profiles[0];
        // The linked profile gets an id of its own instead of taking over one of the replaced
        // ones.
        EXPECT_FALSE(ids.contains(added.id()));
        EXPECT_EQ(added.url(), url);
        EXPECT_EQ(providers::read(providers::currentProfileIdProvider), std::optional<QString>(added.id()));
        QFile file(home() + u"/profiles/"_s + added.id() + u".yaml"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), linkedProfile);
        // One file: the replaced profiles' files are gone.
        EXPECT_TRUE(drive([&] {
            return QDir(home() + u"/profiles"_s).entryList({u"*.yaml"_s}, QDir::Files).size() == 1;
        })) << QDir(home() + u"/profiles"_s).entryList().join(u", "_s).toStdString();
    }
    // The question is asked once per link, the repeated one included, and shows the URL the
    // profile comes from.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, u"Add profile"_s);
    EXPECT_EQ(asked[0].emphasised, url);
}

// An explicit no and a dialog closed without an answer are different values, false and empty, but
// both must stop the link.
TEST_F(ControllerStartTest, aLinkThatIsCancelledOrDismissedAddsNothing)
{
    makeRecordingController();
    for (const std::optional<bool> reply : {std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(reply ? "cancelled" : "dismissed");
        answer = reply;
        asked.clear();
        const auto handled = driveTask(controller->handleInstallConfigLink(server.url(u"/linked.yaml"_s).toString()));
        ASSERT_TRUE(handled.done);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_TRUE(providers::read(providers::profilesProvider).empty());
        // Nothing is fetched before the user agrees. The server's record is not reset between
        // rounds, so the second check covers both.
        EXPECT_TRUE(server.requests().empty());
    }
}

// When the store cannot be opened, init asks whether to clear it; on a no the application exits
// with code 0 and the remaining steps are skipped.
TEST_F(ControllerStartTest, anUnusablePreferenceStoreAsksThenEndsTheApplication)
{
    // A store whose directory is a file never opens.
    QFile blocker(harness.rootPath() + u"/blocked"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    common::Preferences broken{
        common::PreferencesOptions{.filePath = harness.rootPath() + u"/blocked/preferences.json"_s}};
    // Makes the unusable store the installed one until the end of the test. It is declared after
    // the store, so it is destroyed first and never refers to a dead object.
    const common::ScopedInstance brokenInstalled{broken};
    app::AppControllerOptions options;
    std::vector<int> exits;
    options.exitOptions.realTimeBackstop = std::nullopt;
    // Records the exit code instead of ending the process, so the test can go on and check what
    // happened. No real-time backstop is set, as the process is meant to keep running.
    options.exitOptions.exit = [&exits](int code) { exits.push_back(code); };
    options.askMessage = [this](app::MessageRequest request) -> QCoro::Task<std::optional<bool>> {
        asked.push_back(request);
        co_return false;
    };
    options.showWindow = [this] { steps.append(u"showWindow"_s); };
    makeController(std::move(options));
    const auto init = driveTask(controller->init());
    ASSERT_TRUE(init.done);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, u"The cache is corrupt. Do you want to clear it?"_s);
    EXPECT_EQ(exits, std::vector<int>{0});
    // Nothing after the check ran: no core was started.
    EXPECT_TRUE(harness.records().empty());
    EXPECT_FALSE(providers::read(providers::initProvider));
}
