/*
 * Carries a paid order to its end: reports from several sources compete for one claim on a shared
 * state block, and the first to get it runs the branch for the order's kind. The branches are
 * static coroutines that hold this block by shared_ptr, so they can outlive the object whose
 * signals they raise. What the account had before paying is captured early, the subscription from
 * the constructor on and the machines by captureKnownMachineIds, because the branches later use it
 * to recognise what the payment changed.
 */
#include "payment_completion.h"

#include <QtCore/QPointer>

#include "common/common_print.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/account_effects.h"
#include "pannel/order_service.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

// The state that running coroutines keep alive after the PaymentCompletion is gone. owner turns
// null at that point, and the setters then still store their value but skip the signal.
struct PaymentCompletion::Shared
{
    PaymentCompletionOptions options;
    QPointer<PaymentCompletion> owner;
    bool handled = false;
    bool finishing = false;
    std::optional<QSet<qint64>> knownMachineIds;
    int progress = 0;
    bool cancelled = false;
    std::shared_ptr<DialogHandle> dialog;

    [[nodiscard]] bool pageShown() const { return options.page.isShown(); }

    void setProgress(int value)
    {
        progress = value;
        if (owner) {
            Q_EMIT owner->syncProgressChanged();
        }
    }

    void setFinishing()
    {
        finishing = true;
        if (owner) {
            Q_EMIT owner->finishingChanged();
        }
    }

    // Takes the completion for the first report of the payment and ends
    // the watch; false for every later one.
    bool claim()
    {
        if (handled) {
            return false;
        }
        // Set before stop(), so that a report arriving while the watcher is being stopped already
        // finds the payment taken.
        handled = true;
        if (options.watcher) {
            options.watcher->stop();
        }
        return true;
    }
};

namespace {

void logFailure(const QString &what, const std::exception &error)
{
    common::commonPrint().log(what + QString::fromUtf8(error.what()), LogLevel::warning);
}

// Starts the account record's refresh; not awaited.
void refreshUserInfo()
{
    common::detach(providers::notifier(userInfoProvider)->fetchUserInfo());
}

QCoro::Task<std::optional<qint64>> machineIdFromDetail(QString tradeNo, QString accessToken)
{
    // The service is a local of this coroutine, so it lives until the request made through it has
    // been awaited.
    const OrderService orders;
    auto request = orders.getOrderDetails(std::move(tradeNo), std::move(accessToken));
    const Json envelope = co_await std::move(request);
    co_return machineIdFromOrderDetail(envelope);
}

QCoro::Task<UserSubscribeNotifier::Result> fetchAccountSubscription()
{
    return providers::notifier(userSubscribeProvider)->fetchSubscription();
}

// Keeps a list that was never loaded apart from an empty one: the first stays none, the second
// gives an empty set, which is still a valid baseline for spotting a first machine.
std::optional<QSet<qint64>> idsOf(const std::optional<QList<DedicatedMachineInfo>> &machines)
{
    if (!machines) {
        return std::nullopt;
    }
    QSet<qint64> ids;
    for (const DedicatedMachineInfo &machine : *machines) {
        ids.insert(machine.id);
    }
    return ids;
}

} // namespace

PlanSnapshot PlanSnapshot::from(const std::optional<UserSubscribe> &subscription)
{
    if (!subscription) {
        return {};
    }
    return {subscription->planId, subscription->expiredAt, subscription->transferEnable, subscription->token};
}

PaymentCompletion::PaymentCompletion(PaymentCompletionOptions options, QObject *parent)
    : QObject(parent), _shared(std::make_shared<Shared>())
{
    if (!options.machineIdAttempt) {
        options.machineIdAttempt = machineIdFromDetail;
    }
    if (!options.fetchSubscription) {
        options.fetchSubscription = fetchAccountSubscription;
    }
    _shared->options = std::move(options);
    _shared->owner = this;
    // The sync reports a plan as activated when the subscription differs
    // from what the account had before paying, so that must be known first.
    if (_shared->options.kind == PaymentOrderKind::plan
        && !providers::notifier(userSubscribeProvider)->state().subscription) {
        common::detach(_shared->options.fetchSubscription());
    }
}

