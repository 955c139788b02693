#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include "common/constants.h"
#include "common/future_ext.h"
#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// What the cache holds under a key: the file and the time after which it is
// stale (still usable, but worth fetching again).
struct FileCacheEntry
{
    QString file;
    QDateTime expiry;

    [[nodiscard]] bool isFreshAt(const QDateTime &time) const { return expiry > time; }
    bool operator==(const FileCacheEntry &) const = default;
};

// Why a fetch gave no file. Transfer failures come as NetworkException.
class FileCacheError : public Error
{
public:
    enum class Kind {
        unsupportedAddress, // not an http or https address: nothing was sent
        storage, // the file or the index could not be written
    };

    FileCacheError(Kind kind, const QString &message) : Error(message), _kind(kind) { }

    [[nodiscard]] Kind kind() const noexcept { return _kind; }

private:
    Kind _kind;
};

// When a reply stops being fresh, read at `now`: "no-store" and "no-cache"
// make it stale at once; "max-age" (less the "Age" header) wins over
// "Expires"; an unreadable lifetime or date is stale at once; no header gives
// `defaultLifetime`.
[[nodiscard]] QDateTime cacheExpiry(const QList<std::pair<QByteArray, QByteArray>> &headers, const QDateTime &now,
                                    std::chrono::milliseconds defaultLifetime);

struct FileCacheOptions
{
    // Past this many bytes of files the least recently used ones go.
    qint64 capacityBytes = limits::fileCacheCapacityBytes;
    // A download that has not ended by then fails as timed out.
    std::chrono::milliseconds downloadTimeout = limits::fileCacheDownloadTimeout;
    // The lifetime of a reply that says nothing about its freshness.
    std::chrono::milliseconds defaultLifetime = limits::fileCacheDefaultLifetime;
    // The directory and the index are opened (and checked against the
    // files) at the first lookup or fetch instead of at construction, so a
    // run that shows no cached file never loads the database.
    bool openOnFirstUse = false;
};

// The downloaded-file cache: small files fetched once over http or https and
// kept on disk under a key of the caller's choosing (an address, or a name
// such as "ticket-att-" + an attachment id).
//
// Each file lies in the cache directory under the SHA-256 of its key, written
// to a temporary file and renamed, so a reader sees the old file or the new
// one. An SQLite index beside the files holds, per key hash, the file, its
// size, its expiry and its last use; neither the index nor the log ever holds
// a key or an address with its query. A corrupt index is rebuilt from the
// files. Everything runs on the thread that made the cache.
class QEL_EXPORT FileCache : public ProcessInstance<FileCache>
{
public:
    // `directory` is created (private to the user) when missing.
    explicit FileCache(QString directory, FileCacheOptions options = {});
    ~FileCache();
    FileCache(const FileCache &) = delete;
    FileCache &operator=(const FileCache &) = delete;

    // The entry under `key`, fresh or stale, or none; a hit counts as a use.
    [[nodiscard]] std::optional<FileCacheEntry> lookup(const QString &key);

    // Downloads `url` and stores it under `key`, giving the file. The expiry
    // comes from the reply's Cache-Control or Expires header, else the
    // default lifetime. While a fetch of a key runs, another fetch of the same
    // key waits for it instead of sending a request of its own. Only http and
    // https addresses are fetched; a reply of more than `maxBytes` is dropped.
    // On any failure nothing is stored and an earlier file of the key stays.
    // Raises FileCacheError or NetworkException.
    [[nodiscard]] QCoro::Task<QString> fetch(QUrl url, QString key, qint64 maxBytes);

    [[nodiscard]] const QString &directory() const { return _directory; }
    // The bytes of all files the index holds.
    [[nodiscard]] qint64 totalBytes() const;

    // The file name of a key: the hex SHA-256 of its UTF-8 bytes.
    [[nodiscard]] static QString keyHash(const QString &key);

    // Nothing installed: the process ends naming the downloaded-file cache.
    [[nodiscard]] static FileCache &fallbackInstance();
    // Whether a process-wide cache is installed (views run without one).
    [[nodiscard]] static bool isInstalled() { return installedInstance() != nullptr; }

private:
    class Index;

    [[nodiscard]] QCoro::Task<QString> _download(QUrl url, QString hash, qint64 maxBytes);
    [[nodiscard]] QString _filePath(const QString &hash) const;
    // The index, opened and reconciled with the files at the first call.
    [[nodiscard]] Index &_openedIndex() const;
    // Makes the index and the files agree (after a rebuild: takes the files in).
    void _reconcile(bool rebuilt);
    // Removes the least recently used files, never `keep`, until the files
    // fit the capacity.
    void _evict(const QString &keep);

    QString _directory;
    FileCacheOptions _options;
    mutable std::unique_ptr<Index> _index;
    QHash<QString, Completer<QString>> _inFlight;
    // Lets a fetch that resumes after the cache is gone notice it.
    std::shared_ptr<bool> _alive;
};

inline FileCache &fileCache()
{
    return FileCache::instance();
}

} // namespace common
