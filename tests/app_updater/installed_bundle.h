#pragma once

// A temporary installation for the hand-off to the real installer: a bundle
// whose executable is the stand-in application (or the application's test
// host with the stand-in core beside it) and whose `updater` runs the test
// build of the installer with the test key and the test's timings (as an
// unprivileged user when the tests run as root), and signed packages of newer
// builds.
#include <chrono>
#include <string>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "package_fixture.h"
#include "updater_test_support.h"

namespace updater_testing {

// What the application's test host of one build is told in its bundle's
// "under-test.json".
struct HostScript
{
    qint64 build = 0;
    QString version;
    // Plain http on the loopback.
    QString panelOrigin;
    bool healthMarker = true;
    // Button labels to press, in order, as the dialogs show them.
    QStringList presses;
    // Where the host's driver appends its JSON lines.
    QString events;
    // Where the driver saves a picture of each dialog; none when empty.
    QString screenshots;
};

class InstalledBundle
{
public:
    InstalledBundle();

    // The installer's time limits, as QEL_UPDATER_TEST_TIMING takes them;
    // set before install().
    void setInstallerTimings(std::string timings) { _timings = std::move(timings); }

    // The application's test host as the bundle's executable, with the
    // stand-in core as "KestrixCore" beside it, the installer, and the
    // stand-ins of the system commands ("networksetup", "route") where the
    // test program has them.
    void install(const HostScript &script);
    // A signed package of the test host's bundle for `script.build`.
    [[nodiscard]] QByteArray package(const HostScript &script) const;

    // "<install>/<App>.app/Contents/MacOS/<App>" with the stand-in at `build`;
    // `withUpdater` puts the installer into the bundle.
    void install(qint64 build, bool withUpdater = true);
    // A signed package of the stand-in at `build`; "healthy" or "silent".
    [[nodiscard]] QByteArray package(qint64 build, const std::string &mode = "healthy") const;

    // Hands the tree to the installer's user; call before the installer runs.
    void handOver() const { _tree.handOver(); }
    // The build the installed stand-in reports.
    [[nodiscard]] qint64 installedBuild() const;
    // Waits (real time) for the installer to write its last log line.
    [[nodiscard]] bool waitForInstallerEnd(std::chrono::seconds limit = std::chrono::seconds(20)) const;

    [[nodiscard]] QString installDir() const { return QString::fromStdString(_install); }
    // The application's home, which holds the update directory: "Qel" in
    // the data directory.
    [[nodiscard]] QString homeDir() const { return QString::fromStdString(_home); }
    [[nodiscard]] QString dataDir() const { return path(QStringLiteral("data")); }
    [[nodiscard]] QString updatesDir() const { return QString::fromStdString(_updates); }
    [[nodiscard]] QString bundleName() const { return QString::fromStdString(_appName + ".app"); }
    [[nodiscard]] QString executable() const;
    [[nodiscard]] QString processName() const { return QString::fromStdString(_appName); }
    [[nodiscard]] QString path(const QString &relative) const
    {
        return QString::fromStdString(_tree.path()) + u'/' + relative;
    }

private:
    [[nodiscard]] std::string _stubConfig(qint64 build, const std::string &mode) const;
    [[nodiscard]] std::string _updaterScript() const;
    [[nodiscard]] static std::string _hostScript(const HostScript &script);

    TempTree _tree;
    std::string _appName;
    std::string _install;
    std::string _home;
    std::string _updates;
    std::string _runLog;
    std::string _timings = "process_wait=2000,process_poll=50,health_wait=1500,health_poll=50,kill_grace=100";
};

} // namespace updater_testing
