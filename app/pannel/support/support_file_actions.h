#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/scoped_hook.h"
#include "pannel/support/support_models.h"
#include "pannel/support/ticket_attachment_service.h"
#include "qel_export.h"

// Attachments of support messages on the way out: the downloaded copy of an
// attachment in the support cache, opening, saving and sharing it, its
// access address kept for a few minutes, and the texts the attachment views
// show.

namespace pannel::support {

// A name safe for the file system: separators, wildcard and quote
// characters become "_"; an empty, dots-only or control-character name
// becomes "attachment"; at most 255 bytes of UTF-8, keeping the extension.
[[nodiscard]] QString safeAttachmentFileName(const QString &name);

// "512 B", "1.0 KB", "1.5 MB", …; sizes beyond 1024 GB stay in GB.
[[nodiscard]] QString formatAttachmentSize(qint64 bytes);

// "m:ss" of whole seconds (no hour part); none for none, not a number, a
// negative value or one beyond limits::maxDurationSeconds.
[[nodiscard]] std::optional<QString> formatAttachmentDuration(std::optional<double> seconds);

// The local copy of an attachment in "<support cache>/<id>/<safe name>". A
// copy whose length equals a `file_size` above 0 is reused; otherwise the
// access address (a web address, see requireStorageAddress) is fetched into
// "<target>.part" with the stall and overall limits of the object storage
// and at most `file_size` bytes (50 MB when it is 0), then renamed, and the
// cache is pruned to its cap. A failure removes the ".part" and is passed
// on. Concurrent downloads of one attachment share one run.
[[nodiscard]] QCoro::Task<QString> downloadSupportAttachment(SupportAttachment attachment, QUrl accessUrl,
                                                             TransferProgress progress);

// Removes the downloads of the support cache ("<cacheDir>/<id>"), least
// recently written first, until they and the pasted pictures hold at most
// `capBytes` together; the download in `keep` and the pictures stay.
void pruneSupportCache(const QString &cacheDir, qint64 capBytes, const QString &keep);

// Whether the default handler may open the file: only a picture, a video,
// a text or log, or a PDF (by its name, and never a desktop entry or a
// program by its content); anything else can only be saved.
[[nodiscard]] bool isSafeToOpen(const QString &path);

// Opens the file with its default application; raises common::Error
// "Unable to open file" when the system declines or the file is not safe to
// hand over.
QCoro::Task<void> openSupportFile(QString path);

// Copies the file to `target` (replacing it) unless that is the file itself;
// true when the copy is in place.
[[nodiscard]] bool saveSupportFileCopy(const QString &path, const QString &target);

// Offers the file to the user; on Linux the containing folder opens.
QCoro::Task<void> shareSupportFile(QString path);

// The process's way of opening an address with its default handler: the
// desktop's unless a ScopedUrlOpener is alive (a test installs a recorder).
using UrlOpener = std::function<bool(const QUrl &)>;
class QEL_EXPORT ScopedUrlOpener : common::ScopedHook<UrlOpener>
{
public:
    explicit ScopedUrlOpener(UrlOpener opener);
};

// Access addresses of one chat page: each reused for 540 s after it was
// fetched; one fetch per attachment id in flight, shared by every caller; a
// failed fetch stores nothing.
class SupportAccessUrlCache
{
public:
    using Fetch = std::function<QCoro::Task<QString>(qint64)>;

    explicit SupportAccessUrlCache(Fetch fetch);

    [[nodiscard]] QCoro::Task<QString> urlFor(qint64 attachmentId);
    void clear();

private:
    struct Entry
    {
        qint64 fetchedAtMs = 0;
        QString url;
    };
    struct State
    {
        Fetch fetch;
        QHash<qint64, Entry> entries;
        QHash<qint64, common::Completer<QString>> inFlight;
        int generation = 0;
    };

    static QCoro::Task<QString> _urlFor(std::shared_ptr<State> state, qint64 attachmentId);

    std::shared_ptr<State> _state;
};

} // namespace pannel::support
