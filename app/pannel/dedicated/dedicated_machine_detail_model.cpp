/*
 * Turns one machine of the shared dedicated state into the texts, flags and section names its page
 * binds to, and runs the page's actions. _rebuild copies the machine and the list's status out of
 * the state at attach, on state changes and on ticks, then emits changed; the getters compute from
 * that copy and the clock. The actions are static coroutines holding a guarded pointer, which they
 * test again after waiting, as the page can go away meanwhile. What they change on a machine comes
 * back through the shared state, not by writing to the copy.
 */
#include "dedicated_machine_detail_model.h"

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_card.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/dedicated/dedicated_refund_sheet.h"
#include "pannel/dedicated/dedicated_renew_sheet.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "pannel/page_actions.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// A no-break space in place of every blank, so a part never breaks inside.
QString unbroken(QString text)
{
    return text.replace(u' ', QChar(0x00A0));
}

// Opens a sheet model as a modal and waits until it closes itself or is dismissed.
template<typename Sheet>
QCoro::Task<void> runSheet(std::shared_ptr<DialogService> dialogs, QString name, Sheet *sheet)
{
    const std::shared_ptr<DialogHandle> handle = dialogs->showModal(name, sheet);
    // The connection keeps its own share of the handle for as long as the sheet lives, so a late
    // closeRequested still has something to close.
    QObject::connect(sheet, &Sheet::closeRequested, sheet, [handle] { handle->close(); });
    // Started only once connected, so a sheet that asks to close from within start() is still
    // heard.
    sheet->start();
    auto closed = handle->closed();
    co_await std::move(closed);
}

} // namespace

DedicatedMachineDetailModel::DedicatedMachineDetailModel(QObject *parent) : QObject(parent) { }

DedicatedMachineDetailModel::DedicatedMachineDetailModel(qint64 machineId, DedicatedPageContext context,
                                                         QObject *parent)
    : DedicatedMachineDetailModel(parent)
{
    attach(std::move(context), machineId);
}

// The id and the context are set first because _rebuild, called by the listener and at the end,
// looks the machine up by that id. The last call fills the fields from the state already held, so
// a known machine shows without waiting for a change.
void DedicatedMachineDetailModel::attach(DedicatedPageContext context, qint64 machineId)
{
    _machineId = machineId;
    _context = std::move(context);
    _stopPolling = machinesNotifier()->requestPolling(limits::viewPolling);
    _stateSubscription = providers::listen(dedicatedProvider, [this](const auto &, const auto &) { _rebuild(); });
    _rebuild();
}

DedicatedMachineDetailModel::~DedicatedMachineDetailModel()
{
    _context.page.end();
    if (_stopPolling) {
        // Emptied before the call, so the polling request cannot be given back twice. A model that
        // was never attached holds none, hence the test.
        std::exchange(_stopPolling, {})();
    }
    if (_ticker) {
        _ticker->cancel();
    }
}

void DedicatedMachineDetailModel::start()
{
    common::detach(startTask());
}

QCoro::Task<void> DedicatedMachineDetailModel::startTask()
{
    return pageStep(this, _context.page, &_start);
}

QCoro::Task<void> DedicatedMachineDetailModel::_start(QPointer<DedicatedMachineDetailModel> self, PageLifetime page)
{
    if (!self || !page.isShown()) {
        co_return;
    }
    // The catalog is fetched on the side: only the machine's title uses it, and that can fall back
    // to the offer name, so the page does not wait for it.
    if (!machinesNotifier()->state().catalog.hasValue()) {
        common::detach(machinesNotifier()->refreshCatalog());
    }
    auto refresh = machinesNotifier()->refreshMachines(true);
    co_await std::move(refresh);
    if (self && page.isShown()) {
        // Set after the wait, not before: until then a missing machine shows as a spinner, since a
        // list held from earlier may simply not have it yet.
        self->_loaded = true;
        self->_rebuild();
    }
}

void DedicatedMachineDetailModel::refresh()
{
    common::detach(_refresh(QPointer(this)));
}

