#pragma once

#include <functional>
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
// setup clock or an IP-change cooldown is on screen. Not final: the view's
// model derives from it.
class DedicatedMachineDetailModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DedicatedMachineDetailModel)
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
    // The header: the offer's name and the country of the flag.
    Q_PROPERTY(QString offerName READ offerName NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    // The addresses ("" when absent).
    Q_PROPERTY(QString ipv4 READ ipv4 NOTIFY changed)
    Q_PROPERTY(QString ipv6 READ ipv6 NOTIFY changed)
    // The usage card: the used bytes, "/ " and the quota ("" without one),
    // and "Resets <date>" ("" without a reset time).
    Q_PROPERTY(QString usedText READ usedText NOTIFY changed)
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY changed)
    Q_PROPERTY(QString resetText READ resetText NOTIFY changed)
    // The period line is drawn in the warning colour once expired.
    Q_PROPERTY(bool expired READ isExpired NOTIFY changed)
    // The progress card: the hint (one line when over budget, else two),
    // and whether the live clock shows (provisioning data known).
    Q_PROPERTY(QString progressHint READ progressHintText NOTIFY changed)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
    // The reason box's icon (the kit's icon font) and tone beside
    // `reasonText`. Tones and the stage reach QML as the values of the
    // registered DedicatedTone and DedicatedStage.
    Q_PROPERTY(QString reasonIcon READ reasonIcon NOTIFY changed)
    Q_PROPERTY(int reasonTone READ reasonToneValue NOTIFY changed)
    // The status chip.
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(int statusTone READ statusToneValue NOTIFY changed)
    // The traffic bar and the colour of the used amount.
    Q_PROPERTY(double usageRatio READ usageRatio NOTIFY changed)
    Q_PROPERTY(int usageTone READ usageToneValue NOTIFY changed)
    // The current setup step (preparing without provisioning data).
    Q_PROPERTY(int stage READ stageValue NOTIFY changed)
    // A refresh the user asked for runs.
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY changed)

