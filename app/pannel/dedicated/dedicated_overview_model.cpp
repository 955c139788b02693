/*
 * Turns the shared dedicated state into what the overview page shows: rows for machines and
 * offers, section states and texts. After attach, each state change arrives in _onState, which
 * stores it, adjusts the polling, rebuilds both row lists and announces the change. A periodic
 * ticker rebuilds the machine rows in between, as long as a card shows something that moves with
 * time. User actions go the other way, to the notifier for refreshes or to the navigator for
 * pages. Work that ends later checks through a QPointer that the model still exists.
 */
#include "dedicated_overview_model.h"

#include <algorithm>

#include <QtCore/QTimer>

#include "common/extensions.h"
#include "common/future_ext.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_card.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/dedicated/dedicated_display.h"
#include "pannel/dedicated/dedicated_pricing.h"
#include "pannel/dedicated/dedicated_region.h"
#include "pannel/dedicated/dedicated_sync_watcher.h"
#include "pannel/pay_order.h"
#include "providers/container.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

// The summary line of an offer card: its countries, then its quota.
QString offerSummary(const DedicatedOffer &offer, const QStringList &countries)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    QStringList parts;
    // One country is named, several are only counted, and with none the part is left out, so the
    // separator never stands alone.
    if (countries.size() == 1) {
        parts.append(dedicatedCountryName(countries.first()));
    } else if (countries.size() > 1) {
        parts.append(texts.dedicatedCountries(countries.size()));
    }
    // The quota label gets a region only when the offer has exactly one, as otherwise no single
    // region speaks for the offer.
    const std::optional<DedicatedRegion> onlyRegion =
        offer.regions.size() == 1 ? std::optional<DedicatedRegion>(offer.regions.first()) : std::nullopt;
    const QString quota = dedicatedOfferQuotaLabel(
        offer, onlyRegion,
        [](qint64 bytes) { return l10n::appLocalizations().dedicatedQuotaPerMonth(formatBytes(bytes)); },
        offer.regions.size() <= 1);
    if (!quota.isEmpty()) {
        parts.append(quota);
    }
    return parts.join(u" · "_s);
}

// The names pair up by position with the values machineRow returns, so a role added, removed or
// moved here needs the same change there.
const QList<QByteArray> machineRoles{"machineId",  "key",        "countryCode",  "title",     "subtitle",
                                     "statusText", "statusIcon", "statusTone",   "body",      "stage",
                                     "overBudget", "usageRatio", "usageTone",    "usageText", "reasonTone",
                                     "reasonIcon", "reasonText", "supportButton"};

DedicatedListModel::Row machineRow(const DedicatedMachine &machine, const DedicatedCardView &card)
{
    // A card without a reason still fills the four reason roles, from a default view, so that each
    // row has the same length.
    const DedicatedReasonView reason = card.reason.value_or(DedicatedReasonView{});
    return {machine.id,
            QString(u"machine-"_s + QString::number(machine.id)),
            card.countryCode ? QVariant(*card.countryCode) : QVariant(),
            card.title,
            card.subtitle,
            card.statusText,
            card.status.icon,
            int(card.status.tone),
            int(card.body),
            int(card.stage),
            card.overBudget,
            card.usage.ratio,
            int(card.usage.tone),
            card.usage.label,
            int(reason.tone),
            reason.icon,
            reason.text,
            reason.supportButton};
}

} // namespace

DedicatedOverviewModel::DedicatedOverviewModel(QObject *parent)
    : QObject(parent),
      _machines(new DedicatedListModel(machineRoles, this)),
      _offers(new DedicatedListModel(
          {"offerId", "key", "name", "recommended", "priceText", "suffix", "cheaperText", "summary", "countries"},
          this)),
      _about(new DedicatedAboutCardModel(this))
{ }

DedicatedOverviewModel::DedicatedOverviewModel(DedicatedPageContext context, QObject *parent)
    : DedicatedOverviewModel(parent)
{
    attach(std::move(context));
}

void DedicatedOverviewModel::attach(DedicatedPageContext context)
{
    _context = std::move(context);
    // Read once here because the login listener below is not fired at registration and reports
    // only later changes. The state listener does fire at once, so _onState runs before its listen
    // call returns, and the context must be in place by then.
    _signedIn = providers::read(providers::loginStateProvider);
    _stateSubscription = providers::listen(
        dedicatedProvider, [this](const auto &, const DedicatedState &next) { _onState(next); },
        providers::ListenOptions{.fireImmediately = true});
    _loginSubscription =
        providers::listen(providers::loginStateProvider, [this](const std::optional<bool> &previous, bool next) {
            _onLoginChanged(previous.value_or(false), next);
        });
    _about->restore();
    Q_EMIT changed();
}

DedicatedOverviewModel::~DedicatedOverviewModel()
{
    _context.page.end();
    // The polling request is kept by the shared notifier, which outlives this page, so it has to
    // be handed back or the polling would go on without a viewer.
    _stopPolling();
    if (_ticker) {
        _ticker->cancel();
    }
}

