// The controller's update flow with recording dialogs: prompts, the download
// with its progress and failure dialogs, the routing of the package hosts,
// the hand-off to the real installer on a temporary installation, and what
// the next start reports.
#include <deque>

#include <QtCore/QFileInfo>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "controller_fixture.h"
#include "fake_http_server.h"
#include "installed_bundle.h"
#include "l10n/generated/app_localizations.h"
#include "package_fixture.h"
#include "providers/runtime_providers.h"
#include "updater/desktop_installer.h"
#include "updater/download_manager.h"
#include "updater/update_coordinator.h"
#include "updater/update_dialogs.h"
#include "updater/update_progress_dialog.h"

using namespace controller_testing;
using testing_support::FakeFile;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using updater::AppUpdateInfo;
using updater::UpdateDecision;
using updater::UpdateDecisionKind;
using updater::UpdateMessage;
using updater_testing::readAll;

namespace {

// Records every message and progress dialog and answers with the scripted
// actions in order (none once they run out). A progress dialog is cancelled
// at once when asked to.
class RecordingDialogs final : public updater::UpdateDialogs
{
public:
    // A dialog that stays open until the flow itself calls close(): closed() waits on the
    // completer that close() completes, so awaiting it never ends by a user action here.
    class Handle final : public pannel::DialogHandle
    {
    public:
        void close() override { _closed.complete({}); }
        QCoro::Task<void> closed() override
        {
            // The future is held in a local so that it lives in the coroutine frame for as long as
            // the wait is suspended.
            auto done = _closed.future();
            co_await done;
        }

    private:
        common::Completer<common::Unit> _closed;
    };

    // Takes the next scripted answer from the front of the queue. With answers {updateNow, none}
    // the first message gets updateNow, the second gets none, and a third also gets none because
    // the queue is empty. A flow that prompts again therefore ends instead of hanging.
    QCoro::Task<std::optional<QString>> showMessage(UpdateMessage message) override
    {
        // The hook runs before the message is recorded, so while it runs `messages` does not yet
        // hold the one being shown.
        if (onShow) {
            onShow();
        }
        messages.push_back(message);
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
    // Returns at once with an open handle, so the flow goes on with its download while the dialog
    // counts as shown. The model is looked at only to script a cancel; a model of another type is
    // recorded by name and otherwise left alone.
    std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override
    {
        progressDialogs.push_back(dialogName);
        auto *progress = qobject_cast<updater::UpdateProgressModel *>(model);
        if (cancelProgress && progress) {
            // The user cancels once the download is under way.
            QObject::connect(progress, &updater::UpdateProgressModel::changed, progress, [progress] {
                // `changed` fires for other states too. Cancelling waits for the downloading
                // state, so that a transfer is really cut off rather than a flow that has not
                // begun one.
                if (std::holds_alternative<updater::UpdateFlowDownloading>(progress->state())) {
                    progress->cancel();
                }
            });
        }
        return std::make_shared<Handle>();
    }
    [[nodiscard]] bool isMounted() const override { return mounted; }

    // The text keys of what was asked, in order: the confirm action of each message.
    [[nodiscard]] QStringList confirms() const
    {
        // Gives a whole conversation as one list: a prompt, a failed download and a new prompt
        // read as updateNow, retry, updateNow.
        QStringList keys;
        for (const auto &message : messages) {
            keys.append(message.confirmAction);
        }
        return keys;
    }

    std::vector<UpdateMessage> messages;
    std::deque<std::optional<QString>> answers;
    // Runs as each message is shown, before it is answered.
    std::function<void()> onShow;
    QStringList progressDialogs;
    bool cancelProgress = false;
    bool mounted = true;
};

// Plays the update API. The script and the counter are shared pointers taken by value, so the
// coroutine frame keeps them alive even if a check outlives its caller. The script must hold at
// least one entry, because front() on an empty deque is undefined.
QCoro::Task<updater::UpdateFetchResult> answerFrom(std::shared_ptr<std::deque<nlohmann::json>> script,
                                                   std::shared_ptr<int> count)
{
    ++*count;
    nlohmann::json body = script->front();
    // The last entry is never removed. With [A, B] the first check gets A and every later one gets
    // B, so a test need not know how many checks follow.
    if (script->size() > 1) {
        script->pop_front();
    }
    co_return updater::UpdateFetchResult{200, body, QString()};
}

// Builds the body from the updater's own cache format, so the tests do not spell out its fields.
// Dumping and parsing again gives a plain nlohmann::json as the script stores it.
nlohmann::json answerOf(const std::optional<AppUpdateInfo> &release, const QString &fallback = {})
{
    return nlohmann::json::parse(updater::UpdateCheckResponse{release, fallback}.toCacheJson().dump());
}

// Runs the controller's update flow with its outer edges replaced: dialogs are scripted, links and
// exits are recorded, and checks read `script` instead of the network. Downloads go through a
// local HTTP server. A test first calls makeUpdating() or runInstalled(), then sets answers and
// drives one flow task at a time with run().
class UpdateFlowTest : public ControllerTest
{
protected:
    // The build number here and `runningBuild` both start at 100 and have to agree: the
    // controller's state reads the one, the update checks the other.
    UpdateFlowTest()
    {
        state.setBuildNumber(100);
        state.setPackageInfo({u"Qel"_s, u"1.0"_s, u"100"_s});
    }
    // The checks' callbacks read members of this fixture, so they are stopped before any member is
    // destroyed.
    ~UpdateFlowTest() override { checks.stop(); }

