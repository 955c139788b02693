// The account side of the controller: the session cleared at sign-out and
// the account panel's way up (pannel::AccountEffects).
#include "common/future_ext.h"
#include "controller.h"
#include "controller/controller_account_effects.h"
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
    // The account's record is flattened here: planName comes from the nested plan, and the other
    // fields keep their names. The snapshot holds its own strings, so later code does not depend
    // on the record.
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
    // clear() gives a task, and this function returns void and cannot await it. Detached, it may
    // still be unfinished when the two resets below run and when the caller continues, so nothing
    // after this point may count on it being done.
    common::detach(providers::notifier(pannel::support::supportUnreadProvider)->clear());
    providers::notifier(pannel::dedicated::dedicatedProvider)->reset();
    providers::notifier(pannel::dedicated::dedicatedSyncProvider)->reset();
}

void ControllerAccountEffects::clearUserSession()
{
    _controller.clearUserSession();
}

QCoro::Task<bool> ControllerAccountEffects::addSubscriptionProfile()
{
    return _controller.autoAddProfileFromURL();
}

QCoro::Task<void> ControllerAccountEffects::recordSyncedPlanId(qint64 planId)
{
    return _controller.recordSyncedPlanId(planId);
}

// Not a coroutine itself: it converts the record and hands back the controller's task, so the
// result and failures reach whoever awaits that task. The snapshot is passed by value, which lets
// the task outlive this call and its parameter.
QCoro::Task<bool> ControllerAccountEffects::replaceProfileFromSubscription(pannel::UserSubscribe subscription)
{
    return _controller.replaceProfileFromSubscription(snapshotOf(subscription));
}

void ControllerAccountEffects::toPage(PageLabel label)
{
    _controller.toPage(label);
}

QCoro::Task<void> ControllerAccountEffects::showReloginPromptIfNeeded(QString message)
{
    return _controller.showReloginPromptIfNeeded(std::move(message));
}

} // namespace app
