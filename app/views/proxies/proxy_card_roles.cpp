/*
 * Turns the state held in CardStates into role values for the card models, and a tap on a card
 * into a stored choice or a message. cardData answers for real cards and emptyCardData for rows
 * without one, while changedRoles tells a model which roles to announce after a change.
 * followTypography ties a model to one source of text measures at a time.
 */
#include "proxy_card_roles.h"

#include "controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "proxies_layout.h"
#include "widgets/typography.h"

using namespace Qt::StringLiterals;

namespace app {

QHash<int, QByteArray> cardRoleNames()
{
    return {{NameRole, "name"},           {TypeRole, "type"},           {DescRole, "desc"},
            {DelayKindRole, "delayKind"}, {DelayTextRole, "delayText"}, {DelayColorRole, "delayColor"},
            {SelectedRole, "selected"},   {PinnedRole, "pinned"}};
}

// The facts are fetched before the role is looked at, so card must be a valid position even for a
// role that ends in the default.
QVariant cardData(const CardStates &states, std::size_t card, int role)
{
    const CardFacts &facts = states.facts(card);
    switch (role) {
    case NameRole:
        return states.card(card).proxy.name();
    case TypeRole:
        return states.card(card).proxy.type();
    case DescRole:
        return facts.desc;
    case DelayKindRole:
        return static_cast<int>(delayLook(facts.delay).kind);
    case DelayTextRole:
        return delayLook(facts.delay).text;
    case DelayColorRole:
        return delayLook(facts.delay).color;
    case SelectedRole:
        return facts.selected;
    case PinnedRole:
        return facts.pinned;
    default:
        return {};
    }
}

QVariant emptyCardData(int role)
{
    switch (role) {
    case NameRole:
    case TypeRole:
    case DescRole:
    case DelayTextRole:
        return QString();
    case DelayKindRole:
        return 0;
    case DelayColorRole:
        return QColor();
    case SelectedRole:
    case PinnedRole:
        return false;
    default:
        return {};
    }
}

// Name and type are in neither list: a change reported here must leave them as they were, since
// views would not read them again.
QList<int> changedRoles(CardStates::Change change)
{
    if (change == CardStates::Change::delay) {
        return {DelayKindRole, DelayTextRole, DelayColorRole};
    }
    return {DescRole, DelayKindRole, DelayTextRole, DelayColorRole, SelectedRole, PinnedRole};
}

void changeProxy(const QString &groupName, GroupType groupType, const QString &proxyName)
{
    if (AppController::installedInstance() == nullptr) {
        return;
    }
    switch (groupType) {
    case GroupType::Selector:
    case GroupType::URLTest:
    case GroupType::Fallback: {
        QString chosen = proxyName;
        // With A pinned in a URLTest group, tapping A sends the empty name and tapping B sends B.
        // A Selector skips this test, so tapping its chosen proxy again sends the same name.
        if (groupType != GroupType::Selector
            && providers::read(providers::getProxyNameProvider(groupName)) == std::optional<QString>(proxyName)) {
            chosen.clear();
        }
        appController().updateCurrentSelectedMap(groupName, chosen);
        appController().changeProxyDebounce(groupName, chosen);
        return;
    }
    case GroupType::LoadBalance:
    case GroupType::Relay:
        core::globalState().showNotifier(l10n::appLocalizations().notSelectedTip());
        return;
    }
}

void followTypography(QObject *owner, QPointer<widgets::Typography> &current, widgets::Typography *next,
                      std::function<void(const TextHeights &)> apply)
{
    if (next == current) {
        return;
    }
    if (current) {
        // Drops every connection from the old typography to the owner, whatever its signal, so an
        // owner's own connections to it would go too.
        QObject::disconnect(current, nullptr, owner, nullptr);
    }
    current = next;
    if (!next) {
        return;
    }
    // The owner is the connection's context, so the connection ends with it and apply may capture
    // the owner.
    QObject::connect(next, &widgets::Typography::changed, owner,
                     [next, apply] { apply(TextHeights::of(next->measure())); });
    // Connecting reports later changes only, so the present measures are applied by hand. With a
    // null next the function has already returned, and the owner keeps its last measures.
    apply(TextHeights::of(next->measure()));
}

} // namespace app
