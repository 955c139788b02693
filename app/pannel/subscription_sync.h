#pragma once

#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/user_model.h"

// Keeping the subscription profile of the proxy configuration in step with
// the user's plan. The profile operations belong to the application
// controller (reached through pannel::AccountEffects); this decides when
// to call them.

namespace pannel {

// What a subscription fetch does with the subscription profile.
enum class PlanSyncAction {
    record,
    resync,
    none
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

// trafficExhausted when the quota `transferEnable` is 1 or more and the
// traffic `used` reaches it; otherwise expired when `expiredAt` (epoch
// seconds) is not 0 and lies before `nowMs`; otherwise usable.
[[nodiscard]] SubscriptionUsability subscriptionUsability(qint64 used, qint64 transferEnable, qint64 expiredAt,
                                                          qint64 nowMs);
// The same rule for a subscription record, its traffic being u + d.
[[nodiscard]] SubscriptionUsability subscriptionUsability(const UserSubscribe &subscription, qint64 nowMs);
// Usable at the scheduler's current time.
[[nodiscard]] bool isSubscriptionValid(const UserSubscribe &subscription);

// A trial plan: its name, lower-cased, holds "试用", "体验" or "trial".
[[nodiscard]] bool isTrialPlanName(const QString &planName);
[[nodiscard]] bool isTrialSubscription(const UserSubscribe &subscription);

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
