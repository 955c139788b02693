// End-to-end runs of the installer program on a temporary installation with
// a stand-in application that reports its health (or not), so restart,
// health wait, rollback and recovery happen for real. As root, the installer
// runs as an unprivileged user, since it refuses to run as root.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process_ops.h"
#include "updater_test_support.h"

using installer::ProcessPresence;
using namespace updater_testing;

namespace {

// Runs the built installer as a separate process on a temporary installation and checks its exit
// code, log, result file, installed files and which builds of a stub application were started.
// InstallerRun holds the state: a test installs an old build, signs a package, adjusts the
// manifest and calls run(), which writes the manifest and waits for the installer to end. The stub
// notes each start in a log outside the installation; as it runs on its own, tests wait for those
// lines. Two final tests call process_running directly.
const std::string shippedUpdater = QEL_UPDATER_PATH;
const std::string testUpdater = QEL_UPDATER_UNDER_TEST_PATH;
const std::string stubApp = QEL_STUB_APP_PATH;
const std::string shippedKey = QEL_SHIPPED_RELEASE_KEY;

struct RunOutcome
{
    int exitCode = -1;
    bool crashed = false;
    std::string standardError;
};

// The values writeManifest turns into JSON. They need not be valid, since tests put a wrong digest
// or an unsafe bundle name here.
struct ManifestFields
{
    std::string packageZip;
    std::string sha256;
    std::string signature;
    std::string installDir;
    std::string exeName;
    std::vector<std::string> waitProcesses;
    std::uint64_t toBuild = 0;
    std::uint64_t fromBuild = 0;
    std::string updatesDir;
};

// Escapes quotes and backslashes only, which is enough for the paths, names and base64 text used
// here. A control character would pass through raw, and the manifest parser refuses those.
std::string jsonQuoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out + "\"";
}

// Short enough for the 15 characters that pgrep -x compares on Linux, and
// random so that parallel runs of these tests never see each other.
std::string shortProcessName(const char *prefix)
{
    // Seeded once per test process. Later calls continue the sequence, so the names within one run
    // differ as well.
    static std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string name = prefix;
    // Fills the name up to nine characters: "Qs" gets seven random letters, and an empty prefix
    // gives nine. A prefix of nine or more characters would come back unchanged, without anything
    // random in it.
    while (name.size() < 9) {
        name.push_back(static_cast<char>(letter(generator)));
    }
    return name;
}

// Asks every 20 ms until the limit has passed. The steady clock is used because it does not jump
// when the system time is set. The call after the loop catches a condition that came true during
// the last sleep, and it makes a limit of zero a single check.
template<typename Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The members are public because the case tables change the fixture through lambdas that take an
// InstallerRun reference. The test bodies belong to derived classes, which could not reach
// protected members through such a reference.
class InstallerRun : public ::testing::Test
{
public:
    // Makes only empty directories. The bundle is left to installApp, because tests choose the
    // build and whether a record of it exists. The key pair is new for each test.
    void SetUp() override
    {
        key = KeyPair::generate();
        makeDirectories(install);
        makeDirectories(updates);
    }

    [[nodiscard]] std::string bundle() const { return install + "/" + appName + ".app"; }
    // Four lines: mode, build, updates directory and run log. installedStubBuild reads the second
    // line back, so their order must hold. The file lies inside the bundle and is therefore
    // replaced or restored together with it.
    [[nodiscard]] std::string stubConfig(std::uint64_t build, const std::string &mode) const
    {
        return mode + "\n" + std::to_string(build) + "\n" + updates + "\n" + runLog + "\n";
    }

    // The installed application: a bundle whose executable is the stub.
    void installApp(std::uint64_t build, bool withRecord = true)
    {
        writeFile(bundle() + "/Contents/MacOS/" + appName, readFile(stubApp), 0755);
        writeFile(bundle() + "/Contents/Resources/stub.cfg", stubConfig(build, "healthy"));
        // The text names its build, so a Readme left over from the other version is noticed even
        // if the bundle is right.
        writeFile(install + "/Readme", "readme " + std::to_string(build));
        // This record is what the downgrade check compares with. Without it any signed build is
        // accepted, as missingRecordMeansNoDowngradeGuard shows.
        if (withRecord) {
            writeFile(install + "/.qel-installed-build", std::to_string(build));
        }
    }

    [[nodiscard]] std::uint64_t installedStubBuild() const
    {
        const std::string config = readFile(bundle() + "/Contents/Resources/stub.cfg");
        // Reads the number behind the first newline and stops at the next one, so
        // "healthy\n100\n..." gives 100. On an empty config npos + 1 wraps to 0 and stoull throws,
        // which fails the test.
        return std::stoull(config.substr(config.find('\n') + 1));
    }