// Reports only its own progress: the machines arrive through the state listener, which rebuilds,
// so emitting changed for the flag is enough here.
QCoro::Task<void> DedicatedMachineDetailModel::_refresh(QPointer<DedicatedMachineDetailModel> self)
{
    self->_refreshing = true;
    Q_EMIT self->changed();
    auto refresh = machinesNotifier()->refreshMachines(true);
    co_await std::move(refresh);
    if (self) {
        self->_refreshing = false;
        Q_EMIT self->changed();
    }
}

// Copies from one snapshot, so the machine, the catalog and the list flags belong together. The
// ticker is settled before changed goes out, because isTicking is among the values read on that
// signal.
void DedicatedMachineDetailModel::_rebuild()
{
    const DedicatedState state = machinesNotifier()->state();
    _machine = state.machine(_machineId);
    _catalog = state.catalog.value();
    _listHasValue = state.machines.hasValue();
    _listHasError = state.machines.hasError();
    _applyTicker();
    Q_EMIT changed();
}

void DedicatedMachineDetailModel::_applyTicker()
{
    bool wanted = false;
    if (_machine) {
        // A setup counts only with provisioning data: without it elapsedText is empty and there is
        // no clock to move.
        const bool settingUp = _machine->isSettingUp() && _machine->provisioning;
        wanted = settingUp || ipChangeAvailability(*_machine, _now()).block == IpChangeBlock::cooldown;
    }
    if (wanted && !_ticker) {
        // Each tick goes through _rebuild and so back into this method, which is how the ticker
        // stops itself once a cooldown has ended. A page that is not shown skips the work but
        // keeps the timer.
        _ticker = common::scheduler().periodic(limits::tick, [self = QPointer(this)] {
            if (self && self->_context.page.isShown()) {
                self->_rebuild();
            }
        });
    } else if (!wanted && _ticker) {
        std::exchange(_ticker, {})->cancel();
    }
}

// Without a machine exactly one of this, isGone and isFailed holds. Before the first refresh has
// ended it is the spinner; after that a held list means gone, even beside an error, an error
// without a list means failed, and neither means the spinner again.
bool DedicatedMachineDetailModel::showsSpinner() const
{
    return !_machine && (!_loaded || (!_listHasValue && !_listHasError));
}

bool DedicatedMachineDetailModel::isGone() const
{
    return !_machine && _loaded && _listHasValue;
}

bool DedicatedMachineDetailModel::isFailed() const
{
    return !_machine && _loaded && !_listHasValue && _listHasError;
}

QString DedicatedMachineDetailModel::title() const
{
    return _machine ? dedicatedMachineTitle(*_machine, _catalog) : QString();
}

QString DedicatedMachineDetailModel::subtitle() const
{
    if (!_machine) {
        return {};
    }
    // The result looks like "Linode · #12 · ...". The separators keep their ordinary blanks, so a
    // narrow line wraps between the parts and not inside one.
    QStringList parts;
    const QString provider = dedicatedProviderName(_machine->kind);
    if (!provider.isEmpty()) {
        parts.append(unbroken(provider));
    }
    parts.append(unbroken(u"#"_s + QString::number(_machine->id)));
    if (_machine->createdAt > 0) {
        parts.append(
            unbroken(l10n::appLocalizations().dedicatedOpenedOn(dedicatedShortDate(_machine->createdAt, _now()))));
    }
    return parts.join(u" · "_s);
}

QString DedicatedMachineDetailModel::statusText() const
{
    return _machine ? dedicatedStatusText(dedicatedStatusView(*_machine).label) : QString();
}

QStringList DedicatedMachineDetailModel::sections() const
{
    if (!_machine) {
        return {};
    }
    const bool hasAddress = _machine->ipv4 || _machine->ipv6;
    QStringList list;
    // Active and blocked share one list, which a blocked machine starts with its reason. A setup
    // or a failure leaves out the address even if there is one, while the last three states show
    // the address or nothing.
    switch (_machine->status) {
    case DedicatedStatus::pending:
    case DedicatedStatus::provisioning:
        return {u"progress"_s, u"provisionHint"_s};
    case DedicatedStatus::active:
    case DedicatedStatus::blocked:
        if (_machine->status == DedicatedStatus::blocked) {
            list.append(u"blockReason"_s);
        }
        if (hasAddress) {
            list.append(u"ip"_s);
        }
        list.append({u"usage"_s, u"actions"_s});
        return list;
    case DedicatedStatus::failed:
        return {u"failure"_s};
    case DedicatedStatus::destroying:
    case DedicatedStatus::destroyed:
    case DedicatedStatus::unknown:
        break;
    }
    return hasAddress ? QStringList{u"ip"_s} : QStringList();
}

