/*
 * Defines when two sent attachments count as equal, and takes the snapshot of a pending attachment
 * that the views show.
 */
#include "support_items.h"

#include "pannel/support/support_view_rules.h"

namespace app {

bool SupportAttachmentItem::operator==(const SupportAttachmentItem &other) const
{
    const auto &a = _value;
    const auto &b = other._value;
    return a.id == b.id && a.mediaType == b.mediaType && a.originalName == b.originalName && a.mimeType == b.mimeType
           && a.fileSize == b.fileSize && a.width == b.width && a.height == b.height && a.duration == b.duration;
}

// The upload state follows from two fields: an error means failed, an uploaded id without an error
// means neither failed nor uploading, and with neither set it is uploading.
SupportDraftItem::SupportDraftItem(const pannel::support::PendingAttachment &attachment)
    : localId(attachment.localId),
      name(attachment.name),
      source(QUrl::fromLocalFile(attachment.path)),
      isImage(attachment.isImage()),
      isVideo(attachment.isVideo()),
      extension(pannel::support::extensionLabel(attachment.name)),
      progress(attachment.progress),
      uploading(!attachment.error && !attachment.uploadedId),
      failed(bool(attachment.error))
{ }

} // namespace app
