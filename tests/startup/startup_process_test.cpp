// The application program started headless on a fresh home per case: the
// start order, first starts, the stored configurations that cannot be used
// and their reset, the legacy engine patch, and a second instance.
#include <csignal>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include "frozen_process.h"
#include "qel_run.h"

using namespace startup_testing;

namespace {

bool runChattr(const QString &flag, const QString &path)
{
    return QProcess::execute(u"chattr"_s, {flag, path}) == 0;
}

// Keeps a path immutable (even for root) for the life of the guard.
class Immutable
{
public:
    explicit Immutable(QString path) : _path(std::move(path)), _set(runChattr(u"+i"_s, _path)) { }
    ~Immutable()
    {
        if (_set) {
            runChattr(u"-i"_s, _path);
        }
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    [[nodiscard]] bool isSet() const { return _set; }

private:
    QString _path;
    bool _set;
};

// Runs the program until the boot log holds `line`, then ends it with SIGTERM.
void runUntil(QelRun &run, const QString &line)
{
    QProcess qel;
    run.start(qel);
    ASSERT_TRUE(run.waitForBootLine(qel, line))
        << run.bootLog().toStdString() << qel.readAllStandardError().toStdString();
    ASSERT_TRUE(QelRun::terminate(qel));
}

TEST(StartupProcess, aFirstStartRunsTheStepsInOrderAndWritesTheDefaultConfiguration)
{
    QelRun run;
    runUntil(run, u"runApp ok"_s);
    const QString log = run.bootLog();
    qsizetype last = -1;
    for (const QString &step :
         {u"=== boot pid="_s, u"singleInstance ok"_s, u"linkSocket ok"_s, u"system.version ok (14)"_s,
          u"restoreSystemSettings ok"_s, u"config ok"_s, u"migrations ok"_s, u"translations ok"_s,
          u"login ok (signed out)"_s, u"initApp ok"_s, u"coreSocket ok"_s, u"httpOverrides ok"_s, u"runApp ok"_s}) {
        const qsizetype at = log.indexOf(step);
        EXPECT_GT(at, last) << step.toStdString() << " out of order in\n" << log.toStdString();
        last = at;
    }
    EXPECT_FALSE(log.contains(u"FATAL"_s)) << log.toStdString();
    const Json preferences = run.preferences();
    EXPECT_EQ(preferences.value("ipv6_defaults_migrated_v1", false), true);
    const Json config = run.storedConfig();
    ASSERT_TRUE(config.is_object()) << preferences.dump();
    EXPECT_EQ(config["patchClashConfig"].value("ipv6", false), true);
    EXPECT_EQ(config["vpnProps"].value("ipv6", false), true);
}

TEST(StartupProcess, aProfilesDirectoryHoldingOnlyHiddenFilesIsAFirstStart)
{
    QelRun run;
    run.writeFile(run.profilesDir() + u"/.DS_Store"_s);
    runUntil(run, u"runApp ok"_s);
    EXPECT_FALSE(run.bootLog().contains(u"FATAL"_s)) << run.bootLog().toStdString();
    EXPECT_TRUE(run.storedConfig().is_object());
    EXPECT_TRUE(QFile::exists(run.profilesDir() + u"/.DS_Store"_s));
}

TEST(StartupProcess, unusableStoredPreferencesAreBackedUpAndResetBeforeTheErrorWindow)
{
    struct Case
    {
        const char *name;
        Json preferences;
        bool profileFile;
        const char *error;
    };
    const Case cases[] = {
        {"config holds a number", Json{{"config", 42}, {"remembered_email", "a@b.test"}}, true,
         "CorruptPreferencesException: config key holds"},
        {"config holds a JSON list", Json{{"config", "[1, 2]"}}, false,
         "CorruptPreferencesException: config decodes to"},
        {"config missing beside a profile file", Json{{"remembered_email", "a@b.test"}}, true,
         "CorruptPreferencesException: config key missing but profiles dir is non-empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QelRun run;
        run.writePreferences(c.preferences);
        if (c.profileFile) {
            run.writeFile(run.profilesDir() + u"/1.yaml"_s, "proxies: []\n");
        }
        runUntil(run, u"FATAL: "_s);
        const QString log = run.bootLog();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.error))) << log.toStdString();
        EXPECT_TRUE(log.contains(u"reset corrupt preferences, backup at "_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"preferences reset by clearing the store"_s)) << log.toStdString();
        EXPECT_FALSE(log.contains(u"runApp ok"_s));
        // The store no longer holds the configuration; the copy holds it all.
        EXPECT_FALSE(run.preferences().contains("config"));
        const QStringList backups = run.homeEntries(u"preferences.json.corrupt-*.bak"_s);
        ASSERT_EQ(backups.size(), 1) << log.toStdString();
        QFile backup(run.appHome() + u"/"_s + backups.first());
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(Json::parse(backup.readAll().toStdString()), c.preferences);
        // The profiles moved aside under the same stamp.
        const QStringList moved = run.homeEntries(u"profiles.corrupt-*.bak"_s);
        if (c.profileFile) {
            ASSERT_EQ(moved.size(), 1);
            EXPECT_EQ(moved.first().section(u".corrupt-"_s, 1), backups.first().section(u".corrupt-"_s, 1));
            EXPECT_TRUE(QFile::exists(run.appHome() + u"/"_s + moved.first() + u"/1.yaml"_s));
            EXPECT_FALSE(QFile::exists(run.profilesDir() + u"/1.yaml"_s));
        } else {
            EXPECT_TRUE(moved.isEmpty());
        }
        // The next start is a first start.
        runUntil(run, u"runApp ok"_s);
        EXPECT_TRUE(run.storedConfig().is_object());
    }
}

