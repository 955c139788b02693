/*
 * Runs the purchase of one offer: it tracks the region, the period and the agreement to the terms,
 * then places the order. The getters look the offer up in the shared catalog and fall back to the
 * one given to attach(), while _rebuild() refills both lists after a choice or a state change.
 * Submitting refreshes the catalog, checks the agreed terms version, orders and opens the payment;
 * when the outcome is uncertain it searches for the order first. _submitting keeps a second
 * submission out meanwhile, and since the page may close during a wait, the static steps hold the
 * model weakly.
 */
#include "dedicated_purchase_model.h"

#include <cmath>

#include "common/api_exception.h"
#include "common/common_print.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_notifier.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/dedicated/dedicated_region.h"
#include "pannel/dedicated/dedicated_terms_sheet.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

QString regionLabelOf(const DedicatedRegion &region)
{
    return dedicatedRegionLabel(region.city, region.countryCode, region.id);
}

} // namespace

// The role names are positional: the region roles follow the rows built in _rebuild(), the period
// roles those of periodPickerRows(). A change of order has to be made on both sides.
DedicatedPurchaseModel::DedicatedPurchaseModel(QObject *parent)
    : QObject(parent),
      _regions(new DedicatedListModel({"regionId", "title", "subtitle", "countryCode", "available", "selected"}, this)),
      _periods(new DedicatedPeriodListModel({"periodKey", "label", "priceText", "monthlyText", "selected"}, this))
{ }

DedicatedPurchaseModel::DedicatedPurchaseModel(DedicatedOffer offer, DedicatedCatalog catalog,
                                               DedicatedPageContext context, QObject *parent)
    : DedicatedPurchaseModel(parent)
{
    attach(std::move(context), std::move(offer), std::move(catalog));
}

// The offer and catalog are stored before anything is read, because _liveOffer() and _catalog()
// fall back to them while the shared state has no catalog. If no region is available, the region
// id stays unset and canBuy() stays false.
void DedicatedPurchaseModel::attach(DedicatedPageContext context, DedicatedOffer offer, DedicatedCatalog catalog)
{
    _offer = std::move(offer);
    _inputCatalog = std::move(catalog);
    _context = std::move(context);
    if (const std::optional<DedicatedRegion> region = _defaultRegion(_offer)) {
        _selectedRegionId = region->id;
    }
    _chosenPeriod = _shortestPeriod(_offer);
    // The listener ignores the states it is handed, as _rebuild() reads the notifier itself. The
    // explicit call after it fills the lists without waiting for a first change.
    _stateSubscription = providers::listen(dedicatedProvider, [this](const auto &, const auto &) { _rebuild(); });
    _rebuild();
}

DedicatedPurchaseModel::~DedicatedPurchaseModel()
{
    // Steps still waiting hold their own copy of the lifetime, and ending it here is what tells
    // them to stop.
    _context.page.end();
}

void DedicatedPurchaseModel::start()
{
    if (_context.page.isShown()) {
        common::detach(machinesNotifier()->refreshPendingOrders());
    }
}

DedicatedCatalog DedicatedPurchaseModel::_catalog() const
{
    const std::optional<DedicatedCatalog> current = machinesNotifier()->state().catalog.value();
    return current ? *current : _inputCatalog;
}

// The match is by id, so refreshed prices and regions replace those the page was opened with. An
// offer that has left the catalog is still shown as it was given to attach().
DedicatedOffer DedicatedPurchaseModel::_liveOffer() const
{
    for (const DedicatedOffer &offer : _catalog().offers) {
        if (offer.id == _offer.id) {
            return offer;
        }
    }
    return _offer;
}

// Two passes, so that the offer's own region wins over list order: with A and B both available and
// B the offer's region, B is returned although A comes first. Only when B is unavailable or not
// listed does the first available one count.
std::optional<DedicatedRegion> DedicatedPurchaseModel::_defaultRegion(const DedicatedOffer &offer)
{
    for (const DedicatedRegion &region : offer.regions) {
        if (region.id == offer.region && region.isAvailable()) {
            return region;
        }
    }
    for (const DedicatedRegion &region : offer.regions) {
        if (region.isAvailable()) {
            return region;
        }
    }
    return std::nullopt;
}

// A chosen region is returned even when it has become unavailable, so callers that order must
// check isAvailable() themselves. The default steps in only when nothing was chosen or the choice
// is no longer listed.
std::optional<DedicatedRegion> DedicatedPurchaseModel::_selectedRegion(const DedicatedOffer &offer) const
{
    for (const DedicatedRegion &region : offer.regions) {
        if (_selectedRegionId && region.id == *_selectedRegionId) {
            return region;
        }
    }
    return _defaultRegion(offer);
}

