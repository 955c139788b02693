#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/dedicated/dedicated_buy_page.h"
#include "pannel/dedicated/dedicated_machine_page.h"

namespace app {

// The models of the dedicated buy and machine pages, made by each page with
// its PageContext (which owns the model, so it goes with the page) and its
// route's argument; their messages go to the page's message bar. Both are
// started. QML only reads them.
class DedicatedPageModels final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(DedicatedPageModels)

public:
    explicit DedicatedPageModels(QObject *parent = nullptr) : QObject(parent) { }

    // The offer of that id in the dedicated state's catalog (an empty offer
    // of that id while none is there), with that catalog.
    Q_INVOKABLE pannel::dedicated::DedicatedBuyPageModel *buyPage(app::PageContext *context,
                                                                  qint64 offerId) const;
    // Copies go to the system clipboard.
    Q_INVOKABLE pannel::dedicated::DedicatedMachinePageModel *machinePage(app::PageContext *context,
                                                                          qint64 machineId) const;
};

} // namespace app