    // Creates the controller with recording hooks. The update directory must be settled before
    // this call, because the signing key is registered for whatever updatesDir() returns at that
    // moment.
    app::AppController &makeUpdating(QString executablePath = {})
    {
        executable = std::move(executablePath);
        app::AppControllerOptions options;
        options.updateDialogs = dialogs;
        options.openUrl = [this](const QUrl &url) { opened.append(url); };
        // The member is read on each call, not copied, so a test can move the executable after the
        // controller exists.
        options.executablePath = [this] { return executable; };
        // Only counts the request to exit. The test process has to live on to look at what the
        // installer did.
        options.exitForUpdate = [this]() -> QCoro::Task<void> {
            ++exits;
            co_return;
        };
        auto &made = makeController(std::move(options));
        providers::notifier(providers::initProvider)->setValue(true);
        // Packages are signed with the test key, so the download manager of this directory needs
        // its public half to accept them.
        updater::DownloadManager::forDir(updatesDir())
            .setPublicKey(updater_testing::SigningKey::instance().publicBase64());
        return made;
    }

    // Build 100 installed in a bundle whose home holds the update directory
    // the installer uses, the controller running from it.
    struct Installed
    {
        // The order of these members matters: `home` takes its directory from `bundle`, and
        // `homeInstalled` refers to `home`. They are destroyed in reverse, so the installed
        // instance ends before the path object it points to.
        updater_testing::InstalledBundle bundle;
        common::AppPath home{common::AppPathOverrides{.homeDir = bundle.homeDir()}};
        common::ScopedInstance<common::AppPath> homeInstalled{home};
    };
    // The caller must keep the returned object for the whole test, since it owns both the bundle
    // and the installed home path.
    std::unique_ptr<Installed> runInstalled()
    {
        auto installed = std::make_unique<Installed>();
        // Set before makeUpdating(), which registers the signing key for the directory that
        // updatesDir() then names.
        updatesOverride = installed->bundle.updatesDir();
        installed->bundle.install(100);
        makeUpdating(installed->bundle.executable());
        return installed;
    }

    // What the next check of the update API answers (the last one stays).
    void answer(const std::optional<AppUpdateInfo> &release, const QString &fallback = {})
    {
        // Replaces the standing answer: the script starts as [no release], becomes [no release,
        // build 200] after the push, and [build 200] once the old front is dropped.
        script->push_back(answerOf(release, fallback));
        if (script->size() > 1 && !scriptQueued) {
            script->pop_front();
        }
    }
    // Answers in order, one per check.
    void answerInOrder(std::initializer_list<nlohmann::json> bodies)
    {
        script->clear();
        script->insert(script->end(), bodies);
        scriptQueued = true;
    }

    // The release is computed from the same bytes the server hands out, so a download of it
    // matches its description. Tests that want a failure build the release and the route
    // separately.
    AppUpdateInfo serve(const QByteArray &content, qint64 build, bool mandatory = false)
    {
        server.fileRoute("/r/App.zip", std::make_shared<FakeFile>(FakeFile{content, "\"p\"", false, {}}));
        AppUpdateInfo release = updater_testing::releaseOf(content, build, server.url(u"/r/App.zip"_s).toString());
        release.mandatory = mandatory;
        return release;
    }

