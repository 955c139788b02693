/*
 * Runs the checkout of one plan, from the choice of a period to the payment page. The plan's
 * prices become period rows; the chosen period and an applied coupon feed the payment summary,
 * from which the shown amounts are computed afresh. Buying reads the user's orders first, settles
 * pending ones by dialog or cancellation, then creates the order and opens the payment page.
 * Coroutines that touch members after a wait first ask a copy of the page's lifetime whether the
 * page still shows. attach must run before the other work, as it supplies the seams and the plan.
 */
#include "plan_checkout_model.h"

#include <algorithm>
#include <exception>

#include <QtCore/QJsonDocument>

#include "common/api_exception.h"
#include "common/common_print.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "core/global_state.h"
#include "enum/enum_info.h"
#include "l10n/l10n.h"
#include "pannel/choice_model.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/panel_json.h"
#include "pannel/payment_order_kind.h"
#include "pannel/store/store_common.h"
#include "pannel/traffic_text.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

namespace dedicatedRoutes = dedicated::routes;

// Shown in place of an amount while no period is chosen.
const QString noValue = u"--"_s;
// Button ids of the pending-order dialog. _resolvePendingDedicated compares the answer with them,
// so the buttons and the comparisons must use the same constants.
const QString answerGoPay = u"goPay"_s;
const QString answerCancelContinue = u"cancelContinue"_s;

struct PeriodOption
{
    QString key;
    // In cents; unset when the plan does not offer the period.
    std::optional<double> price;
    QString label;
    QString displayPrice;
};

// The period options in their display order, present prices only.
QList<PeriodOption> periodOptions(const store::Plan &plan)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // A missing price is formatted as 0 here, but that text is never shown, since options without
    // a price are filtered out below.
    const auto yuan = [](std::optional<double> cents) { return common::cenToYuanStr(qRound64(cents.value_or(0))); };
    const QList<PeriodOption> all = {
        {u"month_price"_s, plan.monthPrice, texts.periodMonth(), texts.planDetailPricePerMonth(yuan(plan.monthPrice))},
        {u"onetime_price"_s, plan.onetimePrice, texts.periodOnetime(), u"¥"_s + yuan(plan.onetimePrice)},
        {u"quarter_price"_s, plan.quarterPrice, texts.periodQuarter(),
         texts.planDetailPricePerQuarter(yuan(plan.quarterPrice))},
        {u"half_year_price"_s, plan.halfYearPrice, texts.periodHalfYear(),
         texts.planDetailPricePerHalfYear(yuan(plan.halfYearPrice))},
        {u"year_price"_s, plan.yearPrice, texts.periodYear(), texts.planDetailPricePerYear(yuan(plan.yearPrice))},
        {u"two_year_price"_s, plan.twoYearPrice, texts.periodTwoYear(),
         texts.planDetailPricePerTwoYears(yuan(plan.twoYearPrice))},
        {u"three_year_price"_s, plan.threeYearPrice, texts.periodThreeYear(),
         texts.planDetailPricePerThreeYears(yuan(plan.threeYearPrice))},
    };
    QList<PeriodOption> present;
    // Presence decides, not the amount: a period priced 0 stays in the list.
    std::copy_if(all.begin(), all.end(), std::back_inserter(present),
                 [](const PeriodOption &option) { return option.price.has_value(); });
    return present;
}

// Empty for an unknown key as well as for a period the plan does not offer, so callers can use the
// result to check a key.
std::optional<double> priceOf(const store::Plan &plan, const QString &period)
{
    for (const PeriodOption &option : periodOptions(plan)) {
        if (option.key == period) {
            return option.price;
        }
    }
    return std::nullopt;
}

// The reply's own text when it has one that is not blank.
QString replyMessage(const Json &reply, const QString &fallback)
{
    if (reply.is_object()) {
        const auto found = reply.find("message");
        if (found != reply.end() && found->is_string()) {
            QString text = QString::fromStdString(found->get<std::string>());
            // Trimming serves the test alone; the text is returned with its own spaces.
            if (!text.trimmed().isEmpty()) {
                return text;
            }
        }
    }
    return fallback;
}

