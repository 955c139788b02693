// The application updated end to end: build N in a temporary installation
// finds build N+1 on the loopback update API, the user's clicks (scripted in
// the test host) download, verify and hand the package over to the real
// installer, which replaces the bundle and starts N+1; N+1 connects its core
// and reports itself healthy, or, told not to, is rolled back to N.
#include <algorithm>
#include <csignal>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_http_server.h"
#include "installed_bundle.h"
#include "package_fixture.h"
#include "task_runner.h"
#include "updater/update_models.h"

using namespace Qt::StringLiterals;
using testing_support::FakeHttpServer;
using testing_support::FakeResponse;
using updater_testing::HostScript;
using updater_testing::InstalledBundle;

namespace {

using Json = nlohmann::json;

constexpr qint64 runningBuild = 101;
constexpr qint64 newerBuild = 102;

class UpdateProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.route("GET", "/endpoints.json", FakeResponse::json("[]"));
        const QString events = bundle.path(u"events.jsonl"_s);
        running = HostScript{.build = runningBuild,
                             .version = u"1.0.1"_s,
                             .panelOrigin = server.url().toString(QUrl::RemovePath | QUrl::StripTrailingSlash),
                             .presses = {u"Update now"_s, u"Install and restart"_s},
                             .events = events};
        // With a folder named, each dialog is saved as it shows: first in
        // the bundle's tree, which the builds may write to, then copied.
        if (!qEnvironmentVariable("QEL_E2E_SCREENSHOTS").isEmpty()) {
            running.screenshots = bundle.path(u"screenshots"_s);
        }
        newer = running;
        newer.build = newerBuild;
        newer.version = u"1.0.2"_s;
        newer.presses = {};
    }

    // Offers the package of `newer` on the update API, sent in eight pieces
    // over about two seconds.
    void offerNewer()
    {
        const QByteArray package = bundle.package(newer);
        ASSERT_FALSE(package.isEmpty());
        auto file = std::make_shared<testing_support::FakeFile>();
        file->content = package;
        file->etag = "\"p102\"";
        file->shape.paceBytes = package.size() / 8 + 1;
        file->shape.paceInterval = std::chrono::milliseconds(250);
        server.fileRoute("/packages/Qel.zip", file);
        updater::AppUpdateInfo release =
            updater_testing::releaseOf(package, newerBuild, server.url(u"/packages/Qel.zip"_s).toString());
        release.releaseNotes = u"Faster start"_s;
        server.route("GET", "/api/v1/guest/app/update",
                     FakeResponse::json(QByteArray::fromStdString(
                         updater::UpdateCheckResponse{release, QString()}.toCacheJson().dump())));
    }

    // Starts the installed build N as the user would, on a home of its own.
    void startInstalled()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = bundle.path(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(name), path);
        }
        environment.insert(u"XDG_DATA_HOME"_s, bundle.dataDir());
        environment.remove(u"QT_QPA_PLATFORM"_s);
        // Nothing of the machine's proxy settings.
        for (const QString &name :
             {u"http_proxy"_s, u"https_proxy"_s, u"all_proxy"_s, u"HTTP_PROXY"_s, u"HTTPS_PROXY"_s, u"ALL_PROXY"_s}) {
            environment.remove(name);
        }
        bundle.handOver();
        application.setProcessEnvironment(environment);
        application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (updater_testing::runningAsRoot()) {
            // As the installer and the build it starts will run.
            application.start(u"setpriv"_s,
                              {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, bundle.executable()});
        } else {
            application.start(bundle.executable(), {});
        }
        ASSERT_TRUE(application.waitForStarted());
    }

    // The driver's lines of one build, in order.
    [[nodiscard]] std::vector<Json> events(qint64 build) const
    {
        std::vector<Json> lines;
        QFile file(bundle.path(u"events.jsonl"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            return lines;
        }
        for (const QByteArray &text : file.readAll().split('\n')) {
            const Json line = Json::parse(text.toStdString(), nullptr, false);
            if (line.is_object() && line.value("build", qint64(0)) == build) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // The update flow's dialogs that build showed.
    [[nodiscard]] std::vector<Json> dialogs(qint64 build) const
    {
        std::vector<Json> shown;
        for (const Json &line : events(build)) {
            if (line.contains("dialog") && line.value("update", false)) {
                shown.push_back(line);
            }
        }
        return shown;
    }
    // The status messages any build showed: none is expected, each is a
    // failure the user saw.
    [[nodiscard]] std::vector<Json> messages() const
    {
        std::vector<Json> shown;
        for (qint64 build : {runningBuild, newerBuild}) {
            for (const Json &line : events(build)) {
                if (line.contains("message")) {
                    shown.push_back(line);
                }
            }
        }
        return shown;
    }
    [[nodiscard]] std::string messagesText() const
    {
        std::string text;
        for (const Json &line : messages()) {
            text += line.dump() + "\n";
        }
        return text;
    }
    [[nodiscard]] qint64 startedProcess(qint64 build) const
    {
        for (const Json &line : events(build)) {
            if (line.contains("started")) {
                return line["started"].get<qint64>();
            }
        }
        return 0;
    }
    [[nodiscard]] QString updatesFile(const QString &name) const { return bundle.updatesDir() + u'/' + name; }
    [[nodiscard]] QString updateLog() const
    {
        return QString::fromUtf8(updater_testing::readAll(updatesFile(u"updater.log"_s)));
    }
    // The update log and the driver's lines, for a failure's message.
    [[nodiscard]] std::string story() const
    {
        const QString events = QString::fromUtf8(updater_testing::readAll(bundle.path(u"events.jsonl"_s)));
        return QString(updateLog() + u"\n"_s + events).toStdString();
    }

    // Ends a process this test did not start (the installer did) and waits
    // for it to go.
    static bool terminate(qint64 pid)
    {
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
            return false;
        }
        return testing_support::waitUntil([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; },
                                          std::chrono::seconds(10));
    }

    // The pictures the builds saved, into the folder named for them.
    void keepScreenshots() const
    {
        const QString target = qEnvironmentVariable("QEL_E2E_SCREENSHOTS");
        if (target.isEmpty()) {
            return;
        }
        const QString folder =
            target + u'/' + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QDir saved(running.screenshots);
        for (const QString &name : saved.entryList({u"*.png"_s}, QDir::Files, QDir::Name)) {
            QFile::copy(saved.filePath(name), folder + u'/' + name);
        }
    }

    void TearDown() override
    {
        keepScreenshots();
        if (application.state() != QProcess::NotRunning) {
            application.kill();
            application.waitForFinished();
        }
        for (qint64 build : {runningBuild, newerBuild}) {
            for (const Json &line : events(build)) {
                if (line.contains("started")) {
                    (void)::kill(static_cast<pid_t>(line["started"].get<qint64>()), SIGKILL);
                }
            }
        }
    }

    FakeHttpServer server;
    InstalledBundle bundle;
    HostScript running;
    HostScript newer;
    QProcess application;
};

} // namespace

