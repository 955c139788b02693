#pragma once

#include <memory>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include "qel_export.h"

class QObject;

// What the payment completion needs of the screens and of the dedicated
// machine service, as interfaces the page and the dedicated service
// implement. Nothing here knows of QML.

namespace pannel {

// Route names the completion pushes or looks for.
namespace routes {
inline const QString paymentWebView = QStringLiteral("payment-webview");
// The gateway page's arguments: its address and the payment completion.
inline const QString addressArgument = QStringLiteral("address");
inline const QString completionArgument = QStringLiteral("completion");
inline const QString dedicatedMachinePage = QStringLiteral("DedicatedMachinePage");
// The argument key of the machine page.
inline const QString machineIdArgument = QStringLiteral("machineId");
} // namespace routes

// The navigator of the page's window.
class Navigator
{
public:
    virtual ~Navigator() = default;
    // Pushes a named page with its arguments; not awaited.
    virtual void push(const QString &routeName, const QVariantMap &arguments = {}) = 0;
    // Pushes a named page and ends once that page is gone (popped, or its
    // navigator destroyed); ends at once when nothing could be pushed.
    [[nodiscard]] virtual QCoro::Task<void> pushAndWait(QString routeName, QVariantMap arguments = {}) = 0;
    virtual void pop() = 0;
    [[nodiscard]] virtual bool canPop() const = 0;
    // The name of the route on top; empty for an unnamed one.
    [[nodiscard]] virtual QString topRouteName() const = 0;
    // Pops every route above the first one.
    virtual void popToFirst() = 0;
    // Removes the lowest page pushed under this name, wherever it stands,
    // with the pages above it; nothing when none is there.
    virtual void removeRoute(const QString &routeName) = 0;
};

// An open modal dialog.
class DialogHandle
{
public:
    virtual ~DialogHandle() = default;
    virtual void close() = 0;
    // Ends once the dialog has closed, however it closed.
    [[nodiscard]] virtual QCoro::Task<void> closed() = 0;
};

// Opens modal dialogs bound to a model object (which outlives the dialog).
class QEL_EXPORT DialogService
{
public:
    virtual ~DialogService() = default;
    // A tap outside the dialog does not close it.
    [[nodiscard]] virtual std::shared_ptr<DialogHandle> showModal(const QString &dialogName, QObject *model) = 0;
};

// The dialog of the plan sync.
inline const QString planSyncDialog = QStringLiteral("PlanSyncDialog");

// Whether the page is still shown. Copies share one flag; the page ends it
// when it goes, and every step after an await checks it.
class PageLifetime
{
public:
    [[nodiscard]] bool isShown() const { return *_shown; }
    void end() { *_shown = false; }

private:
    std::shared_ptr<bool> _shown = std::make_shared<bool>(true);
};

// The segments of the purchase page.
enum class PurchaseSegment {
    shared,
    dedicated
};

// What the completion reads of a dedicated machine.
struct DedicatedMachineInfo
{
    qint64 id = 0;
    // Blocked by the service, and among the reasons its expiry.
    bool blocked = false;
    bool blockedForExpiry = false;

    bool operator==(const DedicatedMachineInfo &) const = default;
};

// The dedicated machine service.
class DedicatedServices
{
public:
    virtual ~DedicatedServices() = default;
    // Fetches the machine list again; `force` starts a new fetch even while
    // one is in flight, otherwise the call joins it. Never fails.
    virtual QCoro::Task<bool> refreshMachines(bool force) = 0;
    // The loaded machine list (kept while a reload runs or after a failed
    // one); none when no load has succeeded.
    [[nodiscard]] virtual std::optional<QList<DedicatedMachineInfo>> machines() const = 0;
    // The machine of the loaded list; none when absent or nothing is loaded.
    [[nodiscard]] virtual std::optional<DedicatedMachineInfo> machine(qint64 id) const = 0;
    // The sync watcher: the machine's goal becomes "active".
    virtual void watchBecomeActive(qint64 machineId) = 0;
    // Every machine of the list that is being set up gets its goal.
    virtual void watchProvisioning(const QList<DedicatedMachineInfo> &machines) = 0;
    // A machine whose id is not known is expected to appear.
    virtual void watchForNewMachine(const QSet<qint64> &knownIds) = 0;
};

} // namespace pannel
