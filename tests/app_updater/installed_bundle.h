#pragma once

// A temporary installation for the hand-off to the real installer: a bundle
// whose executable is the stand-in application and whose `updater` runs the
// test build of the installer with the test key (as an unprivileged user when
// the tests run as root), and signed packages of newer builds.
#include <string>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "package_fixture.h"
#include "updater_test_support.h"

namespace updater_testing {

class InstalledBundle
{
public:
    InstalledBundle();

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
    [[nodiscard]] bool waitForInstallerEnd() const;

    [[nodiscard]] QString installDir() const { return QString::fromStdString(_install); }
    // The application's home, which holds the update directory.
    [[nodiscard]] QString homeDir() const { return QString::fromStdString(_home); }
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

    TempTree _tree;
    std::string _appName;
    std::string _install;
    std::string _home;
    std::string _updates;
    std::string _runLog;
};

} // namespace updater_testing
