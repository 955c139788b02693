/*
 * Starts the dedicated pages' models once QML has set their properties. Each componentComplete
 * attaches the model to its context's seams and inputs first and calls start last.
 */
#include "dedicated_page_models.h"

#include <algorithm>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "pannel/dedicated/dedicated_notifier.h"

namespace app {

using pannel::dedicated::machinesNotifier;

namespace {

// A page model's messages go to its page's message bar.
template<typename Model>
void showMessagesOn(Model *model, PageContext *context)
{
    if (context != nullptr) {
        QObject::connect(model, &Model::message, context,
                         [context](const QString &text) { context->messages()->show(text); });
    }
}

} // namespace

void DedicatedTabModel::componentComplete()
{
    attach(seamsOf(_context));
    start();
}

void DedicatedBuyPageModel::componentComplete()
{
    // The catalog is read once, here: one that arrives later does not attach this page.
    const std::optional<pannel::dedicated::DedicatedCatalog> catalog = machinesNotifier()->state().catalog.value();
    if (!catalog) {
        return;
    }
    const qint64 offerId = _offerId.toLongLong();
    const auto offer = std::find_if(catalog->offers.begin(), catalog->offers.end(),
                                    [offerId](const pannel::dedicated::DedicatedOffer &o) { return o.id == offerId; });
    if (offer == catalog->offers.end()) {
        return;
    }
    attach(seamsOf(_context), *offer, *catalog);
    // Connected before the start, so a message sent while starting already reaches the bar.
    showMessagesOn(this, _context);
    start();
    // Set last, so a view that reacts to `found` meets a model that is attached and started.
    _found = true;
    Q_EMIT foundChanged();
}

void DedicatedMachinePageModel::componentComplete()
{
    attach(seamsOf(_context), _machineIdInput.toLongLong());
    showMessagesOn(this, _context);
    setCopyText([](const QString &text) {
        // Without a clipboard the copy does nothing.
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    });
    start();
}

} // namespace app
