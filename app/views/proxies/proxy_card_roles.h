#pragma once

// The roles of a proxy card, shared by the tab page's grid and the list
// layout, and the card's selection rule.

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "card_states.h"
#include "enum/enum.h"
#include "proxies_layout.h"
#include "qel_export.h"

namespace widgets {
class Typography;
}

namespace app {

enum CardRole {
    NameRole = Qt::UserRole + 1,
    TypeRole,
    DescRole,
    // A DelayLook::Kind: 0 untested, 1 testing, 2 a value, 3 timeout.
    DelayKindRole,
    DelayTextRole,
    DelayColorRole,
    SelectedRole,
    PinnedRole,
    // The first card-only role free for the models' own roles.
    FirstOwnRole,
};

[[nodiscard]] QHash<int, QByteArray> cardRoleNames();
// A card role of the card; an invalid value for any other role.
[[nodiscard]] QVariant cardData(const CardStates &states, std::size_t card, int role);
// What a row that is no card gives for a card role: the role's empty value.
[[nodiscard]] QVariant emptyCardData(int role);
// The roles a change touches.
[[nodiscard]] QList<int> changedRoles(CardStates::Change change);

// A tap on a card (`_changeProxy`): in a Selector, URLTest or Fallback group
// the choice is stored in the profile and sent to the core (debounced per
// group); choosing the pinned proxy of a URLTest or Fallback group again
// sends the empty name, removing the pin. Other groups cannot be selected:
// a message says so.
QEL_EXPORT void changeProxy(const QString &groupName, GroupType groupType, const QString &proxyName);

// A card model's `setTypography`: leaves `current` for `next` and hands the
// text measures of `next` to `apply`, now and on each of its changes.
void followTypography(QObject *owner, QPointer<widgets::Typography> &current, widgets::Typography *next,
                      std::function<void(const TextHeights &)> apply);

} // namespace app
