/*
 * Drives the payment page of one order: it loads the methods, the balance and its minimum, submits
 * the payment and follows the order until it is paid or cancelled. attach builds the watcher and
 * the completion that the rest relies on, and start then launches the fetches. A submission is
 * either settled at once or leads to a gateway page, during which the watcher polls the order.
 * Watcher, manual check and success address all end in _orderPaid or _orderCancelled. Coroutines
 * keep a copy of the page lifetime and ask it after each wait before they touch the model again.
 */
#include "order_payment_model.h"

#include <algorithm>
#include <exception>

#include <QtCore/QUrl>

#include "common/api_exception.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "enum/enum_info.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "pannel/payment_reply.h"
#include "pannel/store/purchase_segment.h"
#include "pannel/store/store_common.h"
#include "pannel/user_state.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

namespace dedicatedRoutes = dedicated::routes;

void notify(const QString &text)
{
    core::globalState().showNotifier(text);
}

// Both kinds need the dedicated services link and share the text of the first step.
bool isDedicated(PaymentOrderKind kind)
{
    return kind == PaymentOrderKind::dedicatedNew || kind == PaymentOrderKind::dedicatedRenew;
}

} // namespace

// Two degrees of strictness: an element that is not an object throws and rejects the whole list,
// while an object without an integer id or a string name is skipped. From {id: 3, name: "A"} and
// {name: "B"} only the first becomes a method.
std::vector<PaymentMethod> readPaymentMethods(const Json &list)
{
    std::vector<PaymentMethod> methods;
    for (const Json &element : list) {
        if (!element.is_object()) {
            throw common::Error(u"a payment method is not an object"_s);
        }
        // The key is tested first because operator[] on a const object must not be asked for an
        // absent key. The conditional yields a temporary, which the reference keeps alive for this
        // pass of the loop.
        const Json &id = element.contains("id") ? element["id"] : Json();
        const Json &name = element.contains("name") ? element["name"] : Json();
        if (!id.is_number_integer() || !name.is_string()) {
            continue;
        }
        const Json &icon = element.contains("icon") ? element["icon"] : Json();
        // The payment value is kept as raw JSON, null when absent; an icon of another type than
        // string counts as none.
        methods.push_back({id.get<qint64>(), QString::fromStdString(name.get<std::string>()),
                           element.contains("payment") ? element["payment"] : Json(),
                           icon.is_string() ? std::optional<QString>(QString::fromStdString(icon.get<std::string>()))
                                            : std::nullopt});
    }
    return methods;
}

// Tolerates missing entries: text becomes empty, the amount 0, and an absent or unknown kind is
// taken as a plan order.
PaymentPageArguments PaymentPageArguments::fromMap(const QVariantMap &arguments)
{
    PaymentPageArguments result;
    result.tradeNo = arguments.value(dedicatedRoutes::tradeNoArgument).toString();
    result.amount = arguments.value(dedicatedRoutes::amountArgument).toDouble();
    result.name = arguments.value(dedicatedRoutes::nameArgument).toString();
    // The bytes need a named variable, since the string_view below only points into them.
    const QByteArray kind = arguments.value(dedicatedRoutes::kindArgument).toString().toUtf8();
    result.kind = enumFromName<PaymentOrderKind>(std::string_view(kind.constData(), kind.size()))
                      .value_or(PaymentOrderKind::plan);
    const QVariant machineId = arguments.value(dedicatedRoutes::machineIdArgument);
    // Converting an absent value would give 0, which would look like a real machine id; the
    // optional stays empty instead.
    if (machineId.isValid() && !machineId.isNull()) {
        result.machineId = machineId.toLongLong();
    }
    return result;
}

// Strict parsing leaves a malformed address as an empty URL, which counts as relative and is
// refused. So does "pay.example.com/x", which has no scheme.
bool isGatewayAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return !url.isRelative() && isWebAddressBesidePanel(url);
}

OrderPaymentModel::OrderPaymentModel(PaymentPageArguments arguments, PageSeams seams, QObject *parent)
    : OrderPaymentModel(std::move(arguments), std::move(seams), Options{}, parent)
{ }