// The payment page's route takes the kind as its member name. The length is passed along because a
// string view need not end in a null character.
QString kindName(PaymentOrderKind kind)
{
    const std::string_view name = enumNameView(kind);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

// The column names fix the order in which _updatePeriods fills a row, so the two must change
// together.
PlanCheckoutModel::PlanCheckoutModel(QObject *parent)
    : QObject(parent),
      _periods(new dedicated::DedicatedListModel({"label", "value", "displayPrice", "recommended", "selected"}, this))
{ }

PlanCheckoutModel::PlanCheckoutModel(const QVariantMap &planJson, PageSeams seams, QObject *parent)
    : PlanCheckoutModel(parent)
{
    attach(std::move(seams), planJson);
}

void PlanCheckoutModel::attach(PageSeams seams, const QVariantMap &planJson)
{
    _seams = std::move(seams);
    _plan = store::Plan::fromJson(Json::parse(QJsonDocument::fromVariant(planJson).toJson().toStdString()));
    // The year when there is one; a single period is chosen as it is the
    // only choice.
    const QList<PeriodOption> options = periodOptions(_plan);
    if (_plan.yearPrice) {
        _period = u"year_price"_s;
    } else if (options.size() == 1) {
        _period = options.first().key;
    }
    // With several periods and no yearly one, nothing is chosen at this point: no row is selected
    // and the amounts stay placeholders until selectPeriod runs.
    _updatePeriods();
    Q_EMIT changed();
}

PlanCheckoutModel::~PlanCheckoutModel()
{
    // Running coroutines hold copies of this lifetime. Ending it makes them stop after their next
    // wait instead of using members that are gone.
    _seams.page.end();
}

QString PlanCheckoutModel::trafficDeviceText() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // No transfer limit is unlimited, as the plan list says.
    QString traffic = texts.purchaseUnlimited();
    if (_plan.transferEnable > 0) {
        traffic = gigabyteText(_plan.transferEnable);
    }
    // A device limit that is present is shown as a number, even 0; only an absent one reads as
    // unlimited.
    return texts.planDetailTrafficDevice(traffic, _plan.deviceLimit ? texts.purchaseDeviceCount(*_plan.deviceLimit)
                                                                    : texts.purchaseUnlimited());
}

void PlanCheckoutModel::_updatePeriods()
{
    QList<dedicated::DedicatedListModel::Row> rows;
    for (const PeriodOption &option : periodOptions(_plan)) {
        // An unset _period equals no key, so no row is selected then. The yearly row is the
        // recommended one.
        rows.append(
            {option.label, option.key, option.displayPrice, option.key == u"year_price"_s, _period == option.key});
    }
    _periods->setRows(std::move(rows));
}

void PlanCheckoutModel::selectPeriod(const QString &periodKey)
{
    // Tests that a price exists, not that it is above 0, so a free period can be chosen while an
    // unknown key changes nothing.
    if (!priceOf(_plan, periodKey)) {
        return;
    }
    _period = periodKey;
    // The coupon was checked for the period chosen at that time, so it has to be verified again,
    // even when the same period is picked once more.
    _appliedCoupon.reset();
    _updatePeriods();
    Q_EMIT changed();
}

void PlanCheckoutModel::setCouponText(const QString &text)
{
    // Signalling only on a real change keeps a field bound in both directions from looping. An
    // applied coupon stays as it is.
    if (_couponText != text) {
        _couponText = text;
        Q_EMIT couponTextChanged();
    }
}

void PlanCheckoutModel::toggleCoupon()
{
    _couponOpen = !_couponOpen;
    Q_EMIT changed();
}

