// The application program started headless on a fresh home per case: the
// start order, first starts, the stored configurations that cannot be used
// and their repair, the legacy engine patch, and a second instance.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "frozen_process.h"
#include "qel_run.h"

using namespace startup_testing;

namespace {

// A profile of one proxy on loopback and no group.
const QByteArray oneProxyProfile = "proxies:\n  - name: \"a\"\n    type: \"socks5\"\n"
                                   "    server: \"127.0.0.1\"\n    port: 1\n"
                                   "rules:\n  - \"MATCH,DIRECT\"\n";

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
    // Not set aside as a user's data. (Once the core is up, the clean-up of
    // stale profile files removes the hidden file like any other.)
    EXPECT_TRUE(run.homeEntries(u"profiles.corrupt-*"_s).isEmpty());
}

// Runs the probe that prints the listed profiles and the texts shown until
// `done` holds for its output (or 30 s pass), then ends it; its output.
QByteArray runShown(QelRun &run, const std::function<bool(const QByteArray &)> &done)
{
    QProcess qel;
    run.start(qel, {u"shown"_s}, QStringLiteral(QEL_PROBE_PROGRAM));
    QByteArray output;
    QelRun::waitUntil([&] {
        qel.waitForReadyRead(50);
        output += qel.readAllStandardOutput();
        return done(output) || qel.state() == QProcess::NotRunning;
    });
    EXPECT_TRUE(QelRun::terminate(qel));
    return output + qel.readAllStandardOutput();
}

QList<QByteArray> linesStartingWith(const QByteArray &output, const QByteArray &start)
{
    QList<QByteArray> found;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(start)) {
            found.append(line.mid(start.size()));
        }
    }
    return found;
}

TEST(StartupProcess, unusablePreferencesKeepTheProfilesAndWhatCanBeReadAndTheStartGoesOn)
{
    struct Case
    {
        const char *name;
        QByteArray document;
        // The keys still there afterwards besides the configuration.
        bool keepsEmail;
        const char *why;
    };
    const Case cases[] = {
        {"a document cut short",
         R"({"remembered_email": "a@b.test", "is_logged_in": false, "config": "{\"profiles\": [{\"id\": \"1\", \"url)",
         true, "preferences document unreadable: invalid JSON at byte"},
        {"an empty file", "", false, "preferences document unreadable: invalid JSON at byte"},
        {"config holds a number", R"({"config": 5, "remembered_email": "a@b.test"})", true, "config key holds int"},
        {"config holds a JSON list", R"({"config": "[1, 2]", "remembered_email": "a@b.test"})", true,
         "config decodes to List"},
        {"config missing beside the profile files", R"({"remembered_email": "a@b.test"})", true,
         "config key missing but profiles dir is non-empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QelRun run;
        run.writeFile(run.preferencesFile(), c.document);
        run.writeFile(run.profilesDir() + u"/1.yaml"_s, oneProxyProfile);
        run.writeFile(run.profilesDir() + u"/2.yaml"_s, oneProxyProfile);
        const QByteArray output = runShown(run, [&run](const QByteArray &shown) {
            return !linesStartingWith(shown, "profiles: ").isEmpty() && shown.contains(".corrupt-")
                   && run.bootLog().contains(u"home page complete"_s);
        });
        const QString log = run.bootLog();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.why))) << log.toStdString();
        EXPECT_FALSE(log.contains(u"FATAL"_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"home page complete"_s)) << log.toStdString();
        // The profiles are listed and their files stay where they were.
        EXPECT_EQ(linesStartingWith(output, "profiles: "), QList<QByteArray>{"1,2"}) << output.toStdString();
        EXPECT_TRUE(QFile::exists(run.profilesDir() + u"/1.yaml"_s));
        EXPECT_TRUE(QFile::exists(run.profilesDir() + u"/2.yaml"_s));
        EXPECT_TRUE(run.homeEntries(u"profiles.corrupt-*"_s).isEmpty());
        // One copy, holding the document as it was, and named on screen.
        const QStringList copies = run.homeEntries(u"preferences.json.corrupt-*"_s);
        ASSERT_EQ(copies.size(), 1) << copies.join(u", "_s).toStdString();
        QFile copy(run.appHome() + u"/"_s + copies.first());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.document);
        const QByteArray copyPath = (run.appHome() + u"/"_s + copies.first()).toUtf8();
        const QList<QByteArray> shown = linesStartingWith(output, "shown: ");
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&copyPath](const QByteArray &text) {
            return text.contains(copyPath);
        })) << output.toStdString();
        // What could be read is kept; the configuration lists the profiles.
        const Json preferences = run.preferences();
        EXPECT_EQ(preferences.contains("remembered_email"), c.keepsEmail) << preferences.dump();
        const Json config = run.storedConfig();
        ASSERT_TRUE(config["profiles"].is_array()) << config.dump();
        ASSERT_EQ(config["profiles"].size(), 2u) << config.dump();
        EXPECT_EQ(config["profiles"][0]["id"], "1");
        EXPECT_EQ(config["currentProfileId"], "1");
    }
}