    [[nodiscard]] QString updatesDir() const
    {
        return updatesOverride.isEmpty() ? home() + u"/updates"_s : updatesOverride;
    }
    [[nodiscard]] QString updateLog() const { return QString::fromUtf8(readAll(updatesDir() + u"/updater.log"_s)); }
    // The application's lines of the update log without their prefix.
    [[nodiscard]] QStringList logLines() const
    {
        QStringList lines;
        for (const QString &line : updateLog().split(u'\n', Qt::SkipEmptyParts)) {
            // The marker "] app: " is seven characters long, hence the 7: a line ending in "] app:
            // launch: build=100 version=1.0" becomes "launch: build=100 version=1.0".
            lines.append(line.mid(line.indexOf(u"] app: "_s) + 7));
        }
        return lines;
    }
    [[nodiscard]] nlohmann::json prefs() const
    {
        // Exceptions are turned off, so text that is not JSON gives a discarded value. Callers
        // that expect no preferences check is_discarded() first.
        return nlohmann::json::parse(readAll(updatesDir() + u"/updater_prefs.json"_s).toStdString(), nullptr, false);
    }

    // Drives one flow task to its end and fails if it hangs or throws. A failed ASSERT leaves only
    // this helper, so the calling test still goes on to its own checks.
    void run(QCoro::Task<void> task)
    {
        const auto outcome = driveTask(std::move(task));
        ASSERT_TRUE(outcome.done);
        ASSERT_FALSE(outcome.error) << outcome.errorText().toStdString();
    }

    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    // Starts with one "no release" answer, so that a check made before any answer() call finds an
    // entry to read.
    std::shared_ptr<std::deque<nlohmann::json>> script =
        std::make_shared<std::deque<nlohmann::json>>(std::deque<nlohmann::json>{answerOf(std::nullopt)});
    bool scriptQueued = false;
    std::shared_ptr<int> checkCount = std::make_shared<int>(0);
    qint64 runningBuild = 100;
    // The target is fixed to linux x64, so the checks do not depend on the machine that runs the
    // tests. The build is read through the fixture at each call, which lets a test change
    // `runningBuild` later.
    updater::AppUpdateChecks checks{updater::AppUpdateChecks::Making{
        .target =
            [] {
        return std::optional<updater::UpdateTarget>(updater::UpdateTarget{u"linux"_s, u"x64"_s});
        },
        .fetch = [this](updater::UpdateFetchArgs) { return answerFrom(script, checkCount); },
        .build = [this] { return runningBuild; },
    }};
    FakeHttpServer server;
    QList<QUrl> opened;
    int exits = 0;
    QString executable;
    // The update directory when the application's home is another one.
    QString updatesOverride;
    // Declared after `checks`, so it is destroyed before the object it installs.
    common::ScopedInstance<updater::AppUpdateChecks> checksInstalled{checks};
};

// Makes the decision a check would hand to the prompt, with its mandatory flag taken from the
// release so that the two cannot disagree.
UpdateDecision available(const AppUpdateInfo &release, const QString &fallback = {})
{
    return UpdateDecision{UpdateDecisionKind::available, release, release.mandatory, fallback};
}

// A release for prompts and failing downloads. It is made for the content "package", which no
// route serves, so a test that needs a finished download uses serve() instead.
AppUpdateInfo releaseAt(qint64 build, bool mandatory, const QString &url)
{
    AppUpdateInfo release = updater_testing::releaseOf("package", build, url);
    release.mandatory = mandatory;
    release.releaseNotes = u"Notes"_s;
    return release;
}

} // namespace

// Three releases cover the prompt's shapes. An optional one offers "later" and can be closed. A
// mandatory one with an https link offers that link and cannot be closed. A mandatory one whose
// link is ftp has no second action and can be closed, so the user is not left in a prompt without
// a way out.
TEST_F(UpdateFlowTest, promptShapesFollowTheReleaseAndTheirAnswersAreLogged)
{
    makeUpdating();
    struct Case
    {
        AppUpdateInfo release;
        // Used twice: it is the second action the prompt must show and also the answer given to
        // it. With none, the prompt is dismissed without an action.
        std::optional<QString> second;
        bool closable;
        QString answerLog;
    };
    const std::vector<Case> cases = {
        {releaseAt(201, false, u"https://dl.test/App.zip"_s), u"updateLater"_s, true, u"later"_s},
        {releaseAt(202, true, u"https://dl.test/App.zip"_s), u"redownloadInstall"_s, false, u"later"_s},
        {releaseAt(203, true, u"ftp://dl.test/App.zip"_s), std::nullopt, true, u"dismissed"_s},
    };
    for (const Case &shape : cases) {
        // The dialogs are shared by all rows, so the messages of the row before are dropped to let
        // the size check below count this prompt alone.
        dialogs->messages.clear();
        dialogs->answers = {shape.second};
        run(controller->updateFlow().showUpdateDialog(available(shape.release)));
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const UpdateMessage &shown = dialogs->messages[0];
        EXPECT_EQ(shown.heading, u"2.0 ("_s + QString::number(shape.release.build) + u")"_s);
        // The warning is there exactly when the release is mandatory.
        EXPECT_EQ(shown.warning.isEmpty(), !shape.release.mandatory);
        EXPECT_EQ(shown.text, u"Notes"_s);
        EXPECT_EQ(shown.confirmAction, u"updateNow"_s);
        EXPECT_EQ(shown.secondAction, shape.second);
        EXPECT_EQ(shown.cancelable, shape.closable);
        EXPECT_EQ(shown.dismissible, shape.closable);
        EXPECT_TRUE(logLines().contains(u"prompt build="_s + QString::number(shape.release.build) + u" -> "_s
                                        + shape.answerLog));
    }
    // Only the optional release is put off for the run; the mandatory one
    // with a link opened it.
    EXPECT_TRUE(logLines().contains(u"dismissed build=201 for this session (later)"_s));
    EXPECT_FALSE(updateLog().contains(u"dismissed build=202"_s));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://dl.test/App.zip"_s)});
    EXPECT_TRUE(dialogs->progressDialogs.isEmpty());
}

// "Later" is remembered within the run. The second automatic check still fetches the release but
// logs deferredByUser and shows nothing, while the user's own check logs available and prompts
// again.
TEST_F(UpdateFlowTest, laterIsHeldFromAutomaticChecksAndOfferedByTheUsersCheck)
{
    makeUpdating();
    answer(releaseAt(200, false, u"https://dl.test/App.zip"_s));
    dialogs->answers = {u"updateLater"_s};
    run(controller->updateFlow().autoCheckUpdate(false));
    run(controller->updateFlow().autoCheckUpdate(false));
    EXPECT_EQ(dialogs->messages.size(), 1u);
    run(controller->updateFlow().autoCheckUpdate(true));
    EXPECT_EQ(dialogs->messages.size(), 2u);
    // The filter leaves only the lines of the checks, so the comparison also proves their order
    // and that there were no others.
    EXPECT_EQ(logLines().filter(u"check("_s),
              (QStringList{u"check(auto) -> available build=200"_s, u"check(auto) -> deferredByUser build=200"_s,
                           u"check(manual) -> available build=200"_s}));

    // Up to date and a failed check are told only to the user's own check.
    answer(std::nullopt);
    run(controller->updateFlow().autoCheckUpdate(false));
    EXPECT_EQ(dialogs->messages.size(), 2u);
    run(controller->updateFlow().autoCheckUpdate(true));
    ASSERT_EQ(dialogs->messages.size(), 3u);
    // The notice of being up to date is plain information, so it offers no cancel.
    EXPECT_EQ(dialogs->messages[2].text, l10n::appLocalizations().alreadyLatestVersion());
    EXPECT_FALSE(dialogs->messages[2].cancelable);

    // With the setting off the automatic check asks nothing.
    const int before = *checkCount;
    state.setConfig(
        state.config().copyWith({.appSetting = state.config().appSetting().copyWith({.autoCheckUpdate = false})}));
    run(controller->updateFlow().autoCheckUpdate(false));
    EXPECT_EQ(*checkCount, before);
}

TEST_F(UpdateFlowTest, aCancelledMandatoryDownloadPromptsAgainAndTheHostsAreRevoked)
{
    makeUpdating();
    FakeFile stalled{updater_testing::patterned(4096), "\"p\"", false, {}};
    // The server sends 1024 of the 4096 bytes and then stalls. The download therefore cannot
    // finish before the cancel reaches it, which keeps the outcome independent of timing.
    stalled.shape.stallAfterBytes = 1024;
    server.fileRoute("/r/App.zip", std::make_shared<FakeFile>(stalled));
    AppUpdateInfo release = updater_testing::releaseOf(stalled.content, 200, server.url(u"/r/App.zip"_s).toString());
    release.mandatory = true;
    dialogs->cancelProgress = true;
    // The first answer starts the download. After the cancel the mandatory release prompts again,
    // and the empty second answer ends the flow.
    dialogs->answers = {u"updateNow"_s, std::nullopt};
    run(controller->updateFlow().showUpdateDialog(available(release)));

    EXPECT_EQ(dialogs->confirms(), (QStringList{u"updateNow"_s, u"updateNow"_s}));
    EXPECT_EQ(dialogs->progressDialogs, QStringList{updater::updateProgressDialog});
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"download -> UpdateFlowFailed"_s)) << updateLog().toStdString();
    // A cancel ends the download in the failed state, but it is no failure to tell the user about:
    // the log has no "download failed" line and no failure dialog was shown.
    EXPECT_FALSE(updateLog().contains(u"download failed"_s));
    EXPECT_TRUE(common::KestrixHttpOverrides::updateDownloadHosts().isEmpty());
}

