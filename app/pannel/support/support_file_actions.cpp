/*
 * Fetches support attachments into a per-attachment cache folder, keeps that cache under a byte
 * limit, and hands finished files to the desktop or copies them elsewhere. A download runs at most
 * once per attachment id at a time: it is written to a part file, renamed into place, and then
 * older downloads are pruned. Access addresses are cached separately for a limited time, with
 * concurrent requests for one id sharing a single fetch. Opening and sharing both go through one
 * replaceable opener, so a substitute installed there sees both.
 */
#include "support_file_actions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QSaveFile>
#include <QtGui/QDesktopServices>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

#include "common/checked_number.h"
#include "common/private_file.h"
#include "common/scheduler.h"
#include "pannel/support/support_attachment_picker.h"
#include "pannel/support/support_constants.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

// Returns a reference to the one slot that openUrl reads; it starts empty, which means the
// desktop's own handler is used.
UrlOpener &installedOpener()
{
    static UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &url)
{
    const UrlOpener &opener = installedOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// Downloads of one attachment id in flight.
QHash<qint64, common::Completer<QString>> &downloadsInFlight()
{
    static QHash<qint64, common::Completer<QString>> downloads;
    return downloads;
}

// The kinds of file the default handler may open: pictures, videos, plain
// text and logs, and PDF.
constexpr QStringView openableSuffixes[] = {u"jpg",  u"jpeg", u"png", u"webp", u"gif", u"mp4",
                                            u"webm", u"mov",  u"txt", u"log",  u"pdf"};

// How much of a file a copy moves at once.
constexpr qint64 copyPieceBytes = 1024 * 1024;

// Counts the codes below 0x20 and 0x7F; the range 0x80 to 0x9F is not covered.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// `name` cut to at most `maxBytes` of UTF-8 on a character boundary.
QString cutToBytes(const QString &name, qsizetype maxBytes)
{
    QString cut = name;
    // Measured again after each cut because one character takes one to four bytes. A surrogate
    // pair goes as a whole, since half a pair cannot be encoded: "ab" plus an emoji is 6 bytes, so
    // a limit of 5 gives "ab".
    while (!cut.isEmpty() && cut.toUtf8().size() > maxBytes) {
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    return cut;
}

// Expects to be the sole writer for its attachment id, which downloadSupportAttachment ensures;
// two runs would truncate each other's part file.
QCoro::Task<QString> runDownload(SupportAttachment attachment, QUrl accessUrl, TransferProgress progress)
{
    requireStorageAddress(accessUrl);
    const QString cache = supportCacheDir();
    if (cache.isEmpty()) {
        throw common::Error(u"the support cache directory is not usable"_s);
    }
    // One folder per id keeps equal file names of different attachments apart, and
    // pruneSupportCache recognises downloads by that numeric folder name.
    const QString dir = cache + u"/"_s + QString::number(attachment.id);
    if (const std::optional<QString> error = common::ensurePrivateDirectory(dir)) {
        throw common::Error(*error);
    }
    const QString target = dir + u"/"_s + safeAttachmentFileName(attachment.originalName);
    const QFileInfo existing(target);
    // A file already there is reused only when its size matches the size the panel gave. With a
    // size of zero or less nothing can be compared, so the file is fetched again.
    if (existing.isFile() && attachment.fileSize > 0 && existing.size() == attachment.fileSize) {
        co_return target;
    }
    const QString partPath = target + u".part"_s;
    auto part = std::make_shared<QFile>(partPath);
    std::exception_ptr failure;
    try {
        if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw common::Error(u"the download cannot be written: "_s + part->errorString());
        }
        const std::shared_ptr<QNetworkAccessManager> client = createPanelHttpClient();
        QNetworkRequest request(accessUrl);
        // What the panel says the file holds, and never more than an
        // attachment may be.
        const qint64 limit = attachment.fileSize > 0 ? attachment.fileSize : limits::maxAttachmentBytes;
        auto transfer = streamTransfer(client, std::move(request), nullptr, part.get(), std::move(progress), limit);
        co_await std::move(transfer);
        // Flushed explicitly so that a write error still held in the buffer, such as a full disk,
        // fails the download before the rename.
        if (!part->flush()) {
            throw common::Error(u"the download cannot be written: "_s + part->errorString());
        }
        part->close();
        // QFile::rename does not overwrite, so an outdated target has to go first.
        QFile::remove(target);
        if (!QFile::rename(partPath, target)) {
            throw common::Error(u"the download cannot be moved into place"_s);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Every failure after the part file was named ends here: the partial data is removed and the
    // original exception goes on to the caller.
    if (failure) {
        part->close();
        QFile::remove(partPath);
        std::rethrow_exception(failure);
    }
    // Runs after the rename so the new file is counted, and passes its folder as the one to keep,
    // so even a download larger than the limit survives its own pruning.
    pruneSupportCache(cache, limits::supportCacheBytes, dir);
    co_return target;
}

} // namespace

// Removes whole download folders, oldest first, until the total fits. With a limit of 500 and
// folders of 300, 200 and 150 from old to new, the total of 650 drops to 350 after the first
// removal and the loop stops. Folders that are neither numeric nor the paste folder are neither
// counted nor removed.
void pruneSupportCache(const QString &cacheDir, qint64 capBytes, const QString &keep)
{
    struct Download
    {
        QString path;
        qint64 bytes = 0;
        QDateTime lastUsed;
    };
    std::vector<Download> downloads;
    qint64 total = 0;
    const QDir cache(cacheDir);
    for (const QFileInfo &entry : cache.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        Download download{entry.absoluteFilePath(), 0, entry.lastModified()};
        for (const QFileInfo &file : QDir(download.path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            download.bytes += file.size();
            // A folder's age is the newest modification time among itself and its files.
            download.lastUsed = std::max(download.lastUsed, file.lastModified());
        }
        bool isId = false;
        entry.fileName().toLongLong(&isId);
        if (isId) {
            total += download.bytes;
            downloads.push_back(std::move(download));
        } else if (entry.fileName() == files::pasteDir) {
            // Pasted pictures count, but stay: each goes with its draft.
            total += download.bytes;
        }
    }
    std::sort(downloads.begin(), downloads.end(),
              [](const Download &a, const Download &b) { return a.lastUsed < b.lastUsed; });
    const QString kept = QFileInfo(keep).absoluteFilePath();
    for (const Download &download : downloads) {
        if (total <= capBytes) {
            break;
        }
        if (download.path == kept) {
            continue;
        }
        // The total falls only when the removal succeeded, so a folder that cannot be deleted
        // makes the loop go on to the next oldest.
        if (QDir(download.path).removeRecursively()) {
            total -= download.bytes;
        }
    }
}

// Turns a name from the panel into a single path component: "a/b:c.png" becomes "a_b_c.png".
// Trimming comes before the checks, so a name of blanks alone also gets the fallback, as does
// "..", which would otherwise mean the parent folder.
QString safeAttachmentFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (QStringView(u"\\/:*?\"<>|").contains(c)) {
            c = u'_';
        }
    }
    safe = safe.trimmed();
    const bool dotsOnly = std::all_of(safe.cbegin(), safe.cend(), [](QChar c) { return c == u'.'; });
    if (safe.isEmpty() || dotsOnly || hasControlCharacter(safe)) {
        return texts::fallbackFileName;
    }
    if (safe.toUtf8().size() <= limits::maxFileNameBytes) {
        return safe;
    }
    const qsizetype dot = safe.lastIndexOf(u'.');
    // A dot at position 0 starts a hidden file's name, not an extension.
    const QString extension = dot > 0 ? safe.mid(dot) : QString();
    // An extension of 127 bytes or more is cut like the rest of the name. A shorter one is kept
    // whole and the stem shrinks: 300 ASCII letters plus ".pdf" become 251 letters plus ".pdf",
    // 255 bytes in all.
    if (extension.toUtf8().size() >= limits::maxFileNameBytes / 2) {
        return cutToBytes(safe, limits::maxFileNameBytes);
    }
    const QString stem = safe.left(safe.size() - extension.size());
    return cutToBytes(stem, limits::maxFileNameBytes - extension.toUtf8().size()) + extension;
}

// Divides by 1024 and stops at GB: 1023 gives "1023 B", 1536 gives "1.5 KB", and 2048 GB stays in
// GB.
QString formatAttachmentSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + u" B"_s;
    }
    static const QString units[] = {u"KB"_s, u"MB"_s, u"GB"_s};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 2) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + u" "_s + units[unit];
}

