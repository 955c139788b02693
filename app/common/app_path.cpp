/*
 * Works out where the application keeps its files and writes the boot log into one of those
 * places. The home and downloads directories are resolved and created together at first use, and
 * the outcome, path or error, is kept for the life of the object. The home-based tasks join fixed
 * names onto that result and raise the stored error when it is empty. The private temporary and
 * cache directories are cached separately and report failure as an empty path, which the socket
 * and boot log paths pass on.
 */
#include "app_path.h"

#include <cerrno>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/common_print.h"
#include "common/constants.h"
#include "common/future_ext.h"
#include "common/private_file.h"
#include "common/random_source.h"
#include "common/scheduler.h"
#include "common/utils.h"

using namespace Qt::StringLiterals;

namespace common {

namespace {

QString join(const QString &directory, const QString &name)
{
    return directory + QDir::separator() + name;
}

// Resolves and creates a platform directory; gives the path or an error.
std::pair<QString, QString> resolveDirectory(const QString &overridden, QStandardPaths::StandardLocation location,
                                             const QString &what)
{
    QString path = overridden.isEmpty() ? QStandardPaths::writableLocation(location) : overridden;
    if (path.isEmpty()) {
        return {{}, u"the "_s + what + u" directory is unavailable"_s};
    }
    // An absolute, cleaned path keeps its meaning if the working directory changes later:
    // "data/../x" resolved under /home/u is stored as "/home/u/x".
    path = QDir::cleanPath(QDir(path).absolutePath());
    // mkpath also succeeds when the directory already exists, so only a real failure to create it
    // ends here.
    if (!QDir().mkpath(path)) {
        return {{}, u"cannot create the "_s + what + u" directory "_s + path};
    }
    // One half of the pair is always empty: a path comes without an error, an error without a
    // path. Callers therefore test the path alone.
    return {path, {}};
}

// A profile id names one file inside "profiles": no separators, no dot names.
bool isPlainFileName(const QString &name)
{
    // Both kinds of slash are refused on every platform. The dot names matter most where no suffix
    // follows: ".." as a provider directory would name the profiles directory itself. A name such
    // as "a.b" passes.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(u'\0'));
}

} // namespace

AppPath::AppPath(AppPathOverrides overrides) : _overrides(std::move(overrides)) { }

void AppPath::_resolve() const
{
    if (_resolved) {
        return;
    }
    // Set before the work, so a failed resolution is remembered too and later calls repeat the
    // same error instead of trying again.
    _resolved = true;
    std::tie(_home, _homeError) =
        resolveDirectory(_overrides.homeDir, QStandardPaths::AppLocalDataLocation, u"application-support"_s);
    // Downloads keeps its own error: when it is unavailable, the home-based paths still work, and
    // the other way round.
    std::tie(_downloads, _downloadsError) =
        resolveDirectory(_overrides.downloadDir, QStandardPaths::DownloadLocation, u"downloads"_s);
}

QString AppPath::resolvedHomeDir() const
{
    _resolve();
    return _home;
}

QString AppPath::homeError() const
{
    _resolve();
    return _homeError;
}

QString AppPath::_requireHome() const
{
    _resolve();
    // An empty home means that resolving failed, and _homeError then holds the reason.
    if (_home.isEmpty()) {
        throw Error(_homeError);
    }
    return _home;
}

QCoro::Task<QString> AppPath::homeDirPath() const
{
    co_return _requireHome();
}

QCoro::Task<QString> AppPath::configFilePath() const
{
    co_return join(_requireHome(), file_names::configFile);
}

QCoro::Task<QString> AppPath::profilesPath() const
{
    co_return join(_requireHome(), file_names::profilesDir);
}

QCoro::Task<QString> AppPath::getProfilePath(const QString &id) const
{
    // Checked before the id becomes part of a path, so "../x" raises instead of leaving the
    // profiles directory.
    if (!isPlainFileName(id)) {
        throw Error(u"invalid profile id"_s);
    }
    co_return join(join(_requireHome(), file_names::profilesDir), id + file_names::profileSuffix);
}

QCoro::Task<QString> AppPath::getProvidersRootPath() const
{
    co_return join(join(_requireHome(), file_names::profilesDir), file_names::providersDir);
}

QCoro::Task<QString> AppPath::getProvidersDirPath(const QString &profileId) const
{
    if (!isPlainFileName(profileId)) {
        throw Error(u"invalid profile id"_s);
    }
    co_return join(join(join(_requireHome(), file_names::profilesDir), file_names::providersDir), profileId);
}

QCoro::Task<QString> AppPath::validateFilePath() const
{
    // Only a name is made here; neither the "temp" directory nor the file is created.
    co_return join(join(_requireHome(), file_names::tempDir),
                   file_names::validatePrefix + Utils::id() + file_names::profileSuffix);
}

QCoro::Task<QString> AppPath::lockFilePath() const
{
    co_return join(_requireHome(), file_names::lockFile);
}

QCoro::Task<QString> AppPath::preferencesFilePath() const
{
    co_return join(_requireHome(), file_names::preferencesFile);
}

QCoro::Task<QString> AppPath::credentialsDirPath() const
{
    co_return join(_requireHome(), file_names::credentialsDir);
}

QCoro::Task<QString> AppPath::downloadDirPath() const
{
    _resolve();
    if (_downloads.isEmpty()) {
        throw Error(_downloadsError);
    }
    co_return _downloads;
}

QString AppPath::executableDirPath() const
{
    if (!_overrides.executableDir.isEmpty()) {
        return _overrides.executableDir;
    }
    return QCoreApplication::applicationDirPath();
}

QString AppPath::executableExtension() const
{
#ifdef Q_OS_WIN
    return u".exe"_s;
#else
    return {};
#endif
}

QString AppPath::corePath() const
{
    // Never from the environment: the core is started with the user's rights
    // and may be made set-uid root, so only the file shipped beside the
    // program qualifies. Tests pass their stand-in's path to the services.
    return executableDirPath() + u"/"_s + file_names::coreExecutable + executableExtension();
}

QString AppPath::unixSocketPath() const
{
    const QString directory = privateTempDirPath();
    if (directory.isEmpty()) {
        return {};
    }
    // Drawn once and kept, so every call on this object gives the same path and whoever listens
    // and whoever connects can agree on it. Without a usable directory no number is drawn.
    if (!_socketNumber) {
        _socketNumber = static_cast<int>(RandomSource::instance().bounded(limits::socketNumberBound));
    }
    return directory + u"/"_s + file_names::socketPrefix + QString::number(*_socketNumber) + file_names::socketSuffix;
}

QString AppPath::privateTempDirPath() const
{
    // An optional without a value means not tried yet; one holding an empty string means tried and
    // unusable. The outcome is kept either way, so the directory is prepared at most once.
    if (!_privateTemp) {
        QString path;
        if (!_overrides.tempDir.isEmpty()) {
            path = _overrides.tempDir;
        } else {
#ifdef Q_OS_MACOS
            // The user's own temporary directory is private already.
            path = QDir::tempPath() + u"/"_s + file_names::privateTempDir;
#else
            // /tmp is shared by every user; the runtime directory is not.
            const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            // Without a runtime directory the path stays empty; there is no fallback to the shared
            // /tmp.
            if (!runtime.isEmpty()) {
                path = runtime + u"/"_s + file_names::privateTempDir;
            }
#endif
        }
        // A result that tests true from ensurePrivateDirectory counts as failure and empties the
        // path. An overridden directory goes through the same check.
        if (!path.isEmpty() && ensurePrivateDirectory(path)) {
            path.clear();
        }
        _privateTemp = path;
    }
    return *_privateTemp;
}

QString AppPath::privateCacheDirPath() const
{
    // Cached like the private temporary directory, with an unusable result kept as an empty
    // string.
    if (!_privateCache) {
        QString path = _overrides.cacheDir;
        if (path.isEmpty()) {
            const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
            if (!base.isEmpty()) {
                path = base + u"/"_s + file_names::privateTempDir;
            }
        }
        if (!path.isEmpty() && ensurePrivateDirectory(path)) {
            path.clear();
        }
        _privateCache = path;
    }
    return *_privateCache;
}

QString AppPath::bootLogPath() const
{
    const QString directory = privateTempDirPath();
    return directory.isEmpty() ? QString() : directory + u"/"_s + file_names::bootLogFile;
}

void bootLog(const QString &text) noexcept
{
    try {
        const QString path = AppPath::instance().bootLogPath();
        if (path.isEmpty()) {
            return;
        }
        // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, and
        // O_APPEND puts each write at the current end of the file. Mode 0600 applies only when the
        // file is created.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        struct stat info
        { };
        // The open descriptor is examined, not the path, so the file checked is the file written.
        // Anything but a regular file owned by the effective user is left untouched.
        const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
        if (usable) {
            // A log past the limit is emptied, not rotated, and starts again with the line below.
            // The size is tested before writing, so the file can exceed the limit by the last
            // line.
            if (info.st_size > limits::bootLogMaxBytes) {
                (void)::ftruncate(fd, 0);
            }
            const QDateTime now = scheduler().now().toLocalTime();
            // Secrets are redacted before anything reaches the disk. The line is converted to
            // UTF-8 first because the loop below counts bytes, not characters.
            const QByteArray line =
                (now.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u" "_s + redactSecrets(text) + u"\n"_s).toUtf8();
            const char *data = line.constData();
            qsizetype left = line.size();
            while (left > 0) {
                const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
                // write may be interrupted or take only a part: if 60 of 100 bytes go out, the
                // next round sends the remaining 40. An interrupted call is repeated; any other
                // error, or zero bytes, drops the rest.
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                if (written <= 0) {
                    break;
                }
                data += written;
                left -= written;
            }
        }
        ::close(fd);
    } catch (...) {
        // The boot log never reports anything.
    }
}

AppPath &AppPath::fallbackInstance()
{
    common::missingProcessInstance("application paths");
}

} // namespace common