    // markerBuild lets QEL_BUILD disagree with the build in the stub's config, and exeMode can
    // take away the execute permission. Next to the bundle the package has Readme, which the old
    // installation also has, Extra, which it lacks, and __MACOSX, which must not be installed.
    PackageBuilder packageFor(std::uint64_t build, const std::string &mode = "healthy",
                              std::optional<std::uint64_t> markerBuild = std::nullopt, std::uint32_t exeMode = 0100755)
    {
        const std::string name = appName + ".app";
        PackageBuilder builder;
        builder.file("QEL_BUILD", std::to_string(markerBuild.value_or(build)) + "\n", 0100644)
            .directory(name + "/")
            .file(name + "/Contents/MacOS/" + appName, readFile(stubApp), exeMode, true)
            .file(name + "/Contents/MacOS/updater", "installer", 0100755, false)
            .file(name + "/Contents/Resources/stub.cfg", stubConfig(build, mode), 0100644, false)
            .symlink(name + "/Contents/Current", "MacOS")
            .file("__MACOSX/._" + name, "metadata")
            .file("Extra/readme", "extra " + std::to_string(build))
            .file("Readme", "readme " + std::to_string(build));
        return builder;
    }

    // Writes and signs the package; the manifest points at it.
    void writePackage(const PackageBuilder &builder)
    {
        // An ASSERT leaves only this function, not the calling test. If the package cannot be
        // written, the manifest keeps its former digest and signature.
        std::string error;
        ASSERT_TRUE(builder.write(package, &error)) << error;
        manifest.packageZip = package;
        manifest.sha256 = sha256HexOfFile(package);
        // The signature covers the raw digest, while the manifest carries the same digest as hex
        // text. Both go stale as soon as the package changes, so a test that alters it has to come
        // through here again.
        manifest.signature = key.signDigest(sha256OfFile(package));
    }

    void writeManifest()
    {
        std::string waits = "[";
        for (const std::string &name : manifest.waitProcesses) {
            // The text starts as "[", so a length above 1 means that an item is already there. The
            // names a and b give ["a","b"].
            waits += (waits.size() > 1 ? "," : "") + jsonQuoted(name);
        }
        waits += "]";
        writeFile(manifestPath,
                  "{\"schema\":1,\"package_zip\":" + jsonQuoted(manifest.packageZip) + ",\"package_sha256\":"
                      + jsonQuoted(manifest.sha256) + ",\"signature\":" + jsonQuoted(manifest.signature)
                      + ",\"install_dir\":" + jsonQuoted(manifest.installDir) + ",\"exe_name\":"
                      + jsonQuoted(manifest.exeName) + ",\"wait_processes\":" + waits + ",\"to_build\":"
                      + std::to_string(manifest.toBuild) + ",\"from_build\":" + std::to_string(manifest.fromBuild)
                      + ",\"updates_dir\":" + jsonQuoted(manifest.updatesDir) + "}");
    }

    // A second call puts back the installed build, the package, its digest and signature and both
    // build numbers, so a loop can undo what its last case spoiled. installDir, exeName and
    // waitProcesses keep what the test has set.
    void prepareUpdate(std::uint64_t from, std::uint64_t to, const std::string &mode = "healthy")
    {
        installApp(from);
        writePackage(packageFor(to, mode));
        manifest.toBuild = to;
        manifest.fromBuild = from;
    }