TEST_F(UpdateProcessTest, aHealthyNewBuildReplacesTheRunningOne)
{
    bundle.setInstallerTimings("process_wait=20000,process_poll=100,health_wait=40000,health_poll=100,kill_grace=2000");
    bundle.install(running);
    offerNewer();
    startInstalled();

    ASSERT_TRUE(bundle.waitForInstallerEnd(std::chrono::seconds(90))) << story();
    EXPECT_TRUE(updateLog().contains(u"] success\n"_s)) << updateLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(updatesFile(u"last_result.json"_s)));
    EXPECT_EQ(updater_testing::readAll(bundle.installDir() + u"/.qel-installed-build"_s).trimmed(), "102");

    // What build N showed and what was clicked.
    const std::vector<Json> shown = dialogs(runningBuild);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front()["buttons"], Json({"Update now", "Later"})) << shown.front().dump();
    EXPECT_EQ(shown.back()["buttons"].front(), "Install and restart") << shown.back().dump();
    std::vector<double> fractions;
    bool verifying = false;
    for (const Json &line : events(runningBuild)) {
        if (!line.contains("progress")) {
            continue;
        }
        const std::string status = line["status"].get<std::string>();
        if (line["progress"].is_number() && status.find(" / ") != std::string::npos) {
            fractions.push_back(line["progress"].get<double>());
        }
        verifying = verifying || status == "Verifying update package";
    }
    EXPECT_GE(fractions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_LT(fractions.front(), fractions.back());
    EXPECT_TRUE(verifying);

    // The log holds the steps in order. The new build writes its launch line
    // itself, and may do so after the installer has seen its health marker.
    EXPECT_TRUE(testing_support::waitUntil([&] { return updateLog().contains(u"launch: build=102"_s); },
                                           std::chrono::seconds(30)));
    const QString log = updateLog();
    qsizetype at = 0;
    for (const QString &step :
         {u"prompt build=102 -> update-now"_s, u"download start build=102"_s, u"download -> UpdateFlowReady"_s,
          u"handoff to updater: 101 -> 102"_s, u"launch: build=102"_s}) {
        const qsizetype found = log.indexOf(step, at);
        EXPECT_GE(found, 0) << step.toStdString() << " after " << at << " in\n" << log.toStdString();
        at = std::max(at, found);
    }

    // N+1 runs, shows nothing and ends on SIGTERM; no build showed an error.
    const qint64 started = startedProcess(newerBuild);
    ASSERT_GT(started, 0);
    EXPECT_TRUE(dialogs(newerBuild).empty()) << dialogs(newerBuild).front().dump();
    EXPECT_TRUE(messages().empty()) << messagesText();
    EXPECT_TRUE(terminate(started));
}