QString DedicatedMachineDetailModel::reasonText() const
{
    if (!_machine) {
        return {};
    }
    const std::optional<DedicatedReasonView> reason = dedicatedReason(*_machine, _now());
    return reason ? reason->text : QString();
}

QString DedicatedMachineDetailModel::reasonIcon() const
{
    const std::optional<DedicatedReasonView> reason = _machine ? dedicatedReason(*_machine, _now()) : std::nullopt;
    return reason ? reason->icon : QString();
}

// Without a reason this falls back to danger, unlike the status and usage tones, which fall back
// to normal; reasonText is empty then.
DedicatedTone DedicatedMachineDetailModel::reasonTone() const
{
    const std::optional<DedicatedReasonView> reason = _machine ? dedicatedReason(*_machine, _now()) : std::nullopt;
    return reason ? reason->tone : DedicatedTone::danger;
}

int DedicatedMachineDetailModel::statusToneValue() const
{
    return static_cast<int>(_machine ? dedicatedStatusView(*_machine).tone : DedicatedTone::normal);
}

DedicatedTone DedicatedMachineDetailModel::usageTone() const
{
    return _machine ? dedicated::usageTone(*_machine) : DedicatedTone::normal;
}

DedicatedStage DedicatedMachineDetailModel::stage() const
{
    return _machine && _machine->provisioning ? _machine->provisioning->stage : DedicatedStage::preparing;
}

// Computed from the clock at each read, so the text moves on only when changed causes another
// read, which the ticker does every second.
QString DedicatedMachineDetailModel::elapsedText() const
{
    if (!_machine || !_machine->provisioning) {
        return {};
    }
    return formatElapsed(elapsedSince(_machine->provisioning->startedAt, _now()));
}

bool DedicatedMachineDetailModel::isOverBudget() const
{
    return _machine && _machine->provisioning && dedicated::isOverBudget(*_machine->provisioning, _now());
}

QString DedicatedMachineDetailModel::periodLine() const
{
    if (!_machine) {
        return {};
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (!_machine->expiredAt) {
        return texts.dedicatedNeverExpires();
    }
    const QDateTime now = _now();
    const QString date = dedicatedShortDate(*_machine->expiredAt, now);
    // Calendar days, not hours: an expiry at 09:00 today still gives 0 at 23:00 and reads as
    // expiring; from tomorrow on it is -1 and the expired text is used.
    const qint64 days = remainingDays(_machine->expiredAt, now).value_or(0);
    if (days < 0) {
        return texts.dedicatedExpiredOn(date);
    }
    return texts.dedicatedExpiresOn(date) + u" · "_s + texts.dedicatedDaysLeft(QString::number(days));
}

// Also shown when renewal is on but not available, so that it can still be switched off.
bool DedicatedMachineDetailModel::isAutoRenewVisible() const
{
    return _machine && (_machine->autoRenewalAvailable || _machine->autoRenewal);
}

QString DedicatedMachineDetailModel::autoRenewHint() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return autoRenew() ? texts.dedicatedAutoRenewHint() : texts.dedicatedAutoRenewOffHint();
}

// Needs at least one renewal price, and gives way as soon as expired is among the block reasons,
// wherever it stands in the list.
bool DedicatedMachineDetailModel::isRenewVisible() const
{
    return _machine && !_machine->renewPrices.isEmpty()
           && !_machine->blockReasons.contains(DedicatedBlockReason::expired);
}

QString DedicatedMachineDetailModel::changeIpScope() const
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return _machine && ipChangeKeepsIpv6(_machine->kind) ? texts.dedicatedChangeIpV4Only()
                                                         : texts.dedicatedChangeIpBoth();
}

