/*
 * Turns the groups of the proxies list into a flat run of entries and offers Qt views the stretch
 * of it near the viewport. A change of state or text height goes through _rebuild, which lays the
 * groups out anew, numbers entries and cards in the spans and empties the window. A scroll or a
 * resize goes through _updateWindow, which searches the spans for the entries in range and passes
 * that range to the card states, the slot pools and the model's own rows. Rows and slots read
 * through entryData, so _layout, _spans and _list must agree.
 */
#include "proxies_list_model.h"

#include <algorithm>

#include "common/future_ext.h"
#include "controller.h"
#include "delay_tester.h"
#include "providers/derived_providers.h"
#include "providers/settings_providers.h"
#include "proxies_tab_model.h"
#include "proxy_card_roles.h"
#include "widgets/typography.h"

namespace app {

namespace {

// The list's insets on every side.
constexpr double listInset = 16;
// Where the page keeps the list's scroll offset.
const QString listStorageKey = QStringLiteral("proxies_list");

} // namespace

// _list is declared after the two slot pools and so is constructed after them; the pools'
// callbacks read it and must not run before the constructor's body.
ProxiesListModel::ProxiesListModel(QObject *parent)
    : QAbstractListModel(parent),
      _states(
          [this](const std::vector<std::size_t> &cards, CardStates::Change change) { _cardsChanged(cards, change); }),
      _headerSlots(_slotSource(true), this),
      _cardSlots(_slotSource(false), this),
      _list(providers::proxiesListStateProvider, [this] { _rebuild(); }),
      _iconStyle(providers::proxiesStyleSettingProvider.select(
                     [](const models::ProxiesStyle &style) { return style.iconStyle(); }),
                 [this] { Q_EMIT layoutChanged(); })
{
    _rebuild();
}

ProxiesListModel::~ProxiesListModel() = default;

// Both pools are offered the same entries, and wants picks out the headers for one and the cards
// for the other. The callbacks capture this, so they must not outlive the model.
DelegateSlots::Source ProxiesListModel::_slotSource(bool headers)
{
    return {.data = [this](std::size_t entry, int role) { return entryData(entry, role); },
            .empty = [headers](int role) -> QVariant {
                switch (role) {
                case IsHeaderRole:
                    return headers;
                case YRole:
                case ColumnRole:
                    return 0;
                case UnfoldedRole:
                    return false;
                case GroupNameRole:
                case GroupTypeRole:
                case GroupIconRole:
                case SelectedNameRole:
                    return QString();
                default:
                    return emptyCardData(role);
                }
            },
            .wants = [this, headers](std::size_t entry) { return this->entry(entry).isHeader == headers; },
            .roleNames = [this] { return roleNames(); }};
}

int ProxiesListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_last - _first);
}

QVariant ProxiesListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    return entryData(_first + static_cast<std::size_t>(index.row()), role);
}

// Expects at to be below _entryCount. A header is the one entry of its span; in a row the distance
// from the first entry is both the column and the step from the first card, so entry 4 in a span
// with firstEntry 3 and firstCard 2 is column 1, card 3.
ProxiesListModel::Entry ProxiesListModel::entry(std::size_t at) const
{
    const Span &span = _spanOfEntry(at);
    const ListItem &item = _layout.items[span.item];
    if (item.kind == ListItem::Kind::header) {
        return {.isHeader = true, .group = item.group, .y = item.offset, .height = item.height};
    }
    const std::size_t column = at - span.firstEntry;
    return {.group = item.group,
            .card = span.firstCard + column,
            .column = static_cast<int>(column),
            .y = item.offset,
            .height = item.height};
}

const ProxiesListModel::Span &ProxiesListModel::_spanOfEntry(std::size_t entry) const
{
    // Finds the first span that starts after the entry and steps back one. The first span starts
    // at entry 0, so the step is possible as long as _spans is not empty.
    const auto after = std::upper_bound(_spans.begin(), _spans.end(), entry,
                                        [](std::size_t at, const Span &span) { return at < span.firstEntry; });
    return *(after - 1);
}

const ProxiesListModel::Span &ProxiesListModel::_spanOfCard(std::size_t card) const
{
    // Passes over the spans whose cards end at or before this one. A header has no cards and
    // shares the firstCard of the row after it, so it is passed over too: for card 0 it gives 0 +
    // 0 <= 0. The card must exist, or the search yields end(), which may not be dereferenced.
    return *std::partition_point(_spans.begin(), _spans.end(),
                                 [card](const Span &span) { return span.firstCard + span.cards <= card; });
}

