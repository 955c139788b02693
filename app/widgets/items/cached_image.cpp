/*
 * Finds a local file for an image address: a cached entry is shown at once, and a download follows
 * unless that entry is still fresh. All of this starts from `componentComplete`, when QML has
 * assigned the initial `url`. Results pass through `_setFile`, which signals only a changed path.
 */
#include "widgets/items/cached_image.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "common/extensions.h"
#include "common/file_cache.h"
#include "common/future_ext.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

// Profile and group icons larger than this are not kept.
constexpr qint64 maxIconBytes = 2 * 1024 * 1024;

bool isFetchable(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s);
}

} // namespace

CachedImage::CachedImage(QObject *parent) : QObject(parent) { }

// After completion this changes only the property and `isSvg`; no new lookup begins.
void CachedImage::setUrl(const QString &url)
{
    if (_url == url) {
        return;
    }
    _url = url;
    Q_EMIT urlChanged();
}

bool CachedImage::isSvg() const
{
    return common::StringExtension::isSvg(_url);
}

void CachedImage::componentComplete()
{
    // Looked up and downloaded once, at creation.
    if (_started) {
        return;
    }
    _started = true;
    const QUrl address(_url);
    if (!common::FileCache::isInstalled() || !isFetchable(address)) {
        return;
    }
    common::FileCache &cache = common::fileCache();
    // A stale entry is shown too, and stays until the download replaces it.
    if (const auto entry = cache.lookup(_url)) {
        _setFile(entry->file);
        if (entry->isFreshAt(common::scheduler().now())) {
            return;
        }
    }
    // Everything the coroutine needs is a by-value parameter, which lives in its frame. Captures
    // would belong to the lambda object, which is gone once `componentComplete` returns while the
    // download may still be waiting.
    auto fetch = [](QPointer<CachedImage> self, QUrl url, QString key) -> QCoro::Task<void> {
        try {
            auto download = common::fileCache().fetch(url, key, maxIconBytes);
            const QString file = co_await std::move(download);
            // The object may have been destroyed during the wait; the QPointer is then null and
            // the file is not reported.
            if (self) {
                self->_setFile(file);
            }
        } catch (...) {
            // A failed download keeps what is shown.
        }
    };
    common::detach(fetch(QPointer<CachedImage>(this), address, _url));
}

void CachedImage::_setFile(const QString &file)
{
    if (_file == file) {
        return;
    }
    _file = file;
    Q_EMIT fileChanged();
}

} // namespace widgets
