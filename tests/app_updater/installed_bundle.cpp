#include "installed_bundle.h"

#include <random>

#include "task_runner.h"

namespace updater_testing {

namespace {

const std::string testUpdater = QEL_UPDATER_UNDER_TEST_PATH;
const std::string stubApp = QEL_STUB_APP_PATH;

// Short enough for the 15 characters pgrep compares, and random so parallel
// runs never wait for each other's processes.
std::string randomAppName()
{
    static std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string name = "Qh";
    while (name.size() < 9) {
        name.push_back(static_cast<char>(letter(generator)));
    }
    return name;
}

std::string shellQuoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

InstalledBundle::InstalledBundle()
    : _appName(randomAppName()),
      _install(_tree / "Applications"),
      _home(_tree / "home"),
      _updates(_tree / "home/updates"),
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
    return mode + "\n" + std::to_string(build) + "\n" + _updates + "\n" + _runLog + "\n";
}

std::string InstalledBundle::_updaterScript() const
{
    const std::string key = SigningKey::instance().publicBase64().toStdString();
    std::string command = shellQuoted(testUpdater) + " \"$@\"";
    if (runningAsRoot()) {
        // What the application wrote since goes to the installer's user too.
        command = "chown -R 65534:65534 " + shellQuoted(_tree.path())
                  + "\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
    } else {
        command = "exec " + command;
    }
    return "#!/bin/sh\nexport QEL_UPDATER_TEST_PUBKEY=" + shellQuoted(key)
           + "\nexport QEL_UPDATER_TEST_TIMING='process_wait=2000,process_poll=50,health_wait=1500,health_poll=50,"
             "kill_grace=100'\n"
           + command + "\n";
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
    _tree.handOver();
}

QByteArray InstalledBundle::package(qint64 build, const std::string &mode) const
{
    const std::string name = _appName + ".app";
    PackageBuilder builder;
    builder.file("QEL_BUILD", std::to_string(build) + "\n", 0100644)
        .file(name + "/Contents/MacOS/" + _appName, readFile(stubApp), 0100755)
        .file(name + "/Contents/MacOS/updater", _updaterScript(), 0100755)
        .file(name + "/Contents/Resources/stub.cfg", _stubConfig(build, mode), 0100644);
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
    return start == std::string::npos ? 0 : std::stoll(config.substr(start + 1));
}

bool InstalledBundle::waitForInstallerEnd() const
{
    // The installer ends with "success", or after leaving a result with the
    // start of the application it leaves in place.
    return testing_support::waitUntil(
        [this] {
        const std::string log = readFile(_updates + "/updater.log");
        if (log.find("] success\n") != std::string::npos) {
            return true;
        }
        const auto lastLine = log.rfind('[', log.size() < 2 ? 0 : log.size() - 2);
        return exists(_updates + "/last_result.json") && lastLine != std::string::npos
               && log.find("launch", lastLine) != std::string::npos;
        },
        std::chrono::seconds(20));
}

} // namespace updater_testing
