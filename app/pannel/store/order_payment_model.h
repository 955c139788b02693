#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_list_model.h"
#include "pannel/order_payment_watcher.h"
#include "pannel/page_seams.h"
#include "pannel/payment_completion.h"
#include "pannel/payment_order_kind.h"
#include "pannel/payment_service.h"
#include "providers/subscription.h"

namespace pannel {

// What the payment page is opened with (the route's arguments tradeNo,
// amount in yuan, name, kind as the member name, machineId).
struct PaymentPageArguments
{
    QString tradeNo;
    double amount = 0;
    QString name;
    PaymentOrderKind kind = PaymentOrderKind::plan;
    std::optional<qint64> machineId;

    [[nodiscard]] static PaymentPageArguments fromMap(const QVariantMap &arguments);
};

// Whether a checkout's gateway address may be opened in the web view: an
// absolute https address with a host, or http while the panel itself is
// reached over http.
[[nodiscard]] bool isGatewayAddress(const QString &address);

// One payment method as offered (entries without an integer "id" or a text
// "name" are left out).
struct PaymentMethod
{
    qint64 id = 0;
    QString name;
    Json payment;
    std::optional<QString> icon;
};

// The offered methods of the panel's list, in its order; an element that is
// not an object fails the whole list (common::Error).
[[nodiscard]] std::vector<PaymentMethod> readPaymentMethods(const Json &list);

// The payment page: the order, the balance switch, the methods and "Pay
// now". A checkout paid from the balance completes at once; a gateway
// address opens the web view while the order watcher polls the panel. The
// completion (this page's PaymentCompletion) acts on the first outcome.
//
// A payment can outlast the watch (a code paid later on a phone): the
// gateway's success address seen after the watch ended watches the order
// again for a short while, and "Pay now" after a watch that ended without
// an outcome first asks the panel whether the order was paid meanwhile.
// While a payment is awaited the page says so and offers the gateway page
// again and a check of the order.
//
// Not final: the view's model derives from it.
class OrderPaymentModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderPaymentModel)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString orderNoText READ orderNoText NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString firstStepText READ firstStepText NOTIFY changed)
    Q_PROPERTY(QString paymentHint READ paymentHint NOTIFY changed)
    Q_PROPERTY(bool showBalanceCard READ showBalanceCard NOTIFY changed)
    Q_PROPERTY(bool showBalanceBlockedHint READ showBalanceBlockedHint NOTIFY changed)
    Q_PROPERTY(bool useBalance READ useBalance WRITE setUseBalance NOTIFY changed)
    Q_PROPERTY(QString balanceSubtitle READ balanceSubtitle NOTIFY changed)
    // The balance card's second line while the balance is used.
    Q_PROPERTY(QString balanceLineText READ balanceLineText NOTIFY changed)
    Q_PROPERTY(bool balanceCovers READ balanceCovers NOTIFY changed)
    Q_PROPERTY(bool gatewayRequired READ gatewayRequired NOTIFY changed)
    // Roles: methodId, name, icon, selected.
    Q_PROPERTY(QAbstractListModel *methods READ methods CONSTANT)
    Q_PROPERTY(bool hasMethods READ hasMethods NOTIFY changed)
    Q_PROPERTY(QString dueLabel READ dueLabel NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    Q_PROPERTY(bool payEnabled READ payEnabled NOTIFY changed)
    // The button shows progress (a checkout or a dedicated completion runs).
    Q_PROPERTY(bool payBusy READ payBusy NOTIFY changed)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)
    // A gateway payment is watched for: the page says so and offers the
    // gateway page again and a check.
    Q_PROPERTY(bool awaitingPayment READ isAwaitingPayment NOTIFY changed)
    // A check that the user asked for runs.
    Q_PROPERTY(bool checking READ isChecking NOTIFY changed)

