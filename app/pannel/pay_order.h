#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/order_model.h"
#include "pannel/page_seams.h"

namespace pannel {

namespace routes {
inline const QString purchasePaymentPage = QStringLiteral("PurchasePaymentPage");
inline const QString orderRecordPage = QStringLiteral("OrderRecordPage");
inline const QString faqPage = QStringLiteral("FaqPage");
inline const QString rechargeCardPage = QStringLiteral("RechargeCardPage");
inline const QString supportChatPage = QStringLiteral("SupportChatPage");
inline const QString refererPage = QStringLiteral("RefererPage");
// The arguments of the payment page.
inline const QString tradeNoArgument = QStringLiteral("tradeNo");
inline const QString amountArgument = QStringLiteral("amount");
inline const QString nameArgument = QStringLiteral("name");
inline const QString kindArgument = QStringLiteral("kind");
} // namespace routes

// Opens the payment page for an unpaid order: its number, its amount in
// yuan, its title ("Buy plan: " + the label, the label alone for a
// dedicated order) and what it pays for. A dedicated order first reads its
// detail for the machine it renews (one attempt). Never fails: a failure
// is a message on the page, and nothing happens once the page is gone.
QCoro::Task<void> payOrder(PageSeams seams, store::Order order, QString planLabel, QString tradeNo);

} // namespace pannel
