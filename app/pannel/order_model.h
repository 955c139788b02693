#pragma once

#include <optional>

#include <QtCore/QString>

#include "pannel/panel_json.h"

// The store's records: the user's orders and the plans for sale. Money in
// cents, times in epoch seconds, traffic allowances in GB. A strict field
// of another type fails the record with a TypeError, and with it the whole
// list that holds it.

namespace pannel::store {

// The plan of an order as the panel describes it.
struct OrderPlan
{
    std::optional<qint64> id;
    QString name;
    std::optional<double> onetimePrice;
    std::optional<QString> content;

    bool operator==(const OrderPlan &) const = default;

    [[nodiscard]] static OrderPlan fromJson(const Json &json);
};

// Order statuses.
namespace order_status {
inline constexpr qint64 pending = 0;
inline constexpr qint64 processing = 1;
inline constexpr qint64 cancelled = 2;
inline constexpr qint64 completed = 3;
inline constexpr qint64 offset = 4;
} // namespace order_status

// The `type` of an order for a dedicated machine.
inline constexpr qint64 dedicatedOrderType = 11;
// The period of a balance top-up.
inline const QString depositPeriod = QStringLiteral("deposit");

// One order of the user's order list.
struct Order
{
    std::optional<qint64> planId;
    std::optional<QString> tradeNo;
    std::optional<double> totalAmount;
    // A plan price key, "deposit", or the dedicated service's period text.
    std::optional<QString> period;
    std::optional<qint64> status;
    std::optional<qint64> type;
    std::optional<qint64> createdAt;
    std::optional<OrderPlan> plan;

    bool operator==(const Order &) const = default;

    [[nodiscard]] static Order fromJson(const Json &json);
};

// One plan for sale (the plan inside a subscription is subscribe::SubscriptionPlan).
// A billing period is offered when its price is present.
struct Plan
{
    qint64 id = 0;
    qint64 groupId = 0;
    // GB; 0 or less is unlimited.
    double transferEnable = 0;
    QString name;
    // Mbps; below 1 is no limit.
    qint64 speedLimit = 0;
    bool show = false;
    bool sell = true;
    qint64 sort = 0;
    // None is unlimited.
    std::optional<qint64> deviceLimit;
    std::optional<double> resetPrice;
    // The description as plain text.
    std::optional<QString> content;
    std::optional<double> onetimePrice;
    std::optional<double> monthPrice;
    std::optional<double> quarterPrice;
    std::optional<double> halfYearPrice;
    std::optional<double> yearPrice;
    std::optional<double> twoYearPrice;
    std::optional<double> threeYearPrice;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;

    bool operator==(const Plan &) const = default;

    [[nodiscard]] static Plan fromJson(const Json &json);
    // All twenty keys in field order, none as null: what the offline copy
    // of the plan list stores, and what fromJson reads back equal.
    [[nodiscard]] Json toJson() const;
};

} // namespace pannel::store
