#include "support_timeline_model.h"

#include <algorithm>

#include <QtCore/QTimer>

#include "pannel/support/support_view_rules.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

constexpr double bubbleFraction = 0.75;
constexpr double bubbleLimit = 520.0;
constexpr double systemFraction = 0.8;

template<typename T>
QVariantList variantsOf(const QList<T> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const T &value : values) {
        list.append(QVariant::fromValue(value));
    }
    return list;
}

SupportTimelineModel::PendingState stateOf(pannel::support::PendingState state)
{
    switch (state) {
    case pannel::support::PendingState::uploading:
        return SupportTimelineModel::Uploading;
    case pannel::support::PendingState::sending:
        return SupportTimelineModel::Sending;
    case pannel::support::PendingState::failed:
        return SupportTimelineModel::Failed;
    }
    return SupportTimelineModel::Sending;
}

} // namespace

SupportTimelineModel::SupportTimelineModel(QObject *parent) : QAbstractListModel(parent) { }

SupportTimelineModel::~SupportTimelineModel() = default;

QList<SupportTimelineModel::Row>
SupportTimelineModel::rowsOf(const std::vector<pannel::support::TimelineItem> &timeline)
{
    using namespace pannel::support;
    QList<Row> rows;
    rows.reserve(qsizetype(timeline.size()));
    QHash<QString, int> seen;
    for (auto it = timeline.rbegin(); it != timeline.rend(); ++it) {
        Row row;
        if (const auto *message = std::get_if<MessageItem>(&*it)) {
            row.kind = Message;
            row.key = u"m-"_s + QString::number(message->message.id);
            row.text = message->message.message;
            row.isMe = message->message.isMe;
            row.isSystem = message->message.isSystem;
            for (const SupportAttachment &attachment : message->message.attachments) {
                row.attachments.append(SupportAttachmentItem(attachment));
            }
        } else if (const auto *pending = std::get_if<PendingItem>(&*it)) {
            row.kind = Pending;
            row.key = u"p-"_s + pending->pending->localId;
            row.localId = pending->pending->localId;
            row.text = pending->pending->text;
            row.isMe = true;
            row.pendingState = stateOf(pending->pending->state);
            for (const PendingAttachmentPtr &attachment : pending->pending->attachments) {
                row.previews.append(SupportDraftItem(*attachment));
            }
        } else if (const auto *label = std::get_if<TimeLabelItem>(&*it)) {
            row.kind = TimeLabel;
            row.key = u"t-"_s + QString::number(label->at);
            row.timeText = formatSupportTimeAt(label->at);
        } else if (const auto *ended = std::get_if<SessionEndedItem>(&*it)) {
            row.kind = SessionEnded;
            row.key = u"e-"_s + QString::number(ended->at);
            row.timeText = formatSupportTimeAt(ended->at);
        }
        // Two labels or dividers of one second stay apart.
        const int repeat = seen[row.key]++;
        if (repeat > 0) {
            row.key += u'#' + QString::number(repeat);
        }
        rows.append(std::move(row));
    }
    return rows;
}

void SupportTimelineModel::publish(std::vector<pannel::support::TimelineItem> timeline)
{
    const bool scheduled = _waiting.has_value();
    _waiting = std::move(timeline);
    if (!scheduled) {
        // Once per pass of the event loop, before the next frame is drawn.
        QMetaObject::invokeMethod(this, &SupportTimelineModel::flush, Qt::QueuedConnection);
    }
}

void SupportTimelineModel::flush()
{
    if (!_waiting) {
        return;
    }
    const int before = count();
    QList<Row> rows = rowsOf(*_waiting);
    _waiting.reset();
    _rows.replace(this, std::move(rows));
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

int SupportTimelineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SupportTimelineModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row &row = _rows.rows().at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case KindRole:
        return int(row.kind);
    case TextRole:
    case Qt::DisplayRole:
        return row.text;
    case IsMeRole:
        return row.isMe;
    case IsSystemRole:
        return row.isSystem;
    case TimeTextRole:
        return row.timeText;
    case AttachmentsRole:
        return variantsOf(row.attachments);
    case PreviewsRole:
        return variantsOf(row.previews);
    case PendingStateRole:
        return int(row.pendingState);
    case LocalIdRole:
        return row.localId;
    default:
        return {};
    }
}

QHash<int, QByteArray> SupportTimelineModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {KindRole, "kind"},
        {TextRole, "text"},
        {IsMeRole, "isMe"},
        {IsSystemRole, "isSystem"},
        {TimeTextRole, "timeText"},
        {AttachmentsRole, "attachments"},
        {PreviewsRole, "previews"},
        {PendingStateRole, "pendingState"},
        {LocalIdRole, "localId"},
    };
}

void SupportTimelineModel::setAvailableWidth(double width)
{
    if (qFuzzyCompare(width + 1.0, _availableWidth + 1.0)) {
        return;
    }
    _availableWidth = width;
    Q_EMIT widthsChanged();
}

double SupportTimelineModel::bubbleMaxWidth() const
{
    return std::min(_availableWidth * bubbleFraction, bubbleLimit);
}

double SupportTimelineModel::systemMaxWidth() const
{
    return _availableWidth * systemFraction;
}

} // namespace app