// Works the amounts out from the current state on each call, with nothing cached. Without a period
// the price, the discount and the payable amount are all 0.
PaymentSummary PlanCheckoutModel::paymentSummary() const
{
    PaymentSummary summary;
    if (_period) {
        summary.priceCents = qRound64(priceOf(_plan, *_period).value_or(0));
    }
    // The period is compared because it can change while a check is still running: a coupon
    // accepted for the old period then gives no discount on the new one.
    if (_appliedCoupon && _appliedCoupon->period == _period) {
        const Json &data = _appliedCoupon->data;
        const double value = data.contains("value") && data["value"].is_number() ? data["value"].get<double>() : 0;
        const Json &type = data.contains("type") ? data["type"] : Json();
        const qint64 kind = type.is_number() ? type.get<qint64>() : 0;
        double discount = 0;
        // Kind 2 is a percentage and kind 1 an amount in cents. At a price of 9900, a value of 20
        // gives 1980 off as kind 2, leaving 79.20 yuan, but only 20 cents off as kind 1. With
        // another kind, or a value that is not a number, the discount stays 0.
        if (kind == 2) {
            discount = value / 100 * static_cast<double>(summary.priceCents);
        } else if (kind == 1) {
            discount = value;
        }
        // Never more than the price, never below nothing.
        summary.discountCents = std::clamp<qint64>(qRound64(discount), 0, summary.priceCents);
    }
    // Cents become yuan here. A kind 1 coupon of 12000 on a price of 9900 was already cut to 9900,
    // so the payable amount is 0 and not negative.
    summary.payableYuan =
        std::clamp(static_cast<double>(summary.priceCents - summary.discountCents) / 100, 0.0, 1000000000000.0);
    return summary;
}

QString PlanCheckoutModel::couponAppliedText() const
{
    if (!_appliedCoupon) {
        return {};
    }
    const Json &name = _appliedCoupon->data.contains("name") ? _appliedCoupon->data["name"] : Json();
    return l10n::appLocalizations().planDetailCouponApplied(
        name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString());
}

QString PlanCheckoutModel::orderAmountText() const
{
    return _period ? u"¥"_s + common::cenToYuanStr(paymentSummary().priceCents) : noValue;
}

QString PlanCheckoutModel::discountText() const
{
    return _period ? u"¥"_s + common::cenToYuanStr(paymentSummary().discountCents) : noValue;
}

QString PlanCheckoutModel::payableText() const
{
    return _period ? u"¥"_s + common::priceFormat(paymentSummary().payableYuan) : noValue;
}

QString PlanCheckoutModel::bottomCaption() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return _period ? texts.amountPayable() : texts.planDetailSelectPeriodHint();
}

QString PlanCheckoutModel::savedText() const
{
    const qint64 discount = paymentSummary().discountCents;
    // Empty without a period or when the rounded discount is 0.
    return _period && discount > 0 ? l10n::appLocalizations().planDetailSaved(common::cenToYuanStr(discount))
                                   : QString();
}

void PlanCheckoutModel::_message(const QString &text) const
{
    _seams.messages->showMessage(text);
}

void PlanCheckoutModel::verifyCoupon()
{
    // The task sets the flag before its first co_await, so calls made while a check runs do
    // nothing.
    if (!_verifying) {
        common::detach(verifyCouponTask());
    }
}

void PlanCheckoutModel::purchase()
{
    if (canBuy()) {
        common::detach(purchaseTask());
    }
}

