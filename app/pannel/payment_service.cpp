/*
 * Sends the payment calls for an order and turns money into bounded integer cents. Submitting
 * hands back the HTTP task as it is, the method list passes through a reader that checks its kind,
 * and the minimum swaps a failed or unusable reply for a default. The amounts of the balance rule
 * and of the two conversions go through one clamping rule, so later sums work on values of known
 * size.
 */
#include "payment_service.h"

#include <cmath>
#include <limits>

#include "common/checked_number.h"
#include "common/common_print.h"
#include "pannel/pannel_constants.h"
#include "pannel/user_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// The task is taken by value, so this coroutine's frame owns it while it is awaited; the calling
// method is no coroutine and returns at once.
QCoro::Task<Json> readMethods(QCoro::Task<Json> request)
{
    const Json envelope = co_await std::move(request);
    const Json &data = field(envelope, "data");
    if (!data.is_array()) {
        throw TypeError(u"type error: payment methods are "_s + QString::fromUtf8(data.type_name())
                        + u", expected list"_s);
    }
    // Returned as a copy, because data refers into the envelope, which dies with this frame.
    co_return data;
}

// Clamping keeps an amount beyond the bounds at the nearer bound instead of refusing it, so the 0
// fallback below is left for values that are no number.
const common::WholeNumberRule moneyRule{.low = -common::maxMoneyCents,
                                        .high = common::maxMoneyCents,
                                        .outOfRange = common::WholeNumberRule::OutOfRange::clamp};

// A rounded real as cents; not a finite number is 0.
qint64 roundedCents(double cents, std::string_view name)
{
    common::WholeNumberRule rule = moneyRule;
    rule.name = name;
    rule.rounding = common::WholeNumberRule::Rounding::nearest;
    return common::checkedWhole(cents, rule).value_or(0);
}

// The input is whole already, so unlike roundedCents this sets no rounding; the bounds still
// apply.
qint64 heldCents(qint64 cents, std::string_view name)
{
    common::WholeNumberRule rule = moneyRule;
    rule.name = name;
    return common::checkedWhole(cents, rule).value_or(0);
}

} // namespace

// With amount 1000, balance 950 and minimum 200 the remainder is 50, which no gateway payment
// could cover, so canUseBalance is false; with balance 1000 the remainder is 0 and it is true.
BalancePayment::BalancePayment(qint64 amountCents, qint64 balanceCents, qint64 minimumCents, bool useBalance,
                               bool allowBalance)
    : _amountCents(heldCents(amountCents, "amount")),
      _balanceCents(heldCents(balanceCents, "balance")),
      _minimumCents(heldCents(minimumCents, "payment_min_amount")),
      _useBalance(useBalance),
      _allowBalance(allowBalance)
{ }

QCoro::Task<Json> PaymentService::submitOrder(QString tradeNo, QString method, QString authorization,
                                              bool useBalance) const
{
    Json body = Json::object();
    body["trade_no"] = tradeNo.toStdString();
    body["method"] = method.toStdString();
    body["use_balance"] = useBalance;
    Headers sent = authorizationHeaders(authorization) + Headers{{headers::contentType, headers::jsonContentType}};
    return _http.postRequest(paths::orderCheckout, std::move(body), std::move(sent));
}

QCoro::Task<Json> PaymentService::getPaymentMethods(QString authorization) const
{
    return readMethods(_http.getRequest(paths::paymentMethods, authorizationHeaders(authorization)));
}

QCoro::Task<qint64> PaymentService::getPaymentMinAmount(QString authorization) const
{
    try {
        auto request = _http.getRequest(paths::userConfig, authorizationHeaders(authorization));
        // Awaited inside the try, so a failed request lands in the catch below and ends at the
        // same default as a reply without a number.
        const Json envelope = co_await std::move(request);
        if (const std::optional<qint64> minimum =
                readTruncatedNumber(field(field(envelope, "data"), "payment_min_amount"))) {
            co_return *minimum;
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"payment minimum not loaded: "_s + QString::fromUtf8(error.what()), LogLevel::debug);
    }
    co_return limits::defaultPaymentMinimumCents;
}

qint64 yuanToCents(double yuan)
{
    // In a double 19.9 * 100.0 comes out just under 1990, so cutting off the fraction would lose a
    // cent.
    return roundedCents(yuan * 100.0, "amount");
}

qint64 availableFundsCents(const std::optional<UserInfo> &userInfo)
{
    if (!userInfo) {
        return 0;
    }
    // Both fields hold cents already, hence no factor of 100. Rounding after the sum matters:
    // 100.4 + 50.3 gives 151, while rounding each first would give 150.
    return roundedCents(userInfo->balance + userInfo->commissionBalance, "balance");
}

} // namespace pannel
