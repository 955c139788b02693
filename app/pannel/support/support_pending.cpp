#include "support_pending.h"

#include <QtCore/QTextBoundaryFinder>

#include "pannel/support/support_constants.h"

namespace pannel::support {

QString buildSubject(const QString &text, const QList<PendingAttachmentPtr> &attachments,
                     const SupportSubjectLabels &labels)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
        int count = 0;
        while (finder.toNextBoundary() >= 0) {
            if (++count == limits::subjectGraphemes) {
                return trimmed.left(finder.position());
            }
        }
        return trimmed;
    }
    if (attachments.isEmpty()) {
        return labels.file;
    }
    const PendingAttachment &first = *attachments.first();
    if (first.isImage()) {
        return labels.image;
    }
    if (first.isVideo()) {
        return labels.video;
    }
    return labels.file;
}

} // namespace pannel::support
