#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "pannel/http_service.h"
#include "pannel/order_model.h"

namespace pannel {

// The panel's order and coupon calls. Each sends the access token
// unchanged as "Authorization" (POSTs also "Content-Type"
// "application/json") and runs inside callAuthAware, so a 401 or 403 starts
// the sign-out before the failure reaches the caller. Every user holds its
// own instance.
class OrderService
{
public:
    // POSTs {"plan_id", "period", "coupon_code", "deposit_amount",
    // "defer_balance"}, all five always (none as null); the envelope.
    [[nodiscard]] QCoro::Task<Json> createOrder(QString accessToken, qint64 planId, QString period,
                                                std::optional<QString> couponCode, std::optional<qint64> depositAmount,
                                                bool deferBalance) const;
    // The orders in reply order. A refusal fails with common::Error
    // "Failed to fetch user orders: " + the reply's message ("null" without
    // one); a "data" that is not a list of objects, or an order with an
    // ill-typed field, fails with a TypeError.
    [[nodiscard]] QCoro::Task<QList<store::Order>> fetchUserOrders(QString accessToken) const;
    // POSTs {"trade_no"}; the envelope.
    [[nodiscard]] QCoro::Task<Json> cancelOrder(QString tradeNo, QString accessToken) const;
    // The order's detail, its number percent-encoded as the query value; the
    // envelope.
    [[nodiscard]] QCoro::Task<Json> getOrderDetails(QString tradeNo, QString accessToken) const;
    // POSTs {"plan_id", "period", "code"}; the envelope.
    [[nodiscard]] QCoro::Task<Json> couponCheck(QString accessToken, qint64 planId, QString period, QString code) const;

private:
    HttpService _http;
};

// The plans for sale.
class PlanService
{
public:
    // GET with "Authorization" and "app" "client", inside callAuthAware.
    // "data" is read whatever "status" says: a list of objects gives the
    // plans in reply order; anything else fails with a TypeError.
    [[nodiscard]] QCoro::Task<QList<store::Plan>> fetchPlanData(QString accessToken) const;

private:
    HttpService _http;
};

// What the store screens reach the order and plan calls through; one
// instance for the process (purchaseServiceProvider).
class PurchaseService : public common::ProcessInstance<PurchaseService>
{
public:
    // Plan purchases pass the chosen period, the trimmed coupon code or none,
    // no deposit and `deferBalance` true; top-ups plan 0, "deposit", no
    // coupon and the amount in cents.
    [[nodiscard]] QCoro::Task<Json> createOrder(qint64 planId, QString period, QString accessToken,
                                                std::optional<QString> couponCode = std::nullopt,
                                                std::optional<qint64> depositAmount = std::nullopt,
                                                bool deferBalance = false) const;
    [[nodiscard]] QCoro::Task<Json> couponCheck(QString accessToken, qint64 planId, QString period, QString code) const;
    // The plans with the access token of the process-wide state; without
    // one, a debug line and no plans, and nothing is sent.
    [[nodiscard]] QCoro::Task<QList<store::Plan>> fetchPlanData() const;

    // Nothing installed: one made at the first read, kept for the process.
    [[nodiscard]] static PurchaseService &fallbackInstance();

private:
    OrderService _orders;
};

// The process-wide PurchaseService, made when first read.
[[nodiscard]] inline PurchaseService &purchaseServiceProvider()
{
    return PurchaseService::instance();
}

} // namespace pannel
