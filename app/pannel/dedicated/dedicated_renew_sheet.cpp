/*
 * Takes one machine's renewal from the choice of a period to an outcome the sheet closes with. A
 * submission refreshes the catalog, checks the agreed terms version, reads the token, notes the
 * pending orders and then asks for the renewal. Success closes with the trade number, while an
 * uncertain failure goes through _recover() and, if one order matches, _confirmFoundOrder(). The
 * coroutines hold the model by QPointer and check it together with the page before touching it
 * after a wait, because either may be gone by then.
 */
#include "dedicated_renew_sheet.h"

#include "common/api_exception.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/dedicated/dedicated_terms_sheet.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

DedicatedRenewSheetModel::DedicatedRenewSheetModel(DedicatedMachine machine, QString title,
                                                   DedicatedPageContext context, QObject *parent)
    : QObject(parent),
      _machine(std::move(machine)),
      _title(std::move(title)),
      _context(std::move(context)),
      _periods(new DedicatedPeriodListModel({"periodKey", "label", "priceText", "monthlyText", "selected"}, this))
{
    // The first listed price is preselected. With no prices _period stays unset, so _price() is
    // empty and canPay() stays false.
    if (!_machine.renewPrices.isEmpty()) {
        _period = _machine.renewPrices.first().first;
    }
    _rebuild();
}

DedicatedRenewSheetModel::~DedicatedRenewSheetModel()
{
    // Coroutines may still be suspended here; ending the page is what their isShown() checks look
    // for.
    _context.page.end();
}

void DedicatedRenewSheetModel::start()
{
    if (!_context.page.isShown()) {
        return;
    }
    common::detach(machinesNotifier()->refreshPendingOrders());
    // The catalog carries the terms version that an agreement is recorded with, so one is fetched
    // when none is held.
    if (!machinesNotifier()->state().catalog.hasValue()) {
        common::detach(machinesNotifier()->refreshCatalog());
    }
}

QString DedicatedRenewSheetModel::subtitle() const
{
    if (!_machine.expiredAt) {
        return _title;
    }
    return _title + u" · "_s
           + l10n::appLocalizations().dedicatedExpiresOn(
               dedicatedShortDate(*_machine.expiredAt, dedicatedClockProvider()()));
}

qint64 DedicatedRenewSheetModel::_currentTermsVersion() const
{
    const std::optional<DedicatedCatalog> catalog = machinesNotifier()->state().catalog.value();
    // Without a catalog the version is 0. An agreement given then is recorded as 0, and a
    // submission that finds version 3 sees 0 < 3 and asks again.
    return catalog ? catalog->termsVersion : 0;
}

std::optional<qint64> DedicatedRenewSheetModel::_price() const
{
    return _period ? priceOf(_machine.renewPrices, *_period) : std::nullopt;
}

QString DedicatedRenewSheetModel::priceText() const
{
    const std::optional<qint64> price = _price();
    return price ? dedicatedYuan(*price) : u"--"_s;
}

bool DedicatedRenewSheetModel::canPay() const
{
    // The agreement is tested for presence, not value, so an agreed version of 0 still enables
    // payment here; the version itself is checked in _submit().
    return _agreedTermsVersion && _price() && !_submitting;
}

void DedicatedRenewSheetModel::_rebuild()
{
    _periods->setRows(periodPickerRows(_machine.renewPrices, _period));
    Q_EMIT changed();
}

void DedicatedRenewSheetModel::selectPeriod(const QString &key)
{
    const std::optional<DedicatedPeriod> period = periodFromApi(key);
    // An unknown key or a period without a price leaves the selection as it was. The choice is
    // frozen while submitting, because _submit() works on copies of the period and price.
    if (_submitting || !period || !priceOf(_machine.renewPrices, *period)) {
        return;
    }
    _period = period;
    _rebuild();
}

void DedicatedRenewSheetModel::toggleAgree(bool value)
{
    if (_submitting) {
        return;
    }
    // The version is stored instead of a plain flag, so that _submit() can tell an agreement to
    // older terms from a current one.
    _agreedTermsVersion = value ? std::optional<qint64>(_currentTermsVersion()) : std::nullopt;
    _error.reset();
    Q_EMIT changed();
}

void DedicatedRenewSheetModel::toggleAgreeFromText()
{
    toggleAgree(!_agreedTermsVersion);
}

void DedicatedRenewSheetModel::openTerms()
{
    common::detach(openTermsTask());
}

QCoro::Task<DedicatedTerms> DedicatedRenewSheetModel::_loadTerms(QPointer<DedicatedRenewSheetModel> self,
                                                                 PageLifetime page)
{
    auto read = dedicatedTokenProvider()();
    const std::optional<QString> token = co_await std::move(read);
    if (!token) {
        throw common::Error(texts::notLoggedIn);
    }
    auto fetch = dedicatedServiceProvider()->terms(*token);
    const DedicatedTerms terms = co_await std::move(fetch);
    // The version is noted only for a sheet that is still open, but the terms are returned in
    // either case to whoever awaits them.
    if (self && page.isShown()) {
        self->_loadedTermsVersion = terms.version;
    }
    co_return terms;
}

