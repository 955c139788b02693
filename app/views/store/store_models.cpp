#include "store_models.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace app {

namespace {

// A page's binding may read its context before the context's own `page`
// binding ran: the context's parent is that page.
PageContext *ready(PageContext *context)
{
    if (context != nullptr && context->page() == nullptr) {
        if (auto *page = qobject_cast<QQuickItem *>(context->parent())) {
            context->setPage(page);
        }
    }
    return context != nullptr && context->page() != nullptr ? context : nullptr;
}

} // namespace

pannel::PurchasePageModel *StoreModels::purchasePage(PageContext *context) const
{
    if (ready(context) == nullptr) {
        return nullptr;
    }
    auto *model = new pannel::PurchasePageModel(context->seams(), context);
    model->start();
    return model;
}

pannel::PurchaseDetailModel *StoreModels::purchaseDetail(PageContext *context, const QVariantMap &plan) const
{
    if (ready(context) == nullptr) {
        return nullptr;
    }
    return new pannel::PurchaseDetailModel(plan, context->seams(), context);
}

pannel::PurchasePaymentModel *StoreModels::purchasePayment(PageContext *context, const QVariantMap &arguments) const
{
    if (ready(context) == nullptr) {
        return nullptr;
    }
    pannel::PurchasePaymentModel::Options options;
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