// Creates only the row model; the watcher and the completion stay null until attach. The role
// names fix the order of the values that _updateMethodRows puts in each row.
OrderPaymentModel::OrderPaymentModel(QObject *parent)
    : QObject(parent), _methodRows(new dedicated::DedicatedListModel({"methodId", "name", "icon", "selected"}, this))
{ }

OrderPaymentModel::OrderPaymentModel(PaymentPageArguments arguments, PageSeams seams, Options options, QObject *parent)
    : OrderPaymentModel(parent)
{
    attach(std::move(seams), std::move(arguments), std::move(options));
}

// The members are stored first because the watcher and the completion are built from them. The
// watcher is shared with the completion, so both act on the same watch.
void OrderPaymentModel::attach(PageSeams seams, PaymentPageArguments arguments, Options options)
{
    _arguments = std::move(arguments);
    _seams = std::move(seams);
    _options = std::move(options);
    _paymentWatcher = std::make_shared<OrderPaymentWatcher>(_options.watcherFetcher);
    PaymentCompletionOptions completion;
    completion.tradeNo = _arguments.tradeNo;
    completion.kind = _arguments.kind;
    completion.machineId = _arguments.machineId;
    completion.page = _seams.page;
    completion.navigator = _seams.navigator;
    completion.dialogs = _seams.dialogs;
    completion.dedicated = _options.dedicated;
    // A link given in the options wins; the standard one is fetched only for dedicated orders.
    if (!completion.dedicated && isDedicated(_arguments.kind)) {
        completion.dedicated = dedicated::dedicatedServicesLink();
    }
    completion.watcher = _paymentWatcher;
    // Lets the completion ask for a look at the order without knowing this model's state.
    completion.checkOrder = [this] { _onSuccessAddress(); };
    completion.selectPurchaseSegment = selectPurchaseSegment;
    _completion = new PaymentCompletion(std::move(completion), this);
    connect(_completion, &PaymentCompletion::finishingChanged, this, &OrderPaymentModel::changed);
    // Funds can change at any time through the shared user info, so the balance choice is checked
    // again before the page redraws.
    _userInfoSubscription = providers::listen(userInfoProvider, [this](const auto &, const UserInfoState &) {
        _syncBalanceSelection();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

// Ending the page comes first, then the watch is stopped. The watcher is null when attach never
// ran.
OrderPaymentModel::~OrderPaymentModel()
{
    _seams.page.end();
    if (_paymentWatcher) {
        _paymentWatcher->stop();
    }
}

// Needs attach before it, as the completion is used unchecked. The three fetches are detached and
// do not wait for one another, so their results may arrive in any order.
void OrderPaymentModel::start()
{
    _completion->captureKnownMachineIds();
    common::detach(fetchPaymentMethods());
    common::detach(fetchPaymentMinAmount());
    common::detach(providers::notifier(userInfoProvider)->fetchUserInfo());
}

// Gathers the present figures into one value, made afresh at each call so that nothing goes stale.
// While funds are held, the figure from the submission replaces the account's. With an order of
// 10000 cents and 3000 held, a refresh reporting 0 does not change the amounts on the page.
// Deposit orders pass false as the last flag.
BalancePayment OrderPaymentModel::balance() const
{
    return {yuanToCents(_arguments.amount),
            _heldFundsCents.value_or(availableFundsCents(providers::read(userInfoProvider).userInfo)), _minimumCents,
            _useBalance, _arguments.kind != PaymentOrderKind::deposit};
}

void OrderPaymentModel::refreshMethods()
{
    if (!_refreshing) {
        common::detach(fetchPaymentMethods());
    }
}

// Replaces the method list only once the reply has been read in full, so a failed refresh keeps
// the earlier methods. Without a token it ends the loading state and tells the user.
QCoro::Task<void> OrderPaymentModel::fetchPaymentMethods()
{
    const std::optional<QString> token = currentAccessToken();
    if (!token) {
        notify(l10n::appLocalizations().paymentNoAccessToken());
        _loading = false;
        Q_EMIT changed();
        co_return;
    }
    // Local copies, because the model may be gone when the coroutine resumes and its members could
    // not be read then.
    const PageLifetime page = _seams.page;
    const PaymentService service = _paymentService;
    _refreshing = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        auto fetching = service.getPaymentMethods(*token);
        const Json list = co_await std::move(fetching);
        if (!page.isShown()) {
            co_return;
        }
        _methods = readPaymentMethods(list);
        // A chosen method that the panel no longer offers is dropped; otherwise the page would
        // keep a choice with no row.
        if (_selectedMethod && std::none_of(_methods.begin(), _methods.end(), [this](const PaymentMethod &method) {
                return method.id == *_selectedMethod;
            })) {
            _selectedMethod.reset();
        }
        _updateMethodRows();
    } catch (...) {
        // Kept for later, so that the flags are reset on the same path for success and failure
        // before the message appears.
        failure = std::current_exception();
    }
    if (!page.isShown()) {
        co_return;
    }
    _loading = false;
    _refreshing = false;
    Q_EMIT changed();
    if (failure) {
        notify(common::errorToMessage(failure, l10n::appLocalizations().paymentFetchMethodsFailed()));
    }
}

// Without a token the known minimum simply stays; fetchPaymentMethods already reports that case.
QCoro::Task<void> OrderPaymentModel::fetchPaymentMinAmount()
{
    const std::optional<QString> token = currentAccessToken();
    if (!token) {
        co_return;
    }
    const PageLifetime page = _seams.page;
    const PaymentService service = _paymentService;
    auto fetching = service.getPaymentMinAmount(*token);
    const qint64 minimum = co_await std::move(fetching);
    if (!page.isShown()) {
        co_return;
    }
    _minimumCents = minimum;
    // The new minimum may rule out a balance already chosen, so the choice is corrected before the
    // signal.
    _syncBalanceSelection();
    Q_EMIT changed();
}

// Only ever switches the balance off. When it becomes usable again the user has to choose it anew.
void OrderPaymentModel::_syncBalanceSelection()
{
    if (_useBalance && !balance().canUseBalance()) {
        _useBalance = false;
    }
}

void OrderPaymentModel::_updateMethodRows()
{
    QList<dedicated::DedicatedListModel::Row> rows;
    for (const PaymentMethod &method : _methods) {
        // Values in the order of the role names given in the constructor. With nothing selected
        // the empty optional equals no id, so no row is marked.
        rows.append({method.id, method.name, method.icon.value_or(QString()), _selectedMethod == method.id});
    }
    _methodRows->setRows(std::move(rows));
}

// Takes the id unchecked; _submitPayment makes sure it is in the list before it is used.
void OrderPaymentModel::selectMethod(qint64 methodId)
{
    _selectedMethod = methodId;
    _updateMethodRows();
    Q_EMIT changed();
}

// Does not ask whether the balance may be used; _submitPayment combines the choice with that rule.
void OrderPaymentModel::setUseBalance(bool use)
{
    if (_useBalance != use) {
        _useBalance = use;
        Q_EMIT changed();
    }
}

void OrderPaymentModel::toggleUseBalance()
{
    setUseBalance(!_useBalance);
}

void OrderPaymentModel::copyOrderNo()
{
    if (_options.copyText) {
        _options.copyText(_arguments.tradeNo);
    }
    notify(l10n::appLocalizations().paymentOrderNoCopied());
}

void OrderPaymentModel::pay()
{
    if (payEnabled()) {
        common::detach(onPayPressed());
    }
}

// One press at a time: the flag is set before the first wait and cleared at the end if the page is
// still shown.
QCoro::Task<void> OrderPaymentModel::onPayPressed()
{
    if (_submitting) {
        co_return;
    }
    _submitting = true;
    Q_EMIT changed();
    const PageLifetime page = _seams.page;
    // A gateway page was opened before and its watch ended without an
    // outcome: the order may have been paid since, and is not paid twice.
    bool pending = true;
    if (!_gatewayAddress.isEmpty() && !_completion->isHandled()) {
        auto checking = _checkOrder();
        // Only a definite pending lets a new submission through. A failed look gives an empty
        // optional, which is not equal to pending, so an order of unknown state is not submitted
        // again.
        pending = co_await std::move(checking) == OrderPaymentOutcome::pending;
    }
    if (pending && page.isShown()) {
        auto submitting = _submitPayment();
        co_await std::move(submitting);
    }
    if (page.isShown()) {
        _submitting = false;
        Q_EMIT changed();
    }
}

void OrderPaymentModel::checkPayment()
{
    common::detach(checkPaymentTask());
}

// The user's own look at the order. It does nothing while another such look runs or once the order
// is settled.
QCoro::Task<void> OrderPaymentModel::checkPaymentTask()
{
    if (_checking || _paid || _completion->isHandled()) {
        co_return;
    }
    _checking = true;
    Q_EMIT changed();
    const PageLifetime page = _seams.page;
    auto checking = _checkOrder();
    const std::optional<OrderPaymentOutcome> outcome = co_await std::move(checking);
    if (!page.isShown()) {
        co_return;
    }
    _checking = false;
    Q_EMIT changed();
    // An empty outcome gets no message here: _checkOrder has reported the failure itself, or the
    // order was settled in the meantime.
    if (outcome == OrderPaymentOutcome::pending) {
        notify(l10n::appLocalizations().paymentNotReceivedYet());
    }
}

// Asks for the order once and acts on a paid or cancelled answer itself; pending is left to the
// caller. The result is empty without a token, when the request fails, when the page is gone, or
// when the order was settled during the wait.
QCoro::Task<std::optional<OrderPaymentOutcome>> OrderPaymentModel::_checkOrder()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const std::optional<QString> token = currentAccessToken();
    if (!token) {
        notify(texts.paymentNoAccessToken());
        co_return std::nullopt;
    }
    const PageLifetime page = _seams.page;
    // Copied so that the callable outlives the model if the page closes during the request.
    const OrderPaymentWatcher::Fetcher fetcher = _options.watcherFetcher;
    OrderPaymentOutcome outcome = OrderPaymentOutcome::pending;
    try {
        auto fetching = fetcher(_arguments.tradeNo, *token);
        outcome = orderPaymentOutcomeOf(co_await std::move(fetching));
    } catch (...) {
        if (page.isShown()) {
            notify(common::errorToMessage(std::current_exception(), texts.paymentCheckFailed()));
        }
        co_return std::nullopt;
    }
    // The watcher may have acted on the order meanwhile.
    if (!page.isShown() || _paid || _completion->isHandled()) {
        co_return std::nullopt;
    }
    switch (outcome) {
    case OrderPaymentOutcome::paid:
        _orderPaid();
        break;
    case OrderPaymentOutcome::cancelled:
        _orderCancelled();
        break;
    case OrderPaymentOutcome::pending:
        break;
    }
    co_return outcome;
}

// Submits the order with the balance, a method or both, then follows the reply. A paid reply goes
// to the completion, a usable gateway address starts the watch, and anything else is reported as a
// failure.
QCoro::Task<void> OrderPaymentModel::_submitPayment()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const BalancePayment rule = balance();
    const bool use = _useBalance && rule.canUseBalance();
    // With 10000 cents due, a chosen balance of 12000 covers the order and no method is needed.
    // One of 3000 does not, so a listed method must be selected as well.
    const bool covers = use && rule.balanceCents() >= rule.amountCents();
    const bool chosen = _selectedMethod && std::any_of(_methods.begin(), _methods.end(), [this](const auto &method) {
                            return method.id == *_selectedMethod;
                        });
    if (!covers && !chosen) {
        notify(texts.paymentSelectMethodHint());
        co_return;
    }
    // Method "0" is sent when the balance pays everything. In the other case the check above
    // guarantees that a method is selected, so the dereference is valid.
    const QString method = covers ? u"0"_s : QString::number(*_selectedMethod);
    const std::optional<QString> token = currentAccessToken();
    if (!token) {
        notify(texts.paymentNoAccessToken());
        co_return;
    }
    const PageLifetime page = _seams.page;
    const PaymentService service = _paymentService;
    if (use) {
        // Held before the request, because the user info refreshed after it may already lack the
        // money this order uses.
        _heldFundsCents = rule.balanceCents();
    }
    bool submitted = false;
    try {
        auto submitting = service.submitOrder(_arguments.tradeNo, method, *token, use);
        const PaymentReply reply = readPaymentReply(co_await std::move(submitting));
        if (use) {
            // Done before the page check: the user info is shared, so it is refreshed even if this
            // page has closed.
            common::detach(providers::notifier(userInfoProvider)->fetchUserInfo());
        }
        if (!page.isShown()) {
            co_return;
        }
        if (reply.kind == PaymentReply::Kind::paid) {
            submitted = true;
            common::detach(_completion->onPaymentSuccess());
        } else if (reply.kind == PaymentReply::Kind::gateway && isGatewayAddress(reply.gatewayAddress)) {
            // Only a web address with a host is opened; anything else is
            // not a payment page.
            submitted = true;
            _watchGateway(*token, reply.gatewayAddress);
        } else {
            notify(texts.paymentSubmitFailed());
        }
    } catch (...) {
        if (page.isShown()) {
            notify(common::errorToMessage(std::current_exception(), texts.paymentSubmitFailed()));
        }
    }
    // Covers a refused reply as well as an exception. After an accepted submission the funds stay
    // held, which keeps the amounts on the page steady.
    if (!submitted && page.isShown()) {
        _releaseHeldFunds();
    }
}