QString DedicatedMachineDetailModel::changeIpSubtitle() const
{
    if (!_machine) {
        return {};
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // One reading of the clock serves both the cooldown test and the countdown, so the two cannot
    // disagree. With availableAt 245 seconds away the text holds "4:05".
    const QDateTime now = _now();
    const IpChangeAvailability availability = ipChangeAvailability(*_machine, now);
    switch (availability.block) {
    case IpChangeBlock::none:
        return texts.dedicatedChangeIpRemaining(QString::number(availability.remaining)) + u" · "_s + changeIpScope();
    case IpChangeBlock::notActive:
        return texts.dedicatedChangeIpNotReady();
    case IpChangeBlock::limit:
        return texts.dedicatedChangeIpLimit(dedicatedShortDate(availability.resetsAt.toSecsSinceEpoch(), now));
    case IpChangeBlock::cooldown:
        return texts.dedicatedChangeIpCooldown(
            formatElapsed(std::chrono::milliseconds(now.msecsTo(availability.availableAt.value_or(now)))));
    }
    return {};
}

bool DedicatedMachineDetailModel::isChangeIpEnabled() const
{
    // The availability follows from the machine's data alone; the pending test adds a change just
    // asked for, which that data may not show yet.
    return _machine && ipChangeAvailability(*_machine, _now()).block == IpChangeBlock::none && !isIpChangePending();
}

// Pending has two phases. While _changeIp works, _changingIp decides; afterwards the mark does,
// until the machine reports a newer change, leaves the active status or has used up its budget of
// minutes.
bool DedicatedMachineDetailModel::isIpChangePending() const
{
    if (_changingIp) {
        return true;
    }
    if (!_ipChangeMark || !_machine || _machine->status != DedicatedStatus::active) {
        return false;
    }
    // With 500 as the previous time, a machine still at 500 has not shown the change and one at
    // 900 has. With no previous time, any ipChangedAt counts as the new change.
    const bool notShown =
        !_machine->ipChangedAt || (_ipChangeMark->previous && *_ipChangeMark->previous >= *_machine->ipChangedAt);
    // A request at second 1000 with a budget of 10 minutes is pending up to second 1599. The limit
    // keeps a change that never shows up from blocking the action for good.
    return notShown
           && _now().toSecsSinceEpoch() - _ipChangeMark->requestedAt < _machine->provisioningBudgetMinutes * 60;
}

QString DedicatedMachineDetailModel::countryCode() const
{
    return _machine ? _machine->regionCountry.value_or(QString()) : QString();
}

QString DedicatedMachineDetailModel::quotaText() const
{
    return _machine && _machine->quotaBytes > 0 ? u"/ "_s + formatBytes(_machine->quotaBytes) : QString();
}

QString DedicatedMachineDetailModel::resetText() const
{
    if (!_machine || !_machine->quotaResetAt || *_machine->quotaResetAt <= 0) {
        return {};
    }
    return l10n::appLocalizations().dedicatedResetsOn(dedicatedShortDate(*_machine->quotaResetAt, _now()));
}

// Uses the same day count as periodLine, so colour and text switch together at local midnight. A
// machine without an expiry counts as 0 days and is never expired.
bool DedicatedMachineDetailModel::isExpired() const
{
    return _machine && remainingDays(_machine->expiredAt, _now()).value_or(0) < 0;
}

QStringList DedicatedMachineDetailModel::progressHint() const
{
    if (!_machine) {
        return {};
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    if (isOverBudget()) {
        return {texts.dedicatedSlowerThanUsual()};
    }
    // The running setup's own budget comes first; the machine's general one stands in without
    // provisioning data, a case in which isOverBudget is false.
    const qint64 budget =
        _machine->provisioning ? _machine->provisioning->budgetMinutes : _machine->provisioningBudgetMinutes;
    return {texts.dedicatedUsuallyWithin(QString::number(budget)), texts.dedicatedCanLeave()};
}

void DedicatedMachineDetailModel::copyAddress(const QString &which)
{
    // Any name but "ipv6" is taken as IPv4. Without an address or a clipboard function the method
    // ends silently, so the notice never reports a copy that was not attempted.
    const bool v6 = which == u"ipv6"_s;
    const QString address = v6 ? ipv6() : ipv4();
    if (address.isEmpty() || !_copyText) {
        return;
    }
    _copyText(address);
    // The label is the same in every language.
    _notice(l10n::appLocalizations().dedicatedCopied(v6 ? u"IPv6"_s : u"IPv4"_s));
}

// Drops the text when the page is not shown, so an action may call this after a wait having tested
// only that the model still exists.
void DedicatedMachineDetailModel::_notice(const QString &text)
{
    if (_context.page.isShown()) {
        Q_EMIT message(text);
    }
}

void DedicatedMachineDetailModel::setAutoRenewal(bool value)
{
    common::detach(setAutoRenewalTask(value));
}

QCoro::Task<void> DedicatedMachineDetailModel::setAutoRenewalTask(bool value)
{
    return pageStep(this, _context.page, &_setAutoRenewal, _machineId, value);
}

QCoro::Task<void> DedicatedMachineDetailModel::_setAutoRenewal(QPointer<DedicatedMachineDetailModel> self,
                                                               PageLifetime page, qint64 id, bool value)
{
    // One request at a time: a second switch during the first is dropped, not queued.
    if (self->_autoRenewBusy) {
        co_return;
    }
    self->_autoRenewBusy = true;
    Q_EMIT self->changed();
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (!token) {
            // Thrown so that a missing login takes the same way as a failed request and ends in a
            // notice.
            throw common::Error(texts::notLoggedIn);
        }
        auto request = dedicatedServiceProvider()->setAutoRenewal(*token, value, id);
        const bool result = co_await std::move(request);
        // Stores the value the service answered, not the one asked for. This happens even if the
        // page has gone, since the state is shared and not the page's own.
        machinesNotifier()->updateMachine(
            id, [result](const DedicatedMachine &machine) { return machine.copyWith(result); });
    } catch (...) {
        if (self) {
            self->_notice(
                common::errorToMessage(std::current_exception(), l10n::appLocalizations().dedicatedActionFailed()));
        }
    }
    // Reached after a failure too: the rebuild then makes the page read autoRenewal again, still
    // at its old value.
    if (self && page.isShown()) {
        self->_autoRenewBusy = false;
        self->_rebuild();
    }
}

void DedicatedMachineDetailModel::changeIp()
{
    common::detach(changeIpTask());
}

void DedicatedMachineDetailModel::answerChangeIp(bool confirmed)
{
    // Stored before the close, because closing lets _changeIp go on, and that reads the answer.
    _changeIpAnswer = confirmed;
    if (_changeIpDialog) {
        _changeIpDialog->close();
    }
}

QCoro::Task<void> DedicatedMachineDetailModel::changeIpTask()
{
    if (!_machine) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    // The machine goes along as a copy, since _rebuild may replace or clear _machine while the
    // dialog is open.
    return pageStep(this, _context.page, &_changeIp, *_machine);
}

QCoro::Task<void> DedicatedMachineDetailModel::_changeIp(QPointer<DedicatedMachineDetailModel> self, PageLifetime page,
                                                         DedicatedMachine machine)
{
    if (self->_changingIp || ipChangeAvailability(machine, self->_now()).block != IpChangeBlock::none
        || !self->_context.dialogs) {
        co_return;
    }
    // Preset to no, so a dialog dismissed without a call of answerChangeIp changes nothing.
    self->_changeIpAnswer = false;
    // The page's model serves as the dialog's model too, which is how the dialog reaches
    // answerChangeIp.
    self->_changeIpDialog = self->_context.dialogs->showModal(routes::changeIpDialog, self);
    auto closed = self->_changeIpDialog->closed();
    co_await std::move(closed);
    if (!self || !page.isShown()) {
        co_return;
    }
    self->_changeIpDialog.reset();
    if (!self->_changeIpAnswer) {
        co_return;
    }
    self->_changingIp = true;
    self->_rebuild();
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (!token) {
            throw common::Error(texts::notLoggedIn);
        }
        auto request = dedicatedServiceProvider()->changeIp(*token, machine.id);
        co_await std::move(request);
        // The goal, like the mark below, takes ipChangedAt from the copy made before the request.
        // Read from _machine it could already be the new time, and the change would then never
        // look newer.
        providers::notifier(dedicatedSyncProvider)
            ->watch(machine.id, DedicatedSyncGoal::ipChanged(machine.ipChangedAt));
        auto refresh = machinesNotifier()->refreshMachines(true);
        // Set before the wait, so that rebuilds during the refresh already know it and the pending
        // state carries on when _changingIp falls.
        if (self && page.isShown()) {
            self->_ipChangeMark = IpChangeMark{self->_now().toSecsSinceEpoch(), machine.ipChangedAt};
        }
        co_await std::move(refresh);
    } catch (...) {
        if (self) {
            self->_notice(
                common::errorToMessage(std::current_exception(), l10n::appLocalizations().dedicatedActionFailed()));
        }
        // Detached because C++ allows no co_await inside a catch handler. The list is read again
        // since an error does not tell whether the address was changed.
        common::detach(machinesNotifier()->refreshMachines(true));
    }
    if (self && page.isShown()) {
        self->_changingIp = false;
        self->_rebuild();
    }
}

