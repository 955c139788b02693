#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "updater/update_models.h"

namespace updater {

// The installer's result left for the next start in `last_result.json`.
struct UpdaterResult
{
    QString status;
    std::optional<qint64> build;

    bool operator==(const UpdaterResult &) const = default;
};

// Where the running application is installed, derived from its executable.
// Only an executable inside "<Name>.app/Contents/MacOS/" has an installation
// directory; a plain build tree has none, so nothing is written above it.
struct InstallPaths
{
    QString bundle;
    QString installDir;
    QString bundleName;
    QString processName;
    QString updaterProgram;

    [[nodiscard]] static std::optional<InstallPaths> fromExecutable(const QString &executablePath);
};

// The application's side of the installer program: the manifest, the start
// of the installer, and at the next start its result, the health marker and
// the installed-build record.
class DesktopInstaller
{
public:
    explicit DesktopInstaller(QString updatesDir);

    struct Manifest
    {
        QString bundleName;
        qint64 fromBuild = 0;
        QString installDir;
        QString packagePath;
        AppUpdateInfo update;
        QList<QString> processNames;
    };
    // Writes `install.json`; raises common::Error when it cannot.
    void writeInstallManifest(const Manifest &manifest) const;
    // Copies the first file entry ending in "/Contents/MacOS/updater" out of
    // the package to `updater-run`, made executable; none when absent.
    [[nodiscard]] QCoro::Task<std::optional<QString>> extractUpdaterFromZip(QString packagePath) const;
    // Starts the installer detached with "--manifest" and the manifest path.
    [[nodiscard]] bool launchUpdater(const QString &programPath) const;
    [[nodiscard]] QString installJsonPath() const;

    [[nodiscard]] static bool isDirWritable(const QString &directory);
    // Reads and deletes `last_result.json`; a file that cannot be read or
    // decoded stays for the next start.
    [[nodiscard]] static std::optional<UpdaterResult> consumeUpdateResult(const QString &updatesDir);
    static void writeHealthyMarker(const QString &updatesDir, qint64 build);
    static void repairInstalledBuildRecord(qint64 build, const QString &installDir);

private:
    [[nodiscard]] std::optional<QString> _copyUpdaterEntry(const QString &packagePath) const;

    QString _updatesDir;
};

} // namespace updater
