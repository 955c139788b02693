/*
 * Feeds the order list: it listens to ordersProvider, turns orders into cards ready to show, and
 * runs paying and cancelling for single orders. _take is the way in for data and keeps _orders and
 * _cards equal in length and order, which data relies on when it uses one row number for both.
 * Actions pass through _runAction, which keeps the order's trade number marked as running until
 * the action ends, so its buttons stay off. Until attach has subscribed, the screen reads as
 * signed out.
 */
#include "order_list_model.h"

#include <QtCore/QDateTime>

#include "common/api_exception.h"
#include "common/checked_number.h"
#include "common/common_print.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/order_service.h"
#include "pannel/panel_json.h"
#include "pannel/pannel_constants.h"
#include "pannel/pay_order.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Stands for a value that is missing or out of range.
const QString noValue = u"--"_s;

// A task that is already finished, so callers can await an action that had nothing to do.
QCoro::Task<void> nothing()
{
    co_return;
}

std::pair<QString, OrderCard::Tone> statusOf(std::optional<qint64> status)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    switch (status.value_or(-1)) {
    case store::order_status::pending:
        return {texts.orderStatusPending(), OrderCard::Tone::pending};
    case store::order_status::processing:
        return {texts.orderStatusProvisioning(), OrderCard::Tone::provisioning};
    case store::order_status::cancelled:
        return {texts.orderStatusCancelled(), OrderCard::Tone::cancelled};
    case store::order_status::completed:
        return {texts.orderStatusCompleted(), OrderCard::Tone::done};
    case store::order_status::offset:
        return {texts.orderStatusOffset(), OrderCard::Tone::done};
    default:
        return {texts.orderStatusUnknown(), OrderCard::Tone::unknown};
    }
}

} // namespace

QString orderPlanLabel(const store::Order &order)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // A plan with an empty name counts as no plan; the period then decides between a deposit and
    // an unknown plan.
    if (order.plan && !order.plan->name.isEmpty()) {
        return order.plan->name;
    }
    return order.period == store::depositPeriod ? texts.orderDeposit() : texts.orderUnknownPlan();
}

QString formatOrderTimestamp(std::optional<qint64> seconds)
{
    // The range is checked before the conversion, so an absurd timestamp shows as "--" and not as
    // a far-off date.
    const std::optional<qint64> shown =
        seconds ? common::checkedWhole(
            *seconds, {.name = "created_at", .low = limits::earliestShownSeconds, .high = limits::latestShownSeconds})
                : std::nullopt;
    // The panel's seconds count from the UTC epoch and are shown in the device's time zone:
    // 1700000000, if within the limits, reads 2023-11-14 22:13 on a device set to UTC.
    const QDateTime time = shown ? QDateTime::fromSecsSinceEpoch(*shown).toLocalTime() : QDateTime();
    return time.isValid() ? time.toString(u"yyyy-MM-dd HH:mm"_s) : noValue;
}

OrderCard orderCardOf(const store::Order &order)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    OrderCard card;
    card.label = orderPlanLabel(order);
    card.numberLine = texts.orderNumber(order.tradeNo.value_or(noValue));
    if (order.type == store::dedicatedOrderType) {
        card.numberLine = texts.orderTypeDedicated() + u" · "_s + card.numberLine;
    }
    // Amounts below zero are accepted down to the same bound as those above it.
    const std::optional<qint64> cents =
        order.totalAmount ? common::checkedWhole(
            *order.totalAmount, {.name = "total_amount", .low = -common::maxMoneyCents, .high = common::maxMoneyCents})
                          : std::nullopt;
    // A missing or out-of-range amount reads "¥--".
    card.amount = u"¥"_s + (cents ? common::cenToYuanStr(*cents) : noValue);
    std::tie(card.statusText, card.tone) = statusOf(order.status);
    card.time = texts.orderCreatedAt(formatOrderTimestamp(order.createdAt));
    card.pending = order.status == store::order_status::pending;
    // Both actions address the order by its trade number, so without one the buttons are off.
    card.actionsEnabled = order.tradeNo && !order.tradeNo->isEmpty();
    return card;
}

OrderListModel::OrderListModel(QObject *parent) : QAbstractListModel(parent) { }

OrderListModel::~OrderListModel()
{
    // Ends the page's lifetime, which a _cancel still in flight checks before it speaks or
    // refreshes.
    _seams.page.end();
}