// The 404 makes the download fail as a network error. Choosing retry runs a manual check first,
// and as that check answers build 300 instead of 200, the flow shows the new release's prompt
// rather than downloading the old one again.
TEST_F(UpdateFlowTest, aRetryThatFindsAnotherBuildShowsItsPrompt)
{
    makeUpdating();
    server.route("GET", "/r/App.zip", FakeResponse::text("gone", 404));
    const AppUpdateInfo failing = releaseAt(200, false, server.url(u"/r/App.zip"_s).toString());
    const AppUpdateInfo newer = releaseAt(300, false, u"https://dl.test/App.zip"_s);
    answer(newer);
    // One answer per dialog: start the download, retry in the failure dialog, then dismiss the
    // prompt for build 300.
    dialogs->answers = {u"updateNow"_s, u"retry"_s, std::nullopt};
    run(controller->updateFlow().showUpdateDialog(available(failing)));

    ASSERT_EQ(dialogs->confirms(), (QStringList{u"updateNow"_s, u"retry"_s, u"updateNow"_s}));
    const UpdateMessage &failure = dialogs->messages[1];
    EXPECT_EQ(failure.text,
              l10n::appLocalizations().updateFailedTip() + u"\n"_s + l10n::appLocalizations().failReasonNetwork());
    EXPECT_EQ(failure.secondAction, std::optional<QString>(u"redownloadInstall"_s));
    EXPECT_EQ(dialogs->messages[2].heading, u"2.0 (300)"_s);
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(u"download failed: network (manualExit=true)"_s)) << updateLog().toStdString();
    // The change of build is logged, and the hosts opened for the first download are revoked by
    // the time the flow ends.
    EXPECT_TRUE(lines.contains(u"release changed during retry -> available"_s));
    EXPECT_TRUE(lines.contains(u"check(manual) -> available build=300"_s));
    EXPECT_TRUE(common::KestrixHttpOverrides::updateDownloadHosts().isEmpty());
}