// Takes the first entry, so the result is the shortest period only as long as the price table is
// ordered by length.
std::optional<DedicatedPeriod> DedicatedPurchaseModel::_shortestPeriod(const DedicatedOffer &offer)
{
    if (offer.prices.isEmpty()) {
        return std::nullopt;
    }
    return offer.prices.first().first;
}

// The choice counts only while it has a price. _chosenPeriod itself is left alone, so it applies
// again if a later catalog prices that period once more.
std::optional<DedicatedPeriod> DedicatedPurchaseModel::_selectedPeriod(const DedicatedOffer &offer) const
{
    if (_chosenPeriod && priceOf(offer.prices, *_chosenPeriod)) {
        return _chosenPeriod;
    }
    return _shortestPeriod(offer);
}

// The first machine's budget stands for all of them; the default covers both a list not loaded yet
// and an empty one.
qint64 DedicatedPurchaseModel::_budgetMinutes() const
{
    const std::optional<QList<DedicatedMachine>> machines = machinesNotifier()->state().machines.value();
    if (machines && !machines->isEmpty()) {
        return machines->first().provisioningBudgetMinutes;
    }
    return limits::defaultBudgetMinutes;
}

QString DedicatedPurchaseModel::quotaLabel() const
{
    const DedicatedOffer offer = _liveOffer();
    return dedicatedOfferQuotaLabel(offer, _selectedRegion(offer), [](qint64 bytes) {
        return l10n::appLocalizations().dedicatedQuotaPerMonth(formatBytes(bytes));
    });
}

// Compares against the rows now in the list, so it is right only after _rebuild() has run. With 12
// regions and 5 rows shown, the text names 12, the full count.
QString DedicatedPurchaseModel::showAllText() const
{
    const DedicatedOffer offer = _liveOffer();
    if (_regions->rowCount() >= offer.regions.size()) {
        return {};
    }
    return l10n::appLocalizations().dedicatedShowAllCountries(QString::number(offer.regions.size()));
}

QString DedicatedPurchaseModel::notice() const
{
    return l10n::appLocalizations().dedicatedBuyNotice(QString::number(_budgetMinutes()),
                                                       common::cenToYuanStr(_catalog().setupFee));
}

// A missing region or period is left out before joining, so no separator is left dangling.
QString DedicatedPurchaseModel::summary() const
{
    const DedicatedOffer offer = _liveOffer();
    QStringList parts;
    if (const std::optional<DedicatedRegion> region = _selectedRegion(offer)) {
        parts.append(regionLabelOf(*region));
    }
    if (const std::optional<DedicatedPeriod> period = _selectedPeriod(offer)) {
        parts.append(dedicatedPeriodLabel(*period));
    }
    return parts.join(u" · "_s);
}

QString DedicatedPurchaseModel::priceText() const
{
    const DedicatedOffer offer = _liveOffer();
    const std::optional<DedicatedPeriod> period = _selectedPeriod(offer);
    const std::optional<qint64> price = period ? priceOf(offer.prices, *period) : std::nullopt;
    return price ? dedicatedYuan(*price) : u"--"_s;
}

// The agreement is held as a terms version, and having one means agreed. A terms error blocks
// buying until _loadTerms() succeeds and clears it.
bool DedicatedPurchaseModel::canBuy() const
{
    const DedicatedOffer offer = _liveOffer();
    const std::optional<DedicatedRegion> region = _selectedRegion(offer);
    const std::optional<DedicatedPeriod> period = _selectedPeriod(offer);
    return _agreedTermsVersion && region && region->isAvailable() && period && priceOf(offer.prices, *period)
           && !_submitting && !_termsError;
}

void DedicatedPurchaseModel::_rebuild()
{
    const DedicatedOffer offer = _liveOffer();
    const std::optional<DedicatedRegion> selected = _selectedRegion(offer);
    qsizetype selectedIndex = -1;
    for (qsizetype i = 0; i < offer.regions.size(); ++i) {
        if (selected && offer.regions.at(i).id == selected->id) {
            selectedIndex = i;
        }
    }
    // The list is shortened only if the selected region stays visible: a selection at or past the
    // limit shows the whole list. With nothing selected the index is -1, which still allows the
    // cut.
    const bool cut = offer.regions.size() > limits::collapsedRegions && !_allRegionsShown
                     && selectedIndex < limits::collapsedRegions;
    QList<DedicatedListModel::Row> regionRows;
    for (qsizetype i = 0; i < offer.regions.size() && (!cut || i < limits::collapsedRegions); ++i) {
        const DedicatedRegion &region = offer.regions.at(i);
        QString title = dedicatedCountryName(region.countryCode);
        QString subtitle = dedicatedCityName(region.city);
        // Without a country name the city moves up into the title, and without either the region
        // id is used, so the subtitle is cleared to avoid showing the city twice.
        if (title.isEmpty()) {
            title = subtitle.isEmpty() ? region.id : subtitle;
            subtitle.clear();
        }
        regionRows.append({region.id, title, subtitle, region.countryCode.value_or(QString()), region.isAvailable(),
                           i == selectedIndex});
    }
    _regions->setRows(std::move(regionRows));

    _periods->setRows(periodPickerRows(offer.prices, _selectedPeriod(offer)));
    // Emitted after both lists are filled, because showAllText() depends on the row count.
    Q_EMIT changed();
}