void OrderListModel::attach(PageSeams seams)
{
    // A second call would subscribe again and replace the seams.
    if (_attached) {
        return;
    }
    _attached = true;
    _seams = std::move(seams);
    // Without a token there is no subscription. As _attached is already set, calling attach again
    // on this model after a sign-in does nothing; a new model is needed.
    if (!core::globalState().accessToken()) {
        Q_EMIT changed();
        return;
    }
    _subscription = providers::container().listen(
        ordersProvider, [this](const std::optional<OrdersState> &, const OrdersState &next) { _take(next.value); },
        {.fireImmediately = true});
    // The first value arrived before the subscription was held, while the
    // screen still read as signed out: tell the view again.
    Q_EMIT changed();
    // Asked for after listening, so the changes the load causes reach _take.
    providers::notifier(ordersProvider)->ensureLoaded();
}

void OrderListModel::_take(const OrdersValue &value)
{
    _value = value;
    // The error survives a loading state: a retry after a failure keeps the failure on screen
    // until it brings a result or a new error.
    if (value.hasError()) {
        _shownError = value.error();
    } else if (!value.isLoading()) {
        _shownError = nullptr;
    }
    // An error empties the list, even if the value still carries earlier orders.
    const QList<store::Order> orders =
        value.hasError() ? QList<store::Order>() : value.value().value_or(QList<store::Order>());
    // Rows are left untouched in one case: a refresh has begun, the old value is still there and
    // its orders equal those shown. Resetting then would make the view rebuild its rows for
    // nothing. Other updates, a finished load with equal orders included, rebuild the rows.
    if (!(value.isLoading() && value.hasValue()) || orders != _orders) {
        beginResetModel();
        _orders = orders;
        _cards.clear();
        // Rebuilt inside the same reset as _orders, so the view cannot see a row whose card
        // belongs to another order.
        for (const store::Order &order : _orders) {
            _cards.append(orderCardOf(order));
        }
        endResetModel();
    }
    Q_EMIT changed();
}

int OrderListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_cards.size());
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= _cards.size()) {
        return {};
    }
    const OrderCard &card = _cards.at(index.row());
    switch (role) {
    case LabelRole:
        return card.label;
    case NumberLineRole:
        return card.numberLine;
    case AmountRole:
        return card.amount;
    case StatusTextRole:
        return card.statusText;
    case ToneRole:
        // Converted by number, so the card's Tone and the model's Tone must keep matching values.
        return QVariant::fromValue(Tone(int(card.tone)));
    case TimeRole:
        return card.time;
    case PendingRole:
        return card.pending;
    case ActionsEnabledRole:
        // Asked at read time and not stored in the card, so _setActionRunning can switch the
        // buttons with a dataChanged alone.
        return card.actionsEnabled && !isActionRunning(_orders.at(index.row()).tradeNo.value_or(QString()));
    default:
        return {};
    }
}

QHash<int, QByteArray> OrderListModel::roleNames() const
{
    return {{LabelRole, "label"},     {NumberLineRole, "numberLine"},
            {AmountRole, "amount"},   {StatusTextRole, "statusText"},
            {ToneRole, "tone"},       {TimeRole, "time"},
            {PendingRole, "pending"}, {ActionsEnabledRole, "actionsEnabled"}};
}

OrderListModel::Screen OrderListModel::screen() const
{
    // The order of the tests matters. The error comes before the loading test, so a retry stays on
    // Failed; a refresh of a loaded list has a value and stays on List or Empty.
    if (!_subscription.isActive()) {
        return Screen::SignedOut;
    }
    if (_shownError) {
        return Screen::Failed;
    }
    if (!_value.hasValue()) {
        return Screen::Loading;
    }
    return _cards.isEmpty() ? Screen::Empty : Screen::List;
}

QString OrderListModel::errorTitle() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (!_shownError) {
        return {};
    }
    try {
        // Rethrowing is how the type behind an exception_ptr is found; the signed-out case gets
        // its own title.
        std::rethrow_exception(_shownError);
    } catch (const NotLoggedInException &) {
        return texts.orderNotLoggedIn();
    } catch (...) {
        return texts.orderLoadFailed();
    }
}

bool OrderListModel::isRefreshing() const
{
    // The first load does not count: there has to be a list or an error on screen to refresh.
    return _subscription.isActive() && _value.isLoading() && (_value.hasValue() || _shownError);
}

void OrderListModel::refresh()
{
    common::detach(refreshTask());
}

QCoro::Task<void> OrderListModel::refreshTask()
{
    return providers::notifier(ordersProvider)->refresh();
}

