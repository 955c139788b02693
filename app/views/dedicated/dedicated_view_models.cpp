/*
 * Creates the dedicated pages' models for QML from a page context and, for the buy and machine
 * pages, the route arguments. Each method returns null if the context is not ready, and otherwise
 * hands the context's seams and the context itself to a new model and starts it. The buy page also
 * needs its offer in the loaded catalog.
 */
#include "dedicated_view_models.h"

#include <algorithm>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_notifier.h"

namespace app {

namespace routes = pannel::dedicated::routes;
using pannel::dedicated::machinesNotifier;

namespace {

// A page model's messages go to its page's message bar.
template<typename Model>
void showMessagesOn(Model *model, PageContext *context)
{
    // With the context as receiver, the connection is dropped when either the model or the context
    // is destroyed.
    QObject::connect(model, &Model::message, context,
                     [context](const QString &text) { context->messages()->show(text); });
}

} // namespace

pannel::dedicated::DedicatedTabModel *DedicatedModels::tab(PageContext *context) const
{
    if (readyPageContext(context) == nullptr) {
        return nullptr;
    }
    auto *model = new pannel::dedicated::DedicatedTabModel(context->seams(), context);
    model->start();
    return model;
}

pannel::dedicated::DedicatedBuyPageModel *DedicatedModels::buyPage(PageContext *context,
                                                                   const QVariantMap &arguments) const
{
    if (readyPageContext(context) == nullptr) {
        return nullptr;
    }
    const std::optional<pannel::dedicated::DedicatedCatalog> catalog = machinesNotifier()->state().catalog.value();
    // A missing or non-numeric argument converts to 0, which is then looked up like any other id.
    const qint64 offerId = arguments.value(routes::offerIdArgument).toLongLong();
    if (!catalog) {
        return nullptr;
    }
    // The search runs on the local copy of the state's catalog, and the first offer with the id is
    // taken. The iterator points into that copy, so it is valid only within this call.
    const auto offer = std::find_if(catalog->offers.begin(), catalog->offers.end(),
                                    [offerId](const pannel::dedicated::DedicatedOffer &o) { return o.id == offerId; });
    if (offer == catalog->offers.end()) {
        return nullptr;
    }
    auto *model = new pannel::dedicated::DedicatedBuyPageModel(*offer, *catalog, context->seams(), context);
    // Messages are connected before the start, so that one sent while starting is not lost.
    showMessagesOn(model, context);
    model->start();
    return model;
}

pannel::dedicated::DedicatedMachinePageModel *DedicatedModels::machinePage(PageContext *context,
                                                                           const QVariantMap &arguments) const
{
    if (readyPageContext(context) == nullptr) {
        return nullptr;
    }
    auto *model = new pannel::dedicated::DedicatedMachinePageModel(
        arguments.value(routes::machineIdArgument).toLongLong(), context->seams(), context);
    showMessagesOn(model, context);
    // The model leaves the copying to this function, which does nothing when the application has
    // no clipboard.
    model->setCopyText([](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    });
    model->start();
    return model;
}

} // namespace app
