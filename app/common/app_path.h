#pragma once

#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// Directories that replace the platform's ones; tests point them at
// temporary directories. An empty entry keeps the platform's directory.
struct AppPathOverrides
{
    QString homeDir;
    QString downloadDir;
    QString tempDir;
    QString executableDir;
    QString cacheDir;
};

// Names every directory and file that the application keeps. Everything
// lives in the application-support directory ("home"), apart from the
// downloads directory, the executable's directory, the per-user private
// directory that holds the boot log and the core socket, and the per-user
// cache directory.
//
// The home-based accessors are asynchronous and raise common::Error when the
// home directory could not be resolved or created; there is no fallback.
class QEL_EXPORT AppPath : public common::ProcessInstance<AppPath>
{
public:
    explicit AppPath(AppPathOverrides overrides = {});

    [[nodiscard]] QCoro::Task<QString> homeDirPath() const;
    [[nodiscard]] QCoro::Task<QString> configFilePath() const;
    [[nodiscard]] QCoro::Task<QString> profilesPath() const;
    // The file of one profile; raises for an id that is not a plain file name.
    [[nodiscard]] QCoro::Task<QString> getProfilePath(const QString &id) const;
    [[nodiscard]] QCoro::Task<QString> getProvidersRootPath() const;
    [[nodiscard]] QCoro::Task<QString> getProvidersDirPath(const QString &profileId) const;
    // A new scratch file name in the "temp" directory at every call.
    [[nodiscard]] QCoro::Task<QString> validateFilePath() const;
    [[nodiscard]] QCoro::Task<QString> lockFilePath() const;
    [[nodiscard]] QCoro::Task<QString> preferencesFilePath() const;
    [[nodiscard]] QCoro::Task<QString> credentialsDirPath() const;
    [[nodiscard]] QCoro::Task<QString> downloadDirPath() const;

    // The home directory as resolved at construction, for services that are
    // built before the event loop runs; empty when it failed.
    [[nodiscard]] QString resolvedHomeDir() const;
    [[nodiscard]] QString homeError() const;

    [[nodiscard]] QString executableDirPath() const;
    [[nodiscard]] QString executableExtension() const;
    // The proxy core beside the executable (the directory override of tests
    // included); nothing else.
    [[nodiscard]] QString corePath() const;
    // The core's socket: "KestrixSocket_" + a number drawn once + ".sock" in
    // the private directory; empty when that is unusable.
    [[nodiscard]] QString unixSocketPath() const;
    // The per-user private directory (mode 0700) that replaces the shared
    // temporary directory; empty when it cannot be made private.
    [[nodiscard]] QString privateTempDirPath() const;
    // The per-user cache directory of the application (mode 0700) on disk,
    // for downloaded copies that may be fetched again; empty when it cannot
    // be made private.
    [[nodiscard]] QString privateCacheDirPath() const;
    // "qel_startup.log" in the private directory; empty when that is unusable.
    [[nodiscard]] QString bootLogPath() const;

    // Nothing installed: the process ends naming the application paths.
    [[nodiscard]] static AppPath &fallbackInstance();

private:
    // Both platform directories are resolved together at the first use.
    void _resolve() const;
    [[nodiscard]] QString _requireHome() const;

    AppPathOverrides _overrides;
    mutable bool _resolved = false;
    mutable QString _home;
    mutable QString _homeError;
    mutable QString _downloads;
    mutable QString _downloadsError;
    mutable std::optional<QString> _privateTemp;
    mutable std::optional<QString> _privateCache;
    mutable std::optional<int> _socketNumber;
};

inline AppPath &appPath()
{
    return AppPath::instance();
}

// The line-based start-up log: one line of local time, a space and `text`,
// flushed at once. Usable before anything else exists; never fails. Secrets
// and query strings in the text are redacted.
void bootLog(const QString &text) noexcept;

} // namespace common
