#pragma once

#include <algorithm>
#include <optional>

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/user_model.h"

namespace pannel {

// Paying an order that exists at the panel. The authorization is the
// access token, sent unchanged as "Authorization". None of these calls runs
// inside callAuthAware: a 401 or 403 fails like any other status and signs
// nobody out.
class PaymentService
{
public:
    // POSTs {"trade_no", "method", "use_balance"}; the whole reply object,
    // its "status" not looked at. `method` is the chosen method's id as
    // decimal text, or "0" when the balance pays everything.
    [[nodiscard]] QCoro::Task<Json> submitOrder(QString tradeNo, QString method, QString authorization,
                                                bool useBalance) const;
    // The reply's "data" when it is a list (of method objects); anything
    // else fails with a TypeError.
    [[nodiscard]] QCoro::Task<Json> getPaymentMethods(QString authorization) const;
    // The gateway minimum in cents: "data"."payment_min_amount" when it is a
    // number, truncated toward zero; 200 in every other case, every failure
    // included. Never fails.
    [[nodiscard]] QCoro::Task<qint64> getPaymentMinAmount(QString authorization) const;

private:
    HttpService _http;
};

// The balance rule: whether the account's funds may go towards an order,
// how much of them, and what is left for a gateway. All in integer cents,
// computed afresh from the five fields; the three amounts are held within
// common::maxMoneyCents either way, so the rule's sums cannot overflow.
class BalancePayment
{
public:
    BalancePayment(qint64 amountCents, qint64 balanceCents, qint64 minimumCents, bool useBalance, bool allowBalance);

    [[nodiscard]] qint64 amountCents() const { return _amountCents; }
    [[nodiscard]] qint64 balanceCents() const { return _balanceCents; }
    [[nodiscard]] qint64 minimumCents() const { return _minimumCents; }
    [[nodiscard]] bool useBalance() const { return _useBalance; }
    [[nodiscard]] bool allowBalance() const { return _allowBalance; }

    // The smaller of the funds and the amount.
    [[nodiscard]] qint64 appliedCents() const { return std::min(_balanceCents, _amountCents); }
    [[nodiscard]] qint64 remainderCents() const { return _amountCents - appliedCents(); }
    // A positive remainder smaller than the gateway minimum.
    [[nodiscard]] bool belowMinimum() const
    {
        return _amountCents - appliedCents() > 0 && remainderCents() < _minimumCents;
    }
    [[nodiscard]] bool canUseBalance() const { return _allowBalance && _balanceCents > 0 && !belowMinimum(); }
    [[nodiscard]] qint64 amountDueCents() const { return _useBalance ? remainderCents() : _amountCents; }
    [[nodiscard]] bool gatewayRequired() const { return !(_useBalance && _balanceCents >= _amountCents); }

    bool operator==(const BalancePayment &) const = default;

private:
    qint64 _amountCents;
    qint64 _balanceCents;
    qint64 _minimumCents;
    bool _useBalance;
    bool _allowBalance;
};

// Yuan to cents, to the nearest cent with halves away from zero (¥19.9 is
// 1990, not 1989), held within common::maxMoneyCents either way.
[[nodiscard]] qint64 yuanToCents(double yuan);
// The account's funds in cents: balance plus commission balance, added as
// reals and then taken to the nearest cent, held within
// common::maxMoneyCents either way; 0 without an account record.
[[nodiscard]] qint64 availableFundsCents(const std::optional<UserInfo> &userInfo);

} // namespace pannel