std::optional<QString> formatAttachmentDuration(std::optional<double> seconds)
{
    if (!seconds) {
        return std::nullopt;
    }
    const std::optional<qint64> checked =
        common::checkedWhole(*seconds, {.name = "duration", .low = 0, .high = limits::maxDurationSeconds});
    if (!checked) {
        return std::nullopt;
    }
    const qint64 whole = *checked;
    // Minutes are not folded into hours: 75 gives "1:15" and 3661 gives "61:01".
    return QString::number(whole / 60) + u":"_s + QStringLiteral("%1").arg(whole % 60, 2, 10, QChar(u'0'));
}

// Callers asking for an id already in flight wait for the first caller's result or error; their
// own address and progress callback are not used.
QCoro::Task<QString> downloadSupportAttachment(SupportAttachment attachment, QUrl accessUrl, TransferProgress progress)
{
    auto &inFlight = downloadsInFlight();
    const qint64 id = attachment.id;
    if (const auto running = inFlight.constFind(id); running != inFlight.cend()) {
        const common::Completer<QString> shared = *running;
        co_return co_await shared.future();
    }
    common::Completer<QString> done;
    // Registered before the download starts, so a call arriving while it is suspended finds it.
    inFlight.insert(id, done);
    try {
        auto run = runDownload(std::move(attachment), std::move(accessUrl), std::move(progress));
        QString path = co_await std::move(run);
        // The entry goes before the waiters are completed, so a waiter that asks again at once
        // starts afresh instead of joining a finished run.
        downloadsInFlight().remove(id);
        done.complete(path);
    } catch (...) {
        downloadsInFlight().remove(id);
        done.completeError(std::current_exception());
    }
    co_return co_await done.future();
}