void OrderListModel::cancelOrder(int row)
{
    common::detach(cancelOrderTask(row));
}

void OrderListModel::payOrder(int row)
{
    common::detach(payOrderTask(row));
}

QCoro::Task<void> OrderListModel::cancelOrderTask(int row)
{
    // The row comes from the view and may be out of date after a reset.
    if (row < 0 || row >= _orders.size()) {
        return nothing();
    }
    // From here on the order is known by its trade number, since a refresh during the action can
    // move or remove the row.
    const QString tradeNo = _orders.at(row).tradeNo.value_or(QString());
    if (isActionRunning(tradeNo)) {
        return nothing();
    }
    // Marked before _cancel is called, because a QCoro task starts running at the call; a second
    // press then finds the mark and does nothing.
    _setActionRunning(tradeNo, true);
    return _runAction(this, tradeNo, _cancel(_seams, tradeNo));
}

QCoro::Task<void> OrderListModel::payOrderTask(int row)
{
    if (row < 0 || row >= _orders.size()) {
        return nothing();
    }
    const store::Order &order = _orders.at(row);
    const QString tradeNo = order.tradeNo.value_or(QString());
    if (isActionRunning(tradeNo)) {
        return nothing();
    }
    _setActionRunning(tradeNo, true);
    // The action shares the running mark with cancelling, so one order cannot be paid and
    // cancelled from here at the same time.
    return _runAction(this, tradeNo, pannel::payOrder(_seams, order, orderPlanLabel(order), tradeNo));
}

bool OrderListModel::isActionRunning(const QString &tradeNo) const
{
    return _runningActions.contains(tradeNo);
}

QCoro::Task<void> OrderListModel::_runAction(QPointer<OrderListModel> model, QString tradeNo, QCoro::Task<void> action)
{
    try {
        // The exception is caught and logged, so the mark is taken off after a failure too;
        // otherwise the order's buttons would stay off.
        co_await std::move(action);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"order action failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
    // The model may have been destroyed while the action ran.
    if (model) {
        model->_setActionRunning(tradeNo, false);
    }
}

void OrderListModel::_setActionRunning(const QString &tradeNo, bool running)
{
    if (running) {
        _runningActions.insert(tradeNo);
    } else {
        _runningActions.remove(tradeNo);
    }
    // The rows are searched afresh, as the list may have been reset since the action began, and
    // each row with this number is told to read its buttons again.
    for (qsizetype row = 0; row < _orders.size(); ++row) {
        if (_orders.at(row).tradeNo.value_or(QString()) == tradeNo) {
            const QModelIndex changed = index(int(row));
            Q_EMIT dataChanged(changed, changed, {ActionsEnabledRole});
        }
    }
}

QCoro::Task<void> OrderListModel::_cancel(PageSeams seams, QString tradeNo)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const auto tell = [&seams](const QString &text, MessageTone tone) {
        // Silent once the page is closed or when there is nowhere to show messages.
        if (seams.page.isShown() && seams.messages) {
            seams.messages->showMessage(text, tone);
        }
    };
    const std::optional<QString> token = core::globalState().accessToken();
    if (!token) {
        tell(texts.orderNoAccessToken(), MessageTone::normal);
        co_return;
    }
    try {
        const OrderService service;
        auto request = service.cancelOrder(tradeNo, *token);
        const Json reply = co_await std::move(request);
        common::commonPrint().log(u"cancelOrder response: "_s + jsonText(reply), LogLevel::debug);
        // With the page closed the reply is dropped: no message and no refresh.
        if (!seams.page.isShown()) {
            co_return;
        }
        // Only a "success" cancels: a refusal says why and keeps the list.
        if (!isSuccess(reply)) {
            const QString message = envelopeMessage(reply).value_or(QString());
            // A refusal whose message is empty or just spaces gets the general text; any other
            // message is shown as the panel sent it.
            tell(message.trimmed().isEmpty() ? texts.orderCancelFailed() : message, MessageTone::error);
            co_return;
        }
        tell(texts.orderCancelledNotice(), MessageTone::normal);
        // The card's buttons stay off until the list shows the order cancelled.
        auto refreshing = providers::notifier(ordersProvider)->refresh();
        co_await std::move(refreshing);
    } catch (...) {
        tell(common::errorToMessage(std::current_exception(), texts.orderCancelFailed()), MessageTone::error);
    }
}

} // namespace pannel
