#include "support_timeline_model.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QTextLayout>

#include "common/scheduler.h"
#include "pannel/support/support_view_rules.h"
#include "widgets/kit_services.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

constexpr double bubbleFraction = 0.75;
constexpr double bubbleLimit = 520.0;
constexpr double systemFraction = 0.8;
// A line width no line reaches (text layout widths are fixed-point numbers
// of 26 integer bits).
constexpr double unboundedLineWidth = 1 << 22;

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

// The widest line of `text` laid out unwrapped as a plain Text lays it out
// (its line breaks as line separators, the font's design metrics as the
// scene graph's own text rendering uses), rounded up to a whole pixel.
double naturalTextWidth(const QString &text, const QFont &font)
{
    QString laidOut = text;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    double widest = 0.0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Wide enough for any line: nothing is wrapped either way.
        line.setLineWidth(unboundedLineWidth);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return std::ceil(widest);
}

} // namespace

SupportTimelineModel::SupportTimelineModel(QObject *parent) : QAbstractListModel(parent)
{
    if (const widgets::KitServices *kit = widgets::KitServices::installedInstance(); kit && kit->typography) {
        _typography = kit->typography;
        connect(_typography, &widgets::Typography::changed, this, &SupportTimelineModel::_typeScaleChanged);
    }
}

SupportTimelineModel::~SupportTimelineModel() = default;

QList<SupportTimelineModel::Row>
SupportTimelineModel::rowsOf(const std::vector<pannel::support::TimelineItem> &timeline, std::size_t from,
                             std::size_t to)
{
    using namespace pannel::support;
    const auto messageAt = [&timeline](std::size_t index) -> const MessageItem * {
        return index < timeline.size() ? std::get_if<MessageItem>(&timeline[index]) : nullptr;
    };
    QList<Row> rows;
    rows.reserve(qsizetype(to - from));
    QHash<QString, int> seen;
    for (std::size_t index = to; index-- > from;) {
        const TimelineItem &item = timeline[index];
        Row row;
        if (const auto *message = std::get_if<MessageItem>(&item)) {
            row.kind = Message;
            row.id = message->message.id;
            row.key = u"m-"_s + QString::number(row.id);
            row.text = message->message.message;
            row.isMe = message->message.isMe;
            row.isSystem = message->message.isSystem;
            for (const SupportAttachment &attachment : message->message.attachments) {
                row.attachments.append(SupportAttachmentItem(attachment));
            }
        } else if (const auto *pending = std::get_if<PendingItem>(&item)) {
            row.kind = Pending;
            row.key = u"p-"_s + pending->pending->localId;
            row.localId = pending->pending->localId;
            row.text = pending->pending->text;
            row.isMe = true;
            row.pendingState = stateOf(pending->pending->state);
            if (pending->pending->state == pannel::support::PendingState::failed) {
                row.failure = pending->pending->failure.value_or(QString());
            }
            for (const PendingAttachmentPtr &attachment : pending->pending->attachments) {
                row.previews.append(SupportDraftItem(*attachment));
            }
        } else if (const auto *label = std::get_if<TimeLabelItem>(&item)) {
            row.kind = TimeLabel;
            row.at = label->at;
            const MessageItem *next = messageAt(index + 1);
            row.key = next ? u"t-m-"_s + QString::number(next->message.id) : u"t-"_s + QString::number(row.at);
            row.timeText = formatSupportTimeAt(row.at);
        } else if (const auto *ended = std::get_if<SessionEndedItem>(&item)) {
            row.kind = SessionEnded;
            row.at = ended->at;
            const MessageItem *last = index > 0 ? messageAt(index - 1) : nullptr;
            row.key = last ? u"e-m-"_s + QString::number(last->message.id) : u"e-"_s + QString::number(row.at);
            row.timeText = formatSupportTimeAt(row.at);
        }
        // Two labels or dividers without a message beside them, of one
        // second, stay apart (message ids and local ids are unique).
        if ((row.kind == TimeLabel || row.kind == SessionEnded) && !row.key.contains(u"-m-"_s)) {
            const int repeat = seen[row.key]++;
            if (repeat > 0) {
                row.key += u'#' + QString::number(repeat);
            }
        }
        rows.append(std::move(row));
    }
    return rows;
}