std::size_t ProxiesListModel::_cardsBefore(std::size_t entry) const
{
    // Covers the limit past the last entry and the empty list, where _spanOfEntry would have no
    // span to return. Below, a header's firstCard is already the answer, while a row adds its own
    // entries before this one.
    if (entry >= _entryCount) {
        return _states.size();
    }
    const Span &span = _spanOfEntry(entry);
    return span.firstCard + (span.cards > 0 ? entry - span.firstEntry : 0);
}

CardSource ProxiesListModel::_cardSource(std::size_t card) const
{
    const Span &span = _spanOfCard(card);
    const ListItem &item = _layout.items[span.item];
    const models::Group &group = _list.value().groups()[item.group];
    // firstProxy counts within the group, while card and firstCard count over the whole list. card
    // is added before firstCard is taken away, so the unsigned sum does not drop below zero on the
    // way.
    return {group.name(), group.type(), group.testUrl(), group.all()[item.firstProxy + card - span.firstCard]};
}

QVariant ProxiesListModel::entryData(std::size_t at, int role) const
{
    const Entry entry = this->entry(at);
    const models::Group &group = _list.value().groups()[entry.group];
    switch (role) {
    case IsHeaderRole:
        return entry.isHeader;
    case YRole:
        return entry.y;
    case ColumnRole:
        return entry.column;
    case GroupNameRole:
        return group.name();
    case GroupTypeRole:
        return enumName(group.type());
    case GroupIconRole:
        return group.icon();
    case SelectedNameRole:
        return entry.isHeader ? _selectedName(group.name()) : QString();
    case UnfoldedRole:
        return _list.value().currentUnfoldSet().contains(group.name());
    default:
        return entry.isHeader ? emptyCardData(role) : cardData(_states, entry.card, role);
    }
}

QHash<int, QByteArray> ProxiesListModel::roleNames() const
{
    QHash<int, QByteArray> names = cardRoleNames();
    names.insert({{IsHeaderRole, "isHeader"},
                  {YRole, "offset"},
                  {ColumnRole, "column"},
                  {GroupNameRole, "groupName"},
                  {GroupTypeRole, "groupType"},
                  {GroupIconRole, "groupIcon"},
                  {SelectedNameRole, "selectedName"},
                  {UnfoldedRole, "unfolded"}});
    return names;
}

void ProxiesListModel::setTypography(widgets::Typography *typography)
{
    followTypography(this, _typography, typography, [this](const TextHeights &heights) { setTextHeights(heights); });
}

void ProxiesListModel::setTextHeights(const TextHeights &heights)
{
    _heights = heights;
    _rebuild();
}

void ProxiesListModel::setViewportY(double y)
{
    if (y == _viewportY) {
        return;
    }
    _viewportY = y;
    Q_EMIT viewportChanged();
    _updateWindow();
    _updatePinned();
}

void ProxiesListModel::setViewportHeight(double height)
{
    if (height == _viewportHeight) {
        return;
    }
    _viewportHeight = height;
    Q_EMIT viewportChanged();
    _updateWindow();
}

int ProxiesListModel::iconStyle() const
{
    return static_cast<int>(_iconStyle.value());
}

double ProxiesListModel::maxExtent() const
{
    // With content of 1000 and a viewport of 600 this is 1000 + 32 - 600 = 432; content of 300
    // would give -268 and yields 0.
    return std::max(0.0, _layout.totalHeight + 2 * listInset - _viewportHeight);
}

// Gives null when no header is pinned or there are no groups, and the first group when the index
// lies past the end. The pointer leads into the current list value, so it must not be kept.
const models::Group *ProxiesListModel::_pinnedGroup() const
{
    const auto &groups = _list.value().groups();
    if (_pinned.currentIndex < 0 || groups.empty()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(_pinned.currentIndex);
    return &groups[index < groups.size() ? index : 0];
}

QString ProxiesListModel::pinnedName() const
{
    const models::Group *group = _pinnedGroup();
    return group ? group->name() : QString();
}

QString ProxiesListModel::pinnedType() const
{
    const models::Group *group = _pinnedGroup();
    return group ? enumName(group->type()) : QString();
}

QString ProxiesListModel::pinnedIcon() const
{
    const models::Group *group = _pinnedGroup();
    return group ? group->icon() : QString();
}

QString ProxiesListModel::pinnedSelected() const
{
    const models::Group *group = _pinnedGroup();
    return group ? _selectedName(group->name()) : QString();
}

bool ProxiesListModel::pinnedUnfolded() const
{
    const models::Group *group = _pinnedGroup();
    return group && _list.value().currentUnfoldSet().contains(group->name());
}

QString ProxiesListModel::_selectedName(const QString &groupName) const
{
    return AppController::installedInstance() != nullptr
               ? appController().getSelectedProxyName(groupName).value_or(QString())
               : QString();
}

std::ptrdiff_t ProxiesListModel::_groupIndex(const QString &groupName) const
{
    const auto &groups = _list.value().groups();
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [&](const models::Group &group) { return group.name() == groupName; });
    return found == groups.end() ? -1 : found - groups.begin();
}