// Returns to the account's own figure. This may be too low for the balance choice, hence the check
// before the signal.
void OrderPaymentModel::_releaseHeldFunds()
{
    if (_heldFundsCents) {
        _heldFundsCents.reset();
        _syncBalanceSelection();
        Q_EMIT changed();
    }
}

// The address is stored first because _showGateway reads it, and it is kept after the watch so
// that onPayPressed and _onSuccessAddress know a gateway was opened. The watch starts before the
// page is pushed, with no limit given.
void OrderPaymentModel::_watchGateway(QString token, const QString &address)
{
    _gatewayAddress = address;
    _startWatch(std::move(token), std::nullopt);
    _showGateway();
}

// The web view receives the completion as a QObject pointer; this model remains its parent.
void OrderPaymentModel::_showGateway()
{
    _seams.navigator->push(routes::paymentWebView,
                           {{routes::addressArgument, _gatewayAddress},
                            {routes::completionArgument, QVariant::fromValue<QObject *>(_completion)}});
}

// Marks the order as awaited, which disables the pay button, and hands the watcher its callbacks
// for cancelled, paid and the end of the watch. Each asks the page first, as the model may no
// longer be there.
void OrderPaymentModel::_startWatch(QString token, std::optional<common::Duration> limit)
{
    const std::shared_ptr<UserSubscribeNotifier> subscribe = providers::notifier(userSubscribeProvider);
    _awaitingPayment = true;
    Q_EMIT changed();
    const PageLifetime page = _seams.page;
    _paymentWatcher->start(
        std::move(token),
        [this, page] {
        if (page.isShown()) {
            _orderCancelled();
        }
        },
        [this, page] {
        if (page.isShown()) {
            _orderPaid();
        }
    },
        [this, page, subscribe] {
        if (page.isShown()) {
            // Makes paying possible again after a watch without outcome; onPayPressed then looks
            // at the order before it submits.
            _awaitingPayment = false;
            Q_EMIT changed();
        }
        // Outside the page check: the notifier was captured by itself, so the subscription is
        // refreshed even after the page has closed.
        common::detach(subscribe->fetchSubscription());
    },
        _arguments.tradeNo, limit);
}

