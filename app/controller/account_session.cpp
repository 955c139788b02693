// The account side of the controller: the session cleared at sign-out and
// the link the process-wide state calls through.
#include "common/future_ext.h"
#include "controller.h"
#include "core/global_state.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "pannel/support/support_chat_notifier.h"
#include "pannel/support/support_unread_notifier.h"
#include "pannel/user_state.h"
#include "providers/container.h"

namespace app {

namespace {

// What the profile sync reads of the account's subscription.
SubscriptionSnapshot snapshotOf(const pannel::UserSubscribe &subscription)
{
    return {
        .planId = subscription.planId,
        .token = subscription.token,
        .expiredAt = subscription.expiredAt,
        .u = subscription.u,
        .d = subscription.d,
        .transferEnable = subscription.transferEnable,
        .planName = subscription.plan.name,
    };
}

} // namespace

void AppController::clearUserSession()
{
    pannel::clearAccountState();
    providers::notifier(pannel::support::supportChatProvider)->reset();
    common::detach(providers::notifier(pannel::support::supportUnreadProvider)->clear());
    providers::notifier(pannel::dedicated::dedicatedProvider)->reset();
    providers::notifier(pannel::dedicated::dedicatedSyncProvider)->reset();
}

core::AppControllerLink AppController::link()
{
    core::AppControllerLink link;
    link.clearUserSession = [this]() -> QCoro::Task<void> {
        clearUserSession();
        co_return;
    };
    link.autoAddProfileFromURL = [this] { return autoAddProfileFromURL(); };
    link.recordSyncedPlanId = [this](qint64 planId) { return recordSyncedPlanId(planId); };
    link.replaceProfileFromSubscription = [this](pannel::UserSubscribe subscription) {
        return replaceProfileFromSubscription(snapshotOf(subscription));
    };
    link.toPage = [this](PageLabel label) { toPage(label); };
    link.showReloginPromptIfNeeded = [this](QString message) { return showReloginPromptIfNeeded(std::move(message)); };
    return link;
}

} // namespace app