void DedicatedOverviewModel::start()
{
    if (_signedIn) {
        // Loading waits for the next turn of the event loop, by which time the model may be gone
        // or its page closed; both are checked. Signed out, nothing is loaded until
        // _onLoginChanged reports a sign-in.
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (self && self->_context.page.isShown()) {
                common::detach(machinesNotifier()->loadAll());
            }
        });
    }
}

void DedicatedOverviewModel::_onState(const DedicatedState &state)
{
    // Stored first, since _rebuildMachines and shownOffers read the member and not the parameter.
    _state = state;
    _onMachines(state.machines.value());
    _rebuildMachines();
    QList<DedicatedListModel::Row> offerRows;
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    for (const DedicatedOffer &offer : shownOffers()) {
        // The headline is taken without a check, which relies on isSellable letting through only
        // offers that have one. A looser filter in shownOffers would break this line.
        const OfferHeadline headline = *offerHeadline(offer.prices);
        const QString suffix = headline.period == DedicatedPeriod::monthly
                                   ? texts.dedicatedPerMonth()
                                   : texts.dedicatedPerPeriod(dedicatedPeriodLabel(headline.period));
        // The hint needs both the period and its monthly price; with either missing the text stays
        // empty.
        const QString cheaper = headline.bestPeriod && headline.bestMonthly
                                    ? texts.dedicatedCheaper(dedicatedPeriodLabel(*headline.bestPeriod),
                                                             common::cenToYuanStr(*headline.bestMonthly))
                                    : QString();
        // The summary counts all the countries, while the row's own list is cut to the first
        // offerCardFlags entries.
        const QStringList countries = offerCountries(offer);
        offerRows.append(
            DedicatedListModel::Row{offer.id, QString(u"offer-"_s + QString::number(offer.id)), offer.name,
                                    offer.recommended, QString(u"¥"_s + common::cenToYuanStr(headline.price)), suffix,
                                    cheaper, offerSummary(offer, countries), countries.mid(0, offerCardFlags)});
    }
    _offers->setRows(std::move(offerRows));
    _about->setCatalog(state.catalog.value());
    Q_EMIT changed();
}

void DedicatedOverviewModel::_rebuildMachines()
{
    QList<DedicatedListModel::Row> rows;
    bool ticking = false;
    if (const auto &list = _state.machines.value()) {
        // The time is read once, so the cards of one pass agree on it.
        const QDateTime now = dedicatedClockProvider()();
        for (const DedicatedMachine &machine : *list) {
            const DedicatedCardView card = dedicatedCardView(machine, _state.catalog.value(), now);
            ticking = ticking || card.ticking;
            rows.append(machineRow(machine, card));
        }
    }
    _machines->setRows(std::move(rows));
    // The ticker runs only while a card needs it. It calls this same method, so the pass that
    // finds the last card at rest also stops the ticker, from within its own callback.
    if (ticking && !_ticker) {
        _ticker = common::scheduler().periodic(limits::tick, [self = QPointer(this)] {
            if (self && self->_context.page.isShown()) {
                self->_rebuildMachines();
            }
        });
    } else if (!ticking && _ticker) {
        std::exchange(_ticker, {})->cancel();
    }
}

void DedicatedOverviewModel::_onMachines(const std::optional<QList<DedicatedMachine>> &machines)
{
    // A missing list counts as nobody setting up, so the reset at sign-out ends the polling here
    // as well.
    const bool settingUp = machines && std::any_of(machines->begin(), machines->end(), [](const DedicatedMachine &m) {
                               return m.isSettingUp();
                           });
    if (!settingUp) {
        _stopPolling();
        return;
    }
    // One request is enough however many machines are being set up, and it is kept across state
    // changes. Asking again each time would restart the notifier's wait with every list.
    if (!_polling) {
        _polling = machinesNotifier()->requestPolling(limits::viewPolling);
    }
    // The watcher gets each new list while a machine is being set up, not just the first.
    providers::notifier(dedicatedSyncProvider)->watchProvisioning(*machines);
}

void DedicatedOverviewModel::_stopPolling()
{
    if (_polling) {
        // The member is emptied before the call, so the removal function can't be run a second
        // time from here.
        std::exchange(_polling, {})();
    }
}

void DedicatedOverviewModel::_onLoginChanged(bool previous, bool next)
{
    _signedIn = next;
    // An unknown earlier login state is taken as signed out, so a first report of true also loads
    // everything.
    if (next && !previous) {
        // The sign-in page goes wherever it stands (the user may have
        // opened the registration above it).
        if (_loginRouteOpen && _context.navigator) {
            _context.navigator->removeRoute(routes::loginPage);
        }
        _loginRouteOpen = false;
        common::detach(machinesNotifier()->refreshAll());
    } else if (!next) {
        // Signing out resets the dedicated state, which ends every polling request.
        _polling = {};
    }
    Q_EMIT changed();
}

bool DedicatedOverviewModel::isLoadingAll() const
{
    // True only while neither part has anything to show. A reload that keeps its old data, or a
    // failure of one part, makes it false.
    return _state.catalog.isLoading() && !_state.catalog.hasValue() && _state.machines.isLoading()
           && !_state.machines.hasValue();
}

