#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "keyed_rows.h"
#include "pannel/support/support_timeline.h"
#include "qel_export.h"
#include "support_items.h"

namespace widgets {
class Typography;
}

namespace app {

// The conversation for a bottom-to-top ListView: the timeline newest first,
// one row per item keyed "m-" + message id, "p-" + local id, "t-" + time
// for a time label and "e-" + time for an ended conversation. Publishes of
// the engine (every upload progress tick is one) are coalesced: the rows
// follow the latest one once per frame, and only rows that differ change.
// Not final: its QML registration derives from it.
class QEL_EXPORT SupportTimelineModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat page's model")
    Q_DISABLE_COPY_MOVE(SupportTimelineModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The width the bubbles are laid out in: the list's width minus 32.
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY widthsChanged)
    // At most 75 % of the available width and never above 520 px.
    Q_PROPERTY(double bubbleMaxWidth READ bubbleMaxWidth NOTIFY widthsChanged)
    // A system message: at most 80 %.
    Q_PROPERTY(double systemMaxWidth READ systemMaxWidth NOTIFY widthsChanged)

public:
    enum Kind {
        TimeLabel,
        Message,
        Pending,
        SessionEnded
    };
    Q_ENUM(Kind)

    enum PendingState {
        Uploading,
        Sending,
        Failed
    };
    Q_ENUM(PendingState)

    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        // The message or pending text; empty for labels and dividers.
        TextRole,
        IsMeRole,
        IsSystemRole,
        // The label's or divider's time as its text.
        TimeTextRole,
        // SupportAttachmentItem values of a message.
        AttachmentsRole,
        // SupportDraftItem values of a pending message.
        PreviewsRole,
        PendingStateRole,
        LocalIdRole,
        // Why a failed pending message was not sent; empty otherwise.
        FailureRole,
        // The widest line of a message's text unwrapped, in whole pixels,
        // in the font its row draws it in (a system message's smaller
        // one); -1 without a type scale (the model alone, outside views).
        TextWidthRole,
    };
    Q_ENUM(Role)

    struct Row
    {
        QString key;
        Kind kind = Message;
        QString text;
        bool isMe = false;
        bool isSystem = false;
        QString timeText;
        QList<SupportAttachmentItem> attachments;
        QList<SupportDraftItem> previews;
        PendingState pendingState = Sending;
        QString localId;
        QString failure;
        // The message's id; the time of a label or divider.
        qint64 id = 0;
        qint64 at = 0;

        bool operator==(const Row &) const = default;
    };

    explicit SupportTimelineModel(QObject *parent = nullptr);
    ~SupportTimelineModel() override;

    // A new timeline (oldest first, as the engine builds it); the rows
    // follow at the next frame (or at flush).
    void publish(std::vector<pannel::support::TimelineItem> timeline);
    // The same for a timeline shared with other models: an empty model
    // takes the rows another one made of it (on the same day) as they are.
    void publish(std::shared_ptr<const pannel::support::SharedTimeline> timeline);
    // Applies a waiting publish now.
    void flush();

    // The rows of the items from `from` to before `to` (oldest first),
    // newest first; a label is keyed by the message it stands before, a
    // divider by the last message of its ticket.
    [[nodiscard]] static QList<Row> rowsOf(const std::vector<pannel::support::TimelineItem> &timeline, std::size_t from,
                                           std::size_t to);
    // Whether a row shows the item as it is (a pending message is built
    // again: its state and progress change in place).
    [[nodiscard]] static bool shows(const Row &row, const pannel::support::TimelineItem &item);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(_rows.size()); }
    [[nodiscard]] double availableWidth() const { return _availableWidth; }
    void setAvailableWidth(double width);
    [[nodiscard]] double bubbleMaxWidth() const;
    [[nodiscard]] double systemMaxWidth() const;

Q_SIGNALS:
    void countChanged();
    void widthsChanged();

private:
    template<typename>
    friend class support_views::KeyedRows;

    support_views::KeyedRows<Row> _rows;
    // Every row of the timeline, from the rows kept with it when they were
    // made on `today`; kept with it when it has no pending message (those
    // change in place).
    [[nodiscard]] static QList<Row> _allRowsOf(const pannel::support::SharedTimeline &timeline, QDate today);

    // A message's text width (TextWidthRole), measured once per text and
    // type scale: rows are made again each time they scroll into view.
    [[nodiscard]] double _textWidth(const Row &row) const;
    void _typeScaleChanged();

    QPointer<widgets::Typography> _typography;
    mutable QHash<QString, double> _messageTextWidths;
    mutable QHash<QString, double> _systemTextWidths;

    std::shared_ptr<const pannel::support::SharedTimeline> _waiting;
    // The day the labels' texts were made on ("HH:mm" for today).
    QDate _labelsDay;
    double _availableWidth = 0.0;
};

} // namespace app
