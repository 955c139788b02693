/*
 * Lays out a throwaway installation in a temporary tree and builds zip packages of further
 * bundles, so that an installer run can replace one with the other. There are two kinds of bundle,
 * a stub program with a small text config and a test host with a JSON script; they share the
 * random name and the paths set in the constructor. Where a bundle has an `updater`, it is a
 * generated shell script with the test key and timings written into it, so the timings must be set
 * before install() or package(). installedBuild() and waitForInstallerEnd() read the outcome back
 * from files in the tree.
 */
#include "installed_bundle.h"

#include <random>

#include <nlohmann/json.hpp>

#include "task_runner.h"

namespace updater_testing {

namespace {

const std::string testUpdater = QEL_UPDATER_UNDER_TEST_PATH;
const std::string stubApp = QEL_STUB_APP_PATH;
// The application's test host and the stand-in core, for the bundles of the
// process tests; empty in the test programs that build none.
#ifdef QEL_HOST_UNDER_TEST_PATH
const std::string hostProgram = QEL_HOST_UNDER_TEST_PATH;
const std::string standinCore = QEL_STANDIN_CORE_PATH;
#else
const std::string hostProgram;
const std::string standinCore;
#endif
// The system commands the application runs beside its executable; without
// them every start would fail to read or restore the system proxy.
#ifdef QEL_SYSTEM_COMMANDS_PATH
const std::string systemCommands = QEL_SYSTEM_COMMANDS_PATH;
#else
const std::string systemCommands;
#endif
const char *const systemCommandNames[] = {"networksetup", "route"};

// Short enough for the 15 characters pgrep compares, and random so parallel
// runs never wait for each other's processes.
std::string randomAppName()
{
    // Seeded once per process, so several bundles in one test program draw different names from
    // the same sequence.
    static std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string name = "Qh";
    // Two fixed letters and seven random ones make nine characters, with 26^7 (about 8 billion)
    // possible names.
    while (name.size() < 9) {
        name.push_back(static_cast<char>(letter(generator)));
    }
    return name;
}

std::string shellQuoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        // Inside single quotes the shell treats only the closing quote as special, so a quote in
        // the text closes the string, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

// The paths are built from `_tree` and read `_appName` later, so `_tree` has to stay the first
// member. `_home` needs no call of its own because it is the parent of `_updates`.
InstalledBundle::InstalledBundle()
    : _appName(randomAppName()),
      _install(_tree / "Applications"),
      _home(_tree / "data/Qel"),
      _updates(_tree / "data/Qel/updates"),
      _runLog(_tree / "runs.log")
{
    makeDirectories(_install);
    makeDirectories(_updates);
}

QString InstalledBundle::executable() const
{
    return QString::fromStdString(_install + "/" + _appName + ".app/Contents/MacOS/" + _appName);
}

std::string InstalledBundle::_stubConfig(qint64 build, const std::string &mode) const
{
    // One value per line, with the build on the second: installedBuild() depends on that position.
    return mode + "\n" + std::to_string(build) + "\n" + _updates + "\n" + _runLog + "\n";
}

std::string InstalledBundle::_updaterScript() const
{
    const std::string key = SigningKey::instance().publicBase64().toStdString();
    // "$@" stays outside the quoting helper so that the shell expands it and hands on the
    // arguments one by one, spaces included. In the script below, chown comes before setpriv
    // because it needs root, and exec lets the installer take over the shell's process.
    const std::string command = shellQuoted(testUpdater) + " \"$@\"";
    // Started by root (the tests run as root), the installer runs as the
    // unprivileged user, and what the application wrote since goes to that
    // user too; started by anyone else, as that user.
    return "#!/bin/sh\nexport QEL_UPDATER_TEST_PUBKEY=" + shellQuoted(key) + "\nexport QEL_UPDATER_TEST_TIMING="
           + shellQuoted(_timings) + "\nif [ \"$(id -u)\" = 0 ]; then\n  chown -R " + std::to_string(unprivilegedId)
           + ":" + std::to_string(unprivilegedId) + " " + shellQuoted(_tree.path())
           + "\n  exec setpriv --reuid=" + std::to_string(unprivilegedId) + " --regid=" + std::to_string(unprivilegedId)
           + " --clear-groups " + command + "\nfi\nexec " + command + "\n";
}

void InstalledBundle::install(qint64 build, bool withUpdater)
{
    const std::string bundle = _install + "/" + _appName + ".app";
    writeFile(bundle + "/Contents/MacOS/" + _appName, readFile(stubApp), 0755);
    writeFile(bundle + "/Contents/Resources/stub.cfg", _stubConfig(build, "healthy"));
    if (withUpdater) {
        writeFile(bundle + "/Contents/MacOS/updater", _updaterScript(), 0755);
    }
    writeFile(_install + "/.qel-installed-build", std::to_string(build));
    // Comes last so that the files written above are handed over too.
    _tree.handOver();
}

QByteArray InstalledBundle::package(qint64 build, const std::string &mode) const
{
    const std::string name = _appName + ".app";
    PackageBuilder builder;
    // The modes carry the regular-file type bits as well as the permissions: 0100755 is 0100000
    // plus 0755.
    builder.file("QEL_BUILD", std::to_string(build) + "\n", 0100644)
        .file(name + "/Contents/MacOS/" + _appName, readFile(stubApp), 0100755)
        .file(name + "/Contents/MacOS/updater", _updaterScript(), 0100755)
        .file(name + "/Contents/Resources/stub.cfg", _stubConfig(build, mode), 0100644);
    // Both package() overloads reuse this file; the bytes are read back before returning, so an
    // earlier result survives the next call. A failed write gives an empty array.
    const std::string path = _tree / "built.zip";
    if (!builder.write(path)) {
        return {};
    }
    return QByteArray::fromStdString(readFile(path));
}

std::string InstalledBundle::_hostScript(const HostScript &script)
{
    nlohmann::ordered_json document;
    document["build"] = script.build;
    document["version"] = script.version.toStdString();
    document["releaseKey"] = SigningKey::instance().publicBase64().toStdString();
    document["panelOrigin"] = script.panelOrigin.toStdString();
    document["healthMarker"] = script.healthMarker;
    // Made as an array explicitly, so that no presses come out as [] and not as null.
    nlohmann::ordered_json presses = nlohmann::ordered_json::array();
    for (const QString &press : script.presses) {
        presses.push_back(press.toStdString());
    }
    document["press"] = presses;
    document["events"] = script.events.toStdString();
    if (!script.screenshots.isEmpty()) {
        document["screenshots"] = script.screenshots.toStdString();
    }
    return document.dump(2);
}

void InstalledBundle::install(const HostScript &script)
{
    const std::string bundle = _install + "/" + _appName + ".app";
    writeFile(bundle + "/Contents/MacOS/" + _appName, readFile(hostProgram), 0755);
    writeFile(bundle + "/Contents/MacOS/KestrixCore", readFile(standinCore), 0755);
    writeFile(bundle + "/Contents/MacOS/updater", _updaterScript(), 0755);
    writeFile(bundle + "/Contents/Resources/under-test.json", _hostScript(script));
    // The same program is written under both command names.
    if (!systemCommands.empty()) {
        for (const char *command : systemCommandNames) {
            writeFile(bundle + "/Contents/MacOS/" + command, readFile(systemCommands), 0755);
        }
    }
    writeFile(_install + "/.qel-installed-build", std::to_string(script.build));
    _tree.handOver();
}

// Holds the same bundle files as install(const HostScript &) writes; a file added to one belongs
// in the other, or the bundle changes its contents with the update.
QByteArray InstalledBundle::package(const HostScript &script) const
{
    const std::string name = _appName + ".app";
    PackageBuilder builder;
    builder.file("QEL_BUILD", std::to_string(script.build) + "\n", 0100644)
        .file(name + "/Contents/MacOS/" + _appName, readFile(hostProgram), 0100755)
        .file(name + "/Contents/MacOS/KestrixCore", readFile(standinCore), 0100755)
        .file(name + "/Contents/MacOS/updater", _updaterScript(), 0100755)
        .file(name + "/Contents/Resources/under-test.json", _hostScript(script), 0100644);
    if (!systemCommands.empty()) {
        for (const char *command : systemCommandNames) {
            builder.file(name + "/Contents/MacOS/" + command, readFile(systemCommands), 0100755);
        }
    }
    const std::string path = _tree / "built.zip";
    if (!builder.write(path)) {
        return {};
    }
    return QByteArray::fromStdString(readFile(path));
}

qint64 InstalledBundle::installedBuild() const
{
    const std::string config = readFile(_install + "/" + _appName + ".app/Contents/Resources/stub.cfg");
    const auto start = config.find('\n');
    // For "healthy\n42\n..." the text after the first newline starts with 42, and stoll stops at
    // the next newline. Text without a newline gives 0; a second line that is no number throws.
    return start == std::string::npos ? 0 : std::stoll(config.substr(start + 1));
}

bool InstalledBundle::waitForInstallerEnd(std::chrono::seconds limit) const
{
    // The installer ends with "success", or after leaving a result with the
    // start of the application it leaves in place.
    return testing_support::waitUntil(
        [this] {
        const std::string log = readFile(_updates + "/updater.log");
        if (log.find("] success\n") != std::string::npos) {
            return true;
        }
        // Finds the start of the last line: the search runs backwards from before the final
        // newline, so an earlier "launch" does not count. The size check keeps the subtraction
        // from wrapping around on an empty log.
        const auto lastLine = log.rfind('[', log.size() < 2 ? 0 : log.size() - 2);
        return exists(_updates + "/last_result.json") && lastLine != std::string::npos
               && log.find("launch", lastLine) != std::string::npos;
        },
        limit);
}

} // namespace updater_testing