TEST(StartupProcess, closingTheErrorWindowEndsTheProcessSoTheNextStartShowsTheApplication)
{
    QelRun run;
    // A store that cannot be opened at all: a directory in the file's place.
    ASSERT_TRUE(QDir().mkpath(run.preferencesFile()));
    QProcess failed;
    run.start(failed, {u"close-window"_s}, QStringLiteral(QEL_PROBE_PROGRAM));
    // Closed by its user, the error window takes the process and its lock with it.
    ASSERT_TRUE(failed.waitForFinished(30000)) << run.bootLog().toStdString();
    EXPECT_EQ(failed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(failed.exitCode(), 0);
    EXPECT_TRUE(run.bootLog().contains(u"FATAL: "_s)) << run.bootLog().toStdString();
    EXPECT_FALSE(QString::fromUtf8(failed.readAllStandardError()).contains(u"BootFailureWindow.qml"_s));

    ASSERT_TRUE(QDir(run.preferencesFile()).removeRecursively());
    runUntil(run, u"runApp ok"_s);
    EXPECT_FALSE(run.bootLog().contains(u"another instance is running"_s)) << run.bootLog().toStdString();
}

TEST(StartupProcess, unreadablePreferencesAreKeptOnceAndNeverShownOrLogged)
{
    const QByteArray secret = "tok-8d1f3e77";
    struct Case
    {
        const char *name;
        QByteArray document;
    };
    const Case cases[] = {
        {"a document cut short",
         R"({"remembered_email": "a@b.test", "config": "{\"profiles\": [{\"url\": \"https://sub.test/s?token=)"
             + secret},
        {"a configuration text cut short",
         R"({"config": "{\"profiles\": [{\"url\": \"https://sub.test/s?token=)" + secret + R"("})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QelRun run;
        run.writeFile(run.preferencesFile(), c.document);
        const QByteArray output = runShown(run, [](const QByteArray &shown) { return shown.contains(".corrupt-"); });
        const QString log = run.bootLog();
        // Where the text broke, not what it holds.
        EXPECT_TRUE(log.contains(u"invalid JSON at byte "_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"preferences kept: "_s)) << log.toStdString();
        EXPECT_FALSE(log.contains(QString::fromUtf8(secret))) << log.toStdString();
        EXPECT_FALSE(output.contains(secret)) << output.toStdString();
        EXPECT_FALSE(run.preferences().dump().find(secret.toStdString()) != std::string::npos);
        // One copy, holding the document as it was.
        const QStringList copies = run.homeEntries(u"preferences.json.corrupt-*"_s);
        ASSERT_EQ(copies.size(), 1) << copies.join(u", "_s).toStdString();
        EXPECT_TRUE(copies.first().endsWith(u".bak"_s));
        QFile copy(run.appHome() + u"/"_s + copies.first());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.document);
    }
}

TEST(StartupProcess, aStoreThatCannotBeRepairedShowsTheErrorWindowAndChangesNothing)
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
    EXPECT_TRUE(log.contains(u"preferences repair failed: "_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"runApp ok"_s)) << log.toStdString();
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
    // The home page's content, left for after the first frame, is finished.
    ASSERT_TRUE(run.waitForBootLine(qel, u"home page complete"_s)) << run.bootLog().toStdString();
    // The controller's start: the core after the first frame, then its set-up.
    const QString log = run.bootLog();
    EXPECT_LT(log.indexOf(u"runApp ok"_s), log.indexOf(u"first frame"_s));
    EXPECT_LT(log.indexOf(u"first frame"_s), log.indexOf(u"home page complete"_s));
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
    const Json profile = storedProfile("http://127.0.0.1:9/api/v1/client/subscribe?token=" + token.toStdString());
    const Json config{
        {"profiles", Json::array({profile})},
        {"currentProfileId", "p1"},
        {"patchClashConfig", {{"external-controller", "127.0.0.1:9090"}}},
    };
    run.writePreferences({{"config", config.dump()}});
    run.writeFile(run.profilesDir() + u"/p1.yaml"_s, oneProxyProfile);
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

namespace {

TEST(StartupProcess, anOrdinaryProfileOffersTheProxiesPageInRuleMode)
{
    QelRun run;
    const Json profile = storedProfile("http://127.0.0.1:9/sub");
    const Json config{
        {"profiles", Json::array({profile})}, {"currentProfileId", "p1"}, {"patchClashConfig", {{"mode", "rule"}}}};
    run.writePreferences({{"config", config.dump()}});
    // A group as profiles have it: no word of hiding.
    run.writeFile(run.profilesDir() + u"/p1.yaml"_s, "proxies:\n  - name: \"a\"\n    type: \"socks5\"\n"
                                                     "    server: \"127.0.0.1\"\n    port: 1\n"
                                                     "proxy-groups:\n  - name: \"Proxy\"\n    type: \"select\"\n"
                                                     "    proxies: [\"a\"]\n"
                                                     "rules:\n  - \"MATCH,Proxy\"\n");
    QProcess qel;
    run.start(qel, {u"navigation"_s}, QStringLiteral(QEL_PROBE_PROGRAM));
    QByteArray output;
    const bool offered = QelRun::waitUntil([&] {
        qel.waitForReadyRead(50);
        output += qel.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        return std::any_of(lines.begin(), lines.end(), [](const QByteArray &line) {
            return line.startsWith("navigation: ") && line.split(',').contains("proxies");
        });
    });
    ASSERT_TRUE(QelRun::terminate(qel));
    EXPECT_TRUE(offered) << output.toStdString() << run.bootLog().toStdString();
}

} // namespace

namespace {

// A Unix socket bound at `path`, listening or not; its descriptor.
int boundSocket(const QString &path, bool listening)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || (listening && ::listen(fd, 1) != 0)) {
        return -1;
    }
    return fd;
}