// An unknown or unavailable id changes nothing, and the earlier selection stays.
void DedicatedPurchaseModel::selectRegion(const QString &regionId)
{
    for (const DedicatedRegion &region : _liveOffer().regions) {
        if (region.id == regionId && region.isAvailable()) {
            _selectedRegionId = regionId;
            _rebuild();
            return;
        }
    }
}

// An unknown key is ignored. A known period without a price is stored, but _selectedPeriod() then
// falls back to the first priced one.
void DedicatedPurchaseModel::selectPeriod(const QString &key)
{
    if (const std::optional<DedicatedPeriod> period = periodFromApi(key)) {
        _chosenPeriod = period;
        _rebuild();
    }
}

void DedicatedPurchaseModel::showAllRegions()
{
    _allRegionsShown = true;
    _rebuild();
}

void DedicatedPurchaseModel::toggleAgree(bool value)
{
    // The agreement must not be withdrawn during a submission: _submit() reads the version again
    // after the catalog refresh and relies on it being set.
    if (_submitting) {
        return;
    }
    _agreedTermsVersion = value ? std::optional<qint64>(_catalog().termsVersion) : std::nullopt;
    Q_EMIT changed();
}

void DedicatedPurchaseModel::toggleAgreeFromText()
{
    toggleAgree(!_agreedTermsVersion);
}

void DedicatedPurchaseModel::_snack(const QString &text)
{
    if (_context.page.isShown()) {
        Q_EMIT message(text);
    }
}

// The amount is passed in yuan, so callers divide their cents by 100. Page lifetime is not checked
// here; callers do that first.
void DedicatedPurchaseModel::_openPayment(const QString &tradeNo, const QString &description, double amountYuan)
{
    if (_context.navigator) {
        _context.navigator->push(routes::paymentPage, {{routes::tradeNoArgument, tradeNo},
                                                       {routes::amountArgument, amountYuan},
                                                       {routes::nameArgument, description},
                                                       {routes::kindArgument, u"dedicatedNew"_s}});
    }
}

void DedicatedPurchaseModel::_openOrderList()
{
    if (_context.navigator && _context.page.isShown()) {
        _context.navigator->push(routes::orderRecordPage);
    }
}

QCoro::Task<DedicatedTerms> DedicatedPurchaseModel::loadTerms()
{
    return pageStep(this, _context.page, &_loadTerms);
}

// Loads the terms for the sheet and notes their version for openTermsTask(). The terms are
// returned even if the page has closed during the wait; only the changes to the model are skipped
// then.
QCoro::Task<DedicatedTerms> DedicatedPurchaseModel::_loadTerms(QPointer<DedicatedPurchaseModel> self, PageLifetime page)
{
    if (!self) {
        throw common::Error(texts::notLoggedIn);
    }
    auto read = dedicatedTokenProvider()();
    const std::optional<QString> token = co_await std::move(read);
    if (!token) {
        throw common::Error(texts::notLoggedIn);
    }
    try {
        auto fetch = dedicatedServiceProvider()->terms(*token);
        const DedicatedTerms terms = co_await std::move(fetch);
        if (self && page.isShown()) {
            self->_loadedTermsVersion = terms.version;
            if (self->_termsError) {
                self->_termsError.reset();
                Q_EMIT self->changed();
            }
        }
        co_return terms;
    } catch (const common::ApiException &error) {
        // A 422 answer is kept as the terms error, which turns canBuy() off. Other failures leave
        // the model as it was, and each one is rethrown so that the caller sees it.
        if (error.statusCode() == 422 && self && page.isShown()) {
            self->_termsError =
                common::errorToMessage(std::current_exception(), l10n::appLocalizations().dedicatedTermsEmpty());
            Q_EMIT self->changed();
        }
        throw;
    }
}

void DedicatedPurchaseModel::openTerms()
{
    common::detach(openTermsTask());
}

