#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/store/payment_web_view_model.h"
#include "pannel/store/purchase_detail_model.h"
#include "pannel/store/purchase_page_model.h"
#include "pannel/store/purchase_payment_model.h"

namespace app {

// The store pages' models, made by each page with its PageContext (which
// owns the model, so it goes with the page). QML only reads them.
class StoreModels final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(StoreModels)

public:
    explicit StoreModels(QObject *parent = nullptr) : QObject(parent) { }

    // Started: the offline copy, then the panel.
    Q_INVOKABLE pannel::PurchasePageModel *purchasePage(app::PageContext *context) const;
    // `plan`: the plan's Plan.toJson map.
    Q_INVOKABLE pannel::PurchaseDetailModel *purchaseDetail(app::PageContext *context, const QVariantMap &plan) const;
    // `arguments`: tradeNo, amount (yuan), name, kind, machineId. Started.
    Q_INVOKABLE pannel::PurchasePaymentModel *purchasePayment(app::PageContext *context,
                                                              const QVariantMap &arguments) const;
};

} // namespace app

struct PurchasePageModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PurchasePageModel)
    QML_NAMED_ELEMENT(PurchasePageModel)
    QML_UNCREATABLE("made by StoreModels with the page's context")
};

struct PurchaseDetailModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PurchaseDetailModel)
    QML_NAMED_ELEMENT(PurchaseDetailModel)
    QML_UNCREATABLE("made by StoreModels with the page's context")
};

struct PurchasePaymentModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PurchasePaymentModel)
    QML_NAMED_ELEMENT(PurchasePaymentModel)
    QML_UNCREATABLE("made by StoreModels with the page's context")
};

struct PaymentCompletionForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PaymentCompletion)
    QML_NAMED_ELEMENT(PaymentCompletion)
    QML_UNCREATABLE("made by the payment page's model")
};

// Made by the gateway page.
struct PaymentWebViewModelForeign
{
    Q_GADGET
    QML_FOREIGN(pannel::PaymentWebViewModel)
    QML_NAMED_ELEMENT(PaymentWebViewModel)
};