PaymentCompletion::~PaymentCompletion() = default;

// Not a coroutine itself: it hands back the task of the chosen branch. That task owns a copy of
// the shared_ptr, so deleting this object while it is suspended does not take the state away.
QCoro::Task<void> PaymentCompletion::onPaymentSuccess()
{
    const std::shared_ptr<Shared> shared = _shared;
    switch (shared->options.kind) {
    case PaymentOrderKind::dedicatedNew:
    case PaymentOrderKind::dedicatedRenew:
        return _finishDedicated(shared);
    case PaymentOrderKind::deposit:
        return _finishDeposit(shared);
    case PaymentOrderKind::plan:
        break;
    }
    return _syncPlan(shared);
}

QCoro::Task<void> PaymentCompletion::onDedicatedPaid()
{
    return _finishDedicated(_shared);
}

void PaymentCompletion::onSuccessAddress()
{
    const PaymentCompletionOptions &options = _shared->options;
    if (_shared->handled) {
        return;
    }
    // checkOrder takes precedence over the watcher; with neither set, the hint has no effect.
    if (options.checkOrder) {
        options.checkOrder();
    } else if (options.watcher) {
        options.watcher->checkNow();
    }
}

void PaymentCompletion::onOrderPaid()
{
    // Goes first because the plan branch pops pages only at its end; without this the gateway page
    // would still be up while the sync dialog shows.
    dismissPaymentWebView();
    common::detach(onPaymentSuccess());
}

void PaymentCompletion::markHandled()
{
    // The same flag that claim() tests, so a later report runs no branch. The watcher is not
    // stopped here.
    _shared->handled = true;
}

void PaymentCompletion::captureKnownMachineIds()
{
    const Shared &shared = *_shared;
    if (shared.options.kind == PaymentOrderKind::plan || shared.options.kind == PaymentOrderKind::deposit
        || !shared.options.dedicated) {
        return;
    }
    // A list that is already loaded is taken at once, without a request; otherwise a refresh has
    // to supply it.
    if (auto ids = idsOf(shared.options.dedicated->machines())) {
        _shared->knownMachineIds = std::move(ids);
        return;
    }
    common::detach(_captureAfterRefresh(_shared));
}

void PaymentCompletion::dismissPaymentWebView()
{
    _dismissWebView(*_shared);
}

// Only asks the sync to end: _syncPlan sees the flag after its current delay. A fetch already
// under way is still awaited, and if it brings a changed subscription the payment counts as
// applied in spite of the cancel.
void PaymentCompletion::cancelSync()
{
    _shared->cancelled = true;
    if (_shared->dialog) {
        _shared->dialog->close();
    }
}

int PaymentCompletion::syncProgress() const
{
    return _shared->progress;
}

bool PaymentCompletion::isHandled() const
{
    return _shared->handled;
}

bool PaymentCompletion::isFinishing() const
{
    return _shared->finishing;
}

std::optional<QSet<qint64>> PaymentCompletion::knownMachineIds() const
{
    return _shared->knownMachineIds;
}

void PaymentCompletion::_dismissWebView(const Shared &shared)
{
    const auto &navigator = shared.options.navigator;
    if (!shared.pageShown() || !navigator) {
        return;
    }
    // Stops at the first route with another name, so stacked gateway pages all go and the page
    // beneath them stays.
    while (navigator->canPop() && navigator->topRouteName() == routes::paymentWebView) {
        navigator->pop();
    }
}

