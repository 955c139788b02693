/*
 * Shows what a refund of one machine would return, then carries the refund out. The quote is
 * fetched in the background and the text getters turn it into display strings, which are empty
 * while there is no quote. Confirming reads the token again, requests the refund and then starts
 * the follow-up work on the machine and the balance. Both coroutines are static and reach the
 * model through a QPointer, because the sheet may be destroyed while they wait.
 */
#include "dedicated_refund_sheet.h"

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// The minus sign of the deductions (U+2212, not the hyphen).
const QString minus = QStringLiteral("\u2212");

} // namespace

DedicatedRefundSheetModel::DedicatedRefundSheetModel(DedicatedMachine machine, QString label,
                                                     DedicatedPageContext context, QObject *parent)
    : QObject(parent), _machine(std::move(machine)), _label(std::move(label)), _context(std::move(context))
{ }

DedicatedRefundSheetModel::~DedicatedRefundSheetModel()
{
    // _confirm tests this lifetime together with its QPointer before it touches the model again
    // after a wait.
    _context.page.end();
}

void DedicatedRefundSheetModel::start()
{
    retry();
}

void DedicatedRefundSheetModel::retry()
{
    _state = State::loading;
    _quote.reset();
    Q_EMIT changed();
    // The new number marks this load as the newest. When a second retry starts load 2 while load 1
    // still waits, load 1 finds 2 in _sequence and drops its answer, so an old quote can't replace
    // a newer one.
    common::detach(_load(QPointer(this), _machine.id, ++_sequence));
}

QCoro::Task<void> DedicatedRefundSheetModel::_load(QPointer<DedicatedRefundSheetModel> self, qint64 machineId,
                                                   int sequence)
{
    // Stays empty when there is no token or when a call throws; both end in the failed state, from
    // which retry() starts over.
    std::optional<DedicatedRefundQuote> quote;
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (token) {
            auto fetch = dedicatedServiceProvider()->refundQuote(*token, machineId);
            quote = co_await std::move(fetch);
        }
    } catch (...) {
        quote.reset();
    }
    if (!self || self->_sequence != sequence) {
        co_return;
    }
    self->_quote = quote;
    self->_state = quote ? State::loaded : State::failed;
    Q_EMIT self->changed();
}

QString DedicatedRefundSheetModel::denyText() const
{
    return _quote ? dedicatedRefundDenyText(_quote->denyReason) : QString();
}

QString DedicatedRefundSheetModel::paidText() const
{
    return _quote ? dedicatedYuan(_quote->paidAmount) : QString();
}

QString DedicatedRefundSheetModel::usedLabel() const
{
    return _quote ? l10n::appLocalizations().dedicatedRefundUsed(QString::number(_quote->usedDays)) : QString();
}

QString DedicatedRefundSheetModel::usedText() const
{
    if (!_quote) {
        return {};
    }
    // What remains of the payment after the setup fee and the refund, in cents: 10000 paid, 2000
    // fee and 5000 refunded leave 3000 used. Zero or a negative rest gives no text.
    const qint64 used = _quote->paidAmount - _quote->setupFee - _quote->refundAmount;
    return used >= 1 ? minus + dedicatedYuan(used) : QString();
}

QString DedicatedRefundSheetModel::feeText() const
{
    return _quote ? minus + dedicatedYuan(_quote->setupFee) : QString();
}

QString DedicatedRefundSheetModel::refundText() const
{
    return _quote ? dedicatedYuan(_quote->refundAmount) : QString();
}

void DedicatedRefundSheetModel::cancel()
{
    if (!_busy) {
        Q_EMIT closeRequested();
    }
}

void DedicatedRefundSheetModel::confirm()
{
    common::detach(confirmTask());
}

QCoro::Task<void> DedicatedRefundSheetModel::confirmTask()
{
    return pageStep(this, _context.page, &_confirm, _machine.id);
}

QCoro::Task<void> DedicatedRefundSheetModel::_confirm(QPointer<DedicatedRefundSheetModel> self, PageLifetime page,
                                                      qint64 machineId)
{
    // A second confirm ends here while the first runs. The flag is set before the first wait, so
    // no other call can get in between.
    if (self->_busy) {
        co_return;
    }
    self->_busy = true;
    self->_error.reset();
    Q_EMIT self->changed();
    try {
        auto read = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(read);
        if (!token) {
            // Thrown into the handler below, which turns it into the error text and clears the
            // busy flag.
            throw common::Error(texts::notLoggedIn);
        }
        auto refund = dedicatedServiceProvider()->refund(*token, machineId);
        const qint64 cents = co_await std::move(refund);
        // The refund has gone through by now, so these steps run even when the sheet is gone. They
        // use only machineId, not the model, and the reload of the list is not awaited, so it
        // doesn't delay closing.
        providers::notifier(dedicatedSyncProvider)->watch(machineId, DedicatedSyncGoal::gone());
        refreshDedicatedBalance();
        common::detach(providers::notifier(dedicatedProvider)->refreshMachines(true));
        if (self && page.isShown()) {
            // Stored before closeRequested is emitted, so that its receiver can read
            // refundedCents().
            self->_refunded = cents;
            self->_busy = false;
            Q_EMIT self->changed();
            Q_EMIT self->closeRequested();
        }
    } catch (...) {
        if (self && page.isShown()) {
            // The sheet stays open after a failure; with the flag cleared the user can confirm
            // again or cancel.
            self->_busy = false;
            self->_error =
                common::errorToMessage(std::current_exception(), l10n::appLocalizations().dedicatedActionFailed());
            Q_EMIT self->changed();
        }
    }
}

} // namespace pannel::dedicated