QCoro::Task<void> DedicatedRenewSheetModel::openTermsTask()
{
    if (_submitting) {
        co_return;
    }
    QPointer<DedicatedRenewSheetModel> self(this);
    const PageLifetime page = _context.page;
    // Cleared first, so that an agreement after a load that failed cannot pick up the version of
    // an earlier opening.
    _loadedTermsVersion.reset();
    auto sheet = runTermsSheet(_context.dialogs, [self, page] { return _loadTerms(self, page); });
    const bool agreed = co_await std::move(sheet);
    if (agreed && self && page.isShown()) {
        // The version of the loaded text wins over the catalog's. If the text was version 5 and
        // the held catalog says 4, the agreement is to 5 and passes the later check against 4.
        self->_agreedTermsVersion = self->_loadedTermsVersion.value_or(self->_currentTermsVersion());
        self->_error.reset();
        Q_EMIT self->changed();
    }
}

void DedicatedRenewSheetModel::_close(DedicatedRenewOutcome outcome)
{
    if (!_context.page.isShown()) {
        return;
    }
    // The outcome is stored before the signal, since a receiver reads it through outcome().
    _outcome = std::move(outcome);
    Q_EMIT closeRequested();
}

void DedicatedRenewSheetModel::submit()
{
    common::detach(submitTask());
}

QCoro::Task<void> DedicatedRenewSheetModel::submitTask()
{
    return pageStep(this, _context.page, &_submit);
}