void DedicatedMachineDetailModel::renew()
{
    common::detach(renewTask());
}

QCoro::Task<void> DedicatedMachineDetailModel::renewTask()
{
    if (!_machine || !_context.dialogs) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return pageStep(this, _context.page, &_renew, *_machine);
}

QCoro::Task<void> DedicatedMachineDetailModel::_renew(QPointer<DedicatedMachineDetailModel> self, PageLifetime page,
                                                      DedicatedMachine machine)
{
    // The sheet has no parent and gets a lifetime of its own instead of the page's, so this
    // coroutine has to free it.
    auto *sheet = new DedicatedRenewSheetModel(machine, dedicatedMachineTitle(machine, self->_catalog),
                                               {self->_context.navigator, self->_context.dialogs, PageLifetime()});
    auto run = runSheet(self->_context.dialogs, routes::renewSheet, sheet);
    co_await std::move(run);
    const DedicatedRenewOutcome outcome = sheet->outcome();
    // Freed after its outcome is copied and before the page is tested, so a page that closed
    // meanwhile leaves no sheet behind.
    sheet->deleteLater();
    if (!self || !page.isShown() || !self->_context.navigator) {
        co_return;
    }
    switch (outcome.kind) {
    case DedicatedRenewOutcome::Kind::pay:
        // Nothing is paid here: the order's number, amount and description go to the payment page,
        // with the kind and the machine's id beside them.
        self->_context.navigator->push(routes::paymentPage, {{routes::tradeNoArgument, outcome.tradeNo},
                                                             {routes::amountArgument, outcome.amountYuan},
                                                             {routes::nameArgument, outcome.description},
                                                             {routes::kindArgument, u"dedicatedRenew"_s},
                                                             {routes::machineIdArgument, machine.id}});
        break;
    case DedicatedRenewOutcome::Kind::openOrders:
        self->_notice(l10n::appLocalizations().dedicatedOrderMaybeCreatedBody());
        self->_context.navigator->push(routes::orderRecordPage);
        break;
    case DedicatedRenewOutcome::Kind::none:
        break;
    }
}