TEST(StartupProcess, aProfilesDirectoryThatCannotMoveLeavesThePreferencesUntouched)
{
    QelRun run;
    const Json stored{{"config", 42}};
    run.writePreferences(stored);
    run.writeFile(run.profilesDir() + u"/1.yaml"_s);
    // The lock file exists before the home becomes immutable.
    run.writeFile(run.appHome() + u"/Kestrix.lock"_s, {});
    Immutable home(run.appHome());
    if (!home.isSet()) {
        GTEST_SKIP() << "chattr is not available here";
    }
    runUntil(run, u"FATAL: "_s);
    const QString log = run.bootLog();
    EXPECT_TRUE(log.contains(u"profiles backup failed, aborting reset: "_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"reset corrupt preferences"_s));
    EXPECT_EQ(run.preferences(), stored);
    EXPECT_TRUE(QFile::exists(run.profilesDir() + u"/1.yaml"_s));
}

TEST(StartupProcess, aStoreThatCannotBeClearedMovesTheProfilesBack)
{
    QelRun run;
    const Json stored{{"config", "[]"}};
    run.writePreferences(stored);
    run.writeFile(run.profilesDir() + u"/1.yaml"_s);
    Immutable file(run.preferencesFile());
    if (!file.isSet()) {
        GTEST_SKIP() << "chattr is not available here";
    }
    runUntil(run, u"FATAL: "_s);
    const QString log = run.bootLog();
    EXPECT_TRUE(log.contains(u"preferences reset unavailable or clear() reported failure"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"profiles dir rollback ok"_s)) << log.toStdString();
    EXPECT_TRUE(QFile::exists(run.profilesDir() + u"/1.yaml"_s));
    EXPECT_TRUE(run.homeEntries(u"profiles.corrupt-*"_s).isEmpty());
    EXPECT_EQ(run.preferences(), stored);
}

TEST(StartupProcess, theLegacyEnginePatchReplacesTheStoredOneOnceWithTheIpv6Defaults)
{
    QelRun run;
    const Json config{{"patchClashConfig", {{"mixed-port", 7890}, {"ipv6", false}}}};
    run.writePreferences({{"config", config.dump()}, {"clash_config", R"({"mixed-port": 7000, "ipv6": false})"}});
    runUntil(run, u"runApp ok"_s);
    const Json preferences = run.preferences();
    EXPECT_FALSE(preferences.contains("clash_config"));
    EXPECT_EQ(preferences.value("ipv6_defaults_migrated_v1", false), true);
    const Json stored = run.storedConfig();
    EXPECT_EQ(stored["patchClashConfig"].value("mixed-port", 0), 7000) << stored.dump();
    EXPECT_EQ(stored["patchClashConfig"].value("ipv6", false), true);
    EXPECT_EQ(stored["patchClashConfig"]["dns"].value("ipv6", false), true);
    EXPECT_EQ(stored["vpnProps"].value("ipv6", false), true);
}