QCoro::Task<void> DedicatedPurchaseModel::openTermsTask()
{
    if (_submitting || !_context.dialogs) {
        co_return;
    }
    QPointer<DedicatedPurchaseModel> self(this);
    const PageLifetime page = _context.page;
    // Cleared so that a version loaded by an earlier opening cannot be recorded as the one agreed
    // to now.
    _loadedTermsVersion.reset();
    auto sheet = runTermsSheet(_context.dialogs, [self, page] { return _loadTerms(self, page); });
    const bool agreed = co_await std::move(sheet);
    if (agreed && self && page.isShown()) {
        // The version that was loaded takes precedence over the catalog's: if the catalog still
        // says 3 and the sheet loaded 4, 4 is recorded, and a catalog refreshed to 4 then asks for
        // no new agreement.
        self->_agreedTermsVersion = self->_loadedTermsVersion.value_or(self->_catalog().termsVersion);
        Q_EMIT self->changed();
    }
}

void DedicatedPurchaseModel::submit()
{
    common::detach(submitTask());
}

QCoro::Task<void> DedicatedPurchaseModel::submitTask()
{
    return pageStep(this, _context.page, &_submit);
}

// Static, with a weak pointer, because the model can be destroyed at any wait. After each wait
// alive() has to be checked before self is used, and each way out on a living page has to go
// through finish(), or _submitting would stay set and buying stay blocked.
QCoro::Task<void> DedicatedPurchaseModel::_submit(QPointer<DedicatedPurchaseModel> self, PageLifetime page)
{
    const auto alive = [&] { return self && page.isShown(); };
    {
        const DedicatedOffer offer = self->_liveOffer();
        const std::optional<DedicatedRegion> region = self->_selectedRegion(offer);
        if (!self->_agreedTermsVersion || self->_submitting || !region || !region->isAvailable()
            || !self->_selectedPeriod(offer)) {
            co_return;
        }
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Set before the first wait, so that a second tap stops at the check above.
    self->_submitting = true;
    self->_rebuild();
    const auto finish = [&] {
        if (alive()) {
            self->_submitting = false;
            self->_rebuild();
        }
    };
    try {
        auto refresh = machinesNotifier()->refreshCatalog();
        const bool refreshed = co_await std::move(refresh);
        if (!alive()) {
            co_return;
        }
        if (!refreshed) {
            self->_snack(texts.dedicatedActionFailed());
            finish();
            co_return;
        }
        const qint64 termsVersion = self->_catalog().termsVersion;
        // Agreement to an older version does not carry over: with 3 agreed and 4 in the refreshed
        // catalog, it is dropped and the user is asked again. An equal or lower catalog version
        // passes.
        if (termsVersion > *self->_agreedTermsVersion) {
            self->_agreedTermsVersion.reset();
            self->_snack(texts.dedicatedTermsReagree(QString::number(termsVersion)));
            finish();
            co_return;
        }
        // Read after the refresh and kept in locals, so the order, its description and the amount
        // to pay all rest on the same choice even if the selection or catalog changes during the
        // waits below.
        const DedicatedOffer offer = self->_liveOffer();
        const std::optional<DedicatedRegion> region = self->_selectedRegion(offer);
        const std::optional<DedicatedPeriod> period = self->_selectedPeriod(offer);
        const std::optional<qint64> price = period ? priceOf(offer.prices, *period) : std::nullopt;
        auto readToken = dedicatedTokenProvider()();
        const std::optional<QString> token = co_await std::move(readToken);
        if (!alive()) {
            co_return;
        }
        if (!region || !region->isAvailable() || !period || !price || !token) {
            self->_snack(texts.planDetailOrderCreateFailed());
            finish();
            co_return;
        }
        const QString description =
            texts.dedicatedOrderDescription(regionLabelOf(*region), dedicatedPeriodLabel(*period));
        // The pending orders from before the attempt, handed to the recovery for comparison. A
        // failed fetch leaves this unset, which differs from an empty list, and does not stop the
        // order.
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
        const qint64 since = dedicatedClockProvider()().toSecsSinceEpoch();
        // The error is carried out of the handler because co_await is not allowed inside a catch
        // block, and the recovery has to wait.
        std::exception_ptr failure;
        QString tradeNo;
        try {
            auto order = dedicatedServiceProvider()->order(*token, offer.id, *period, region->id);
            tradeNo = co_await std::move(order);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // Runs even if the page has closed, since the order now exists and the shared state
            // should show it.
            common::detach(machinesNotifier()->refreshPendingOrders());
            finish();
            if (alive()) {
                self->_openPayment(tradeNo, description, double(*price) / 100.0);
            }
            co_return;
        }
        // The order may have been created although the call failed, so the recovery looks for it
        // before anything is reported as failed.
        if (isUncertainOrderError(failure)) {
            auto recover = _recoverAfterTimeout(self, RecoveryRequest{*token, *price, known, offer.name, since, page},
                                                failure, description, offer.name, *period);
            const std::function<void()> then = co_await std::move(recover);
            // The page is unlocked before the follow-up runs, so the order list or dialog does not
            // open over a page that is still submitting.
            finish();
            if (alive() && then) {
                then();
            }
            co_return;
        }
        if (alive()) {
            self->_snack(common::errorToMessage(failure, texts.planDetailOrderCreateFailed()));
        }
        // The new catalog reaches the page through the listener set in attach(), so this step need
        // not wait for it.
        common::detach(machinesNotifier()->refreshCatalog());
        finish();
    } catch (const std::exception &error) {
        // Reached by errors outside the inner handlers, such as a failed token read. The page is
        // unlocked and the error logged, without a message to the user.
        finish();
        common::commonPrint().log(u"dedicated order failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

// Turns the search result into a message and a follow-up for _submit() to run once the page is
// unlocked. An empty function means there is nothing more to do.
QCoro::Task<std::function<void()>> DedicatedPurchaseModel::_recoverAfterTimeout(QPointer<DedicatedPurchaseModel> self,
                                                                                RecoveryRequest request,
                                                                                std::exception_ptr error,
                                                                                QString description, QString offerName,
                                                                                DedicatedPeriod period)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // Copied before the request is moved away on the next line.
    const PageLifetime page = request.page;
    auto search = recoverUncertainOrder(std::move(request));
    const RecoveryResult result = co_await std::move(search);
    if (!self || !page.isShown()) {
        co_return std::function<void()>();
    }
    switch (result.kind) {
    case RecoveryKind::noKnownOrders:
    case RecoveryKind::severalCandidates:
        self->_snack(texts.dedicatedOrderMaybeCreatedBody());
        co_return [self] {
            if (self) {
                self->_openOrderList();
            }
        };
    case RecoveryKind::refetchFailed:
        self->_snack(texts.dedicatedOrderMaybeCreatedBody());
        co_return std::function<void()>();
    case RecoveryKind::noCandidate:
        // No matching order was found, so the original error is reported as a plain failure.
        self->_snack(common::errorToMessage(error, texts.planDetailOrderCreateFailed()));
        co_return std::function<void()>();
    case RecoveryKind::oneCandidate:
        // The values are captured by copy because the function runs after this coroutine and its
        // parameters are gone.
        co_return [self, order = *result.order, description, offerName, period] {
            if (self) {
                // Detached, so the submission ends without waiting for the user's answer to the
                // dialog.
                common::detach(_confirmFoundOrder(self, order, description, offerName, period));
            }
        };
    case RecoveryKind::pageClosed:
        break;
    }
    co_return std::function<void()>();
}

QCoro::Task<void> DedicatedPurchaseModel::_confirmFoundOrder(QPointer<DedicatedPurchaseModel> self, store::Order order,
                                                             QString description, QString offerName,
                                                             DedicatedPeriod period)
{
    if (!self || !self->_context.dialogs) {
        co_return;
    }
    const PageLifetime page = self->_context.page;
    const FoundOrderText text = foundOrderText(order, offerName, period);
    self->_foundOrderName = text.name;
    self->_foundOrderLine = text.line;
    self->_foundOrderCreated = text.created;
    // Reset before the dialog opens, so closing it without an answer counts as no, even if an
    // earlier dialog was answered yes.
    self->_foundOrderAnswer = false;
    Q_EMIT self->foundOrderChanged();
    self->_foundOrderDialog = self->_context.dialogs->showModal(routes::foundOrderDialog, self);
    auto closed = self->_foundOrderDialog->closed();
    co_await std::move(closed);
    if (!self || !page.isShown()) {
        co_return;
    }
    self->_foundOrderDialog.reset();
    // The amount comes from the found order's text, not from the offer's current price. An order
    // without a trade number cannot be paid from here.
    if (self->_foundOrderAnswer && order.tradeNo) {
        self->_openPayment(*order.tradeNo, description, double(text.cents) / 100.0);
    }
}

void DedicatedPurchaseModel::answerFoundOrder(bool pay)
{
    // Stored before closing, because the close resumes _confirmFoundOrder(), which reads the
    // answer.
    _foundOrderAnswer = pay;
    if (_foundOrderDialog) {
        _foundOrderDialog->close();
    }
}

} // namespace pannel::dedicated
