/*
 * Builds the models of the dedicated buy and machine pages for QML. Both methods first make sure
 * that the context has its page, then create the model with the context as its last argument,
 * connect its messages and start it. Without a usable context they return null and create nothing.
 */
#include "dedicated_page_view_models.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "pannel/dedicated/dedicated_notifier.h"

namespace app {

namespace {

namespace dedicated = pannel::dedicated;

// A page's binding may read its context before the context's own `page`
// binding ran: the context's parent is that page.
PageContext *ready(PageContext *context)
{
    // A page that is already set is kept. If the parent is not a QQuickItem the page stays unset,
    // and the caller gets null.
    if (context != nullptr && context->page() == nullptr) {
        if (auto *page = qobject_cast<QQuickItem *>(context->parent())) {
            context->setPage(page);
        }
    }
    return context != nullptr && context->page() != nullptr ? context : nullptr;
}

// The model's messages go to the page's bar.
template<typename Model>
Model *toMessages(Model *model, PageContext *context)
{
    // The context is the receiver, so the connection ends with it and the lambda never runs on a
    // destroyed context.
    QObject::connect(model, &Model::message, context,
                     [context](const QString &text) { context->messages()->show(text); });
    return model;
}

} // namespace

dedicated::DedicatedBuyPageModel *DedicatedPageModels::buyPage(PageContext *context, qint64 offerId) const
{
    if (ready(context) == nullptr) {
        return nullptr;
    }
    const std::optional<dedicated::DedicatedCatalog> catalog = dedicated::machinesNotifier()->state().catalog.value();
    // Starts as an offer that carries just the requested id; a match in the catalog replaces it
    // whole. With no catalog loaded the model gets this offer and an empty catalog.
    dedicated::DedicatedOffer offer;
    offer.id = offerId;
    if (catalog) {
        for (const dedicated::DedicatedOffer &known : catalog->offers) {
            if (known.id == offerId) {
                offer = known;
            }
        }
    }
    auto *model = toMessages(new dedicated::DedicatedBuyPageModel(offer, catalog.value_or(dedicated::DedicatedCatalog{}),
                                                                  context->seams(), context),
                             context);
    model->start();
    return model;
}

dedicated::DedicatedMachinePageModel *DedicatedPageModels::machinePage(PageContext *context, qint64 machineId) const
{
    if (ready(context) == nullptr) {
        return nullptr;
    }
    auto *model = toMessages(new dedicated::DedicatedMachinePageModel(machineId, context->seams(), context), context);
    // Set before the start, so the model can copy from its first moment on.
    model->setCopyText([](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    });
    model->start();
    return model;
}

} // namespace app
