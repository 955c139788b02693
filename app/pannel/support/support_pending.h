#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

// The outgoing side of the support chat: messages on their way to the panel
// and the files picked for them. Both are changed in place by the engine,
// which then publishes fresh copies of the lists that hold them.

namespace pannel::support {

struct PendingAttachment
{
    QString localId;
    QString path;
    QString name;
    QString mimeType;
    // The file is a pasted picture's, removed with the attachment.
    bool isPasted = false;
    // 0.0 to 1.0.
    double progress = 0.0;
    std::optional<qint64> uploadedId;
    // The failure of the last upload attempt.
    std::exception_ptr error;

    [[nodiscard]] bool isImage() const { return mimeType.startsWith(u"image/"); }
    [[nodiscard]] bool isVideo() const { return mimeType.startsWith(u"video/"); }
};

using PendingAttachmentPtr = std::shared_ptr<PendingAttachment>;

enum class PendingState {
    // Waiting for its attachments.
    uploading,
    // Ready or being delivered.
    sending,
    failed
};

struct PendingMessage
{
    QString localId;
    // Trimmed; may be empty when attachments are sent.
    QString text;
    QList<PendingAttachmentPtr> attachments;
    // Local epoch seconds at which it was queued.
    qint64 createdAt = 0;
    PendingState state = PendingState::sending;
    // The panel's reason for refusing the last attempt, when it gave one.
    std::optional<QString> failure;
    // The ids of the messages of each loaded ticket when its last delivery
    // was attempted: a message already there then cannot be this one.
    std::optional<QHash<qint64, QSet<qint64>>> deliveryBaseline;
};

using PendingMessagePtr = std::shared_ptr<PendingMessage>;

// The subjects of a new ticket whose message has no text.
struct SupportSubjectLabels
{
    QString image = QStringLiteral("[image]");
    QString video = QStringLiteral("[video]");
    QString file = QStringLiteral("[file]");
};

// The subject of a new ticket: the first 30 user-perceived characters of the
// trimmed text; without text, the label of the first attachment's kind (the
// file label without attachments).
[[nodiscard]] QString buildSubject(const QString &text, const QList<PendingAttachmentPtr> &attachments,
                                   const SupportSubjectLabels &labels);

} // namespace pannel::support
