/*
 * Declares a page model whose properties share one change signal, so a view can reread the whole
 * page after a single emission. The getters draw on a copy of one machine, an optional catalog and
 * a few flags held as members, and the inline ones cope with a missing machine themselves. User
 * actions come in two forms, an invokable one that returns nothing and one that returns an
 * awaitable task. The private coroutines are static and take a guarded pointer and a page lifetime
 * instead of `this`, because a page can go away while a request is under way.
 */
#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_page_context.h"
#include "providers/subscription.h"

namespace pannel::dedicated {

// The model of one machine's page. It holds a 15 s polling request while it
// lives, forces one refresh when shown, and reads the machine by id from the
// dedicated state at every change: a spinner until that refresh ended (and
// while nothing is loaded), the gone view when a loaded list lacks it, the
// error view when nothing could be loaded. A 1 s ticker runs only while a
// setup clock or an IP-change cooldown is on screen.
class DedicatedMachinePageModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedMachinePageModel)
    Q_PROPERTY(bool present READ isPresent NOTIFY changed)
    Q_PROPERTY(bool spinner READ showsSpinner NOTIFY changed)
    Q_PROPERTY(bool gone READ isGone NOTIFY changed)
    Q_PROPERTY(bool failed READ isFailed NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // The sections below the header, in order: "progress", "provisionHint",
    // "blockReason", "ip", "usage", "actions", "failure".
    Q_PROPERTY(QStringList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString reasonText READ reasonText NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(bool overBudget READ isOverBudget NOTIFY changed)
    Q_PROPERTY(QString periodLine READ periodLine NOTIFY changed)
    Q_PROPERTY(bool autoRenewVisible READ isAutoRenewVisible NOTIFY changed)
    Q_PROPERTY(bool autoRenew READ autoRenew NOTIFY changed)
    Q_PROPERTY(QString autoRenewHint READ autoRenewHint NOTIFY changed)
    Q_PROPERTY(bool autoRenewBusy READ isAutoRenewBusy NOTIFY changed)
    Q_PROPERTY(bool renewVisible READ isRenewVisible NOTIFY changed)
    Q_PROPERTY(bool changeIpVisible READ isChangeIpVisible NOTIFY changed)
    Q_PROPERTY(QString changeIpSubtitle READ changeIpSubtitle NOTIFY changed)
    Q_PROPERTY(bool changeIpEnabled READ isChangeIpEnabled NOTIFY changed)
    Q_PROPERTY(bool changeIpBusy READ isIpChangePending NOTIFY changed)
    Q_PROPERTY(QString changeIpScope READ changeIpScope NOTIFY changed)
    Q_PROPERTY(bool ticking READ isTicking NOTIFY changed)

public:
    DedicatedMachinePageModel(qint64 machineId, DedicatedPageContext context, QObject *parent = nullptr);
    ~DedicatedMachinePageModel() override;

    // After the first frame: the catalog when none is held, then one
    // forced refresh of the machines.
    void start();
    // Returns a task, so a C++ caller can await the end of the work; the void start() gives no
    // such handle.
    [[nodiscard]] QCoro::Task<void> startTask();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setAutoRenewal(bool value);
    Q_INVOKABLE void changeIp();
    Q_INVOKABLE void answerChangeIp(bool confirmed);
    Q_INVOKABLE void renew();
    Q_INVOKABLE void refund();
    Q_INVOKABLE void openSupport();
    // The task forms are not invokable from QML. They suit callers that must know when the action
    // has ended.
    [[nodiscard]] QCoro::Task<void> setAutoRenewalTask(bool value);
    [[nodiscard]] QCoro::Task<void> changeIpTask();
    [[nodiscard]] QCoro::Task<void> renewTask();
    [[nodiscard]] QCoro::Task<void> refundTask();

    [[nodiscard]] bool isPresent() const { return _machine.has_value(); }
    [[nodiscard]] bool showsSpinner() const;
    [[nodiscard]] bool isGone() const;
    [[nodiscard]] bool isFailed() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QStringList sections() const;
    [[nodiscard]] QString reasonText() const;
    [[nodiscard]] QString elapsedText() const;
    [[nodiscard]] bool isOverBudget() const;
    [[nodiscard]] QString periodLine() const;
    [[nodiscard]] bool isAutoRenewVisible() const;
    // False while no machine is held; the test comes first because reading through an empty
    // optional is undefined behaviour.
    [[nodiscard]] bool autoRenew() const { return _machine && _machine->autoRenewal; }
    [[nodiscard]] QString autoRenewHint() const;
    [[nodiscard]] bool isAutoRenewBusy() const { return _autoRenewBusy; }
    [[nodiscard]] bool isRenewVisible() const;
    // Tied to the active status alone: a blocked machine, or one still being set up, does not
    // offer the action.
    [[nodiscard]] bool isChangeIpVisible() const { return _machine && _machine->status == DedicatedStatus::active; }
    [[nodiscard]] QString changeIpSubtitle() const;
    [[nodiscard]] bool isChangeIpEnabled() const;
    [[nodiscard]] bool isIpChangePending() const;
    [[nodiscard]] QString changeIpScope() const;
    // The timer pointer doubles as the flag, so code that stops the ticker must also reset it to
    // null, or the property keeps reporting true.
    [[nodiscard]] bool isTicking() const { return _ticker != nullptr; }
    [[nodiscard]] bool isLoaded() const { return _loaded; }

Q_SIGNALS:
    // Carries no argument and serves each property above, so bindings on any of them are evaluated
    // again. State read by a getter must be updated before this is emitted.
    void changed();
    void message(const QString &text);

private:
    struct IpChangeMark
    {
        qint64 requestedAt = 0;
        // Optional, so that no earlier value stays distinct from a value of 0.
        std::optional<qint64> previous;
    };

    void _rebuild();
    void _applyTicker();
    void _notice(const QString &text);
    // Asks the provider for the clock and calls it on each use, so no clock or time is cached in
    // the model.
    [[nodiscard]] QDateTime _now() const { return dedicatedClockProvider()(); }
    // Static with a QPointer: the pointer turns null when the model is destroyed, so it has to be
    // checked again after each suspension before members are touched. A member coroutine would
    // keep a raw `this` instead.
    static QCoro::Task<void> _start(QPointer<DedicatedMachinePageModel> self, PageLifetime page);
    static QCoro::Task<void> _setAutoRenewal(QPointer<DedicatedMachinePageModel> self, PageLifetime page, qint64 id,
                                             bool value);
    // Takes the machine by value. The coroutine frame then owns its copy, which stays the same
    // even if _machine is replaced during a suspension.
    static QCoro::Task<void> _changeIp(QPointer<DedicatedMachinePageModel> self, PageLifetime page,
                                       DedicatedMachine machine);
    static QCoro::Task<void> _renew(QPointer<DedicatedMachinePageModel> self, PageLifetime page,
                                    DedicatedMachine machine);
    static QCoro::Task<void> _refund(QPointer<DedicatedMachinePageModel> self, PageLifetime page,
                                     DedicatedMachine machine);

    qint64 _machineId;
    DedicatedPageContext _context;
    DedicatedNotifier::CancelPolling _stopPolling;
    // Declared after _context and therefore destroyed before it, as members go in reverse order;
    // keep that in mind when moving fields.
    providers::Subscription _stateSubscription;
    // Empty when no machine is held, which is what isPresent() reports.
    std::optional<DedicatedMachine> _machine;
    std::optional<DedicatedCatalog> _catalog;
    // Kept apart from the error flag because the two are not opposites: a list may hold an earlier
    // value and a newer error together.
    bool _listHasValue = false;
    bool _listHasError = false;
    bool _loaded = false;
    bool _autoRenewBusy = false;
    bool _changingIp = false;
    std::optional<IpChangeMark> _ipChangeMark;
    std::shared_ptr<DialogHandle> _changeIpDialog;
    bool _changeIpAnswer = false;
    common::Timer _ticker;
};

} // namespace pannel::dedicated
