/*
 * Derives the dashboard's layout from one provider state and writes a new card order back to the
 * settings. Each state change refills the list of shown cards and the list of addable ones, and
 * signals go out only for what differs. Saving doesn't touch the lists; they are refilled when the
 * state changes. The text scale comes from the view and affects card heights and spacing, not the
 * column count.
 */
#include "dashboard_model.h"

#include <algorithm>
#include <cmath>

#include "common/theme/theme_constants.h"
#include "providers/derived_providers.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"

namespace app {

namespace {

// Each step of this much content width adds four columns.
constexpr double columnStepWidth = 280;
constexpr int columnsPerStep = 4;
// Reached at two steps, so content widths up to 560 all give 8 columns.
constexpr int minimumColumns = 8;
// The gap between cards, before scaling.
constexpr double cardSpacing = 14;

// A card is offered when its platform list names the current one; both the shown and the addable
// cards pass through this.
bool isOffered(DashboardWidget card)
{
    const std::vector<SupportPlatform> &platforms = DashboardWidgetExt::info(card).platforms;
    return std::find(platforms.begin(), platforms.end(), SupportPlatformExt::currentPlatform) != platforms.end();
}

// ap(x): the value scaled by half the change of the text scale.
double ap(double value, double textScale)
{
    // Half the change softens the effect: 14 at a text scale of 1.2 becomes 14 × 1.1 = 15.4.
    return value * ((textScale - 1) * 0.5 + 1);
}

} // namespace

DashboardCardList::DashboardCardList(QObject *parent) : QAbstractListModel(parent) { }

int DashboardCardList::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

QVariant DashboardCardList::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before the row is used to look up a card.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const DashboardWidget card = _cards.at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case CardRole:
        return static_cast<int>(card);
    case SpanRole:
        return DashboardWidgetExt::info(card).crossAxisCellCount;
    case RowsRole:
        return DashboardModel::rowsOf(card);
    case HeightRole:
        return theme::getWidgetHeight(DashboardModel::rowsOf(card), _textScale);
    default:
        return {};
    }
}

QHash<int, QByteArray> DashboardCardList::roleNames() const
{
    return {{CardRole, "card"}, {SpanRole, "span"}, {RowsRole, "rows"}, {HeightRole, "cardHeight"}};
}

QVariantList DashboardCardList::entries() const
{
    QVariantList list;
    for (const DashboardWidget card : _cards) {
        list.append(QVariantMap{
            {QStringLiteral("key"), static_cast<int>(card)},
            {QStringLiteral("crossAxisCellCount"), DashboardWidgetExt::info(card).crossAxisCellCount},
            {QStringLiteral("mainAxisCellCount"), 0},
            {QStringLiteral("cardHeight"), theme::getWidgetHeight(DashboardModel::rowsOf(card), _textScale)}});
    }
    return list;
}

// Replaces the differing middle part of the list by one removal and one insertion, so views keep
// their items for the rows around it. From A, B, C to A, C, the head is 1 and the tail is 1, so
// only row 1 is removed and nothing is inserted.
void DashboardCardList::setCards(std::vector<DashboardWidget> cards)
{
    if (cards == _cards) {
        return;
    }
    // Rows stay where the old and new lists agree at the front and back.
    const int oldCount = count();
    const int newCount = static_cast<int>(cards.size());
    int head = 0;
    while (head < oldCount && head < newCount && _cards[head] == cards[head]) {
        ++head;
    }
    // The tail may not reach into the head. From A, A to A the head already takes the one new
    // card; counting it again as the tail would give 2 - 1 - 1 = 0 rows to remove and leave both.
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && _cards[oldCount - 1 - tail] == cards[newCount - 1 - tail]) {
        ++tail;
    }
    if (oldCount - head - tail > 0) {
        // The last row is inclusive here, while the erase below takes an end one past it. The
        // begin and end calls must enclose the change to _cards.
        beginRemoveRows({}, head, oldCount - tail - 1);
        _cards.erase(_cards.begin() + head, _cards.begin() + (oldCount - tail));
        endRemoveRows();
    }
    if (newCount - head - tail > 0) {
        // After the removal only head and tail are left, so the new middle part goes in at the
        // head.
        beginInsertRows({}, head, newCount - tail - 1);
        _cards.insert(_cards.begin() + head, cards.begin() + head, cards.begin() + (newCount - tail));
        endInsertRows();
    }
    // Compares with the count taken before the edits, as count() has already changed. A reorder of
    // equal length sends no signal.
    if (oldCount != newCount) {
        Q_EMIT countChanged();
    }
}

