#pragma once

#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "page_context.h"
#include "pannel/dedicated/dedicated_machine_detail_model.h"
#include "pannel/dedicated/dedicated_overview_model.h"
#include "pannel/dedicated/dedicated_purchase_model.h"

// The dedicated pages' models as the views make them: each takes its page's
// context and its route's inputs, attaches once it is made and is started
// then. The inputs are read then: the navigator sets them before the page
// completes. A model's messages go to its page's message bar. Not final:
// their QML registration derives from them.

namespace app {

// The dedicated tab of the purchase page: everything loads when signed in.
class DedicatedTabModel : public pannel::dedicated::DedicatedOverviewModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(DedicatedTabModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)

public:
    using pannel::dedicated::DedicatedOverviewModel::DedicatedOverviewModel;
    void classBegin() override { }
    void componentComplete() override;

private:
    PageContext *_context = nullptr;
};

// The buy page of one offer, taken with the catalog from the dedicated
// state. Without the offer in that catalog it stays unattached and not
// `found`: the page shows nothing.
class DedicatedBuyPageModel : public pannel::dedicated::DedicatedPurchaseModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(DedicatedBuyPageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)
    // The offer's id in the dedicated catalog (a number).
    Q_PROPERTY(QVariant offerId MEMBER _offerId REQUIRED)
    Q_PROPERTY(bool found READ isFound NOTIFY foundChanged)

public:
    using pannel::dedicated::DedicatedPurchaseModel::DedicatedPurchaseModel;
    void classBegin() override { }
    void componentComplete() override;
    [[nodiscard]] bool isFound() const { return _found; }

Q_SIGNALS:
    void foundChanged();

private:
    PageContext *_context = nullptr;
    QVariant _offerId;
    bool _found = false;
};

// The page of one machine. Its copies go to the clipboard.
class DedicatedMachinePageModel : public pannel::dedicated::DedicatedMachineDetailModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_DISABLE_COPY_MOVE(DedicatedMachinePageModel)
    Q_PROPERTY(app::PageContext *context MEMBER _context REQUIRED)
    // The machine's id (a number).
    Q_PROPERTY(QVariant machineId MEMBER _machineIdInput REQUIRED)

public:
    using pannel::dedicated::DedicatedMachineDetailModel::DedicatedMachineDetailModel;
    void classBegin() override { }
    void componentComplete() override;

private:
    PageContext *_context = nullptr;
    QVariant _machineIdInput;
};

} // namespace app
