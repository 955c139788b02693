#include "support_attachment_picker.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "common/app_path.h"
#include "common/private_file.h"
#include "common/random_source.h"
#include "common/scheduler.h"
#include "pannel/support/support_constants.h"
#include "pannel/support/support_models.h"

using namespace Qt::StringLiterals;

namespace pannel::support {

namespace {

quint64 attachmentCounter = 0;

QByteArray applicationClipboardImage()
{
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

ClipboardImageSource &installedClipboard()
{
    static ClipboardImageSource source;
    return source;
}

} // namespace

std::optional<AttachmentRejection> checkAttachmentIntake(const PickedFile &file, int draftCount)
{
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
    const QString dir = base + u"/support"_s;
    return common::ensurePrivateDirectory(dir) ? QString() : dir;
}

QCoro::Task<std::optional<PickedFile>> readClipboardImage()
{
    const ClipboardImageSource &installed = installedClipboard();
    const QByteArray png = installed ? installed() : applicationClipboardImage();
    if (png.isEmpty()) {
        co_return std::nullopt;
    }
    const QString cache = supportCacheDir();
    if (cache.isEmpty()) {
        co_return std::nullopt;
    }
    const QString dir = cache + u"/paste"_s;
    if (common::ensurePrivateDirectory(dir)) {
        co_return std::nullopt;
    }
    const QString name = u"paste-"_s + QString::number(common::scheduler().nowMs()) + u".png"_s;
    const QString path = dir + u"/"_s + name;
    if (common::writeFileAtomically(path, png, 0600)) {
        co_return std::nullopt;
    }
    co_return PickedFile{path, name, png.size()};
}

} // namespace pannel::support
