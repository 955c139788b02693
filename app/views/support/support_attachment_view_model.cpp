/*
 * Turns one chat attachment into what a bubble shows and runs its actions as detached coroutines.
 * Setting the attachment or the page starts an image load, which ends in imageChanged and, if the
 * user tapped meanwhile, in the viewer. Videos resolve an access address and push the player page,
 * while open and save share one download step and one busy flag. Each coroutine holds the object
 * through a QPointer and tests it after a wait, since the bubble can be destroyed in between.
 * Messages reach the user through the page's seams, and only while that page shows.
 */
#include "support_attachment_view_model.h"

#include <utility>

#include "common/file_cache.h"
#include "common/future_ext.h"
#include "l10n/generated/app_localizations.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/support_file_actions.h"
#include "pannel/support/support_view_rules.h"
#include "support_file_dialogs.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

namespace support = pannel::support;

// Lookup and fetch must use the same key, or a stored image would never be found again: id 42
// gives "ticket-att-42" for both.
QString cacheKey(qint64 id)
{
    return u"ticket-att-"_s + QString::number(id);
}

} // namespace

SupportAttachmentViewModel::SupportAttachmentViewModel(QObject *parent) : QObject(parent) { }

SupportAttachmentViewModel::~SupportAttachmentViewModel() = default;

void SupportAttachmentViewModel::setAttachment(const SupportAttachmentItem &attachment)
{
    if (_attachment == attachment) {
        return;
    }
    _attachment = attachment;
    Q_EMIT attachmentChanged();
    // Both setters try to start the image, because the attachment and the page may arrive in
    // either order and the load needs both.
    _startImage();
}

void SupportAttachmentViewModel::setPage(SupportChatPageModel *page)
{
    if (_page == page) {
        return;
    }
    _page = page;
    Q_EMIT pageChanged();
    _startImage();
}

QString SupportAttachmentViewModel::title() const
{
    return support::ellipsizeMiddle(_attachment.name());
}

// A video with a known duration reads as duration, dot, size; without one, as for other media
// types, the size stands alone.
QString SupportAttachmentViewModel::subtitle() const
{
    const support::SupportAttachment &value = _attachment.value();
    const QString size = support::formatAttachmentSize(value.fileSize);
    if (value.mediaType == u"video"_s) {
        if (const auto duration = support::formatAttachmentDuration(value.duration)) {
            return *duration + u" · "_s + size;
        }
    }
    return size;
}

int SupportAttachmentViewModel::thumbnailWidth() const
{
    return support::thumbnailSize(_attachment.value().width, _attachment.value().height).width();
}

int SupportAttachmentViewModel::thumbnailHeight() const
{
    return support::thumbnailSize(_attachment.value().width, _attachment.value().height).height();
}

void SupportAttachmentViewModel::_startImage()
{
    // _loadedId is recorded when a load starts, so setting the same image again, or another page,
    // does not start a second one. It begins at -1.
    if (!_page || !_attachment.isImage() || _attachment.id() == _loadedId) {
        return;
    }
    _loadedId = _attachment.id();
    _imageSource.clear();
    _imageFailed = false;
    _openWhenLoaded = false;
    Q_EMIT imageChanged();
    // The raised generation makes a load that is still running for an earlier attachment out of
    // date.
    common::detach(_loadImage(this, ++_generation));
}

// Static with a QPointer rather than a member coroutine, so that the frame does not rely on `this`
// after a wait. Up to the first co_await it runs inside the caller, where self is still valid.
QCoro::Task<void> SupportAttachmentViewModel::_loadImage(Self self, qint64 generation)
{
    const qint64 id = self->_attachment.id();
    self->_imageLoading = true;
    QString file;
    if (common::FileCache::isInstalled()) {
        if (const auto entry = common::FileCache::instance().lookup(cacheKey(id))) {
            file = entry->file;
        }
    }
    if (file.isEmpty()) {
        try {
            const auto urls = self->_page->accessUrls();
            auto resolve = urls->urlFor(id);
            const QString url = co_await std::move(resolve);
            if (!self || !common::FileCache::isInstalled()) {
                co_return;
            }
            auto fetch =
                common::FileCache::instance().fetch(QUrl(url), cacheKey(id), support::limits::maxAttachmentBytes);
            file = co_await std::move(fetch);
        } catch (...) {
            // Whatever went wrong, an empty path is the one sign of failure the code below looks
            // at.
            file.clear();
        }
    }
    // Only the newest load may write the result. If load 1 finishes after load 2 has started, it
    // finds 1 against a _generation of 2 and leaves the state alone.
    if (!self || generation != self->_generation) {
        co_return;
    }
    self->_imageLoading = false;
    self->_imageFailed = file.isEmpty();
    self->_imageSource = file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
    Q_EMIT self->imageChanged();
    // The flag is cleared before the call, so one tap opens the viewer once. After a failed load
    // the same call shows the failure message instead.
    if (std::exchange(self->_openWhenLoaded, false)) {
        self->openImage();
    }
}

void SupportAttachmentViewModel::openImage()
{
    common::detach(_openImage(this));
}