void DedicatedMachineDetailModel::refund()
{
    common::detach(refundTask());
}

QCoro::Task<void> DedicatedMachineDetailModel::refundTask()
{
    if (!_machine || !_context.dialogs) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return pageStep(this, _context.page, &_refund, *_machine);
}

QCoro::Task<void> DedicatedMachineDetailModel::_refund(QPointer<DedicatedMachineDetailModel> self, PageLifetime page,
                                                       DedicatedMachine machine)
{
    // Put together before the sheet opens, while the model and its catalog are certain to be
    // there.
    const QString label = dedicatedMachineTitle(machine, self->_catalog) + u" · "_s + dedicatedOfferName(machine.name);
    auto *sheet = new DedicatedRefundSheetModel(machine, label,
                                                {self->_context.navigator, self->_context.dialogs, PageLifetime()});
    auto run = runSheet(self->_context.dialogs, routes::refundSheet, sheet);
    co_await std::move(run);
    // Read before the sheet is freed. No value leaves the page open as it was; a value closes it
    // with the notice below.
    const std::optional<qint64> cents = sheet->refundedCents();
    sheet->deleteLater();
    if (!cents || !self || !page.isShown()) {
        co_return;
    }
    // The page closes at once: its message bar would go with it, so the
    // notice goes to the window's status line.
    closePageWithMessage(self->_context, l10n::appLocalizations().dedicatedRefundDone(dedicatedYuan(*cents).mid(1)));
}

void DedicatedMachineDetailModel::openSupport()
{
    if (_context.navigator) {
        _context.navigator->push(routes::supportChatPage);
    }
}

} // namespace pannel::dedicated