public:
    struct Options
    {
        // The order watcher's detail fetch (the default: a new OrderService).
        OrderPaymentWatcher::Fetcher watcherFetcher = OrderPaymentWatcher::defaultFetcher;
        // The dedicated service (the default: the process-wide one).
        std::shared_ptr<DedicatedServices> dedicated;
        // Puts text on the clipboard.
        std::function<void(const QString &)> copyText;
    };

    // How long the order is watched again when the gateway's success
    // address is seen after the watch ended.
    static constexpr common::Duration lateWatchLimit = std::chrono::seconds(60);

    explicit OrderPaymentModel(QObject *parent = nullptr);
    // Made and attached at once.
    OrderPaymentModel(PaymentPageArguments arguments, PageSeams seams, Options options, QObject *parent = nullptr);
    OrderPaymentModel(PaymentPageArguments arguments, PageSeams seams, QObject *parent = nullptr);
    // The page is gone: the watcher stops; running work checks the page.
    ~OrderPaymentModel() override;

    // Once, when the page is made: the page's seams, the order it pays and
    // the outside effects; the completion and the account's listener.
    void attach(PageSeams seams, PaymentPageArguments arguments, Options options);
    // The page shows: the methods and the minimum load, the account
    // refreshes.
    void start();

    Q_INVOKABLE void refreshMethods();
    Q_INVOKABLE void selectMethod(qint64 methodId);
    void setUseBalance(bool use);
    // A tap on the balance row.
    Q_INVOKABLE void toggleUseBalance();
    Q_INVOKABLE void copyOrderNo();
    Q_INVOKABLE void pay();
    // Shows the gateway page of the awaited payment again.
    Q_INVOKABLE void reopenGateway();
    // Asks the panel once whether the awaited order was paid.
    Q_INVOKABLE void checkPayment();

    [[nodiscard]] QCoro::Task<void> fetchPaymentMethods();
    [[nodiscard]] QCoro::Task<void> fetchPaymentMinAmount();
    [[nodiscard]] QCoro::Task<void> onPayPressed();
    [[nodiscard]] QCoro::Task<void> checkPaymentTask();

    [[nodiscard]] PaymentCompletion *completion() const { return _completion; }
    [[nodiscard]] const PaymentPageArguments &arguments() const { return _arguments; }
    [[nodiscard]] BalancePayment balance() const;
    [[nodiscard]] std::optional<qint64> selectedMethod() const { return _selectedMethod; }
    [[nodiscard]] bool isAwaitingPayment() const { return _awaitingPayment; }
    [[nodiscard]] bool isSubmitting() const { return _submitting; }
    [[nodiscard]] bool isChecking() const { return _checking; }

    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] bool isRefreshing() const { return _refreshing; }
    [[nodiscard]] QString orderNoText() const;
    [[nodiscard]] QString name() const { return _arguments.name; }
    [[nodiscard]] QString amountText() const;
    [[nodiscard]] QString firstStepText() const;
    [[nodiscard]] QString paymentHint() const;
    [[nodiscard]] bool showBalanceCard() const { return balance().canUseBalance(); }
    [[nodiscard]] bool showBalanceBlockedHint() const;
    [[nodiscard]] bool useBalance() const { return _useBalance; }
    [[nodiscard]] QString balanceSubtitle() const;
    [[nodiscard]] QString balanceLineText() const;
    [[nodiscard]] bool balanceCovers() const;
    [[nodiscard]] bool gatewayRequired() const { return balance().gatewayRequired(); }
    [[nodiscard]] dedicated::DedicatedListModel *methods() const { return _methodRows; }
    [[nodiscard]] bool hasMethods() const { return !_methods.empty(); }
    [[nodiscard]] QString dueLabel() const;
    [[nodiscard]] QString dueText() const;
    [[nodiscard]] bool payEnabled() const;
    [[nodiscard]] bool payBusy() const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<void> _submitPayment();
    // One look at the order; a paid or cancelled order is acted on. None
    // when the look failed (the page says why) or the page went.
    [[nodiscard]] QCoro::Task<std::optional<OrderPaymentOutcome>> _checkOrder();
    void _syncBalanceSelection();
    // The account's own funds count again (a checkout failed, the order was
    // cancelled).
    void _releaseHeldFunds();
    void _updateMethodRows();
    void _watchGateway(QString token, const QString &address);
    void _showGateway();
    void _startWatch(QString token, std::optional<common::Duration> limit);
    void _onSuccessAddress();
    void _orderPaid();
    void _orderCancelled();

    PaymentPageArguments _arguments;
    PageSeams _seams;
    Options _options;
    PaymentService _paymentService;
    std::shared_ptr<OrderPaymentWatcher> _paymentWatcher;
    PaymentCompletion *_completion = nullptr;
    dedicated::DedicatedListModel *_methodRows;
    std::vector<PaymentMethod> _methods;
    std::optional<qint64> _selectedMethod;
    bool _loading = true;
    bool _refreshing = false;
    bool _useBalance = false;
    qint64 _minimumCents = 200;
    bool _submitting = false;
    bool _awaitingPayment = false;
    bool _checking = false;
    // The watcher or a check saw the order paid.
    bool _paid = false;
    // The funds the page shows from the checkout that used the balance on:
    // the account refreshes after it with the balance spent, and the page
    // keeps the layout it was paid with until it leaves.
    std::optional<qint64> _heldFundsCents;
    // The last gateway page opened for the order.
    QString _gatewayAddress;
    providers::Subscription _userInfoSubscription;
};

} // namespace pannel