TEST_F(UpdateFlowTest, packageHostsGetADirectRuleOnlyWhileTheProxyRuns)
{
    useProfile();
    makeUpdating();
    // The expected text comes from the same helper the application has for its rules. It must not
    // be empty, or value(0) of an empty list would make the later contains() checks meaningless.
    const QString rule = common::KestrixHttpOverrides::bypassRuleStrings({u"dl.test"_s}).value(0);
    ASSERT_FALSE(rule.isEmpty());

    // Stopped: only the direct hosts change.
    const QByteArray untouched = readAll(home() + u"/config.yaml"_s);
    // Comparing the file byte for byte shows that the stopped proxy's configuration was not
    // rewritten, even though the host list did change.
    run(controller->updateFlow().applyUpdateBypass(releaseAt(200, false, u"https://dl.test/App.zip"_s)));
    EXPECT_EQ(common::KestrixHttpOverrides::updateDownloadHosts(), QStringList{u"dl.test"_s});
    EXPECT_EQ(readAll(home() + u"/config.yaml"_s), untouched);
    run(controller->updateFlow().revokeUpdateBypass());
    EXPECT_TRUE(common::KestrixHttpOverrides::updateDownloadHosts().isEmpty());

    startProxy();
    // A lambda rather than a stored list, because the rules have to be read again after each apply
    // and revoke.
    const auto rules = [this] {
        QStringList list;
        for (const std::string &one : configRules()) {
            list.append(QString::fromStdString(one));
        }
        return list;
    };
    // Checked before the apply, so that finding the rule afterwards can only be the apply's doing.
    EXPECT_FALSE(rules().contains(rule));
    run(controller->updateFlow().applyUpdateBypass(releaseAt(200, false, u"https://dl.test/App.zip"_s)));
    EXPECT_TRUE(rules().contains(rule));
    // A refreshed release on another host adds its rule.
    AppUpdateInfo moved = releaseAt(200, false, u"https://mirror.test/App.zip"_s);
    run(controller->updateFlow().applyUpdateBypass(moved, true));
    EXPECT_TRUE(rules().contains(common::KestrixHttpOverrides::bypassRuleStrings({u"mirror.test"_s}).value(0)));
    run(controller->updateFlow().revokeUpdateBypass());
    EXPECT_FALSE(rules().contains(rule));
}

