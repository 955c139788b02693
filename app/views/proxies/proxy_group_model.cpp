/*
 * Serves one group's proxies twice: as a full list model and, through _slots, as the window of
 * cards near the viewport. The group comes from the tab state by name in _reload, which resets the
 * rows and refills _states. Changes of group, columns, heights or viewport all end in
 * _updateWindow, which works out the card range and assigns it to the slots. Changes within cards
 * arrive through _cardsChanged and go to both the list and the slots.
 */
#include "proxy_group_model.h"

#include <algorithm>
#include <cmath>

#include "common/future_ext.h"
#include "controller.h"
#include "delay_tester.h"
#include "providers/derived_providers.h"
#include "proxy_card_roles.h"
#include "widgets/typography.h"

namespace app {

ProxyGroupModel::ProxyGroupModel(QObject *parent)
    : QAbstractListModel(parent),
      _states(
          [this](const std::vector<std::size_t> &cards, CardStates::Change change) { _cardsChanged(cards, change); }),
      _slots({.data = [this](std::size_t card, int role) { return cardData(_states, card, role); },
              .empty = [](int role) { return emptyCardData(role); },
              .roleNames = [] { return cardRoleNames(); }},
             this),
      _tab(providers::proxiesTabStateProvider, [this] {
          // This is the class's own signal, which hides the one of the same name in
          // QAbstractItemModel: it announces columns, card type and cell height, not reordered
          // rows.
          Q_EMIT layoutChanged();
          _reload();
          // Needed although _reload can do it too: when only the columns or the card type change,
          // _reload finds the same group and returns early.
          _updateWindow();
      })
{ }

ProxyGroupModel::~ProxyGroupModel() = default;

int ProxyGroupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ProxyGroupModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    return cardData(_states, static_cast<std::size_t>(index.row()), role);
}

QHash<int, QByteArray> ProxyGroupModel::roleNames() const
{
    return cardRoleNames();
}

void ProxyGroupModel::setGroupName(const QString &name)
{
    if (name == _groupName) {
        return;
    }
    _groupName = name;
    _reload();
}

void ProxyGroupModel::setTypography(widgets::Typography *typography)
{
    followTypography(this, _typography, typography, [this](const TextHeights &heights) { setTextHeights(heights); });
}

// The heights are stored before the signals because itemHeight and selectedOffset are computed
// from them on each read.
void ProxyGroupModel::setTextHeights(const TextHeights &heights)
{
    _heights = heights;
    Q_EMIT layoutChanged();
    Q_EMIT selectedOffsetChanged();
    _updateWindow();
}

void ProxyGroupModel::setViewportY(double y)
{
    if (y == _viewportY) {
        return;
    }
    _viewportY = y;
    Q_EMIT viewportChanged();
    _updateWindow();
}

void ProxyGroupModel::setViewportHeight(double height)
{
    if (height == _viewportHeight) {
        return;
    }
    _viewportHeight = height;
    Q_EMIT viewportChanged();
    _updateWindow();
}

void ProxyGroupModel::_updateWindow()
{
    // The rows meeting the viewport, in grid content coordinates, with
    // their cells' 8 px gaps.
    const double rowHeight = itemHeight() + cardSpacing;
    // At least one column, so that a count of zero cannot empty the window.
    const auto columnCount = static_cast<std::size_t>(std::max(1, columns()));
    const auto cards = static_cast<std::size_t>(count());
    std::size_t first = 0;
    std::size_t last = 0;
    if (rowHeight > 0 && _viewportHeight > 0) {
        // The range is half open. With two columns, rows 100 high including the gap, and a
        // viewport that spans 250 to 650 once widened by the margin, top is 2 and bottom 7, so
        // cards 4 up to but not including 14 are drawn. Both ends are capped at the card count,
        // and a viewport without height gives an empty range.
        const double top = std::max(0.0, std::floor((_viewportY - drawMargin) / rowHeight));
        const double bottom = std::max(0.0, std::ceil((_viewportY + _viewportHeight + drawMargin) / rowHeight));
        first = std::min(cards, static_cast<std::size_t>(top) * columnCount);
        last = std::min(cards, static_cast<std::size_t>(bottom) * columnCount);
    }
    // Scrolling within the same rows ends here. Stale slots go on even for equal bounds, as the
    // same positions now mean other cards.
    if (first == _first && last == _last && !_slotsStale) {
        return;
    }
    _first = first;
    _last = last;
    _slotsStale = false;
    _slots.assign(first, last, cards);
}

double ProxyGroupModel::selectedOffset() const
{
    if (!_group) {
        return getScrollToSelectedOffset({}, std::nullopt, columns(), itemHeight());
    }
    const std::optional<QString> selected =
        AppController::installedInstance() != nullptr ? appController().getSelectedProxyName(_groupName) : std::nullopt;
    return getScrollToSelectedOffset(_group->all(), selected, columns(), itemHeight());
}

void ProxyGroupModel::changeProxy(int row) const
{
    if (_group && row >= 0 && row < count()) {
        // The qualifier is needed: inside the class the plain name finds this method, not the
        // shared function.
        app::changeProxy(_groupName, _group->type(), _states.card(static_cast<std::size_t>(row)).proxy.name());
    }
}

void ProxyGroupModel::testDelay(int row) const
{
    if (row >= 0 && row < count()) {
        common::detach(proxyDelayTest(_states.card(static_cast<std::size_t>(row)).proxy,
                                      _group ? _group->testUrl() : std::nullopt));
    }
}

void ProxyGroupModel::_reload()
{
    std::optional<models::Group> group;
    for (const models::Group &candidate : _tab.value().groups()) {
        if (candidate.name() == _groupName) {
            group = candidate;
            break;
        }
    }
    // An equal group keeps its rows, so a tab state change that does not touch this group causes
    // no reset. A name that is not found leaves no group and, below, no cards.
    if (group == _group) {
        return;
    }
    beginResetModel();
    _group = std::move(group);
    // _group must already hold the new group here, since the callback builds each card's source
    // from it.
    _states.setCards(_group ? _group->all().size() : 0, [this](std::size_t card) {
        return CardSource{_group->name(), _group->type(), _group->testUrl(), _group->all()[card]};
    });
    endResetModel();
    _slots.release();
    // Two groups can both need cards 0 to 12, so equal bounds alone would make _updateWindow skip
    // the new group.
    _slotsStale = true;
    Q_EMIT groupChanged();
    Q_EMIT selectedOffsetChanged();
    _updateWindow();
}

void ProxyGroupModel::_cardsChanged(const std::vector<std::size_t> &cards, CardStates::Change change)
{
    const QList<int> roles = changedRoles(change);
    // Neighbouring cards go out as one range.
    std::size_t first = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // A run closes at the last card or where the next number is not one higher: cards 2, 3, 4,
        // 7 give the ranges 2 to 4 and 7 to 7.
        if (i + 1 == cards.size() || cards[i + 1] != cards[i] + 1) {
            Q_EMIT dataChanged(index(static_cast<int>(cards[first])), index(static_cast<int>(cards[i])), roles);
            first = i + 1;
        }
        // The slots are a model of their own and do not hear the dataChanged above, so each card
        // is passed on to them.
        _slots.entryChanged(cards[i], roles);
    }
    // Of the changes, this one covers SelectedRole, so the offset of the selected card may differ;
    // a delay change leaves the selection alone.
    if (change == CardStates::Change::all) {
        Q_EMIT selectedOffsetChanged();
    }
}

} // namespace app