    // With no arguments it writes the current manifest and passes its path, so changes to
    // `manifest` count up to this call. For the same reason a truly empty command line cannot be
    // tried through it.
    RunOutcome run(const std::string &program, std::vector<std::string> arguments = {}, bool dropPrivileges = true,
                   const std::vector<std::pair<std::string, std::string>> &environment = {})
    {
        if (arguments.empty()) {
            writeManifest();
            arguments = {"--manifest", manifestPath};
        }
        // Comes after writeManifest, so that the manifest just written is included.
        tree.handOver();
        QStringList args;
        QString command = QString::fromStdString(program);
        // setpriv becomes the command and the installer its argument. It switches user and group
        // to 65534 and then replaces itself with the installer by exec, so the exit code and crash
        // state read below are the installer's own.
        if (dropPrivileges && runningAsRoot()) {
            args << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                 << QStringLiteral("--clear-groups") << command;
            command = QStringLiteral("setpriv");
        }
        for (const std::string &argument : arguments) {
            args << QString::fromStdString(argument);
        }
        // Starts from the environment of the tests. The caller's pairs go in last, so they can
        // replace inherited variables, as one test does with PATH.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QEL_UPDATER_TEST_PUBKEY"), QString::fromStdString(key.publicKeyBase64()));
        // Shortened waits keep the failing cases quick. process_wait=1000 is also the lower bound
        // that processesThatDoNotExitTimeOut measures, so the two have to change together.
        env.insert(QStringLiteral("QEL_UPDATER_TEST_TIMING"),
                   QStringLiteral("process_wait=1000,process_poll=50,health_wait=1500,health_poll=50,kill_grace=100"));
        for (const auto &[name, value] : environment) {
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        if (childSetup) {
            // Runs in the child between fork and exec, which leaves the test process itself
            // unchanged. Only async-signal-safe calls are allowed there; open and signal, used by
            // the tests, are among them.
            process.setChildProcessModifier(childSetup);
        }
        process.start(command, args);
        EXPECT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(process.waitForFinished(30000));
        RunOutcome outcome;
        // Death by a signal counts as CrashExit, and the exit code means nothing then. The tests
        // that provoke a crash look at `crashed` instead.
        outcome.crashed = process.exitStatus() == QProcess::CrashExit;
        outcome.exitCode = process.exitCode();
        outcome.standardError = process.readAllStandardError().toStdString();
        return outcome;
    }

    // Returns the first word of each log line, which is the build, in the order of the starts. The
    // process id follows it and the list of descriptors comes last, so "200 4321 -" gives "200".
    [[nodiscard]] std::vector<std::string> runs() const
    {
        std::vector<std::string> builds;
        const std::string text = readFile(runLog);
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            // On a last line without a newline, end is npos. The count is then far too large, and
            // substr clips it to the rest of the text.
            const std::string line = text.substr(start, end - start);
            builds.push_back(line.substr(0, line.find(' ')));
            // Stops here because end + 1 would wrap to 0 and read the log from the start again.
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return builds;
    }

    // Counts from 0 by stepping over `index` newlines. The line has to exist already: beyond the
    // last one find gives npos, and adding 1 leads back to the first line. So wait for the start
    // or check runs() before asking.
    [[nodiscard]] std::string runLine(std::size_t index) const
    {
        const std::string text = readFile(runLog);
        std::size_t start = 0;
        for (std::size_t i = 0; i < index; ++i) {
            start = text.find('\n', start) + 1;
        }
        return text.substr(start, text.find('\n', start) - start);
    }

    [[nodiscard]] pid_t pidOfRun(std::size_t index) const
    {
        const std::string line = runLine(index);
        // stol stops at the space behind the process id, so the rest of the line need not be cut
        // off.
        return static_cast<pid_t>(std::stol(line.substr(line.find(' ') + 1)));
    }

    // The descriptors beyond the standard streams that a start inherited.
    [[nodiscard]] std::string descriptorsOfRun(std::size_t index) const
    {
        const std::string line = runLine(index);
        return line.substr(line.rfind(' ') + 1);
    }

    // Asks for at least `count` starts, so a surplus one passes here. Tests that care compare the
    // whole list from runs() afterwards.
    bool waitForRuns(std::size_t count)
    {
        return eventually([&] { return runs().size() >= count; });
    }

    [[nodiscard]] std::string log() const { return readFile(updates + "/updater.log"); }
    [[nodiscard]] std::string result() const { return readFile(updates + "/last_result.json"); }
    [[nodiscard]] std::string resultFor(const std::string &token, std::uint64_t build) const
    {
        return "{\"status\":\"" + token + "\",\"build\":" + std::to_string(build) + "}";
    }

    // Holds for runs that finished or rolled back their work. After a crash the backup is expected
    // to be there, since the next run restores from it.
    void expectNoWorkspace() const
    {
        EXPECT_FALSE(exists(install + "/.qel-staging"));
        EXPECT_FALSE(exists(install + "/.qel-backup"));
        EXPECT_FALSE(exists(install + "/.qel-backup-committed"));
    }

    // Members are initialised in the order of their declaration. The paths are built from tree,
    // and manifest reads install, appName and updates, so tree has to come first and manifest
    // after those three.
    TempTree tree;
    KeyPair key;
    std::string appName = shortProcessName("Qs");
    std::string install = tree / "Applications";
    std::string updates = tree / "updates";
    std::string package = tree / "updates/update.zip";
    std::string manifestPath = tree / "updates/install.json";
    // Lies outside the installation, so replacing, rolling back or deleting that directory does
    // not lose the record of the starts.
    std::string runLog = tree / "runs.log";
    ManifestFields manifest{{}, {}, {}, install, appName + ".app", {}, 0, 0, updates};
    // Runs in the installer's process (or its privilege-dropping wrapper)
    // before the program starts: what the application may hand down.
    std::function<void()> childSetup;
};

} // namespace

TEST_F(InstallerRun, commandLineErrorsExitWithTwo)
{
    // --manifest needs a path behind it. Alone, or as the last word after other arguments, it is
    // refused like an unknown word.
    const std::vector<std::vector<std::string>> lines = {{}, {"--manifest"}, {"--other", "x", "--manifest"}, {"x"}};
    for (const auto &arguments : lines) {
        // An empty list would make run() supply a manifest, so pass a marker.
        const RunOutcome outcome =
            arguments.empty() ? run(shippedUpdater, {"--verbose"}) : run(shippedUpdater, arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.standardError, "usage: updater --manifest <install.json>\n");
    }
    const RunOutcome missing = run(shippedUpdater, {"--manifest", tree / "absent.json"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.standardError.rfind("bad manifest: read manifest: ", 0), 0u) << missing.standardError;

    // Every other field is missing too, and that is reported before the schema number is judged.
    writeFile(manifestPath, "{\"schema\":2}");
    const RunOutcome unsupported = run(shippedUpdater, {"--manifest", manifestPath});
    EXPECT_EQ(unsupported.exitCode, 2);
    EXPECT_EQ(unsupported.standardError.rfind("bad manifest: parse manifest: missing field", 0), 0u)
        << unsupported.standardError;
    // The updates directory is known only from a manifest that could be read, so nothing may be
    // written there in these cases.
    EXPECT_FALSE(exists(updates + "/updater.log"));
    EXPECT_FALSE(exists(updates + "/last_result.json"));
}

TEST_F(InstallerRun, refusesToRunAsRoot)
{
    if (!runningAsRoot()) {
        GTEST_SKIP() << "needs root";
    }
    prepareUpdate(100, 200);
    const RunOutcome outcome = run(testUpdater, {}, /*dropPrivileges=*/false);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.standardError, "refusing to run as root (updater never elevates)\n");
    // The manifest is valid here and names the updates directory, yet the refusal shows up only on
    // standard error and leaves no files behind.
    EXPECT_FALSE(exists(updates + "/updater.log"));
    EXPECT_FALSE(exists(updates + "/last_result.json"));
    EXPECT_EQ(installedStubBuild(), 100u);
}