void DashboardCardList::setTextScale(double textScale)
{
    if (textScale == _textScale) {
        return;
    }
    _textScale = textScale;
    // An empty list has no valid index to report. Only the height depends on the text scale, so
    // the other roles aren't announced.
    if (count() > 0) {
        Q_EMIT dataChanged(index(0), index(count() - 1), {HeightRole});
    }
}

DashboardModel::DashboardModel(QObject *parent)
    : QObject(parent),
      _cards(this),
      _addable(this),
      _dashboard(providers::dashboardStateProvider, [this] { _dashboardChanged(); })
{
    // Card values cross to QML and back as plain numbers, so the two enums must stay aligned; the
    // range check in save relies on it too.
    static_assert(MemoryInfo == static_cast<int>(DashboardWidget::memoryInfo));
    // Set before the first fill, so that _dashboardChanged compares with the real column count and
    // not with the default 8.
    _columns = columns();
    _dashboardChanged();
}

DashboardModel::~DashboardModel() = default;

double DashboardModel::spacing() const
{
    return ap(cardSpacing, _textScale);
}

void DashboardModel::setTextScale(double textScale)
{
    // Zero and negative scales are ignored, and the last usable one stays.
    if (textScale <= 0 || textScale == _textScale) {
        return;
    }
    _textScale = textScale;
    // Both lists compute their own heights and need the scale too.
    _cards.setTextScale(textScale);
    _addable.setTextScale(textScale);
    Q_EMIT spacingChanged();
}

int DashboardModel::columnsFor(double contentWidth)
{
    // A started step counts in full: a width of 700 is 2.5 steps, rounded up to 3, and gives 12
    // columns. Negative widths count as 0 and end at the minimum.
    const int steps = static_cast<int>(std::ceil(std::max(0.0, contentWidth) / columnStepWidth));
    return std::max(minimumColumns, columnsPerStep * steps);
}

std::vector<DashboardWidget> DashboardModel::shownCards(const models::ImmutableList<DashboardWidget> &stored)
{
    std::vector<DashboardWidget> shown;
    for (const DashboardWidget card : stored) {
        if (isOffered(card)) {
            shown.push_back(card);
        }
    }
    return shown;
}

// Expects the already filtered cards. Going through the enum's values and not the stored layout
// gives the declaration order.
std::vector<DashboardWidget> DashboardModel::addableCards(const std::vector<DashboardWidget> &shown)
{
    std::vector<DashboardWidget> addable;
    for (const DashboardWidget card : enumValues<DashboardWidget>()) {
        if (isOffered(card) && std::find(shown.begin(), shown.end(), card) == shown.end()) {
            addable.push_back(card);
        }
    }
    return addable;
}

// The list turns this into a height, so a card that needs two rows must be named here; the others
// get one.
int DashboardModel::rowsOf(DashboardWidget card)
{
    switch (card) {
    case DashboardWidget::networkSpeed:
    case DashboardWidget::outboundMode:
    case DashboardWidget::trafficUsage:
        return 2;
    default:
        return 1;
    }
}

void DashboardModel::save(const QVariantList &order)
{
    std::vector<DashboardWidget> cards;
    for (const QVariant &value : order) {
        bool ok = false;
        const int card = value.toInt(&ok);
        // Checked before the cast, so that a number outside the enum never becomes a card.
        // Duplicates aren't filtered out and the order is kept.
        if (ok && card >= NetworkSpeed && card <= MemoryInfo) {
            cards.push_back(static_cast<DashboardWidget>(card));
        }
    }
    providers::notifier(providers::appSettingProvider)->updateState([&cards](const models::AppSettingProps &props) {
        return props.copyWith({.dashboardWidgets = models::ImmutableList<DashboardWidget>(cards)});
    });
}

void DashboardModel::_dashboardChanged()
{
    // Taken before the lists are refilled, since hasAddable reads the list itself.
    const bool hadAddable = hasAddable();
    const std::vector<DashboardWidget> shown = shownCards(_dashboard.value().dashboardWidgets());
    _cards.setCards(shown);
    // Uses the same filtered cards as the shown list, so no card is in both.
    _addable.setCards(addableCards(shown));
    if (hadAddable != hasAddable()) {
        Q_EMIT hasAddableChanged();
    }
    // columns() computes from the current state, while _columns holds the last announced count. A
    // width change within one step, such as 600 to 700, thus sends nothing.
    if (columns() != _columns) {
        _columns = columns();
        Q_EMIT columnsChanged();
    }
}

} // namespace app