// The result file left by the installer reports a rollback of build 200. The flow shows it, and
// the chosen download action runs a manual check. That check finds no release but has a fallback
// link, so the link is opened.
TEST_F(UpdateFlowTest, anInstallerFailureIsReportedDeferredAndSkippedWithoutAStartCheck)
{
    makeUpdating();
    answer(std::nullopt, u"https://dl.test/manual"_s);
    updater_testing::writeAll(updatesDir() + u"/last_result.json"_s,
                              R"({"status":"unhealthy_rolled_back","build":200})");
    dialogs->answers = {u"redownloadInstall"_s};
    run(controller->updateFlow().startUpdateChecks());

    // One check only: the user's check of the report; no start check.
    EXPECT_EQ(*checkCount, 1);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, l10n::appLocalizations().updateFailedTip());
    EXPECT_EQ(dialogs->messages[0].confirmAction, u"redownloadInstall"_s);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://dl.test/manual"_s)});
    // Build 200 is both skipped and put on cooldown, so the build that just failed is not offered
    // again straight away.
    EXPECT_EQ(prefs()["skipped_build"], 200);
    EXPECT_EQ(prefs()["failure_cooldown_build"], 200);
    // The result is consumed once read, otherwise each later start would report the same failure.
    EXPECT_FALSE(QFileInfo::exists(updatesDir() + u"/last_result.json"_s));
    const QStringList lines = logLines();
    // The order matters here: the old installer's result is logged before the launch line of this
    // start.
    EXPECT_EQ(lines.value(0), u"updater last result: unhealthy_rolled_back (build 200)"_s);
    EXPECT_EQ(lines.value(1), u"launch: build=100 version=1.0"_s);
}

// Checks the moment as well as the final value. The record must name the running build 100 again
// before the failure dialog is shown, so that it is right even if the user never answers.
TEST_F(UpdateFlowTest, afterARollbackTheInstalledBuildRecordNamesTheRunningBuildBeforeTheReportIsAnswered)
{
    const auto installed = runInstalled();
    updater_testing::InstalledBundle &bundle = installed->bundle;
    // The rolled-back build is what the record still names.
    const QString record = bundle.installDir() + u"/.qel-installed-build"_s;
    updater_testing::writeAll(record, "200");
    updater_testing::writeAll(updatesDir() + u"/last_result.json"_s,
                              R"({"status":"unhealthy_rolled_back","build":200})");
    QByteArray recordWhenShown;
    dialogs->onShow = [&] {
        // Takes the record at the first dialog only; a later one would overwrite the value with a
        // state that proves nothing about the order.
        if (recordWhenShown.isEmpty()) {
            recordWhenShown = readAll(record);
        }
    };
    dialogs->answers = {std::nullopt};
    run(controller->updateFlow().startUpdateChecks());
    ASSERT_FALSE(dialogs->messages.empty());
    EXPECT_EQ(dialogs->messages[0].text, l10n::appLocalizations().updateFailedTip());
    EXPECT_EQ(recordWhenShown, "100");
    EXPECT_EQ(readAll(record), "100");
}

TEST_F(UpdateFlowTest, aResultWithoutABuildDefersNothing)
{
    makeUpdating();
    answer(releaseAt(300, false, u"https://dl.test/App.zip"_s));
    updater_testing::writeAll(updatesDir() + u"/last_result.json"_s, R"({"status":"unhealthy_rolled_back"})");
    run(controller->updateFlow().startUpdateChecks());
    EXPECT_TRUE(logLines().contains(u"updater last result: unhealthy_rolled_back (build ?)"_s));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const nlohmann::json stored = prefs();
    // Three forms count as "nothing deferred": no readable preferences, a missing or null key, and
    // 0. The discarded case has to come first, since value() throws on anything that is not an
    // object.
    EXPECT_TRUE(stored.is_discarded() || stored.value("skipped_build", nlohmann::json()).is_null()
                || stored["skipped_build"] == 0)
        << stored.dump();
    EXPECT_TRUE(stored.is_discarded() || stored.value("failure_cooldown_build", nlohmann::json()).is_null()
                || stored["failure_cooldown_build"] == 0)
        << stored.dump();

    // "already_installed" is logged only, and the start check runs.
    updater_testing::writeAll(updatesDir() + u"/last_result.json"_s, R"({"status":"already_installed","build":300})");
    dialogs->messages.clear();
    const int before = *checkCount;
    run(controller->updateFlow().startUpdateChecks());
    // Exactly one more check than before: a result of already_installed does not stand in the way
    // of the start check, which offers build 300.
    EXPECT_EQ(*checkCount, before + 1);
    EXPECT_TRUE(logLines().contains(u"updater last result: already_installed (build 300)"_s));
    EXPECT_EQ(dialogs->confirms(), QStringList{u"updateNow"_s});
}