// Asks the panel about the typed code for the chosen period and keeps the coupon's data with that
// period, for paymentSummary to use. It creates no order and does not affect which code
// purchaseTask sends.
QCoro::Task<void> PlanCheckoutModel::verifyCouponTask()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const QString code = _couponText.trimmed();
    const std::optional<QString> token = currentAccessToken();
    if (code.isEmpty() || !_period || !token) {
        // One message at a time: a missing code comes first, then a missing period, then a missing
        // token.
        _message(code.isEmpty() ? texts.planDetailEnterCoupon()
                                : (!_period ? texts.planDetailSelectPeriodFirst() : texts.paymentNoAccessToken()));
        co_return;
    }
    _verifying = true;
    Q_EMIT changed();
    // Both are copied before the wait: the lifetime must remain askable once the model is gone,
    // and the period must be the one sent to the panel, whatever is selected by the time the reply
    // arrives.
    const PageLifetime page = _seams.page;
    const QString period = *_period;
    std::exception_ptr failure;
    try {
        auto checking = purchaseServiceProvider().couponCheck(*token, _plan.id, period, code);
        const Json reply = co_await std::move(checking);
        if (!page.isShown()) {
            co_return;
        }
        // The conditional yields a temporary, which the reference keeps alive to the end of the
        // block.
        const Json &data = reply.is_object() && reply.contains("data") ? reply["data"] : Json();
        if (isSuccess(reply) && !data.is_null()) {
            if (!data.is_object()) {
                // Caught just below, so malformed data ends in the general failure message and
                // leaves an earlier coupon applied.
                throw common::Error(u"coupon data is not an object"_s);
            }
            _appliedCoupon = AppliedCoupon{data, period};
            const QString name = data.contains("name") && data["name"].is_string()
                                     ? QString::fromStdString(data["name"].get<std::string>())
                                     : QString();
            _message(texts.planDetailCouponSuccess(name));
        } else {
            // A refusal, or a success without data, also removes a coupon applied before.
            _appliedCoupon.reset();
            _message(texts.planDetailCouponInvalid());
        }
    } catch (const std::exception &error) {
        // Kept for later because the page may have gone during the wait, and showing the message
        // needs the model's members.
        failure = std::current_exception();
        common::commonPrint().log(u"couponCheck error: "_s + QString::fromUtf8(error.what()), LogLevel::debug);
    }
    if (!page.isShown()) {
        co_return;
    }
    if (failure) {
        _message(common::errorToMessage(failure, texts.planDetailCouponVerifyFailed()));
    }
    _verifying = false;
    Q_EMIT changed();
}

// Buys the plan in a fixed order: read the orders, pass the gate, cancel the plain pending ones,
// create the order, read its total, open the payment page. A step that says no ends the purchase
// before an order is created.
QCoro::Task<void> PlanCheckoutModel::purchaseTask()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const std::optional<QString> token = currentAccessToken();
    if (!token) {
        _message(texts.paymentNoAccessToken());
        co_return;
    }
    // The flag is set before the first co_await, so a second call while a purchase runs ends here
    // and cannot create another order.
    if (!_period || _purchasing) {
        co_return;
    }
    _purchasing = true;
    Q_EMIT changed();
    // Taken before the first wait, so that a later change of the selection cannot alter what is
    // bought midway. The shared pointer also keeps the navigator alive through the waits.
    const PageLifetime page = _seams.page;
    const std::shared_ptr<Navigator> navigator = _seams.navigator;
    const double finalPriceYuan = paymentSummary().payableYuan;
    const QString period = *_period;
    const store::Plan plan = _plan;
    bool failed = false;
    try {
        auto fetching = _orderService.fetchUserOrders(*token);
        const QList<store::Order> orders = co_await std::move(fetching);
        // Returning with _purchasing still set is deliberate in effect: the flag belongs to the
        // model, which must not be touched once the page is gone.
        if (!page.isShown()) {
            co_return;
        }
        bool goOn = true;
        switch (planPurchaseGate(orders)) {
        case PlanPurchaseGate::blockedProcessing: {
            auto dialog = _showProcessingDialog();
            co_await std::move(dialog);
            goOn = false;
            break;
        }
        case PlanPurchaseGate::askDedicated: {
            // Only the pending dedicated orders go to the dialog; the plain pending ones are
            // cancelled further down without a question.
            QList<store::Order> pending;
            std::copy_if(orders.begin(), orders.end(), std::back_inserter(pending), isPendingDedicatedOrder);
            auto asking = _resolvePendingDedicated(pending, *token);
            goOn = co_await std::move(asking);
            break;
        }
        case PlanPurchaseGate::proceed:
            break;
        }
        // Reached from the proceed case too. With nothing to cancel, _cancelOrders returns true at
        // once and the purchase goes on.
        if (goOn) {
            auto cancelling = _cancelOrders(plainPendingOrdersToCancel(orders), *token);
            goOn = co_await std::move(cancelling);
        }
        if (!page.isShown()) {
            co_return;
        }
        if (goOn) {
            // The code in the field as it is now, checked or not: the panel
            // decides what it is worth, and the payment page shows the
            // order's total as the panel made it.
            const QString typed = _couponText.trimmed();
            const std::optional<QString> couponCode = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
            auto creating =
                purchaseServiceProvider().createOrder(plan.id, period, *token, couponCode, std::nullopt, true);
            const Json reply = co_await std::move(creating);
            if (!page.isShown()) {
                co_return;
            }
            const Json &data = reply.is_object() && reply.contains("data") ? reply["data"] : Json();
            // A created order is recognised by its trade number, a text that is not empty; any
            // other reply counts as a failure.
            if (isSuccess(reply) && data.is_string() && !data.get<std::string>().empty()) {
                const QString tradeNo = QString::fromStdString(data.get<std::string>());
                // The order exists by now, so a failed read of its total falls back to the amount
                // computed here and does not fail the purchase.
                auto reading = _createdOrderAmount(tradeNo, *token, finalPriceYuan);
                const double amount = co_await std::move(reading);
                if (!page.isShown()) {
                    co_return;
                }
                navigator->push(dedicatedRoutes::paymentPage,
                                {{dedicatedRoutes::tradeNoArgument, tradeNo},
                                 {dedicatedRoutes::amountArgument, amount},
                                 {dedicatedRoutes::nameArgument, texts.planDetailOrderDescription(plan.name)},
                                 {dedicatedRoutes::kindArgument, kindName(PaymentOrderKind::plan)}});
            } else {
                failed = true;
            }
        }
    } catch (...) {
        // A failed read of the order list lands here as well: the gate cannot be judged without
        // it, so no order is created.
        failed = true;
    }
    // An exception can arrive after the page has gone, so the lifetime is asked once more before
    // members are used.
    if (!page.isShown()) {
        co_return;
    }
    // Stays unset when the user declined or a cancellation was refused; _cancelOrders has then
    // shown the panel's reason itself.
    if (failed) {
        _message(texts.planDetailOrderCreateFailed());
    }
    _purchasing = false;
    Q_EMIT changed();
}