// Called through the completion's checkOrder. A running watch is told to look at once instead of
// being started a second time. Without a gateway opened earlier, or with the order settled, there
// is nothing to look for.
void OrderPaymentModel::_onSuccessAddress()
{
    if (_paymentWatcher->isWatching()) {
        _paymentWatcher->checkNow();
        return;
    }
    if (_gatewayAddress.isEmpty() || _paid || _completion->isHandled()) {
        return;
    }
    // Paid after the watch ended: the order is watched again for a short
    // while, from a look now.
    const std::optional<QString> token = currentAccessToken();
    if (!token) {
        return;
    }
    _startWatch(*token, lateWatchLimit);
    _paymentWatcher->checkNow();
}

// The paid mark is never taken back, so payEnabled stays false from here on. It is set before the
// completion runs, so a check still waiting for its reply finds the order settled and does not act
// twice.
void OrderPaymentModel::_orderPaid()
{
    _paid = true;
    _awaitingPayment = false;
    Q_EMIT changed();
    _completion->onOrderPaid();
}

// Marking the order handled comes first: a check still in flight then returns empty instead of
// cancelling again. The held funds are released, as this order no longer uses them.
void OrderPaymentModel::_orderCancelled()
{
    _completion->markHandled();
    _paymentWatcher->stop();
    _awaitingPayment = false;
    _releaseHeldFunds();
    Q_EMIT changed();
    _completion->dismissPaymentWebView();
    notify(l10n::appLocalizations().orderCancelledNotice());
}