QCoro::Task<void> SupportAttachmentViewModel::_openImage(Self self)
{
    if (self->_imageFailed) {
        self->_showFailed(l10n::appLocalizations().supportDownloadFailed());
        co_return;
    }
    if (self->_imageSource.isEmpty()) {
        // Still loading: the viewer opens once the file is in, or the
        // failure shows.
        self->_openWhenLoaded = self->_imageLoading;
        co_return;
    }
    const pannel::PageSeams seams = self->_page ? self->_page->seams() : pannel::PageSeams{};
    // The page may have been covered or closed since the tap was remembered, and a hidden page
    // must not push a route.
    if (seams.navigator && seams.page.isShown()) {
        seams.navigator->push(pannel::routes::supportImageViewerPage,
                              {{u"file"_s, self->_imageSource}, {u"name"_s, self->_attachment.name()}});
    }
}

void SupportAttachmentViewModel::openVideo()
{
    common::detach(_openVideo(this));
}

// The address is asked for on each tap and not kept here. Seams and the address cache are taken
// before the wait, so the steps after it do not need _page.
QCoro::Task<void> SupportAttachmentViewModel::_openVideo(Self self)
{
    if (!self->_page) {
        co_return;
    }
    const pannel::PageSeams seams = self->_page->seams();
    const auto urls = self->_page->accessUrls();
    QString url;
    try {
        auto resolve = urls->urlFor(self->_attachment.id());
        url = co_await std::move(resolve);
    } catch (...) {
        if (self) {
            self->_showFailed(l10n::appLocalizations().supportDownloadFailed());
        }
        co_return;
    }
    if (self && seams.navigator && seams.page.isShown()) {
        seams.navigator->push(pannel::routes::supportVideoPlayerPage,
                              {{u"url"_s, QUrl(url)}, {u"name"_s, self->_attachment.name()}});
    }
}

// Busy and progress change together under one signal. A negative progress stands for an unknown
// fraction.
void SupportAttachmentViewModel::_setBusy(bool busy, double progress)
{
    _busy = busy;
    _progress = progress;
    Q_EMIT busyChanged();
}

// An empty result means the download failed or the object has gone. A failure has already been
// shown here, so callers just stop on an empty result and add no message of their own.
QCoro::Task<std::optional<QString>> SupportAttachmentViewModel::_download(Self self)
{
    self->_setBusy(true, -1.0);
    // A copy, because the bubble may be given another attachment during the waits, and the address
    // and the download must belong to the same one.
    const support::SupportAttachment attachment = self->_attachment.value();
    std::optional<QString> file;
    try {
        const auto urls = self->_page->accessUrls();
        auto resolve = urls->urlFor(attachment.id);
        const QString url = co_await std::move(resolve);
        if (!self) {
            co_return std::nullopt;
        }
        auto download =
            support::downloadSupportAttachment(attachment, QUrl(url), [self](qint64 received, qint64 total) {
                // Without a known total the progress stays at -1, which also avoids a division by
                // zero. With 512 of 2048 bytes received it becomes 0.25.
                if (self && total > 0) {
                    self->_setBusy(true, double(received) / double(total));
                }
            });
        file = co_await std::move(download);
    } catch (...) {
        if (self) {
            self->_showFailed(l10n::appLocalizations().supportDownloadFailed());
        }
    }
    // Success and failure both come through here. If busy stayed set, open() and save() would
    // ignore every later click.
    if (self) {
        self->_setBusy(false, -1.0);
    }
    co_return file;
}

void SupportAttachmentViewModel::open()
{
    // save() tests the same flag, so one attachment has at most one download at a time. _download
    // sets it before its first wait, so a quick second click already finds it set.
    if (!_busy && _page) {
        common::detach(_downloadAndOpen(this));
    }
}

QCoro::Task<void> SupportAttachmentViewModel::_downloadAndOpen(Self self)
{
    auto download = _download(self);
    const std::optional<QString> file = co_await std::move(download);
    if (!file || !self) {
        co_return;
    }
    // Only the opening is inside this try, so the message can tell a file that would not open from
    // one that did not arrive.
    try {
        auto opening = support::openSupportFile(*file);
        co_await std::move(opening);
    } catch (...) {
        if (self) {
            self->_showFailed(l10n::appLocalizations().supportOpenFailed());
        }
    }
}

void SupportAttachmentViewModel::save()
{
    if (!_busy && _page) {
        common::detach(_saveAs(this));
    }
}

QCoro::Task<void> SupportAttachmentViewModel::_saveAs(Self self)
{
    auto download = _download(self);
    const std::optional<QString> file = co_await std::move(download);
    if (!file || !self) {
        co_return;
    }
    try {
        auto saving = saveSupportFileAs(*file, self->_attachment.name());
        const std::optional<QString> saved = co_await std::move(saving);
        // An empty result without an exception means no copy was made, and nothing is said.
        if (saved && self) {
            self->_tell(l10n::appLocalizations().supportFileSaved(*saved));
        }
    } catch (...) {
        // The download worked: it is the copy that failed.
        if (self) {
            self->_showFailed(l10n::appLocalizations().supportSaveFailed());
        }
    }
}

void SupportAttachmentViewModel::_showFailed(const QString &message)
{
    _tell(message);
}

// Text is dropped, not queued, when the page is gone or hidden.
void SupportAttachmentViewModel::_tell(const QString &text)
{
    if (!_page) {
        return;
    }
    const pannel::PageSeams seams = _page->seams();
    if (seams.messages && seams.page.isShown()) {
        seams.messages->showMessage(text);
    }
}

} // namespace app