// The marker vouches for the running build, so it is held back while the core is disconnected.
// Once connected, the file holds exactly the build number and nothing else.
TEST_F(UpdateFlowTest, theHealthMarkerNeedsAConnectedCore)
{
    makeUpdating();
    providers::notifier(providers::coreStatusProvider)->setValue(CoreStatus::disconnected);
    run(controller->updateFlow().writeUpdateHealthyMarker());
    EXPECT_FALSE(QFileInfo::exists(updatesDir() + u"/healthy.json"_s));
    providers::notifier(providers::coreStatusProvider)->setValue(CoreStatus::connected);
    run(controller->updateFlow().writeUpdateHealthyMarker());
    EXPECT_EQ(readAll(updatesDir() + u"/healthy.json"_s), R"({"build":100})");
}

// The whole way: the user's check offers the release, the package is
// downloaded and verified, the real installer replaces the bundle and the
// new build reports its health; the next start, as the new build, finds no
// result and keeps the record.
TEST_F(UpdateFlowTest, aVerifiedPackageIsInstalledByTheRealInstaller)
{
    const auto installed = runInstalled();
    updater_testing::InstalledBundle &bundle = installed->bundle;
    updater::DownloadManager::forDir(bundle.updatesDir())
        .setPublicKey(updater_testing::SigningKey::instance().publicBase64());
    const AppUpdateInfo release = serve(bundle.package(200), 200);
    answer(release);
    // The first answer accepts the offered release, the second the downloaded and verified
    // package.
    dialogs->answers = {u"updateNow"_s, u"installAndRestart"_s};
    run(controller->updateFlow().autoCheckUpdate(true));
    // The exit hook ran once, which means the hand-off took place. The log is printed on failure
    // because it names the step that stopped.
    ASSERT_EQ(exits, 1) << updateLog().toStdString();
    // The prompt and the ready package each have their own title.
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[0].title, u"Discover the new version"_s);
    EXPECT_EQ(dialogs->messages[1].title, u"Update ready"_s);
    EXPECT_TRUE(common::KestrixHttpOverrides::updateDownloadHosts().isEmpty());

    const QByteArray manifestText = readAll(bundle.updatesDir() + u"/install.json"_s);
    // An ordered_json keeps the keys as they stand in the file, whereas plain nlohmann::json sorts
    // them. The comparison of `keys` below thus checks the manifest's order too.
    const auto manifest = nlohmann::ordered_json::parse(manifestText.toStdString(), nullptr, false);
    ASSERT_TRUE(manifest.is_object()) << manifestText.constData();
    std::vector<std::string> keys;
    for (const auto &item : manifest.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "package_zip", "package_sha256", "signature", "install_dir",
                                              "exe_name", "wait_processes", "to_build", "from_build", "updates_dir"}));
    EXPECT_EQ(manifest["install_dir"], bundle.installDir().toStdString());
    EXPECT_EQ(manifest["exe_name"], bundle.bundleName().toStdString());
    // The installer is told which process to wait for, by the name of the bundle's own process.
    EXPECT_EQ(manifest["wait_processes"], nlohmann::ordered_json::array({bundle.processName().toStdString()}));
    EXPECT_EQ(manifest["to_build"], 200);
    EXPECT_EQ(manifest["from_build"], 100);
    EXPECT_EQ(manifest["updates_dir"], bundle.updatesDir().toStdString());
    // The log carries the redacted form of the installation directory, so the expected line is
    // built with the same function.
    EXPECT_TRUE(logLines().contains(u"handoff to updater: 100 -> 200 installDir="_s
                                    + updater::redactPath(bundle.installDir()) + u" exe="_s + bundle.bundleName()));

    // The installed build and the health marker can be read only after the installer has ended;
    // before that the bundle may be half replaced.
    ASSERT_TRUE(bundle.waitForInstallerEnd()) << updateLog().toStdString();
    EXPECT_EQ(bundle.installedBuild(), 200);
    EXPECT_EQ(readAll(bundle.updatesDir() + u"/healthy.json"_s), R"({"build":200})");

    // The next start, as the new build.
    state.setBuildNumber(200);
    runningBuild = 200;
    // A separate checks object stands for the next process: it starts without anything the first
    // run remembered, but reads the same script and counter.
    updater::AppUpdateChecks nextRun{updater::AppUpdateChecks::Making{
        .target =
            [] {
        return std::optional<updater::UpdateTarget>(updater::UpdateTarget{u"linux"_s, u"x64"_s});
        },
        .fetch = [this](updater::UpdateFetchArgs) { return answerFrom(script, checkCount); },
        .build = [] { return qint64(200); },
    }};
    const common::ScopedInstance nextRunInstalled{nextRun};
    answer(std::nullopt);
    dialogs->messages.clear();
    run(controller->updateFlow().startUpdateChecks());
    // Stopped while the test's locals still exist, as the fixture's destructor stops only its own
    // `checks`.
    nextRun.stop();

    EXPECT_TRUE(dialogs->messages.empty());
    // The whole log is searched, so neither this start nor the first run reported an installer
    // result.
    EXPECT_FALSE(updateLog().contains(u"updater last result"_s));
    EXPECT_TRUE(logLines().contains(u"launch: build=200 version=1.0"_s));
    EXPECT_TRUE(logLines().contains(u"check(auto) -> upToDate"_s));
    EXPECT_EQ(readAll(bundle.installDir() + u"/.qel-installed-build"_s), "200");
}