public:
    explicit DedicatedMachineDetailModel(QObject *parent = nullptr);
    // Made and attached at once.
    DedicatedMachineDetailModel(qint64 machineId, DedicatedPageContext context, QObject *parent = nullptr);
    ~DedicatedMachineDetailModel() override;

    // Once, when the page is made: the page's seams and the machine's id;
    // the polling request and the listener of the dedicated state.
    void attach(DedicatedPageContext context, qint64 machineId);

    // After the first frame: the catalog when none is held, then one
    // forced refresh of the machines.
    void start();
    [[nodiscard]] QCoro::Task<void> startTask();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setAutoRenewal(bool value);
    Q_INVOKABLE void changeIp();
    Q_INVOKABLE void answerChangeIp(bool confirmed);
    Q_INVOKABLE void renew();
    Q_INVOKABLE void refund();
    Q_INVOKABLE void openSupport();
    // Puts the address ("ipv4" or "ipv6") on the clipboard, then says so.
    Q_INVOKABLE void copyAddress(const QString &which);
    // How the page puts a text on the clipboard (the view's clipboard).
    void setCopyText(std::function<void(const QString &)> copyText) { _copyText = std::move(copyText); }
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
    [[nodiscard]] bool autoRenew() const { return _machine && _machine->autoRenewal; }
    [[nodiscard]] QString autoRenewHint() const;
    [[nodiscard]] bool isAutoRenewBusy() const { return _autoRenewBusy; }
    [[nodiscard]] bool isRenewVisible() const;
    [[nodiscard]] bool isChangeIpVisible() const { return _machine && _machine->status == DedicatedStatus::active; }
    [[nodiscard]] QString changeIpSubtitle() const;
    [[nodiscard]] bool isChangeIpEnabled() const;
    [[nodiscard]] bool isIpChangePending() const;
    [[nodiscard]] QString changeIpScope() const;
    [[nodiscard]] bool isTicking() const { return _ticker != nullptr; }
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] const std::optional<DedicatedMachine> &machine() const { return _machine; }
    [[nodiscard]] QString offerName() const { return _machine ? dedicatedOfferName(_machine->name) : QString(); }
    [[nodiscard]] QString countryCode() const;
    [[nodiscard]] QString ipv4() const { return _machine ? _machine->ipv4.value_or(QString()) : QString(); }
    [[nodiscard]] QString ipv6() const { return _machine ? _machine->ipv6.value_or(QString()) : QString(); }
    [[nodiscard]] QString usedText() const { return _machine ? formatBytes(_machine->usedBytes) : QString(); }
    [[nodiscard]] QString quotaText() const;
    [[nodiscard]] QString resetText() const;
    [[nodiscard]] bool isExpired() const;
    [[nodiscard]] QStringList progressHint() const;
    [[nodiscard]] QString progressHintText() const { return progressHint().join(u'\n'); }
    [[nodiscard]] QString reasonIcon() const;
    [[nodiscard]] int reasonToneValue() const { return static_cast<int>(reasonTone()); }
    [[nodiscard]] QString statusIcon() const { return _machine ? dedicatedStatusView(*_machine).icon : QString(); }
    [[nodiscard]] int statusToneValue() const;
    [[nodiscard]] double usageRatio() const { return _machine ? dedicated::usageRatio(*_machine) : 0.0; }
    [[nodiscard]] int usageToneValue() const { return static_cast<int>(usageTone()); }
    [[nodiscard]] int stageValue() const { return static_cast<int>(stage()); }
    [[nodiscard]] bool isRefreshing() const { return _refreshing; }
    [[nodiscard]] DedicatedTone reasonTone() const;
    [[nodiscard]] DedicatedTone usageTone() const;
    [[nodiscard]] DedicatedStage stage() const;
    [[nodiscard]] bool hasProgress() const { return _machine && _machine->provisioning.has_value(); }

Q_SIGNALS:
    void changed();
    void message(const QString &text);

private:
    struct IpChangeMark
    {
        qint64 requestedAt = 0;
        std::optional<qint64> previous;
    };

    void _rebuild();
    void _applyTicker();
    void _notice(const QString &text);
    [[nodiscard]] QDateTime _now() const { return dedicatedClockProvider()(); }
    static QCoro::Task<void> _refresh(QPointer<DedicatedMachineDetailModel> self);
    static QCoro::Task<void> _start(QPointer<DedicatedMachineDetailModel> self, PageLifetime page);
    static QCoro::Task<void> _setAutoRenewal(QPointer<DedicatedMachineDetailModel> self, PageLifetime page, qint64 id,
                                             bool value);
    static QCoro::Task<void> _changeIp(QPointer<DedicatedMachineDetailModel> self, PageLifetime page,
                                       DedicatedMachine machine);
    static QCoro::Task<void> _renew(QPointer<DedicatedMachineDetailModel> self, PageLifetime page,
                                    DedicatedMachine machine);
    static QCoro::Task<void> _refund(QPointer<DedicatedMachineDetailModel> self, PageLifetime page,
                                     DedicatedMachine machine);

    qint64 _machineId = 0;
    DedicatedPageContext _context;
    DedicatedNotifier::CancelPolling _stopPolling;
    providers::Subscription _stateSubscription;
    std::optional<DedicatedMachine> _machine;
    std::optional<DedicatedCatalog> _catalog;
    bool _listHasValue = false;
    bool _listHasError = false;
    bool _loaded = false;
    bool _refreshing = false;
    bool _autoRenewBusy = false;
    bool _changingIp = false;
    std::optional<IpChangeMark> _ipChangeMark;
    std::shared_ptr<DialogHandle> _changeIpDialog;
    bool _changeIpAnswer = false;
    common::Timer _ticker;
    std::function<void(const QString &)> _copyText;
};

} // namespace pannel::dedicated