bool isSafeToOpen(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isExecutable()) {
        return false;
    }
    // Only the kinds the chat shows; anything else can only be saved.
    const QString suffix = info.suffix().toLower();
    if (!std::any_of(std::cbegin(openableSuffixes), std::cend(openableSuffixes),
                     [&suffix](QStringView openable) { return suffix == openable; })) {
        return false;
    }
    // The type is judged by name and by content, and either can refuse: a shell script renamed to
    // "notes.txt" passes the suffix check but can still be recognised by its content. Using
    // inherits also catches types derived from the listed ones.
    const QMimeDatabase mimes;
    const QMimeType byName = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QMimeType byContent = mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const QMimeType &type : {byName, byContent}) {
        for (const QString &kind :
             {u"application/x-desktop"_s, u"application/x-executable"_s, u"application/x-sharedlib"_s,
              u"application/x-shellscript"_s, u"application/x-msdownload"_s,
              u"application/vnd.microsoft.portable-executable"_s, u"application/x-ms-dos-executable"_s,
              u"application/x-elf"_s, u"application/x-pie-executable"_s}) {
            if (type.inherits(kind)) {
                return false;
            }
        }
    }
    return true;
}

QCoro::Task<void> openSupportFile(QString path)
{
    // The file check comes first, so a refused file never reaches the opener; both failures give
    // the caller the same error.
    if (!isSafeToOpen(path) || !openUrl(QUrl::fromLocalFile(path))) {
        throw common::Error(texts::unableToOpen);
    }
    co_return;
}

bool saveSupportFileCopy(const QString &path, const QString &target)
{
    if (target.isEmpty()) {
        return false;
    }
    // Saving a file onto itself counts as done without touching it.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
        return true;
    }
    // Written beside the target and renamed over it: a copy that fails
    // leaves whatever was there.
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly)) {
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray piece = source.read(copyPieceBytes);
        // An empty read before the end of the file is a read error, so the copy is given up rather
        // than committed short.
        if (piece.isEmpty() || copy.write(piece) != piece.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    return copy.commit();
}

// Opens the folder that holds the file, not the file itself, so isSafeToOpen is not asked.
QCoro::Task<void> shareSupportFile(QString path)
{
    if (!openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))) {
        throw common::Error(texts::unableToOpen);
    }
    co_return;
}

ScopedUrlOpener::ScopedUrlOpener(UrlOpener opener) : ScopedHook(installedOpener(), std::move(opener)) { }

SupportAccessUrlCache::SupportAccessUrlCache(Fetch fetch) : _state(std::make_shared<State>())
{
    _state->fetch = std::move(fetch);
}

QCoro::Task<QString> SupportAccessUrlCache::urlFor(qint64 attachmentId)
{
    return _urlFor(_state, attachmentId);
}

// Raising the generation makes fetches still under way finish for their waiters without storing
// their result.
void SupportAccessUrlCache::clear()
{
    _state->entries.clear();
    _state->inFlight.clear();
    ++_state->generation;
}

// Static and given the state by shared pointer, so a suspended fetch keeps the state alive even if
// the cache object is destroyed meanwhile.
QCoro::Task<QString> SupportAccessUrlCache::_urlFor(std::shared_ptr<State> state, qint64 attachmentId)
{
    const qint64 now = common::scheduler().nowMs();
    if (const auto entry = state->entries.constFind(attachmentId); entry != state->entries.cend()) {
        // With 540 seconds, an address stored at 1,000,000 ms is reused up to 1,539,999 ms and
        // fetched anew from 1,540,000 ms.
        if (now - entry->fetchedAtMs < limits::accessUrlLifetimeSeconds * 1000) {
            co_return entry->url;
        }
    }
    if (const auto running = state->inFlight.constFind(attachmentId); running != state->inFlight.cend()) {
        const common::Completer<QString> shared = *running;
        co_return co_await shared.future();
    }
    common::Completer<QString> done;
    state->inFlight.insert(attachmentId, done);
    const int generation = state->generation;
    try {
        auto fetch = state->fetch(attachmentId);
        const QString url = co_await std::move(fetch);
        // After a clear, the in-flight entry for this id may belong to a newer fetch, so an older
        // one must neither remove it nor store its address.
        if (state->generation == generation) {
            state->inFlight.remove(attachmentId);
            state->entries.insert(attachmentId, Entry{common::scheduler().nowMs(), url});
        }
        done.complete(url);
    } catch (...) {
        // A failure is not cached; the next call for this id fetches again.
        if (state->generation == generation) {
            state->inFlight.remove(attachmentId);
        }
        done.completeError(std::current_exception());
    }
    co_return co_await done.future();
}

} // namespace pannel::support