// The bundle's parent, /proc, is the installation directory, and files cannot be created there.
// The flow falls back to a manual install: it offers to open the folder of the package and returns
// true once the user does.
TEST_F(UpdateFlowTest, aReadOnlyInstallationOrAnInstallerThatCannotStartEndsInADialog)
{
    // Read-only: the probe cannot be written, so no manifest is written.
    makeUpdating(u"/proc/Qel.app/Contents/MacOS/Qel"_s);
    dialogs->answers = {u"installAndRestart"_s, u"openFolder"_s};
    // Called directly with a package path, so no download or check takes part and the package need
    // not exist.
    const auto manual = driveTask(controller->updateFlow().installDesktopFlow(
        home() + u"/updates/ready/200-App.zip"_s, releaseAt(200, false, u"https://dl.test/A.zip"_s)));
    EXPECT_EQ(manual.value, std::optional<bool>(true));
    EXPECT_EQ(dialogs->confirms(), (QStringList{u"installAndRestart"_s, u"openFolder"_s}));
    // The folder that holds the package is opened, not the package itself.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(home() + u"/updates/ready"_s)});
    EXPECT_FALSE(QFileInfo::exists(updatesDir() + u"/install.json"_s));
    EXPECT_TRUE(logLines().contains(u"install dir not writable: /proc"_s));
    EXPECT_EQ(exits, 0);
}

// The directory is writable this time, so the flow gets as far as the manifest and fails only when
// no installer turns up in the bundle or in the package. It then returns false and the application
// does not exit.
TEST_F(UpdateFlowTest, anInstallerThatCannotBeFoundShowsTheInstallFailure)
{
    // A bundle without the installer and a package without one.
    const QString bundleExe = home() + u"/Apps/Qel.app/Contents/MacOS/Qel"_s;
    updater_testing::writeAll(bundleExe, "app");
    // Text that is no archive, so that no installer can be taken out of the package either.
    updater_testing::writeAll(updatesDir() + u"/ready/200-App.zip"_s, "not a zip");
    makeUpdating(bundleExe);
    dialogs->answers = {u"installAndRestart"_s};
    const auto failed = driveTask(controller->updateFlow().installDesktopFlow(
        updatesDir() + u"/ready/200-App.zip"_s, releaseAt(200, true, u"https://dl.test/A.zip"_s)));
    EXPECT_EQ(failed.value, std::optional<bool>(false));
    ASSERT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(dialogs->messages[1].text, l10n::appLocalizations().installFailedTip());
    // The manifest is already on disk at this point, as it is written before the installer is
    // started.
    EXPECT_TRUE(QFileInfo::exists(updatesDir() + u"/install.json"_s));
    EXPECT_EQ(exits, 0);

    // Outside a bundle there is no installation directory: nothing is
    // written above the executable and installing is left to the user.
    dialogs->messages.clear();
    dialogs->answers = {u"installAndRestart"_s, std::nullopt};
    // The path lacks the .app/Contents/MacOS layout, so no bundle can be derived from it and
    // desktopInstallDir() is empty.
    executable = home() + u"/build/bin/Qel"_s;
    EXPECT_EQ(controller->updateFlow().desktopInstallDir(), QString());
    const auto plain = driveTask(controller->updateFlow().installDesktopFlow(
        updatesDir() + u"/ready/200-App.zip"_s, releaseAt(200, false, u"https://dl.test/A.zip"_s)));
    // The open-folder dialog is shown as in the read-only case, but here it is dismissed, and the
    // flow returns false instead of true.
    EXPECT_EQ(plain.value, std::optional<bool>(false));
    EXPECT_EQ(dialogs->confirms(), (QStringList{u"installAndRestart"_s, u"openFolder"_s}));
}