TEST(StartupProcess, theNextStartRemovesOnlyTheCoreSocketsNobodyListensOn)
{
    QelRun run;
    const QString directory = run.runtimeDir() + u"/qel"_s;
    ASSERT_TRUE(QDir().mkpath(directory));
    QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Names out of the range a run draws from.
    const QString left = directory + u"/KestrixSocket_20001.sock"_s;
    const QString live = directory + u"/KestrixSocket_20002.sock"_s;
    const QString plain = directory + u"/KestrixSocket_20003.sock"_s;
    // A killed run's socket: bound, then its process gone without removing it.
    const int leftFd = boundSocket(left, false);
    ASSERT_GE(leftFd, 0);
    ::close(leftFd);
    const int liveFd = boundSocket(live, true);
    ASSERT_GE(liveFd, 0);
    run.writeFile(plain, "not a socket");

    runUntil(run, u"runApp ok"_s);
    ::close(liveFd);
    EXPECT_FALSE(QFileInfo::exists(left)) << run.bootLog().toStdString();
    EXPECT_TRUE(run.bootLog().contains(u"stale socket removed: "_s + left));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(QFileInfo::exists(plain));
}

} // namespace

namespace {

// The machine the shipped networksetup keeps.
Json machineOf(const QelRun &run)
{
    QFile file(run.runtimeDir() + u"/qel/network_services.json"_s);
    return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString(), nullptr, false) : Json();
}

TEST(StartupProcess, theSystemProxyIsSetAndRestoredThroughTheCommandsBesideTheProgram)
{
    QelRun run;
    const Json profile = storedProfile("http://127.0.0.1:9/sub");
    const Json config{{"profiles", Json::array({profile})},
                      {"currentProfileId", "p1"},
                      {"appSetting", {{"autoRun", true}}},
                      {"networkProps", {{"systemProxy", true}}}};
    run.writePreferences({{"config", config.dump()}});
    run.writeFile(run.profilesDir() + u"/p1.yaml"_s, oneProxyProfile);
    QProcess qel;
    run.start(qel);
    // Turned on, then pointed at us: two commands, so the server is waited for too.
    const auto webProxyOn = [&] {
        const Json machine = machineOf(run);
        return machine.is_object() && machine["services"][0]["web"].value("enabled", false)
               && machine["services"][0]["web"].value("server", std::string()) == "127.0.0.1";
    };
    ASSERT_TRUE(QelRun::waitUntil(webProxyOn)) << run.bootLog().toStdString() << machineOf(run).dump();
    // What was replaced waits in the journal until the proxy stops.
    EXPECT_TRUE(QFile::exists(run.appHome() + u"/system_settings_journal.json"_s));
    const Json set = machineOf(run)["services"][0];
    EXPECT_EQ(set["web"].value("server", std::string()), "127.0.0.1") << set.dump();
    ASSERT_TRUE(QelRun::terminate(qel));

    // Restored on the way out, the journal gone, and no command failed.
    const Json restored = machineOf(run)["services"][0];
    for (const char *kind : {"web", "secureWeb", "socks"}) {
        EXPECT_FALSE(restored[kind].value("enabled", true)) << kind << restored.dump();
    }
    EXPECT_FALSE(QFile::exists(run.appHome() + u"/system_settings_journal.json"_s));
    const QString output =
        QString::fromUtf8(qel.readAllStandardOutput() + qel.readAllStandardError()) + run.bootLog() + run.allLogFiles();
    EXPECT_FALSE(output.contains(u"networksetup -"_s)) << output.toStdString();
    EXPECT_FALSE(output.contains(u"execvp"_s)) << output.toStdString();
}

} // namespace
