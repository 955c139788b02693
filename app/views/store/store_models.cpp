/*
 * Makes each store page's model as a child of its PageContext, with the seams that context
 * provides. A context that is not ready gives null, so the caller must expect no model. The page
 * and payment models are started before they are returned; the detail model is not.
 */
#include "store_models.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace app {

pannel::PurchasePageModel *StoreModels::purchasePage(PageContext *context) const
{
    if (readyPageContext(context) == nullptr) {
        return nullptr;
    }
    auto *model = new pannel::PurchasePageModel(context->seams(), context);
    model->start();
    return model;
}

pannel::PurchaseDetailModel *StoreModels::purchaseDetail(PageContext *context, const QVariantMap &plan) const
{
    if (readyPageContext(context) == nullptr) {
        return nullptr;
    }
    return new pannel::PurchaseDetailModel(plan, context->seams(), context);
}

pannel::PurchasePaymentModel *StoreModels::purchasePayment(PageContext *context, const QVariantMap &arguments) const
{
    if (readyPageContext(context) == nullptr) {
        return nullptr;
    }
    pannel::PurchasePaymentModel::Options options;
    // Captures nothing, so the model may keep it after this call returns. Without a clipboard the
    // copy is silently dropped.
    options.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    auto *model = new pannel::PurchasePaymentModel(pannel::PaymentPageArguments::fromMap(arguments), context->seams(),
                                                   std::move(options), context);
    model->start();
    return model;
}

} // namespace app
