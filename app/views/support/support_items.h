#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include "pannel/support/support_models.h"
#include "pannel/support/support_pending.h"
#include "qel_export.h"

// The records the support chat's views are given: an attachment of a sent
// or received message, and an attachment picked for a message that is not
// sent yet (a draft, or one inside a pending message).

namespace app {

class SupportAttachmentItem
{
    Q_GADGET
    QML_VALUE_TYPE(supportAttachment)
    // The id as QML numbers hold it (ids stay far below 2^53).
    Q_PROPERTY(double id READ qmlId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isImage READ isImage CONSTANT)
    Q_PROPERTY(bool isVideo READ isVideo CONSTANT)

public:
    SupportAttachmentItem() = default;
    explicit SupportAttachmentItem(pannel::support::SupportAttachment attachment) : _value(std::move(attachment)) { }

    [[nodiscard]] qint64 id() const { return _value.id; }
    [[nodiscard]] double qmlId() const { return double(_value.id); }
    [[nodiscard]] QString name() const { return _value.originalName; }
    [[nodiscard]] bool isImage() const { return _value.isImage(); }
    [[nodiscard]] bool isVideo() const { return _value.isVideo(); }
    [[nodiscard]] const pannel::support::SupportAttachment &value() const { return _value; }

    bool operator==(const SupportAttachmentItem &other) const;

private:
    pannel::support::SupportAttachment _value;
};

class QEL_EXPORT SupportDraftItem
{
    Q_GADGET
    QML_VALUE_TYPE(supportDraft)
    Q_PROPERTY(QString localId MEMBER localId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QUrl source MEMBER source CONSTANT)
    Q_PROPERTY(bool isImage MEMBER isImage CONSTANT)
    Q_PROPERTY(bool isVideo MEMBER isVideo CONSTANT)
    Q_PROPERTY(QString extension MEMBER extension CONSTANT)
    // 0 to 1; 0 while nothing is known.
    Q_PROPERTY(double progress MEMBER progress CONSTANT)
    Q_PROPERTY(bool uploading MEMBER uploading CONSTANT)
    Q_PROPERTY(bool failed MEMBER failed CONSTANT)

public:
    SupportDraftItem() = default;
    explicit SupportDraftItem(const pannel::support::PendingAttachment &attachment);

    QString localId;
    QString name;
    QUrl source;
    bool isImage = false;
    bool isVideo = false;
    QString extension;
    double progress = 0.0;
    bool uploading = false;
    bool failed = false;

    bool operator==(const SupportDraftItem &) const = default;
};

} // namespace app
