/*
 * Turns picked files and clipboard pictures into pending attachments and looks after the files
 * that pasting creates. A paste runs from the clipboard source through the intake limits to a
 * private file in the cache, and the PickedFile it yields can then go to toPending. The isPasted
 * flag travels along and later decides whether the file on disk may be deleted. The clipboard
 * source and the attachment counter are shared by the whole process.
 */
#include "support_attachment_picker.h"

#include <chrono>

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "common/app_path.h"
#include "common/private_file.h"
#include "common/random_source.h"
#include "common/scheduler.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/support_file_actions.h"
#include "pannel/support/support_models.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

// Raised for each id, so two attachments made in the same millisecond still get different ids.
quint64 attachmentCounter = 0;

QByteArray applicationClipboardImage()
{
    // QClipboard needs a QGuiApplication. Without one the cast gives null and the paste counts as
    // having no image.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return {};
    }
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// The support folder of the application's cache directory `base`.
QString supportCachePath(const QString &base)
{
    return base + u"/support"_s;
}

// An empty function here means the application's clipboard; ScopedClipboardImageSource puts
// another source in this slot.
ClipboardImageSource &installedClipboard()
{
    static ClipboardImageSource source;
    return source;
}

} // namespace

std::optional<AttachmentRejection> checkAttachmentIntake(const PickedFile &file, int draftCount)
{
    // draftCount excludes the new file: with a limit of 5, a draft of 4 still takes one and a
    // draft of 5 refuses. The count is tested before the size.
    if (draftCount >= limits::maxDraftAttachments) {
        return AttachmentRejection::tooMany;
    }
    if (file.size > limits::maxAttachmentBytes) {
        return AttachmentRejection::tooLarge;
    }
    return std::nullopt;
}

PendingAttachmentPtr toPending(const PickedFile &file)
{
    auto attachment = std::make_shared<PendingAttachment>();
    const qint64 micros = common::scheduler().nowMs() * 1000;
    const std::uint32_t random = common::RandomSource::instance().bounded(0xFFFFFFFFu);
    attachment->localId = u"att-"_s + QString::number(micros) + u"-"_s + QString::number(++attachmentCounter) + u"-"_s
                          + QString::number(random);
    attachment->path = file.path;
    attachment->name = file.name;
    attachment->mimeType = resolveUploadMime(file.name);
    attachment->isPasted = file.isPasted;
    return attachment;
}

ScopedClipboardImageSource::ScopedClipboardImageSource(ClipboardImageSource source)
    : ScopedHook(installedClipboard(), std::move(source))
{ }

QString supportCacheDir()
{
    const QString base = common::appPath().privateCacheDirPath();
    if (base.isEmpty()) {
        return {};
    }
    const QString dir = supportCachePath(base);
    // A result that tests true means the directory could not be made, hence the empty path on that
    // branch.
    return common::ensurePrivateDirectory(dir) ? QString() : dir;
}

QCoro::Task<ClipboardPaste> readClipboardImage(int draftCount)
{
    const ClipboardImageSource &installed = installedClipboard();
    const QByteArray png = installed ? installed() : applicationClipboardImage();
    if (png.isEmpty()) {
        co_return ClipboardPaste{};
    }
    const QString stem = u"paste-"_s + QString::number(common::scheduler().nowMs());
    // The size is that of the encoded PNG, which is what gets uploaded. The path stays empty until
    // a free name is found.
    PickedFile file{QString(), stem + u".png"_s, png.size(), true};
    // A picture the draft cannot take never reaches the disk.
    if (const std::optional<AttachmentRejection> refused = checkAttachmentIntake(file, draftCount)) {
        co_return ClipboardPaste{std::nullopt, refused};
    }
    const QString cache = supportCacheDir();
    if (cache.isEmpty()) {
        co_return ClipboardPaste{};
    }
    const QString dir = cache + u"/"_s + files::pasteDir;
    if (common::ensurePrivateDirectory(dir)) {
        co_return ClipboardPaste{};
    }
    // Each paste has a file of its own, also within one millisecond: a
    // removed draft takes only its own.
    for (int taken = 1; QFileInfo::exists(dir + u"/"_s + file.name); ++taken) {
        file.name = stem + u"-"_s + QString::number(taken) + u".png"_s;
    }
    file.path = dir + u"/"_s + file.name;
    if (common::writeFileAtomically(file.path, png, 0600)) {
        co_return ClipboardPaste{};
    }
    // Pruning follows the write, so the new picture counts towards the cap.
    pruneSupportCache(cache, limits::supportCacheBytes, {});
    co_return ClipboardPaste{file, std::nullopt};
}

void removePastedFile(const PickedFile &file)
{
    // Without the isPasted test this would delete the user's own picked file.
    if (file.isPasted && !file.path.isEmpty()) {
        QFile::remove(file.path);
    }
}

void removePastedFiles(const QList<PendingAttachmentPtr> &attachments)
{
    for (const PendingAttachmentPtr &attachment : attachments) {
        if (attachment->isPasted && !attachment->path.isEmpty()) {
            QFile::remove(attachment->path);
        }
    }
}

void removePastedLeftovers()
{
    // The path is built directly rather than through supportCacheDir(), which would create the
    // folder just to clean it.
    const QString base = common::appPath().privateCacheDirPath();
    if (base.isEmpty()) {
        return;
    }
    const QDir dir(supportCachePath(base) + u"/"_s + files::pasteDir);
    const QDateTime cutoff = common::scheduler().now().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(limits::pastedLeftoverAge).count());
    // Symbolic links are skipped. A file dated exactly at the cutoff stays.
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (entry.lastModified() < cutoff) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

} // namespace pannel::support
