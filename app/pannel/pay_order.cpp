/*
 * Turns an unpaid order into a push of the payment page. For a dedicated order it first reads the
 * machine id from the order detail; that id then decides the payment kind, which travels with
 * number, amount and title as the route's arguments. The page can vanish during the await, so both
 * messages and the push check it first.
 */
#include "pay_order.h"

#include <optional>

#include <QtCore/QVariantMap>

#include "common/api_exception.h"
#include "core/global_state.h"
#include "enum/enum_info.h"
#include "l10n/l10n.h"
#include "pannel/order_service.h"
#include "pannel/payment_order_kind.h"

namespace pannel {

namespace {

void tell(const PageSeams &seams, const QString &text)
{
    if (seams.page.isShown() && seams.messages) {
        seams.messages->showMessage(text);
    }
}

} // namespace

QCoro::Task<void> payOrder(PageSeams seams, store::Order order, QString planLabel, QString tradeNo)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const bool dedicated = order.type == store::dedicatedOrderType;
    std::optional<qint64> machineId;
    if (dedicated) {
        const std::optional<QString> token = core::globalState().accessToken();
        if (!token) {
            tell(seams, texts.orderNoAccessToken());
            co_return;
        }
        try {
            const OrderService service;
            auto detail = service.getOrderDetails(tradeNo, *token);
            // A detail without a usable machine id is no failure: machineId stays empty and the
            // order counts as one for a new machine.
            machineId = machineIdFromOrderDetail(co_await std::move(detail));
        } catch (...) {
            tell(seams, common::errorToMessage(std::current_exception(), texts.orderLoadFailed()));
            co_return;
        }
        if (!seams.page.isShown()) {
            co_return;
        }
    }
    const PaymentOrderKind kind = paymentKindFor(machineId, order.period, order.type);
    // A missing total counts as 0, and dividing by 100.0 keeps the fraction: 1990 becomes 19.9.
    QVariantMap arguments{
        {routes::tradeNoArgument, tradeNo},
        {routes::amountArgument, order.totalAmount.value_or(0) / 100.0},
        {routes::nameArgument, dedicated ? planLabel : texts.orderPurchasePlan(planLabel)},
        {routes::kindArgument, enumName(kind)},
    };
    // paymentKindFor gives dedicatedRenew only when machineId is set, so the dereference below
    // always has a value.
    if (kind == PaymentOrderKind::dedicatedRenew) {
        arguments.insert(pannel::routes::machineIdArgument, *machineId);
    }
    if (seams.page.isShown() && seams.navigator) {
        seams.navigator->push(routes::purchasePaymentPage, arguments);
    }
}

} // namespace pannel