void ProxiesListModel::toggle(const QString &groupName)
{
    // Measured on the layout as it stands before the fold; the jump goes out before the unfold set
    // is changed, since that change leads to a new layout.
    const double start = groupOffset(_layout.headerOffsets, _groupIndex(groupName), maxExtent());
    if (const std::optional<double> target =
            scrollToMakeVisible(start, headerHeight(), _viewportY, _viewportHeight, maxExtent())) {
        Q_EMIT jumpRequested(*target, false);
    }
    // The with and without calls return a new set. The fold shows once _list reports the new state
    // and calls _rebuild.
    models::ImmutableSet<QString> unfoldSet = _list.value().currentUnfoldSet();
    unfoldSet = unfoldSet.contains(groupName) ? unfoldSet.without(groupName) : unfoldSet.with(groupName);
    if (AppController::installedInstance() != nullptr) {
        appController().updateCurrentUnfoldSet(unfoldSet);
    }
}

void ProxiesListModel::scrollToGroupSelected(const QString &groupName)
{
    const std::ptrdiff_t index = _groupIndex(groupName);
    const double start = groupOffset(_layout.headerOffsets, index, maxExtent());
    const auto &groups = _list.value().groups();
    const models::ImmutableList<models::Proxy> proxies =
        index >= 0 ? groups[static_cast<std::size_t>(index)].all() : models::ImmutableList<models::Proxy>();
    const double offset = getScrollToSelectedOffset(
        proxies,
        AppController::installedInstance() != nullptr ? appController().getSelectedProxyName(groupName) : std::nullopt,
        columns(), itemHeight());
    // The sum leaves out the height of the group's header, so the row comes to lie lower in the
    // viewport by that much. A sum of 1250 against an extent of 1000 jumps to 1000.
    Q_EMIT jumpRequested(std::clamp(start + cardSpacing + offset, 0.0, maxExtent()), true);
}

// Takes an index into the whole list, not a row of the model. An index out of range and a header
// give null, on which changeProxy and testDelay do nothing.
const CardSource *ProxiesListModel::_cardOf(int entry) const
{
    if (entry < 0 || static_cast<std::size_t>(entry) >= _entryCount) {
        return nullptr;
    }
    const Entry at = this->entry(static_cast<std::size_t>(entry));
    return at.isHeader ? nullptr : &_states.card(at.card);
}

void ProxiesListModel::changeProxy(int entry) const
{
    if (const CardSource *card = _cardOf(entry)) {
        app::changeProxy(card->groupName, card->groupType, card->proxy.name());
    }
}

double ProxiesListModel::restoredOffset() const
{
    return std::clamp(ProxiesTabModel::pageListStoreMap.value(listStorageKey, 0), 0.0, maxExtent());
}

void ProxiesListModel::storeOffset(double offset) const
{
    ProxiesTabModel::pageListStoreMap.insert(listStorageKey, offset);
}

void ProxiesListModel::testDelay(int entry) const
{
    if (const CardSource *card = _cardOf(entry)) {
        common::detach(proxyDelayTest(card->proxy, card->testUrl));
    }
}

void ProxiesListModel::_rebuild()
{
    const models::ProxiesListState &state = _list.value();
    const auto &groups = state.groups();
    beginResetModel();
    _layout = buildListLayout(groups, state.currentUnfoldSet(),
                              {.columns = state.columns(), .itemHeight = itemHeight(), .headerHeight = headerHeight()});
    _spans.clear();
    _spans.reserve(_layout.items.size() / 2 + 1);
    std::size_t entries = 0;
    std::size_t cards = 0;
    for (std::size_t i = 0; i < _layout.items.size(); ++i) {
        const ListItem &item = _layout.items[i];
        if (item.kind == ListItem::Kind::gap) {
            continue;
        }
        const std::size_t count = item.kind == ListItem::Kind::row ? item.proxyCount : 0;
        // A header, rows of 2, 2 and 1 cards and a second header get firstEntry 0, 1, 3, 5, 6 and
        // firstCard 0, 0, 2, 4, 5, which leaves 7 entries and 5 cards.
        _spans.push_back({.item = i, .firstEntry = entries, .firstCard = cards, .cards = count});
        entries += item.kind == ListItem::Kind::row ? count : 1;
        cards += count;
    }
    _entryCount = entries;
    // _cardSource looks cards up in _spans and _layout, so both have to be complete before the
    // states get it.
    _states.setCards(cards, [this](std::size_t card) { return _cardSource(card); });
    _first = 0;
    _last = 0;
    endResetModel();
    _headerSlots.release();
    _cardSlots.release();
    // An empty list leaves the window at [0, 0) again; the flag makes _updateWindow go on to the
    // states and slots even so.
    _slotsStale = true;
    // This is the class's own signal, which hides the one of the same name in QAbstractItemModel;
    // it notifies the properties that follow the layout.
    Q_EMIT layoutChanged();
    _updateWindow();
    // Set and signalled without comparing, unlike in _updatePinned: the index and offset may be as
    // before while the group behind them has another name or fold.
    _pinned = headerSelectorState(_layout.headerOffsets, _viewportY, headerHeight());
    Q_EMIT pinnedChanged();
}