// The order's total in yuan as the panel reports it, for example 7920 cents as 79.2. A refused
// reply, a missing total or an exception gives the computed amount. No member is used after the
// wait, so the caller can do the lifetime check.
QCoro::Task<double> PlanCheckoutModel::_createdOrderAmount(QString tradeNo, QString token, double computed)
{
    try {
        auto reading = _orderService.getOrderDetails(tradeNo, token);
        const Json reply = co_await std::move(reading);
        const Json &data = reply.is_object() && reply.contains("data") ? reply["data"] : Json();
        if (isSuccess(reply) && data.is_object() && data.contains("total_amount") && data["total_amount"].is_number()) {
            co_return data["total_amount"].get<double>() / 100;
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"order detail error: "_s + QString::fromUtf8(error.what()), LogLevel::debug);
    }
    co_return computed;
}

QCoro::Task<void> PlanCheckoutModel::_showProcessingDialog()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Owned by this model through its parent. If the page goes while the dialog is open, the model
    // is destroyed with it, which is why deleteLater below runs only while the page shows.
    auto *model = new ChoiceModel(texts.dedicatedOrderProcessingTitle(), texts.dedicatedOrderProcessingBody(), {},
                                  {{u"ok"_s, texts.ok()}}, this);
    const PageLifetime page = _seams.page;
    auto asking = askChoice(_seams.dialogs, model);
    co_await std::move(asking);
    if (page.isShown()) {
        model->deleteLater();
    }
}

// True only when the user chose to cancel the orders and all cancellations went through; the
// purchase then goes on. Paying the old order instead ends this purchase.
QCoro::Task<bool> PlanCheckoutModel::_resolvePendingDedicated(QList<store::Order> orders, QString token)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    auto *model = new ChoiceModel(texts.dedicatedPendingDedicatedTitle(), texts.dedicatedPendingDedicatedBody(), {},
                                  {{u"cancel"_s, texts.cancel()},
                                   {answerCancelContinue, texts.dedicatedPendingCancelContinue(), true},
                                   {answerGoPay, texts.dedicatedGoPay()}},
                                  this);
    const PageLifetime page = _seams.page;
    auto asking = askChoice(_seams.dialogs, model);
    const std::optional<QString> answer = co_await std::move(asking);
    // The choice model is a child of this one and may be gone already, so it must not be touched
    // here.
    if (!page.isShown()) {
        co_return false;
    }
    model->deleteLater();
    if (answer == answerGoPay) {
        auto paying = _goPayDedicated(std::move(orders), std::move(token));
        co_await std::move(paying);
        co_return false;
    }
    if (answer == answerCancelContinue) {
        auto cancelling = _cancelOrders(std::move(orders), std::move(token));
        co_return co_await std::move(cancelling);
    }
    // Covers the cancel button and a dialog that closed without an answer.
    co_return false;
}