QCoro::Task<void> PaymentCompletion::_captureAfterRefresh(std::shared_ptr<Shared> shared)
{
    try {
        auto refresh = shared->options.dedicated->refreshMachines(false);
        co_await std::move(refresh);
    } catch (const std::exception &error) {
        logFailure(u"machine list refresh failed: "_s, error);
    }
    // Once the payment is handled, the refreshed list may already contain the new machine and is
    // no use as a baseline. A set captured in the meantime is kept as well.
    if (shared->pageShown() && !shared->handled && !shared->knownMachineIds) {
        shared->knownMachineIds = idsOf(shared->options.dedicated->machines());
    }
}

QCoro::Task<void> PaymentCompletion::_finishDeposit(std::shared_ptr<Shared> shared)
{
    // claim() is tested first, so the payment is marked handled and the watcher stopped even when
    // the page is already gone.
    if (!shared->claim() || !shared->pageShown()) {
        co_return;
    }
    // A top-up changes the balance, not the plan: no subscription sync.
    refreshUserInfo();
    if (shared->options.navigator) {
        shared->options.navigator->popToFirst();
    }
    core::globalState().showNotifier(l10n::appLocalizations().paymentDepositSuccess());
    co_return;
}

QCoro::Task<void> PaymentCompletion::_syncPlan(std::shared_ptr<Shared> shared)
{
    if (!shared->claim() || !shared->pageShown()) {
        co_return;
    }
    const auto subscriptions = providers::notifier(userSubscribeProvider);
    // Must be read before the first fetch of the loop. Each pass compares it with the provider's
    // state at that time, not with the value the fetch returned.
    const PlanSnapshot before = PlanSnapshot::from(subscriptions->state().subscription);
    if (shared->options.dialogs) {
        shared->dialog = shared->options.dialogs->showModal(planSyncDialog, shared->owner.data());
    }

    bool applied = false;
    const qint64 startedMs = common::scheduler().monotonicMs();
    int attempt = 0;
    common::Duration wait = plan_sync::firstDelay;
    // The waits are 400, 800, 1600, 3200, 6400 and 12800 ms, so the sixth pass starts after 12.4 s
    // plus the time the five fetches took. It is dropped once that sum reaches 20 s, but a pass
    // that has started may end later than that.
    while (attempt < plan_sync::maxAttempts
           && common::scheduler().monotonicMs() - startedMs < plan_sync::timeBudget.count() && !shared->cancelled) {
        shared->setProgress(++attempt);
        co_await common::delay(wait);
        // Cancel can arrive during the delay; without this second test one more fetch would start.
        if (shared->cancelled) {
            break;
        }
        // Stays empty when the fetch throws, so the pass counts as one without a change and the
        // next wait doubles as usual.
        std::optional<UserSubscribeNotifier::Result> result;
        try {
            auto fetch = shared->options.fetchSubscription();
            result = co_await std::move(fetch);
        } catch (const std::exception &error) {
            logFailure(u"plan sync fetch failed: "_s, error);
        }
        // A successful answer is not enough, since it can still describe the old plan: one of the
        // four snapshot fields has to differ.
        if (result && std::holds_alternative<common::FetchResultOk<UserSubscribe>>(*result)
            && PlanSnapshot::from(subscriptions->state().subscription) != before) {
            applied = true;
            break;
        }
        wait *= 2;
    }

    // The dialog belongs to the sync: it goes even when the page went first.
    if (shared->dialog) {
        // cancelSync closes the dialog itself, so only the other endings do it here. Either way
        // closed() is awaited before routes are popped.
        if (!shared->cancelled) {
            shared->dialog->close();
        }
        auto closed = shared->dialog->closed();
        co_await std::move(closed);
        shared->dialog.reset();
    }

    // From here to the page check the work concerns the account, not the page, so it runs even
    // when the page is gone.
    refreshUserInfo();
    if (applied) {
        if (const std::optional<UserSubscribe> subscription = subscriptions->state().subscription) {
            common::detach(accountEffects().replaceProfileFromSubscription(*subscription));
        }
    } else if (!shared->cancelled) {
        for (const common::Duration later : plan_sync::lateFetches) {
            // The timer holds its own copy of the fetch function and so needs neither the page nor
            // the shared state 30 or 90 s later.
            common::scheduler().singleShot(later,
                                           [fetch = shared->options.fetchSubscription] { common::detach(fetch()); });
        }
    }

    if (!shared->pageShown()) {
        co_return;
    }
    if (shared->options.navigator) {
        shared->options.navigator->popToFirst();
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    core::globalState().showNotifier(applied             ? texts.paymentPlanApplied()
                                     : shared->cancelled ? texts.paymentSyncCancelled()
                                                         : texts.paymentSyncTimeout());
}

QCoro::Task<void> PaymentCompletion::_finishDedicated(std::shared_ptr<Shared> shared)
{
    if (!shared->claim()) {
        co_return;
    }
    _dismissWebView(*shared);
    if (!shared->pageShown()) {
        co_return;
    }
    shared->setFinishing();

    const PaymentCompletionOptions &options = shared->options;
    const std::shared_ptr<Navigator> navigator = options.navigator;
    const std::shared_ptr<DedicatedServices> dedicated = options.dedicated;
    const bool renewal = options.kind == PaymentOrderKind::dedicatedRenew;
    std::optional<qint64> machineId = options.machineId;
    // Read before the refresh further down, which can replace the entry and lose the fact that
    // expiry had blocked the machine. The end of this function needs it.
    bool expiryBlocked = false;
    if (machineId && dedicated) {
        const std::optional<DedicatedMachineInfo> machine = dedicated->machine(*machineId);
        expiryBlocked = machine && machine->blocked && machine->blockedForExpiry;
    }

    if (!renewal) {
        const std::optional<QString> token = core::globalState().accessToken();
        // For a new machine an id from the options is not used; only the order detail may supply
        // one. Without a token there is no lookup, and the path without an id is taken.
        machineId.reset();
        if (token && !token->isEmpty()) {
            // Fits the two-argument machineIdAttempt to the one-argument form resolvePaidMachineId
            // expects, with copies of the function and the token that last through its retries.
            auto attempt = [fetch = options.machineIdAttempt, token = *token](QString tradeNo) {
                return fetch(std::move(tradeNo), token);
            };
            auto resolve = resolvePaidMachineId(options.tradeNo, attempt);
            machineId = co_await std::move(resolve);
        }
    }

    if (dedicated) {
        // A failed refresh is only logged: the order is paid, so the completion goes on with
        // whatever list is at hand.
        try {
            auto refresh = dedicated->refreshMachines(true);
            co_await std::move(refresh);
        } catch (const std::exception &error) {
            logFailure(u"machine list refresh failed: "_s, error);
        }
    }
    if (!shared->pageShown()) {
        co_return;
    }
    const std::optional<QList<DedicatedMachineInfo>> machines =
        dedicated ? dedicated->machines() : std::optional<QList<DedicatedMachineInfo>>();

    refreshUserInfo();
    if (navigator) {
        navigator->popToFirst();
    }
    accountEffects().toPage(PageLabel::purchase);
    if (options.selectPurchaseSegment) {
        options.selectPurchaseSegment(PurchaseSegment::dedicated);
    }

    if (!machineId) {
        if (dedicated) {
            // An empty list takes the place of one that was never loaded. The second watch needs
            // the ids from before the payment and is left out when they were not captured.
            dedicated->watchProvisioning(machines.value_or(QList<DedicatedMachineInfo>{}));
            if (shared->knownMachineIds) {
                dedicated->watchForNewMachine(*shared->knownMachineIds);
            }
        }
        co_return;
    }
    // A new machine is watched until it becomes active; a renewed one only if expiry had blocked
    // it, as otherwise the renewal has no activation to wait for.
    if (dedicated && (!renewal || expiryBlocked)) {
        dedicated->watchBecomeActive(*machineId);
    }
    // Pushed after popToFirst, so going back from the machine does not lead to the finished
    // payment page.
    if (navigator) {
        navigator->push(routes::dedicatedMachinePage, {{routes::machineIdArgument, *machineId}});
    }
}

} // namespace pannel
