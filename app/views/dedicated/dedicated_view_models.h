#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/dedicated/dedicated_buy_page.h"
#include "pannel/dedicated/dedicated_machine_page.h"
#include "pannel/dedicated/dedicated_tab.h"

namespace app {

// The dedicated pages' models, each made from its page's context (which
// owns it, so it goes with the page, ending the page's lifetime) and its
// route arguments. QML only reads them.
class DedicatedModels final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(DedicatedModels)

public:
    explicit DedicatedModels(QObject *parent = nullptr) : QObject(parent) { }

    // Started: everything loads when signed in.
    Q_INVOKABLE pannel::dedicated::DedicatedTabModel *tab(app::PageContext *context) const;
    // `arguments`: offerId. The offer and the catalog come from the
    // dedicated state; null when the catalog lacks the offer.
    Q_INVOKABLE pannel::dedicated::DedicatedBuyPageModel *buyPage(app::PageContext *context,
                                                                  const QVariantMap &arguments) const;
    // `arguments`: machineId. Started.
    Q_INVOKABLE pannel::dedicated::DedicatedMachinePageModel *machinePage(app::PageContext *context,
                                                                          const QVariantMap &arguments) const;
};

} // namespace app