void OrderPaymentModel::reopenGateway()
{
    // Reopens only while a payment is awaited, and not when the web view is already on top, which
    // would stack a second one.
    if (!_awaitingPayment || _gatewayAddress.isEmpty() || _seams.navigator->topRouteName() == routes::paymentWebView) {
        return;
    }
    _showGateway();
}

QString OrderPaymentModel::orderNoText() const
{
    return l10n::appLocalizations().paymentOrderNo(_arguments.tradeNo);
}

QString OrderPaymentModel::amountText() const
{
    // Shows the order's full price from the arguments; dueText shows what is left after the
    // balance.
    return u"¥"_s + common::priceFormat(_arguments.amount);
}

QString OrderPaymentModel::firstStepText() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (_arguments.kind == PaymentOrderKind::deposit) {
        return texts.orderDeposit();
    }
    return isDedicated(_arguments.kind) ? texts.dedicatedPayStepChoose() : texts.paymentStepPlan();
}

QString OrderPaymentModel::paymentHint() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (_arguments.kind) {
    case PaymentOrderKind::dedicatedNew:
        return texts.dedicatedPayAutoActivateHint();
    case PaymentOrderKind::dedicatedRenew:
        return texts.dedicatedRenewPayHint();
    case PaymentOrderKind::deposit:
        return texts.paymentDepositCreditHint();
    // Plan orders, and with them orders whose kind was not recognised, take this text.
    default:
        return texts.paymentAutoActivateHint();
    }
}

