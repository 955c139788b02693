#include "proxy_group_model.h"

#include "common/future_ext.h"
#include "controller.h"
#include "delay_tester.h"
#include "providers/derived_providers.h"
#include "proxy_card_roles.h"
#include "widgets/typography.h"

namespace app::proxies {

ProxyGroupModel::ProxyGroupModel(QObject *parent)
    : QAbstractListModel(parent),
      _states(
          [this](const std::vector<std::size_t> &cards, CardStates::Change change) { _cardsChanged(cards, change); }),
      _tab(providers::proxiesTabStateProvider, [this] {
          Q_EMIT layoutChanged();
          _reload();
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

void ProxyGroupModel::setTextHeights(const TextHeights &heights)
{
    _heights = heights;
    Q_EMIT layoutChanged();
    Q_EMIT selectedOffsetChanged();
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
        proxies::changeProxy(_groupName, _group->type(), _states.card(static_cast<std::size_t>(row)).proxy.name());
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
    if (group == _group) {
        return;
    }
    beginResetModel();
    _group = std::move(group);
    std::vector<CardSource> cards;
    if (_group) {
        cards.reserve(_group->all().size());
        for (const models::Proxy &proxy : _group->all()) {
            cards.push_back({_group->name(), _group->type(), _group->testUrl(), proxy});
        }
    }
    _states.setCards(std::move(cards));
    endResetModel();
    Q_EMIT groupChanged();
    Q_EMIT selectedOffsetChanged();
}

void ProxyGroupModel::_cardsChanged(const std::vector<std::size_t> &cards, CardStates::Change change)
{
    const QList<int> roles = changedRoles(change);
    // Neighbouring cards go out as one range.
    std::size_t first = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i + 1 == cards.size() || cards[i + 1] != cards[i] + 1) {
            Q_EMIT dataChanged(index(static_cast<int>(cards[first])), index(static_cast<int>(cards[i])), roles);
            first = i + 1;
        }
    }
    if (change == CardStates::Change::all) {
        Q_EMIT selectedOffsetChanged();
    }
}

} // namespace app::proxies
