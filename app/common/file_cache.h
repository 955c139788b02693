#pragma once

#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

namespace common {

// A file the downloaded-file cache holds for a key, and until when it is fresh.
struct CachedFile
{
    QString path;
    QDateTime expiry;
};

// The downloaded-file cache as its users see it: look a key up, or download
// a URL into the cache under a key (at most maxBytes; none on failure).
class FileCache
{
public:
    virtual ~FileCache() = default;

    [[nodiscard]] virtual std::optional<CachedFile> lookup(const QString &key) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> fetch(QUrl url, QString key, qint64 maxBytes) = 0;

    // The installed cache, or nullptr (start-up and tests install one).
    [[nodiscard]] static FileCache *instance() { return _installed(); }
    static void setInstance(FileCache *cache) { _installed() = cache; }

private:
    static FileCache *&_installed()
    {
        static FileCache *cache = nullptr;
        return cache;
    }
};

} // namespace common
