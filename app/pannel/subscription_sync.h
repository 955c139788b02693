#pragma once

#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/user_model.h"

// Keeping the subscription profile of the proxy configuration in step with
// the user's plan. The profile operations belong to the application
// controller (reached through core::AppControllerLink); this decides when
// to call them.

namespace pannel {

// What a subscription fetch does with the subscription profile.
enum class PlanSyncAction {
    record,
    resync,
    none
};

// The phase of the first connection after sign-in: the subscription is not
// there yet, or it is and its profile is not.
enum class SyncPhase {
    subscription,
    profile
};

// Whether a subscription can be used now. The traffic test comes first.
enum class SubscriptionUsability {
    usable,
    expired,
    trafficExhausted
};

// Plan 0: none. Nothing synced yet (or an empty text): record. The same
// plan synced: none. Another plan: resync.
[[nodiscard]] PlanSyncAction planSyncActionFor(qint64 planId, const std::optional<QString> &lastSynced);

// trafficExhausted when `transferEnable` is 1 or more and u + d reaches it;
// otherwise expired when `expiredAt` is not 0 and lies before `nowMs`;
// otherwise usable.
[[nodiscard]] SubscriptionUsability subscriptionUsability(const UserSubscribe &subscription, qint64 nowMs);
// Usable at the scheduler's current time.
[[nodiscard]] bool isSubscriptionValid(const UserSubscribe &subscription);

// The one builder of the subscription profile's address: the panel address
// + "/api/v1/client/subscribe?token=" + the token percent-encoded as a
// query value. A profile is the subscription profile when its address is
// exactly this text.
[[nodiscard]] QString subscriptionProfileUrl(const QString &panelAddress, const QString &token);

// Makes sure a usable subscription has its profile: nothing without a
// subscription, for one that is not usable, without a token or without a
// panel address; nothing when a profile of the current configuration has
// the address; otherwise asks the controller to add it and waits. Never
// raises.
QCoro::Task<void> ensureSubscriptionProfile(std::optional<UserSubscribe> subscription);

} // namespace pannel