TEST_F(InstallerRun, unsafeBundleNameStartsNothing)
{
    prepareUpdate(100, 200);
    // The name is ../"x".app. The slash and the two dots make it unsafe, and the quotes check that
    // the log escapes them.
    manifest.exeName = "../\"x\".app";
    const RunOutcome outcome = run(testUpdater);
    EXPECT_EQ(outcome.exitCode, 2);
    // Unlike a manifest that cannot be read, this one names an updates directory, so the refusal
    // reaches both the log and the result file.
    EXPECT_TRUE(contains(log(), "] unsafe exe_name \"../\\\"x\\\".app\"; abort\n")) << log();
    EXPECT_EQ(result(), resultFor("bad_manifest", 200));
    // The installer has ended: what it did not spawn never runs.
    EXPECT_FALSE(contains(log(), "] launched ")) << log();
    EXPECT_TRUE(runs().empty());
}

TEST_F(InstallerRun, successfulUpdateInstallsAndRestartsTheNewBuild)
{
    prepareUpdate(100, 200);
    writeFile(updates + "/last_result.json", "{\"status\":\"verify_failed\",\"build\":150}");
    // A descriptor the installer was started with, not marked close-on-exec.
    childSetup = [] { (void)::open("/dev/null", O_RDONLY); };
    const RunOutcome outcome = run(testUpdater);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError << log();

    EXPECT_EQ(installedStubBuild(), 200u);
    EXPECT_EQ(readFile(install + "/Readme"), "readme 200");
    EXPECT_EQ(readFile(install + "/Extra/readme"), "extra 200");
    EXPECT_EQ(linkTarget(bundle() + "/Contents/Current"), "MacOS");
    // QEL_BUILD and __MACOSX travel in the package but are not installed. The build number lives
    // on in the record checked below.
    EXPECT_FALSE(exists(install + "/QEL_BUILD"));
    EXPECT_FALSE(exists(install + "/__MACOSX"));
    EXPECT_EQ(readFile(install + "/.qel-installed-build"), "200");
    expectNoWorkspace();
    // Success leaves an older result file alone.
    EXPECT_EQ(result(), "{\"status\":\"verify_failed\",\"build\":150}");
    EXPECT_EQ(runs(), std::vector<std::string>{"200"});
    // The restarted application gets the standard streams and nothing more.
    EXPECT_EQ(descriptorsOfRun(0), "-");

    const std::string text = log();
    // Each text may stand anywhere in the log; the order is not checked. The three entries are the
    // bundle, Extra and Readme.
    for (const std::string &line : std::vector<std::string>{
             "start build=200 (app reports from_build=100)", "package verified", "replaced 3 entries",
             "launched " + bundle() + "/Contents/MacOS/" + appName + " pid=", "healthy; cleaning up", "success\n"}) {
        EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
    }
    // Log lines open with a bracketed part. Other tests rely on this when they search for "]
    // launched " to match the beginning of a message.
    EXPECT_EQ(text.rfind('[', 0), 0u);
    // xattr is a macOS tool. Where the shell does not find it, the update must still succeed and
    // the log must say that the step was left out.
    if (::system("command -v xattr >/dev/null 2>&1") != 0) {
        EXPECT_TRUE(contains(text, "xattr not available (")) << text;
        EXPECT_TRUE(contains(text, "); quarantine removal skipped\n")) << text;
    }
}