QString DedicatedOverviewModel::pendingOrdersText() const
{
    return l10n::appLocalizations().dedicatedPendingOrders(pendingOrders());
}

DedicatedOverviewModel::Section DedicatedOverviewModel::machinesState() const
{
    // A value wins over an error: after a failed reload the kept list is still shown, and the
    // error section appears only when there is nothing else.
    if (!_state.machines.hasValue()) {
        return _state.machines.hasError() ? Section::Error : Section::Spinner;
    }
    return _state.machines.value()->isEmpty() ? Section::Empty : Section::List;
}

QString DedicatedOverviewModel::machineCountText() const
{
    return l10n::appLocalizations().dedicatedMineCount(_state.machines.hasValue() ? _state.machines.value()->size()
                                                                                  : 0);
}

QList<DedicatedOffer> DedicatedOverviewModel::shownOffers() const
{
    QList<DedicatedOffer> shown;
    if (const auto &catalog = _state.catalog.value()) {
        std::copy_if(catalog->offers.begin(), catalog->offers.end(), std::back_inserter(shown), &isSellable);
        // Recommended offers move to the front and both groups keep the catalog's order: with B
        // and D recommended, A B C D becomes B D A C.
        std::stable_partition(shown.begin(), shown.end(),
                              [](const DedicatedOffer &offer) { return offer.recommended; });
    }
    return shown;
}

DedicatedOverviewModel::Section DedicatedOverviewModel::offersState() const
{
    if (!_state.catalog.hasValue()) {
        return _state.catalog.hasError() ? Section::Error : Section::Spinner;
    }
    return shownOffers().isEmpty() ? Section::Empty : Section::List;
}

void DedicatedOverviewModel::setAvailableWidth(int width)
{
    const int content = std::min(width - limits::tabSideMargins, limits::tabMaxContentWidth);
    // Once the width is past the maximum the result stays the same, so further widening sends no
    // signal.
    if (content != _contentWidth) {
        _contentWidth = content;
        Q_EMIT layoutChanged();
    }
}

void DedicatedOverviewModel::refresh()
{
    common::detach(refreshTask());
}

QCoro::Task<void> DedicatedOverviewModel::refreshTask()
{
    return _refresh(QPointer(this));
}

QCoro::Task<void> DedicatedOverviewModel::_refresh(QPointer<DedicatedOverviewModel> self)
{
    // No check is needed yet, because the task runs at once up to its first wait, while the caller
    // still holds the object. After the waits the model may be gone, hence the test before the
    // flag is cleared.
    self->_refreshing = true;
    Q_EMIT self->changed();
    const auto watcher = providers::notifier(dedicatedSyncProvider);
    // Started before the retry, so the two overlap, and awaited last: the refreshing flag stays
    // set until both have ended.
    auto all = machinesNotifier()->refreshAll();
    if (!watcher->state().syncFailures.isEmpty()) {
        auto retry = watcher->retryFailedSync();
        co_await std::move(retry);
    }
    co_await std::move(all);
    if (self) {
        self->_refreshing = false;
        Q_EMIT self->changed();
    }
}

void DedicatedOverviewModel::retryMachines()
{
    // Forced, so the retry starts a fetch of its own instead of joining one that may be stuck. The
    // older one's list is dropped if it still arrives.
    common::detach(machinesNotifier()->refreshMachines(true));
}

void DedicatedOverviewModel::retryCatalog()
{
    common::detach(machinesNotifier()->refreshCatalog());
}

void DedicatedOverviewModel::openPendingOrders()
{
    if (!_context.navigator) {
        return;
    }
    const QList<store::Order> &pending = _state.pendingOrders;
    // A single order with a trade number goes straight to payment. Several orders, none at all, or
    // one without a number lead to the order records instead.
    if (pending.size() == 1 && pending.first().tradeNo && !pending.first().tradeNo->isEmpty()) {
        const store::Order &order = pending.first();
        common::detach(pannel::payOrder(_context, order, order.plan ? order.plan->name : QString(), *order.tradeNo));
        return;
    }
    _context.navigator->push(routes::orderRecordPage);
}

void DedicatedOverviewModel::openOffer(qint64 offerId)
{
    if (_context.navigator) {
        _context.navigator->push(routes::buyPage, {{routes::offerIdArgument, offerId}});
    }
}

void DedicatedOverviewModel::openMachine(qint64 machineId)
{
    if (_context.navigator) {
        _context.navigator->push(routes::machinePage, {{routes::machineIdArgument, machineId}});
    }
}

void DedicatedOverviewModel::openSupport()
{
    if (_context.navigator) {
        _context.navigator->push(routes::supportChatPage);
    }
}

void DedicatedOverviewModel::goLogin()
{
    if (_context.navigator) {
        _context.navigator->push(routes::loginPage);
        // Remembered so that _onLoginChanged can remove the sign-in page after a successful
        // sign-in; it leaves the routes alone when the page was not opened from here.
        _loginRouteOpen = true;
    }
}

} // namespace pannel::dedicated
