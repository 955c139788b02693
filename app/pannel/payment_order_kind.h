#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "enum/enum_info.h"
#include "pannel/order_model.h"
#include "pannel/panel_json.h"

// The order rules the store screens share: what a payment is for, how the
// machine of a paid dedicated order is found, which unpaid orders give way
// to a new plan order, and whether a plan may be bought now.

// What an order pays for. Its text form is PaymentOrderKind.<member>.
QEL_ENUM(PaymentOrderKind, plan, deposit, dedicatedNew, dedicatedRenew);
// Whether a plan may be bought now.
QEL_ENUM(PlanPurchaseGate, proceed, askDedicated, blockedProcessing);

namespace pannel {

using ::PaymentOrderKind;
using ::PlanPurchaseGate;

// Type 11: dedicatedNew without a machine id, dedicatedRenew with one.
// Otherwise deposit for the period "deposit", else plan.
[[nodiscard]] PaymentOrderKind paymentKindFor(std::optional<qint64> machineId, const std::optional<QString> &period,
                                              std::optional<qint64> orderType);

// An unpaid dedicated order: type 11 and status 0.
[[nodiscard]] bool isPendingDedicatedOrder(const store::Order &order);

// The "machine_id" of an order detail's "data" object, read leniently;
// only a value above 0, else none.
[[nodiscard]] std::optional<qint64> machineIdFromOrderDetail(const Json &envelope);

// One attempt at the machine id of an order; a failure counts as none.
using MachineIdFetch = std::function<QCoro::Task<std::optional<qint64>>(QString tradeNo)>;

inline constexpr int paidMachineAttempts = 5;
inline constexpr std::chrono::milliseconds paidMachineRetryDelay{2000};

// At most five attempts, 2 s apart (none after the fifth); the first id
// found, or none.
[[nodiscard]] QCoro::Task<std::optional<qint64>> resolvePaidMachineId(QString tradeNo, MachineIdFetch fetch);

// Unpaid ordinary plan orders, in list order: status 0, not a top-up, not
// a dedicated order.
[[nodiscard]] QList<store::Order> plainPendingOrdersToCancel(const QList<store::Order> &orders);

// blockedProcessing when any order is being processed; otherwise
// askDedicated when any is an unpaid dedicated order; otherwise proceed.
[[nodiscard]] PlanPurchaseGate planPurchaseGate(const QList<store::Order> &orders);

} // namespace pannel