TEST(StartupProcess, aSecondInstanceHandsItsLinkToTheFirstAndEndsTouchingNothing)
{
    QelRun run;
    QProcess first;
    run.start(first);
    ASSERT_TRUE(first.waitForStarted());
    // The first instance holds the lock and hears links once its core is asked to start.
    ASSERT_TRUE(run.harness.waitForRequest("initClash", 1, std::chrono::seconds(30))) << run.bootLog().toStdString();

    QProcess second;
    {
        // Frozen, the first instance and its core change no file: every
        // change meanwhile would be the second's. The link waits in the
        // first's socket until it goes on.
        const testing_support::FrozenProcess frozen(first.processId());
        ASSERT_TRUE(frozen.isFrozen());
        const auto before = snapshot(run.appHome());
        run.start(second, {u"qel://install-config?url=http%3A%2F%2F127.0.0.1%3A9%2Fsub%3Ftoken%3Dsecret"_s});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(snapshot(run.appHome()), before);
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(run.bootLog().contains(u"link forwarded to the running instance"_s)) << run.bootLog().toStdString();

    // The first instance heard it; the token never reaches a log.
    QByteArray output;
    ASSERT_TRUE(QelRun::waitUntil([&] {
        first.waitForReadyRead(50);
        output += first.readAllStandardError();
        return output.contains("onAppLink: qel://install-config?<redacted>");
    })) << output.toStdString();
    ASSERT_TRUE(QelRun::terminate(first));
    output += first.readAllStandardError();
    EXPECT_FALSE(output.contains("secret"));
    EXPECT_FALSE(run.bootLog().contains(u"secret"_s));
}

} // namespace