// Shown only if there is money that the minimum keeps from being used; an empty balance or another
// reason gives no hint.
bool OrderPaymentModel::showBalanceBlockedHint() const
{
    const BalancePayment rule = balance();
    return !rule.canUseBalance() && rule.balanceCents() > 0 && rule.belowMinimum();
}

QString OrderPaymentModel::balanceSubtitle() const
{
    return l10n::appLocalizations().balanceAvailableLabel() + u" ¥"_s + common::cenToYuanStr(balance().balanceCents());
}

// Compares the amounts alone and does not ask whether the balance is chosen or allowed;
// balanceLineText tests the choice before it calls this.
bool OrderPaymentModel::balanceCovers() const
{
    const BalancePayment rule = balance();
    return rule.balanceCents() >= rule.amountCents();
}

QString OrderPaymentModel::balanceLineText() const
{
    if (!_useBalance) {
        return {};
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return balanceCovers() ? texts.balanceCoversAll()
                           : texts.balancePartialHint() + u" ¥"_s + common::cenToYuanStr(balance().remainderCents());
}

QString OrderPaymentModel::dueLabel() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // The label changes only when the balance really takes something off; a chosen balance that
    // applies 0 cents keeps the plain wording.
    return _useBalance && balance().appliedCents() > 0 ? texts.balanceDueAfter() : texts.amountPayable();
}

QString OrderPaymentModel::dueText() const
{
    return u"¥"_s + common::cenToYuanStr(balance().amountDueCents());
}

// The completion is null until attach, hence the test before it is asked.
bool OrderPaymentModel::payEnabled() const
{
    return !_submitting && !_awaitingPayment && !_paid && !(_completion && _completion->isFinishing());
}

// Waiting for a gateway payment is left out on purpose of the busy state: the button is then
// disabled by payEnabled but not shown as working.
bool OrderPaymentModel::payBusy() const
{
    return _submitting || (_completion && _completion->isFinishing());
}

} // namespace pannel