QCoro::Task<void> DedicatedRenewSheetModel::_submit(QPointer<DedicatedRenewSheetModel> self, PageLifetime page)
{
    // The captured references point at this coroutine's own parameters, which live in its frame
    // across the waits.
    const auto alive = [&] { return self && page.isShown(); };
    // Copied before the first wait, so the request, the description and the amount to pay all
    // concern the same period.
    const std::optional<qint64> agreed = self->_agreedTermsVersion;
    const std::optional<DedicatedPeriod> period = self->_period;
    const std::optional<qint64> price = self->_price();
    if (!agreed || !period || !price || self->_submitting) {
        co_return;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Set before the first wait: a second submit() then returns at the check above instead of
    // creating another order.
    self->_submitting = true;
    self->_error.reset();
    Q_EMIT self->changed();
    const auto finish = [&] {
        if (alive()) {
            self->_submitting = false;
            Q_EMIT self->changed();
        }
    };
    // The text is set before finish(), so a single changed() delivers both the error and the end
    // of the submission.
    const auto fail = [&](const QString &text) {
        if (alive()) {
            self->_error = text;
        }
        finish();
    };
    try {
        // The terms may have changed while the sheet was open, so the agreement is compared with a
        // fresh catalog and not with the one held.
        auto refresh = machinesNotifier()->refreshCatalog();
        const bool refreshed = co_await std::move(refresh);
        if (!alive()) {
            co_return;
        }
        if (!refreshed) {
            fail(texts.dedicatedActionFailed());
            co_return;
        }
        const qint64 version = self->_currentTermsVersion();
        // Only an older agreement is refused: agreed 2 against version 3 is cleared and asked for
        // again, while agreed 3 or 4 goes on.
        if (*agreed < version) {
            self->_agreedTermsVersion.reset();
            fail(texts.dedicatedTermsReagree(QString::number(version)));
            co_return;
        }
        auto readToken = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(readToken);
        if (!alive()) {
            co_return;
        }
        if (!token) {
            fail(texts.planDetailOrderCreateFailed());
            co_return;
        }
        const QString description = texts.dedicatedOrderDescription(self->_title, dedicatedPeriodLabel(*period));
        // The orders pending before the request let the recovery tell a new order from an old one.
        // A failed fetch does not stop the renewal; it leaves nullopt, which is distinct from an
        // empty list.
        std::optional<QList<store::Order>> known;
        try {
            auto fetch = dedicatedPendingOrdersFetcherProvider()(*token);
            known = co_await std::move(fetch);
        } catch (...) {
            known.reset();
        }
        if (!alive()) {
            co_return;
        }
        const qint64 startedAt = dedicatedClockProvider()().toSecsSinceEpoch();
        const qint64 machineId = self->_machine.id;
        const QString planName = dedicatedOfferName(self->_machine.name);
        // The exception is kept and handled below, because C++ does not allow co_await inside a
        // catch block and the recovery has to wait.
        std::exception_ptr failure;
        QString tradeNo;
        try {
            auto renew = dedicatedServiceProvider()->renew(*token, machineId, *period);
            tradeNo = co_await std::move(renew);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // Started even if the sheet is gone, since the order now exists and the pending list
            // is out of date.
            common::detach(machinesNotifier()->refreshPendingOrders());
            // Submitting ends before the close request, because the sheet cannot be closed while
            // it is set.
            finish();
            if (alive()) {
                // Prices are in cents and the outcome in yuan: 12900 becomes 129.0.
                self->_close({DedicatedRenewOutcome::Kind::pay, tradeNo, double(*price) / 100.0, description});
            }
            co_return;
        }
        // An uncertain error means the order may exist despite the failure, so it goes to the
        // recovery. Other errors reload the machines and show their message.
        const bool uncertain = isUncertainOrderError(failure);
        if (!uncertain) {
            common::detach(machinesNotifier()->refreshMachines(true));
        }
        if (!alive()) {
            co_return;
        }
        std::function<void()> then;
        if (uncertain) {
            auto recover = _recover(self, RecoveryRequest{*token, *price, known, planName, startedAt, page}, failure,
                                    description, *period);
            then = co_await std::move(recover);
        } else {
            // No signal is needed here, as finish() below emits changed().
            self->_error = common::errorToMessage(failure, texts.planDetailOrderCreateFailed());
        }
        finish();
        // The follow-up may close the sheet or open a dialog, so it runs after finish() has ended
        // the submission.
        if (alive() && then) {
            then();
        }
    } catch (const std::exception &error) {
        // Without this an exception from the catalog or token step would leave the sheet locked in
        // its submitting state.
        finish();
        common::commonPrint().log(u"dedicated renewal failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

// Returns the next step instead of taking it, so that the caller can end the submission first. An
// empty function means there is nothing more to do; any error text has then already been set.
QCoro::Task<std::function<void()>> DedicatedRenewSheetModel::_recover(QPointer<DedicatedRenewSheetModel> self,
                                                                      RecoveryRequest request, std::exception_ptr error,
                                                                      QString description, DedicatedPeriod period)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Copied before the request is moved into the search.
    const PageLifetime page = request.page;
    const auto openOrders = [self] {
        if (self) {
            self->_close({DedicatedRenewOutcome::Kind::openOrders, {}, 0, {}});
        }
    };
    auto search = recoverUncertainOrder(std::move(request));
    const RecoveryResult result = co_await std::move(search);
    if (!self || !page.isShown()) {
        co_return std::function<void()>();
    }
    switch (result.kind) {
    // With nothing to compare against, or several possible orders, the choice is left to the user
    // in the order list.
    case RecoveryKind::noKnownOrders:
    case RecoveryKind::severalCandidates:
        co_return openOrders;
    case RecoveryKind::refetchFailed:
        self->_error = texts.dedicatedOrderMaybeCreatedBody();
        co_return std::function<void()>();
    // The search found no order, so the original failure is shown as an ordinary one.
    case RecoveryKind::noCandidate:
        self->_error = common::errorToMessage(error, texts.planDetailOrderCreateFailed());
        co_return std::function<void()>();
    case RecoveryKind::oneCandidate:
        // The order is captured by value because `result` ends with this coroutine, before the
        // step runs.
        co_return [self, order = *result.order, description, period] {
            if (self) {
                common::detach(_confirmFoundOrder(self, order, description, period));
            }
        };
    case RecoveryKind::pageClosed:
        break;
    }
    co_return std::function<void()>();
}

QCoro::Task<void> DedicatedRenewSheetModel::_confirmFoundOrder(QPointer<DedicatedRenewSheetModel> self,
                                                               store::Order order, QString description,
                                                               DedicatedPeriod period)
{
    if (!self || !self->_context.dialogs) {
        co_return;
    }
    const PageLifetime page = self->_context.page;
    const FoundOrderText text = foundOrderText(order, dedicatedOfferName(self->_machine.name), period);
    self->_foundOrderName = text.name;
    self->_foundOrderLine = text.line;
    self->_foundOrderCreated = text.created;
    // Reset before the dialog opens, so that closing it without an answer counts as a refusal.
    self->_foundOrderAnswer = false;
    Q_EMIT self->foundOrderChanged();
    self->_foundOrderDialog = self->_context.dialogs->showModal(routes::foundOrderDialog, self);
    auto closed = self->_foundOrderDialog->closed();
    co_await std::move(closed);
    if (!self || !page.isShown()) {
        co_return;
    }
    self->_foundOrderDialog.reset();
    // The amount comes from the found order's text and not from the price selected in the sheet.
    if (self->_foundOrderAnswer && order.tradeNo) {
        self->_close({DedicatedRenewOutcome::Kind::pay, *order.tradeNo, double(text.cents) / 100.0, description});
    }
}

void DedicatedRenewSheetModel::answerFoundOrder(bool pay)
{
    // Stored before closing, because _confirmFoundOrder() reads the answer as soon as the dialog
    // reports that it has closed.
    _foundOrderAnswer = pay;
    if (_foundOrderDialog) {
        _foundOrderDialog->close();
    }
}

} // namespace pannel::dedicated