namespace {

bool isAlive(long long pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

TEST(StartupProcess, theCoreStartsAfterTheFirstFrameAndSigtermEndsEverythingCleanly)
{
    QelRun run;
    QProcess qel;
    run.start(qel);
    ASSERT_TRUE(run.waitForBootLine(qel, u"first frame"_s)) << run.bootLog().toStdString();
    ASSERT_TRUE(run.harness.waitForRequest("initClash", 1, std::chrono::seconds(30)))
        << qel.readAllStandardError().toStdString();
    // The controller's start: the core after the first frame, then its set-up.
    const QString log = run.bootLog();
    EXPECT_LT(log.indexOf(u"runApp ok"_s), log.indexOf(u"first frame"_s));
    ASSERT_TRUE(QelRun::waitUntil([&] { return QFile::exists(run.appHome() + u"/config.yaml"_s); }))
        << qel.readAllStandardError().toStdString();
    long long corePid = 0;
    for (const auto &record : run.harness.records()) {
        if (record.value("note", std::string()) == "started") {
            corePid = record.value("pid", 0LL);
        }
    }
    ASSERT_NE(corePid, 0);
    const QStringList sockets =
        QDir(run.runtimeDir() + u"/qel"_s).entryList({u"KestrixSocket_*.sock"_s}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(sockets.size(), 1);

    QElapsedTimer exit;
    exit.start();
    ASSERT_TRUE(QelRun::terminate(qel, std::chrono::seconds(10)));
    EXPECT_LT(exit.elapsed(), 3500);
    EXPECT_EQ(qel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qel.exitCode(), 0);
    EXPECT_TRUE(QelRun::waitUntil([&] { return !isAlive(corePid); }, std::chrono::seconds(3)));
    EXPECT_TRUE(QDir(run.runtimeDir() + u"/qel"_s).entryList({u"*.sock"_s}, QDir::AllEntries | QDir::System).isEmpty());
    // The configuration was saved on the way out.
    EXPECT_TRUE(run.storedConfig().is_object());
}

TEST(StartupProcess, aQuitWhileTheCoreRunsRemovesTheViewsBeforeTheServicesTheyRead)
{
    // The grabbing host quits straight after its grab, with the core up.
    QelRun run;
    QProcess grab;
    const QString image = run.runtimeDir() + u"/shot.png"_s;
    run.start(grab, {image, u"3000"_s}, QStringLiteral(QEL_SCREENSHOT_PROGRAM));
    ASSERT_TRUE(run.harness.waitForRequest("initClash", 1, std::chrono::seconds(30)))
        << grab.readAllStandardError().toStdString();
    ASSERT_TRUE(grab.waitForFinished(30000));
    const QString errors = QString::fromUtf8(grab.readAllStandardError());
    EXPECT_EQ(grab.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(image));
    // A view reading a removed service reports it with its QML file.
    EXPECT_FALSE(errors.contains(u"qrc:/"_s)) << errors.toStdString();
}

TEST(StartupProcess, theHostsQuitRequestEndsTheProcessInTimeWhileTheCoreHangs)
{
    QelRun run;
    QProcess qel;
    run.start(qel);
    ASSERT_TRUE(run.harness.waitForRequest("initClash", 1, std::chrono::seconds(30)))
        << qel.readAllStandardError().toStdString();
    // From now on the core answers nothing: its shutdown never comes back.
    run.harness.writeScript(Json{{"silent", true}});

    // SIGTERM reaches the application as the window extension's
    // "shouldTerminate"; the exit runs once and the watchdog ends it.
    QElapsedTimer exit;
    exit.start();
    ASSERT_TRUE(QelRun::terminate(qel, std::chrono::seconds(10)));
    EXPECT_LT(exit.elapsed(), 3500);
    EXPECT_EQ(qel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(qel.exitCode(), 0);
    EXPECT_TRUE(run.storedConfig().is_object());
}

} // namespace

namespace {

// The controller secret of the core's configuration; empty when there is none.
QString secretIn(const QString &configPath)
{
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    static const QRegularExpression line(u"^secret: \"([0-9a-f]+)\"$"_s, QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1);
}

TEST(StartupProcess, theControllerSecretGoesOnlyToTheCoresConfigurationAndStaysTheSameAfterARestart)
{
    QelRun run;
    const QString token = u"sub-token-7c41e9"_s;
    const Json profile{
        {"id", "p1"},
        {"label", "Work"},
        {"url", "http://127.0.0.1:9/api/v1/client/subscribe?token=" + token.toStdString()},
        {"lastUpdateDate", "2026-01-01T00:00:00.000000"},
        {"autoUpdateDuration", 86400000000},
        {"autoUpdate", false},
        {"selectedMap", Json::object()},
        {"unfoldSet", Json::array()},
    };
    const Json config{
        {"profiles", Json::array({profile})},
        {"currentProfileId", "p1"},
        {"patchClashConfig", {{"external-controller", "127.0.0.1:9090"}}},
    };
    run.writePreferences({{"config", config.dump()}});
    run.writeFile(run.profilesDir() + u"/p1.yaml"_s, "proxies:\n  - name: \"a\"\n    type: \"socks5\"\n"
                                                     "    server: \"127.0.0.1\"\n    port: 1\n"
                                                     "rules:\n  - \"MATCH,DIRECT\"\n");
    const QString configYaml = run.appHome() + u"/config.yaml"_s;

    QByteArray output;
    QStringList secrets;
    for (int start = 0; start < 2; ++start) {
        QFile::remove(configYaml);
        QProcess qel;
        run.start(qel);
        ASSERT_TRUE(QelRun::waitUntil([&] { return !secretIn(configYaml).isEmpty(); }))
            << run.bootLog().toStdString() << qel.readAllStandardError().toStdString();
        secrets.append(secretIn(configYaml));
        ASSERT_TRUE(QelRun::terminate(qel));
        output += qel.readAllStandardOutput() + qel.readAllStandardError();
    }

    // 32 random bytes, made once and kept.
    EXPECT_EQ(secrets[0].size(), 64);
    EXPECT_EQ(secrets[1], secrets[0]);
    EXPECT_TRUE(run.storedConfig()["profiles"][0].value("url", std::string()).find(token.toStdString())
                != std::string::npos);
    const QString logs = QString::fromUtf8(output) + run.bootLog() + run.allLogFiles();
    EXPECT_FALSE(logs.isEmpty());
    for (const QString &secret : {secrets[0], token}) {
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString() << " in\n" << logs.toStdString();
    }
}

} // namespace