// Cancels one order after another and stops at the first refusal; orders cancelled before it stay
// cancelled. The result is false on a refusal or when the page has gone, and true for an empty
// list.
QCoro::Task<bool> PlanCheckoutModel::_cancelOrders(QList<store::Order> orders, QString token)
{
    const PageLifetime page = _seams.page;
    const QString fallback = l10n::appLocalizations().orderCancelFailed();
    for (const store::Order &order : orders) {
        // Without a trade number the panel cannot be told which order is meant, so such an entry
        // is skipped and does not count as a refusal.
        if (!order.tradeNo || order.tradeNo->isEmpty()) {
            continue;
        }
        // Stays empty on success. A refused reply and an exception both fill it, so they share the
        // page check and the message below.
        QString refusal;
        try {
            auto cancelling = _orderService.cancelOrder(*order.tradeNo, token);
            const Json reply = co_await std::move(cancelling);
            if (!isSuccess(reply)) {
                refusal = replyMessage(reply, fallback);
            }
        } catch (...) {
            refusal = common::errorToMessage(std::current_exception(), fallback);
        }
        if (!page.isShown()) {
            co_return false;
        }
        if (!refusal.isEmpty()) {
            _message(refusal);
            co_return false;
        }
    }
    co_return true;
}

// Leads to the payment of an existing dedicated order and returns when the opened page is done, or
// at once when the detail cannot be loaded.
QCoro::Task<void> PlanCheckoutModel::_goPayDedicated(QList<store::Order> orders, QString token)
{
    const PageLifetime page = _seams.page;
    const std::shared_ptr<Navigator> navigator = _seams.navigator;
    // With several orders, or one without a trade number, there is no single order to pay, so the
    // user picks from the order records.
    if (orders.size() != 1 || !orders.first().tradeNo || orders.first().tradeNo->isEmpty()) {
        auto waiting = navigator->pushAndWait(dedicatedRoutes::orderRecordPage);
        co_await std::move(waiting);
        co_return;
    }
    const store::Order order = orders.first();
    Json detail;
    try {
        // The detail is needed for the machine id; the amount, the period and the name come from
        // the list entry.
        auto reading = _orderService.getOrderDetails(*order.tradeNo, token);
        detail = co_await std::move(reading);
    } catch (...) {
        if (page.isShown()) {
            _message(common::errorToMessage(std::current_exception(), l10n::appLocalizations().orderLoadFailed()));
        }
        co_return;
    }
    if (!page.isShown()) {
        co_return;
    }
    const std::optional<qint64> machineId = machineIdFromOrderDetail(detail);
    const PaymentOrderKind kind = paymentKindFor(machineId, order.period, order.type);
    const QString planName = order.plan ? order.plan->name : QString();
    QVariantMap arguments{
        {dedicatedRoutes::tradeNoArgument, *order.tradeNo},
        {dedicatedRoutes::amountArgument, order.totalAmount.value_or(0) / 100},
        {dedicatedRoutes::nameArgument, planName.isEmpty() ? l10n::appLocalizations().orderTypeDedicated() : planName},
        {dedicatedRoutes::kindArgument, kindName(kind)},
    };
    // The id goes along for a renewal only; for other kinds the argument is left out even when the
    // detail names a machine.
    if (kind == PaymentOrderKind::dedicatedRenew && machineId) {
        arguments.insert(dedicatedRoutes::machineIdArgument, *machineId);
    }
    auto waiting = navigator->pushAndWait(dedicatedRoutes::paymentPage, arguments);
    co_await std::move(waiting);
}

} // namespace pannel