TEST_F(UpdateProcessTest, aNewBuildThatNeverReportsHealthIsRolledBack)
{
    bundle.setInstallerTimings("process_wait=20000,process_poll=100,health_wait=8000,health_poll=100,kill_grace=1000");
    newer.healthMarker = false;
    bundle.install(running);
    offerNewer();
    startInstalled();

    ASSERT_TRUE(bundle.waitForInstallerEnd(std::chrono::seconds(90))) << story();
    // Build N again, which tells the user.
    const std::string failed = "Automatic update failed. Your current version is not affected";
    auto toldTheUser = [&] {
        const std::vector<Json> shown = dialogs(runningBuild);
        return std::any_of(shown.begin(), shown.end(), [&](const Json &line) {
            return line["text"].get<std::string>().find(failed) != std::string::npos;
        });
    };
    ASSERT_TRUE(testing_support::waitUntil(toldTheUser, std::chrono::seconds(60)))
        << updateLog().toStdString() << events(runningBuild).size();

    const QByteArray stored = updater_testing::readAll(updatesFile(u"updater_prefs.json"_s));
    const Json prefs = Json::parse(stored.toStdString(), nullptr, false);
    ASSERT_TRUE(prefs.is_object()) << stored.toStdString();
    EXPECT_EQ(prefs.value("skipped_build", qint64(0)), newerBuild);
    EXPECT_EQ(prefs.value("failure_cooldown_build", qint64(0)), newerBuild);
    EXPECT_GT(prefs.value("failure_cooldown_until_ms", qint64(0)), QDateTime::currentMSecsSinceEpoch());

    // The restarted build N is the second start of that build.
    qint64 restarted = 0;
    for (const Json &line : events(runningBuild)) {
        if (line.contains("started")) {
            restarted = line["started"].get<qint64>();
        }
    }
    EXPECT_NE(restarted, startedProcess(runningBuild));
    if (!running.screenshots.isEmpty()) {
        // The report's picture, taken once the dialog is drawn.
        const QString report = QString::number(runningBuild) + u'-' + QString::number(restarted) + u"-*-discover*"_s;
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return !QDir(running.screenshots).entryList({report}, QDir::Files).isEmpty(); },
            std::chrono::seconds(10)));
    }
    // After the rollback the record names the build that runs again.
    EXPECT_EQ(updater_testing::readAll(bundle.installDir() + u"/.qel-installed-build"_s).trimmed(), "101");
    // The failure was told in its dialog; no build showed an error besides.
    EXPECT_TRUE(messages().empty()) << messagesText();
    EXPECT_TRUE(terminate(restarted));
}