TEST_F(InstallerRun, unhealthyNewVersionIsKilledAndRolledBack)
{
    struct Case
    {
        const char *name;
        const char *mode;
        std::uint32_t exeMode;
        // Tells whether the new version gets far enough to log a start. That decides between the
        // expected lists 200, 100 and 100 alone.
        bool starts;
    };
    // The first two versions start but never give a valid report. The third is packed with mode
    // 0100644, so executing it fails for want of the execute permission, and the rollback has to
    // begin without any process to kill.
    const Case cases[] = {
        {"neverReports", "silent", 0100755, true},
        {"reportsBuildAsText", "string", 0100755, true},
        {"cannotStart", "healthy", 0100644, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(runLog.c_str());
        ::unlink((updates + "/updater.log").c_str());
        installApp(100);
        writePackage(packageFor(200, c.mode, std::nullopt, c.exeMode));
        manifest.toBuild = 200;
        // A marker from an earlier start with the same build must not count.
        writeFile(updates + "/healthy.json", "{\"build\":200}");

        const RunOutcome outcome = run(testUpdater);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(result(), resultFor("unhealthy_rolled_back", 200));
        EXPECT_EQ(installedStubBuild(), 100u);
        EXPECT_EQ(readFile(install + "/Readme"), "readme 100");
        EXPECT_FALSE(exists(install + "/Extra"));
        EXPECT_EQ(readFile(install + "/.qel-installed-build"), "100");
        expectNoWorkspace();

        const std::string text = log();
        EXPECT_TRUE(contains(text, "new version not healthy; rolling back")) << text;
        EXPECT_TRUE(contains(text, "rolled back\n")) << text;
        if (c.starts) {
            // The restored application logs its start in its own time, possibly after the
            // installer has ended. Without this wait the list could still lack the 100.
            ASSERT_TRUE(waitForRuns(2)) << text;
            EXPECT_EQ(runs(), (std::vector<std::string>{"200", "100"}));
            const pid_t killed = pidOfRun(0);
            // Signal 0 sends nothing and only asks whether the process exists. A killed process
            // that nobody has reaped yet still has its id, but its exe link in /proc no longer
            // resolves, so that counts as ended too.
            EXPECT_TRUE(eventually(
                [&] { return ::kill(killed, 0) != 0 || !exists("/proc/" + std::to_string(killed) + "/exe"); }));
        } else {
            EXPECT_TRUE(contains(text, "launch " + bundle() + "/Contents/MacOS/" + appName + " failed: ")) << text;
            ASSERT_TRUE(waitForRuns(1)) << text;
            EXPECT_EQ(runs(), std::vector<std::string>{"100"});
        }
    }
}

TEST_F(InstallerRun, failuresBeforeTheReplacementLeaveTheInstallationAndRestartIt)
{
    struct Case
    {
        const char *name;
        std::function<void(InstallerRun &)> arrange;
        const char *token;
        const char *logLine;
    };
    // Each lambda runs after prepareUpdate(100, 200) and spoils one thing. Those that change the
    // package go through writePackage, which signs it anew: otherwise the digest check would stop
    // the run before the step the case is about. The first two cases do the reverse and leave the
    // package alone.
    const Case cases[] =
        {
            {"wrongDigest", [](InstallerRun &t) { t.manifest.sha256 = std::string(64, 'a'); }, "verify_failed",
             "package verification failed: sha256 mismatch; abort"},
            {"wrongSignature",
             [](InstallerRun &t) { t.manifest.signature = KeyPair::generate().signDigest(sha256OfFile(t.package)); },
             "verify_failed", "package verification failed: ed25519 verification failed; abort"},
            {"escapingEntry", [](InstallerRun &t) { t.writePackage(t.packageFor(200).file("../escape", "x")); },
             "extract_failed", "extract failed: zip entry escapes root: ../escape"},
            {"noSignedBuild",
             [](InstallerRun &t) {
        // A correctly signed package without QEL_BUILD. The build in the manifest is then
        // confirmed by nothing the signature covers, so the installer has to stop.
        PackageBuilder builder;
        builder.file(t.appName + ".app/Contents/MacOS/" + t.appName, "x", 0100755);
        t.writePackage(builder);
             },
             "bad_package", "signed QEL_BUILD marker missing in package; abort (fail-closed)"},
            {"signedBuildDiffers", [](InstallerRun &t) { t.writePackage(t.packageFor(200, "healthy", 201)); },
             "package_mismatch", "package mismatch: manifest wants 200 but signed package is 201; abort"},
            {"downgrade", [](InstallerRun &t) { writeFile(t.install + "/.qel-installed-build", "300"); },
             "downgrade_refused", "refuse downgrade: signed build=200 < installed=300; abort"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(runLog.c_str());
        prepareUpdate(100, 200);
        c.arrange(*this);
        const RunOutcome outcome = run(testUpdater);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(result(), resultFor(c.token, 200));
        EXPECT_TRUE(contains(log(), c.logLine)) << log();
        EXPECT_EQ(installedStubBuild(), 100u);
        EXPECT_EQ(readFile(install + "/Readme"), "readme 100");
        // Extra is in the package but not in the old installation, so finding it here would mean
        // that the replacement had begun.
        EXPECT_FALSE(exists(install + "/Extra"));
        EXPECT_FALSE(exists(install + "/.qel-backup"));
        EXPECT_FALSE(exists(tree / "escape"));
        ASSERT_TRUE(waitForRuns(1));
        EXPECT_EQ(runs(), std::vector<std::string>{"100"});
    }
}

TEST_F(InstallerRun, shippedProgramWithoutAKeyFailsClosed)
{
    // With a release key built in, the package signed by the test's own key would be refused for a
    // different reason and with another message.
    if (!shippedKey.empty()) {
        GTEST_SKIP() << "this build embeds a release key";
    }
    prepareUpdate(100, 200);
    // run() passes the test key in the environment here as well. The shipped program must not pick
    // it up, or the package would verify.
    const RunOutcome outcome = run(shippedUpdater);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(result(), resultFor("verify_failed", 200));
    EXPECT_TRUE(contains(log(), "package verification failed: release public key not embedded (fail-closed); abort"))
        << log();
    EXPECT_EQ(installedStubBuild(), 100u);
    EXPECT_TRUE(waitForRuns(1));
}

TEST_F(InstallerRun, alreadyInstalledBuildIsANoOp)
{
    // The package is valid and would install. Its Extra directory is missing from the
    // installation, so checking for it below shows that nothing was copied.
    prepareUpdate(200, 200);
    writeFile(install + "/.qel-installed-build", "200\n");
    const RunOutcome outcome = run(testUpdater);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(result(), resultFor("already_installed", 200));
    EXPECT_TRUE(contains(log(), "already at build=200; nothing to install (idempotent no-op)")) << log();
    // The record was written with a newline and now has none, so it is rewritten even though
    // nothing was installed.
    EXPECT_EQ(readFile(install + "/.qel-installed-build"), "200");
    EXPECT_FALSE(exists(install + "/Extra"));
    expectNoWorkspace();
    ASSERT_TRUE(waitForRuns(1));
}

TEST_F(InstallerRun, missingRecordMeansNoDowngradeGuard)
{
    // 50 is older than the installed 100, but without a record the installer cannot know that. The
    // downgrade case above, with its record of 300, is refused instead.
    installApp(100, /*withRecord=*/false);
    writePackage(packageFor(50));
    manifest.toBuild = 50;
    EXPECT_EQ(run(testUpdater).exitCode, 0) << log();
    EXPECT_EQ(installedStubBuild(), 50u);
    EXPECT_EQ(readFile(install + "/.qel-installed-build"), "50");
}

TEST_F(InstallerRun, installDirectoryProblems)
{
    prepareUpdate(100, 200);
    // Only the installation is missing. The updates directory lies beside it, so the log and the
    // result can still be written.
    manifest.installDir = tree / "absent";
    EXPECT_EQ(run(testUpdater).exitCode, 1);
    EXPECT_EQ(result(), resultFor("preflight_failed", 200));
    EXPECT_TRUE(contains(log(), "preflight failed: InstallDirMissing; restarting old version")) << log();

    manifest.installDir = install;
    tree.handOver();
    // 0555 takes the write permission even from the owner. It has an effect only because the
    // installer runs unprivileged, as root would not be held back by it.
    ASSERT_EQ(::chmod(install.c_str(), 0555), 0);
    const RunOutcome readOnly = run(testUpdater);
    ::chmod(install.c_str(), 0755);
    EXPECT_EQ(readOnly.exitCode, 1);
    EXPECT_EQ(result(), resultFor("reinstall_required", 200));
    EXPECT_TRUE(contains(log(), "preflight: not writable: ")) << log();
    EXPECT_TRUE(contains(log(), "; refuse (reinstall to per-user required)")) << log();
    EXPECT_EQ(installedStubBuild(), 100u);
    EXPECT_TRUE(waitForRuns(1));
}

TEST_F(InstallerRun, processesThatDoNotExitTimeOut)
{
    struct Case
    {
        const char *name;
        // If the process that stays is the application itself, starting it again would give two
        // copies, so this case expects no launch.
        bool waitedProcessIsTheApp;
        bool childSignalsIgnored;
    };
    // An installer started with SIGCHLD ignored still learns pgrep's status.
    for (const Case &c : {Case{"otherProcess", false, false}, Case{"theAppItself", true, false},
                          Case{"childSignalsIgnored", false, true}}) {
        SCOPED_TRACE(c.name);
        ::unlink(runLog.c_str());
        prepareUpdate(100, 200);
        // An ignored signal stays ignored across exec, and while SIGCHLD is ignored the system
        // discards the status of ended children. The empty function in the other cases makes run()
        // leave out the child setup.
        childSetup =
            c.childSignalsIgnored ? std::function<void()>([] { ::signal(SIGCHLD, SIG_IGN); }) : std::function<void()>();
        const std::string sleeperName = c.waitedProcessIsTheApp ? appName : shortProcessName("Qw");
        // A copy of the stub under the wanted name, because the name of a process comes from the
        // file it was started from.
        const std::string sleeper = tree / ("bin/" + sleeperName);
        writeFile(sleeper, readFile(stubApp), 0755);
        QProcess process;
        process.start(QString::fromStdString(sleeper), {QStringLiteral("--sleep"), QStringLiteral("20")});
        ASSERT_TRUE(process.waitForStarted());
        // Nothing runs under the first name, so the wait has to go on to the second one to notice
        // the sleeper.
        manifest.waitProcesses = {"QwNeverRuns", sleeperName};

        // The log grows from case to case, and an earlier one has launched the application. Only
        // the text from this offset on belongs to this run.
        const std::size_t logBefore = log().size();
        const auto started = std::chrono::steady_clock::now();
        const RunOutcome outcome = run(testUpdater);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Comes after run() has returned, because the sleeper has to stay alive for the whole
        // wait.
        process.kill();
        process.waitForFinished();

        EXPECT_EQ(outcome.exitCode, 1);
        // Equals process_wait from run(). A shorter run would mean that the installer gave up
        // before the time was over.
        EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
        EXPECT_EQ(result(), resultFor("install_timeout", 200));
        EXPECT_TRUE(contains(log(), "processes did not exit in time; abort (old version untouched)")) << log();
        EXPECT_EQ(installedStubBuild(), 100u);
        if (c.waitedProcessIsTheApp) {
            EXPECT_TRUE(contains(log(), "main app still running; not relaunching (would duplicate)")) << log();
            // This run has ended: what it did not spawn never runs.
            EXPECT_FALSE(contains(log().substr(logBefore), "] launched ")) << log();
            EXPECT_TRUE(runs().empty());
        } else {
            ASSERT_TRUE(waitForRuns(1));
        }
    }
}

TEST_F(InstallerRun, aReplacementThatFailsRollsBackAndStartsTheOldVersion)
{
    prepareUpdate(100, 200);
    // "Readme" is moved into the backup, then something takes its place.
    const RunOutcome outcome = run(testUpdater, {}, true, {{"QEL_UPDATER_TEST_BLOCK", install + "/Readme"}});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(result(), resultFor("replace_failed", 200));
    EXPECT_TRUE(contains(log(), "replace failed: copy Readme: ")) << log();
    // Other entries may have been replaced before Readme failed, so the rollback has to cover more
    // than the one that could not be copied.
    EXPECT_EQ(installedStubBuild(), 100u);
    EXPECT_EQ(readFile(install + "/Readme"), "readme 100");
    // Readme must be the old file itself again, not a link left in its place that happens to lead
    // to the same text.
    EXPECT_FALSE(isSymlink(install + "/Readme"));
    EXPECT_FALSE(exists(install + "/Extra"));
    EXPECT_EQ(readFile(install + "/.qel-installed-build"), "100");
    expectNoWorkspace();
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(runs().front(), "100");
}

TEST_F(InstallerRun, aPgrepThatFailsAbortsWithTheOldVersionUntouched)
{
    prepareUpdate(100, 200);
    // The application is not running, so a working pgrep would let the update go on. Only the
    // failing one can stop it.
    manifest.waitProcesses = {appName};
    // Only status 1 of pgrep means that nothing matched; 2 reports an error. The script's
    // directory is put in front of the usual PATH, so it is found before the real pgrep while
    // other programs stay available.
    writeFile(tree / "bin/pgrep", "#!/bin/sh\nexit 2\n", 0755);
    const RunOutcome outcome =
        run(testUpdater, {}, true, {{"PATH", tree / "bin" + ":" + qEnvironmentVariable("PATH").toStdString()}});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(result(), resultFor("install_timeout", 200));
    EXPECT_TRUE(contains(log(), "pgrep cannot tell whether")) << log();
    EXPECT_TRUE(contains(log(), "processes did not exit in time; abort (old version untouched)")) << log();
    EXPECT_EQ(installedStubBuild(), 100u);
    expectNoWorkspace();
    // The application, which quit for the update, comes back.
    EXPECT_TRUE(waitForRuns(1));
}

TEST_F(InstallerRun, nextRunRecoversFromACrashMidReplacement)
{
    struct Case
    {
        const char *name;
        std::string crashAt;
    };
    // A crash point is a step and the entry it has just dealt with. After "journaled" the old
    // bundle is in the backup and the new one is not yet in place, after "copied" the new one is
    // there. Extra has no older entry that could be put back.
    const Case cases[] = {
        {"afterJournalingTheBundle", "journaled:" + appName + ".app"},
        {"afterCopyingTheBundle", "copied:" + appName + ".app"},
        {"afterCopyingANewName", "copied:Extra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with build 200 installed. Its Extra directory and updater file
        // would falsify the checks below, so the installation is built from nothing.
        std::filesystem::remove_all(install);
        ::unlink(runLog.c_str());
        ::unlink((updates + "/last_result.json").c_str());
        prepareUpdate(100, 200);

        const RunOutcome crashed = run(testUpdater, {}, true, {{"QEL_UPDATER_TEST_CRASH", c.crashAt}});
        // Without this crash the rest of the case would prove nothing about recovery. The journal
        // checked next is what the following run works from.
        ASSERT_TRUE(crashed.crashed) << log();
        ASSERT_TRUE(exists(install + "/.qel-backup/.qel-journal"));
        EXPECT_FALSE(exists(updates + "/last_result.json"));
        // Names without an older entry stay where the crash left them.
        const bool extraAfterCrash = exists(install + "/Extra");
        // Only this crash point guarantees that Extra has been copied. For the others it depends
        // on the order in which the entries are replaced.
        if (c.crashAt == "copied:Extra") {
            EXPECT_TRUE(extraAfterCrash);
        }

        // The next run settles the workspace before it even looks at its package.
        const std::string goodDigest = manifest.sha256;
        // Well-formed but wrong, so this run stops at the verification and replaces nothing. What
        // is found restored afterwards can only be the work of the recovery.
        manifest.sha256 = std::string(64, 'f');
        EXPECT_EQ(run(testUpdater).exitCode, 1);
        EXPECT_EQ(result(), resultFor("verify_failed", 200));
        EXPECT_EQ(installedStubBuild(), 100u);
        EXPECT_EQ(readFile(install + "/Readme"), "readme 100");
        // Only the packaged bundle contains this file. Its absence shows that the old bundle came
        // back whole, not that old files were laid over new ones.
        EXPECT_FALSE(exists(bundle() + "/Contents/MacOS/updater"));
        EXPECT_EQ(exists(install + "/Extra"), extraAfterCrash);
        EXPECT_FALSE(exists(install + "/.qel-backup"));
        ASSERT_TRUE(waitForRuns(1));
        EXPECT_EQ(runs(), std::vector<std::string>{"100"});

        // And the update then goes through.
        manifest.sha256 = goodDigest;
        EXPECT_EQ(run(testUpdater).exitCode, 0) << log();
        EXPECT_EQ(installedStubBuild(), 200u);
        EXPECT_EQ(readFile(install + "/Extra/readme"), "extra 200");
        expectNoWorkspace();
    }
}

TEST_F(InstallerRun, terminationRequestWaitsForTheReplacementToFinish)
{
    prepareUpdate(100, 200);
    // SIGTERM arrives once the old bundle has moved into the backup.
    const RunOutcome terminated =
        run(testUpdater, {}, true,
            {{"QEL_UPDATER_TEST_CRASH", "journaled:" + appName + ".app"}, {"QEL_UPDATER_TEST_CRASH_SIGNAL", "TERM"}});
    // Putting off the signal must not swallow it: the process still dies from it in the end, which
    // QProcess reports as a crash.
    ASSERT_TRUE(terminated.crashed) << log();
    // The installer ends only after the replacement: a whole new version is
    // in place, never a missing or half-copied bundle.
    EXPECT_EQ(readFile(bundle() + "/Contents/Resources/stub.cfg"), stubConfig(200, "healthy"));
    EXPECT_EQ(readFile(bundle() + "/Contents/MacOS/updater"), "installer");
    EXPECT_EQ(readFile(install + "/Readme"), "readme 200");
    EXPECT_EQ(readFile(install + "/Extra/readme"), "extra 200");

    // The next run settles the unconfirmed replacement and installs again.
    EXPECT_EQ(run(testUpdater).exitCode, 0) << log();
    EXPECT_EQ(installedStubBuild(), 200u);
    expectNoWorkspace();
}

TEST(ProcessRunning, onlyStatusOneOfPgrepMeansNotRunning)
{
    // A pgrep that is missing, fails or is killed says nothing about the
    // application: the installer must not take that for "ended".
    struct Case
    {
        const char *name;
        std::optional<std::string> script; // none: no pgrep on the path
        ProcessPresence presence;
    };
    // pgrep ends with 0 for a match, 1 for none, 2 for a usage error and 3 for a fatal one. $$ is
    // the shell's own process id, so that script kills itself and leaves no exit status at all.
    const Case cases[] = {
        {"status 0", "exit 0", ProcessPresence::Running},   {"status 1", "exit 1", ProcessPresence::NotRunning},
        {"status 2", "exit 2", ProcessPresence::Unknown},   {"status 3", "exit 3", ProcessPresence::Unknown},
        {"killed", "kill -9 $$", ProcessPresence::Unknown}, {"missing", std::nullopt, ProcessPresence::Unknown},
    };
    // Kept because the loop changes PATH for the whole test process and has to restore it after
    // each call.
    const std::string path = qEnvironmentVariable("PATH").toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        // Without a script the directory on the path stays empty, so no pgrep can be found.
        if (c.script) {
            writeFile(tree / "pgrep", "#!/bin/sh\n" + *c.script + "\n", 0755);
        }
        ::setenv("PATH", tree.path().c_str(), 1);
        // PATH holds nothing but the temporary directory during this call, so the system's pgrep
        // cannot answer instead. The scripts manage without a path, since they name /bin/sh in
        // full and use only commands built into the shell.
        const ProcessPresence presence = installer::process_running("Qel");
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(presence, c.presence);
    }
}

TEST(ProcessRunning, namesAreMatchedLiterallyNotAsPatterns)
{
    // pgrep reads its operand as a regular expression; a process name holding
    // "+", "(" or "." must still match itself and only itself.
    TempTree tree;
    const std::string suffix = shortProcessName("");
    // Seven characters here and nine in the special name, both within the 15 that pgrep -x
    // compares on Linux. The different second letters keep the two sleepers from being taken for
    // each other.
    const std::string plain = "Qa" + suffix.substr(0, 5);
    const std::string special = "Qb+(" + suffix.substr(0, 4) + ")";
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> sleepers;
    for (const std::string &name : {plain, special}) {
        const std::string path = tree / name;
        writeFile(path, readFile(stubApp), 0755);
        sleepers.push_back(std::make_unique<QProcess>());
        sleepers.back()->start(QString::fromStdString(path), {QStringLiteral("--sleep"), QStringLiteral("20")});
        ASSERT_TRUE(sleepers.back()->waitForStarted());
    }
    struct Case
    {
        std::string name;
        ProcessPresence running;
    };
    // With the suffix abcdefghi the plain name is Qaabcde. Read as patterns, Qa.bcde and Qaabcd.*
    // would both match it; read literally, they name no process. The special name Qb+(abcd) has
    // the opposite problem: as a pattern it would not match itself.
    const Case cases[] = {
        {plain, ProcessPresence::Running},
        {special, ProcessPresence::Running},
        {"Qa." + suffix.substr(1, 4), ProcessPresence::NotRunning}, // "." is no wildcard
        {"Qa" + suffix.substr(0, 4) + ".*", ProcessPresence::NotRunning},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(installer::process_running(c.name), c.running) << c.name;
    }
    // Waiting after the kill reaps each child, so no QProcess is destroyed while its program is
    // still running.
    for (const auto &sleeper : sleepers) {
        sleeper->kill();
        sleeper->waitForFinished();
    }
}