void ProxiesListModel::_updateWindow()
{
    // The entries meeting [top, bottom) in list content coordinates.
    const double top = _viewportY - listInset - drawMargin;
    // A scroll offset of 500 and a height of 600 cover 484 to 1084 of the content, widened by
    // drawMargin at both ends.
    const double bottom = _viewportY - listInset + _viewportHeight + drawMargin;
    // The entries of a span share its offset and height.
    const auto firstIt = std::partition_point(_spans.begin(), _spans.end(), [this, top](const Span &span) {
        const ListItem &item = _layout.items[span.item];
        return item.offset + item.height <= top;
    });
    const auto lastIt = std::partition_point(
        firstIt, _spans.end(), [this, bottom](const Span &span) { return _layout.items[span.item].offset < bottom; });
    const std::size_t first = firstIt == _spans.end() ? _entryCount : firstIt->firstEntry;
    const std::size_t last = lastIt == _spans.end() ? _entryCount : lastIt->firstEntry;
    if (first == _first && last == _last && !_slotsStale) {
        return;
    }
    _states.setShown(_cardsBefore(first), _cardsBefore(last));
    _slotsStale = false;
    _headerSlots.assign(first, last, _entryCount);
    _cardSlots.assign(first, last, _entryCount);
    if (first == _first && last == _last) {
        return;
    }
    // No old row carries over, as from [10, 20) to [50, 60), or the old window was empty.
    if (first >= _last || last <= _first || _first == _last) {
        beginResetModel();
        _first = first;
        _last = last;
        endResetModel();
        return;
    }
    // Overlapping windows: only the edges come and go.
    if (first > _first) {
        // Row numbers count from _first as it stands at each step. Going from [10, 20) to [13, 24)
        // removes rows 0 to 2 here, and with _first at 13 the insertion at the end covers rows 7
        // to 10.
        beginRemoveRows({}, 0, static_cast<int>(first - _first) - 1);
        // Changed between begin and end, since rowCount and data read it and must match what the
        // views are told.
        _first = first;
        endRemoveRows();
    }
    if (last < _last) {
        beginRemoveRows({}, static_cast<int>(last - _first), static_cast<int>(_last - _first) - 1);
        _last = last;
        endRemoveRows();
    }
    if (first < _first) {
        beginInsertRows({}, 0, static_cast<int>(_first - first) - 1);
        _first = first;
        endInsertRows();
    }
    if (last > _last) {
        beginInsertRows({}, static_cast<int>(_last - _first), static_cast<int>(last - _first) - 1);
        _last = last;
        endInsertRows();
    }
}

void ProxiesListModel::_updatePinned()
{
    const HeaderSelectorState pinned = headerSelectorState(_layout.headerOffsets, _viewportY, headerHeight());
    if (pinned == _pinned) {
        return;
    }
    _pinned = pinned;
    Q_EMIT pinnedChanged();
}

void ProxiesListModel::_cardsChanged(const std::vector<std::size_t> &cards, CardStates::Change change)
{
    const QList<int> roles = changedRoles(change);
    for (const std::size_t card : cards) {
        const Span &span = _spanOfCard(card);
        // The reverse of entry(): card 3 in a span with firstEntry 3 and firstCard 2 is entry 4.
        const std::size_t entry = span.firstEntry + (card - span.firstCard);
        if (entry >= _first && entry < _last) {
            const QModelIndex at = index(static_cast<int>(entry - _first));
            Q_EMIT dataChanged(at, at, roles);
            _cardSlots.entryChanged(entry, roles);
        }
    }
    if (change == CardStates::Change::all) {
        // The headers' selected proxies.
        if (_last > _first) {
            Q_EMIT dataChanged(index(0), index(static_cast<int>(_last - _first) - 1), {SelectedNameRole});
        }
        _headerSlots.allChanged({SelectedNameRole});
        // The pinned header's selected name is not part of _pinned, so the comparison in
        // _updatePinned would miss its change.
        Q_EMIT pinnedChanged();
    }
}

} // namespace app
