/*
 * Decides what a fetched plan means for the recorded one, judges whether a subscription can still
 * be used, and has a missing profile added. The decisions are plain functions of their arguments;
 * isSubscriptionValid adds the scheduler's clock. ensureSubscriptionProfile passes through that
 * check first, then builds the address and compares it with the profiles in the global state
 * before it calls the account effects.
 */
#include "subscription_sync.h"

#include <algorithm>

#include <QtCore/QUrl>

#include "common/common_print.h"
#include "common/scheduler.h"
#include "core/global_state.h"
#include "pannel/account_effects.h"
#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel {

PlanSyncAction planSyncActionFor(qint64 planId, const std::optional<QString> &lastSynced)
{
    if (planId == 0) {
        return PlanSyncAction::none;
    }
    if (!lastSynced || lastSynced->isEmpty()) {
        return PlanSyncAction::record;
    }
    // The last synced plan is kept as text, so the id is compared in decimal form: plan 7 matches
    // "7", while "8" leads to resync.
    if (*lastSynced == QString::number(planId)) {
        return PlanSyncAction::none;
    }
    return PlanSyncAction::resync;
}

SubscriptionUsability subscriptionUsability(qint64 used, qint64 transferEnable, qint64 expiredAt, qint64 nowMs)
{
    // A quota of 0 skips this test, so it cannot exhaust. With a quota of 100, 99 used passes and
    // 100 is exhausted.
    if (transferEnable >= 1 && used >= transferEnable) {
        return SubscriptionUsability::trafficExhausted;
    }
    // Seconds are scaled to milliseconds first. An expiredAt of 10 becomes 10000: still usable at
    // nowMs 10000, expired at 10001.
    if (expiredAt != 0 && expiredAt * 1000 < nowMs) {
        return SubscriptionUsability::expired;
    }
    return SubscriptionUsability::usable;
}

SubscriptionUsability subscriptionUsability(const UserSubscribe &subscription, qint64 nowMs)
{
    return subscriptionUsability(subscription.u + subscription.d, subscription.transferEnable, subscription.expiredAt,
                                 nowMs);
}

bool isSubscriptionValid(const UserSubscribe &subscription)
{
    return subscriptionUsability(subscription, common::scheduler().nowMs()) == SubscriptionUsability::usable;
}

bool isTrialPlanName(const QString &planName)
{
    const QString name = planName.toLower();
    return name.contains(u"试用"_s) || name.contains(u"体验"_s) || name.contains(u"trial"_s);
}

bool isTrialSubscription(const UserSubscribe &subscription)
{
    return isTrialPlanName(subscription.plan.name);
}

QString subscriptionProfileUrl(const QString &panelAddress, const QString &token)
{
    // The token is a query value: every character outside the unreserved set
    // is percent-encoded, so no token can change the address's structure.
    return panelAddress + paths::subscriptionProfile + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

QCoro::Task<void> ensureSubscriptionProfile(std::optional<UserSubscribe> subscription)
{
    if (!subscription || !isSubscriptionValid(*subscription) || subscription->token.isEmpty()) {
        co_return;
    }
    const core::GlobalState &state = core::globalState();
    if (state.panelBaseUrl().isEmpty()) {
        co_return;
    }
    const QString address = subscriptionProfileUrl(state.panelBaseUrl(), subscription->token);
    const auto &profiles = state.config().profiles();
    // The comparison is exact, so a changed token or panel address counts as a missing profile.
    if (std::any_of(profiles.begin(), profiles.end(), [&](const auto &profile) { return profile.url() == address; })) {
        co_return;
    }
    try {
        auto adding = accountEffects().addSubscriptionProfile();
        co_await std::move(adding);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"adding the subscription profile failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
}

} // namespace pannel