bool SupportTimelineModel::shows(const Row &row, const pannel::support::TimelineItem &item)
{
    using namespace pannel::support;
    if (const auto *message = std::get_if<MessageItem>(&item)) {
        if (row.kind != Message || row.id != message->message.id || row.isMe != message->message.isMe
            || row.isSystem != message->message.isSystem || row.text != message->message.message
            || row.attachments.size() != message->message.attachments.size()) {
            return false;
        }
        for (qsizetype i = 0; i < row.attachments.size(); ++i) {
            if (!(row.attachments.at(i) == SupportAttachmentItem(message->message.attachments.at(i)))) {
                return false;
            }
        }
        return true;
    }
    if (const auto *label = std::get_if<TimeLabelItem>(&item)) {
        return row.kind == TimeLabel && row.at == label->at;
    }
    if (const auto *ended = std::get_if<SessionEndedItem>(&item)) {
        return row.kind == SessionEnded && row.at == ended->at;
    }
    return false;
}

void SupportTimelineModel::publish(std::vector<pannel::support::TimelineItem> timeline)
{
    publish(std::make_shared<const pannel::support::SharedTimeline>(
        pannel::support::SharedTimeline{std::move(timeline), {}}));
}

void SupportTimelineModel::publish(std::shared_ptr<const pannel::support::SharedTimeline> timeline)
{
    const bool scheduled = _waiting != nullptr;
    _waiting = std::move(timeline);
    if (!scheduled) {
        // Once per pass of the event loop, before the next frame is drawn.
        QMetaObject::invokeMethod(this, &SupportTimelineModel::flush, Qt::QueuedConnection);
    }
}

QList<SupportTimelineModel::Row> SupportTimelineModel::_allRowsOf(const pannel::support::SharedTimeline &shared,
                                                                  QDate today)
{
    struct KeptRows
    {
        QDate day;
        QList<Row> rows;
    };
    if (const auto *kept = std::any_cast<KeptRows>(&shared.viewRows); kept && kept->day == today) {
        return kept->rows;
    }
    const std::vector<pannel::support::TimelineItem> &timeline = shared.items;
    QList<Row> rows = rowsOf(timeline, 0, timeline.size());
    // Pending messages are the newest items.
    if (timeline.empty() || !std::holds_alternative<pannel::support::PendingItem>(timeline.back())) {
        shared.viewRows = KeptRows{today, rows};
    }
    return rows;
}

void SupportTimelineModel::flush()
{
    if (!_waiting) {
        return;
    }
    const int before = count();
    const std::shared_ptr<const pannel::support::SharedTimeline> shared = std::move(_waiting);
    _waiting.reset();
    const std::vector<pannel::support::TimelineItem> &timeline = shared->items;
    const QDate today = QDateTime::fromMSecsSinceEpoch(common::scheduler().nowMs()).date();
    if (count() == 0 || today != _labelsDay) {
        _labelsDay = today;
        _rows.replace(this, _allRowsOf(*shared, today));
    } else {
        // The rows that still show their items at the newest and at the
        // oldest end stay; only those between are built again and compared
        // (one arriving message, a progress tick: a row or two).
        const qsizetype items = qsizetype(timeline.size());
        const qsizetype rows = _rows.size();
        qsizetype newest = 0;
        while (newest < items && newest < rows
               && shows(_rows.rows().at(newest), timeline[std::size_t(items - 1 - newest)])) {
            ++newest;
        }
        qsizetype oldest = 0;
        while (oldest < items - newest && oldest < rows - newest
               && shows(_rows.rows().at(rows - 1 - oldest), timeline[std::size_t(oldest)])) {
            ++oldest;
        }
        _rows.replaceRange(this, newest, rows - newest - oldest,
                           rowsOf(timeline, std::size_t(oldest), std::size_t(items - newest)));
    }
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
    case FailureRole:
        return row.failure;
    case LocalIdRole:
        return row.localId;
    case TextWidthRole:
        return _textWidth(row);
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
        {FailureRole, "failure"},
        {TextWidthRole, "textWidth"},
    };
}

double SupportTimelineModel::_textWidth(const Row &row) const
{
    if (!_typography) {
        return -1.0;
    }
    QHash<QString, double> &widths = row.isSystem ? _systemTextWidths : _messageTextWidths;
    if (const auto known = widths.constFind(row.text); known != widths.constEnd()) {
        return known.value();
    }
    const double width =
        naturalTextWidth(row.text, row.isSystem ? _typography->bodySmall() : _typography->bodyMedium());
    widths.insert(row.text, width);
    return width;
}

void SupportTimelineModel::_typeScaleChanged()
{
    _messageTextWidths.clear();
    _systemTextWidths.clear();
    if (count() > 0) {
        Q_EMIT dataChanged(index(0), index(count() - 1), {TextWidthRole});
    }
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
