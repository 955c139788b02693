#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/order_payment_watcher.h"
#include "pannel/payment_order_kind.h"
#include "pannel/payment_seams.h"
#include "pannel/user_state.h"

namespace pannel {

// What the plan sync compares to see that a payment took effect.
struct PlanSnapshot
{
    std::optional<qint64> planId;
    std::optional<qint64> expiredAt;
    std::optional<qint64> transferEnable;
    std::optional<QString> token;

    bool operator==(const PlanSnapshot &) const = default;

    // Plan, expiry, traffic and token of a subscription; all none without one.
    [[nodiscard]] static PlanSnapshot from(const std::optional<UserSubscribe> &subscription);
};

// The plan sync's timing: six passes at most, the first after 400 ms, each
// wait twice the one before, no pass starting after 20 s; a sync that saw
// no change fetches once more 30 s and 90 s after it ended.
namespace plan_sync {
inline constexpr int maxAttempts = 6;
inline constexpr std::chrono::milliseconds firstDelay{400};
inline constexpr std::chrono::milliseconds timeBudget{20000};
inline constexpr std::chrono::milliseconds lateFetches[] = {std::chrono::seconds(30), std::chrono::seconds(90)};
} // namespace plan_sync

// What a payment page hands its completion.
struct PaymentCompletionOptions
{
    QString tradeNo;
    PaymentOrderKind kind = PaymentOrderKind::plan;
    // The machine being renewed (dedicatedRenew only).
    std::optional<qint64> machineId;
    PageLifetime page;
    std::shared_ptr<Navigator> navigator;
    std::shared_ptr<DialogService> dialogs;
    // Needed for the dedicated kinds.
    std::shared_ptr<DedicatedServices> dedicated;
    // The page's order watcher.
    std::shared_ptr<OrderPaymentWatcher> watcher;
    // What the gateway page's success address has checked (the payment
    // page's: it also watches again once the watch ran out); by default the
    // watcher checks now.
    std::function<void()> checkOrder;
    // The purchase page's segment choice (PurchaseSegmentNotifier.select).
    std::function<void(PurchaseSegment)> selectPurchaseSegment;
    // One attempt at the paid machine's id; by default the order detail's
    // "machine_id" through a new OrderService.
    std::function<QCoro::Task<std::optional<qint64>>(QString tradeNo, QString accessToken)> machineIdAttempt;
    // The subscription fetch; by default the account state's.
    std::function<QCoro::Task<UserSubscribeNotifier::Result>()> fetchSubscription;
};

// The completion half of a payment page: what happens once its order is
// paid, whoever reports it (the watcher, the gateway page's success address
// through the watcher, a checkout paid from the balance). A page completes
// at most once.
//
// A plan payment opens the sync dialog (this object is its model) and
// fetches the subscription until it changes, then has the subscription
// profile replaced; a top-up refreshes the account; a dedicated payment
// finds the paid machine, has it watched and opens it. Every step after an
// await checks that the page is still shown before it touches the page or
// its navigator; the fetches it started run on without it.
class PaymentCompletion final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentCompletion)
    // The sync dialog's pass, 1 to 6 (0 before the first).
    Q_PROPERTY(int syncProgress READ syncProgress NOTIFY syncProgressChanged)
    // A dedicated completion runs: the pay button shows progress.
    Q_PROPERTY(bool finishing READ isFinishing NOTIFY finishingChanged)

public:
    explicit PaymentCompletion(PaymentCompletionOptions options, QObject *parent = nullptr);
    ~PaymentCompletion() override;

    // The single entry for a paid order of any kind.
    QCoro::Task<void> onPaymentSuccess();
    // The completion of a dedicated order (called by onPaymentSuccess).
    QCoro::Task<void> onDedicatedPaid();
    // The gateway page reached its success address: only a hint. The order
    // is checked now (checkOrder) and completes only when the panel says it
    // was paid; otherwise the watch goes on.
    void onSuccessAddress();
    // The watcher saw the order paid: the gateway page goes, the completion
    // starts (not awaited).
    void onOrderPaid();
    // An outcome other than paid was acted on (the watcher saw the order
    // cancelled): later reports are ignored.
    void markHandled();
    // Remembers the user's machines when the page opens (dedicated kinds).
    void captureKnownMachineIds();
    // Pops the gateway page while it is the top route.
    void dismissPaymentWebView();
    // The sync dialog's Cancel: the sync makes no further fetch.
    Q_INVOKABLE void cancelSync();

    [[nodiscard]] int syncProgress() const;
    [[nodiscard]] bool isHandled() const;
    [[nodiscard]] bool isFinishing() const;
    [[nodiscard]] std::optional<QSet<qint64>> knownMachineIds() const;

Q_SIGNALS:
    void syncProgressChanged();
    void finishingChanged();

private:
    struct Shared;

    static QCoro::Task<void> _syncPlan(std::shared_ptr<Shared> shared);
    static QCoro::Task<void> _finishDeposit(std::shared_ptr<Shared> shared);
    static QCoro::Task<void> _finishDedicated(std::shared_ptr<Shared> shared);
    static QCoro::Task<void> _captureAfterRefresh(std::shared_ptr<Shared> shared);
    static void _dismissWebView(const Shared &shared);

    std::shared_ptr<Shared> _shared;
};

} // namespace pannel
