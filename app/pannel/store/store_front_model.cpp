/*
 * Turns the panel's plan list into rows for the store page, and the user's subscription into
 * header texts. attach() must come before start(), because the loads use the seams it sets.
 * loadPlans() shows the stored copy and then runs fetchPlansFromNetwork(), which the timer, a pull
 * and a sign-in also call; _fetching lets one run at a time. Lists reach the page through _show(),
 * which replaces _plans and the rows together, so a row number is an index into both. After a
 * wait, the loads ask a copy of the page lifetime before they touch the model.
 */
#include "store_front_model.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QtCore/QDateTime>

#include "common/api_exception.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "common/json_variant.h"
#include "common/preferences.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/order_service.h"
#include "pannel/store/purchase_segment.h"
#include "pannel/traffic_text.h"
#include "pannel/user_state.h"
#include "providers/container.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

QString yuan(double cents)
{
    return u"¥"_s + common::cenToYuanStr(qRound64(cents));
}

// The price chips' periods, in the card's order.
QList<std::pair<std::optional<double>, QString>> priceChipPeriods(const store::Plan &plan)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return {
        {plan.onetimePrice, texts.periodOnetime()},     {plan.monthPrice, texts.periodMonth()},
        {plan.quarterPrice, texts.periodQuarter()},     {plan.halfYearPrice, texts.periodHalfYear()},
        {plan.yearPrice, texts.periodYear()},           {plan.twoYearPrice, texts.periodTwoYear()},
        {plan.threeYearPrice, texts.periodThreeYear()},
    };
}

// The values are positional: their order must match the role names given to DedicatedListModel in
// the constructor.
dedicated::DedicatedListModel::Row planRow(const store::Plan &plan)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    const std::optional<double> lowest = findLowestPrice(plan);
    // Zero or less means unlimited traffic, and a speed limit below 1 means unlimited speed. The
    // device limit differs: only an absent one is unlimited, so a present 0 is shown as a count.
    const QString traffic = plan.transferEnable > 0 ? texts.purchaseTrafficInfo(gigabyteText(plan.transferEnable))
                                                    : texts.purchaseUnlimitedTraffic();
    const QString speed = plan.speedLimit >= 1 ? texts.purchaseSpeedInfo(QString::number(plan.speedLimit) + u" Mbps"_s)
                                               : texts.purchaseUnlimitedSpeed();
    const QString devices = texts.purchaseDeviceInfo(plan.deviceLimit ? texts.purchaseDeviceCount(*plan.deviceLimit)
                                                                      : texts.purchaseUnlimited());
    QStringList priceChips;
    for (const auto &[price, label] : priceChipPeriods(plan)) {
        if (price) {
            priceChips.append(label + u": "_s + yuan(*price));
        }
    }
    return {plan.id,
            plan.name,
            plan.yearPrice.has_value(),
            plan.content.value_or(QString()),
            lowest ? yuan(*lowest) : QString(),
            traffic,
            speed,
            devices,
            priceChips};
}

} // namespace

QList<store::Plan> plansForSale(QList<store::Plan> plans)
{
    plans.removeIf([](const store::Plan &plan) { return !plan.sell; });
    // The sort has to be stable to keep equal `sort` values in reply order: sorts 2, 1, 2 come out
    // as the second plan, the first, then the third.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const store::Plan &left, const store::Plan &right) { return left.sort < right.sort; });
    return plans;
}

std::optional<double> findLowestPrice(const store::Plan &plan)
{
    std::optional<double> lowest;
    for (const std::optional<double> &price :
         {plan.onetimePrice, plan.monthPrice, plan.quarterPrice, plan.halfYearPrice, plan.yearPrice, plan.twoYearPrice,
          plan.threeYearPrice}) {
        // A price of 0 is present and therefore wins over higher ones; absent periods are skipped.
        // With month 1500 and quarter 4000 the result is 1500.
        if (price && (!lowest || *price < *lowest)) {
            lowest = price;
        }
    }
    return lowest;
}

StoreFrontModel::StoreFrontModel(QObject *parent)
    : QObject(parent),
      _rows(new dedicated::DedicatedListModel({"planId", "name", "recommended", "content", "lowestPrice", "trafficChip",
                                               "speedChip", "deviceChip", "priceChips"},
                                              this))
{ }

StoreFrontModel::StoreFrontModel(PageSeams seams, QObject *parent) : StoreFrontModel(parent)
{
    attach(std::move(seams));
}

void StoreFrontModel::attach(PageSeams seams)
{
    // The seams are stored before any listener is added, because the callbacks use them.
    _seams = std::move(seams);
    _subscriptions.push_back(providers::listen(
        purchaseSegmentProvider, [this](const auto &, const PurchaseSegment &) { Q_EMIT segmentChanged(); }));
    _subscriptions.push_back(
        providers::listen(userSubscribeProvider, [this](const auto &, const auto &) { Q_EMIT headerChanged(); }));
    _subscriptions.push_back(providers::listen(providers::loginStateProvider,
                                               [this](const auto &, const auto &) { Q_EMIT headerChanged(); }));
    // Sign-in and sign-out: whether the user information is there.
    _subscriptions.push_back(providers::listen(
        userInfoProvider, [this](const std::optional<UserInfoState> &previous, const UserInfoState &next) {
            Q_EMIT headerChanged();
            // Only a change between absent and present counts as a sign-in or sign-out; an update
            // of information already there refreshes just the header. No previous state counts as
            // absent.
            const bool had = previous && previous->userInfo.has_value();
            const bool has = next.userInfo.has_value();
            if (!had && has) {
                _refreshPlansAfterLogin();
            } else if (had && !has && _seams.page.isShown()) {
                // Set before _show(), whose plansChanged also announces the loading property.
                _loading = false;
                _show(std::nullopt);
            }
        }));
}

StoreFrontModel::~StoreFrontModel()
{
    // Ends the page lifetime first, so a load that resumes later finds the page gone and returns
    // without using the destroyed model.
    _seams.page.end();
    if (_timer) {
        _timer->cancel();
    }
}

void StoreFrontModel::start()
{
    common::detach(loadPlans());
    _timer = common::scheduler().periodic(refreshInterval, [this] { common::detach(fetchPlansFromNetwork()); });
}

int StoreFrontModel::segment() const
{
    // The cast relies on the enum's numbers being the 0 and 1 of the segment property.
    return static_cast<int>(providers::read(purchaseSegmentProvider));
}

void StoreFrontModel::selectSegment(int segment)
{
    // Any number other than 1 selects shared.
    selectPurchaseSegment(segment == 1 ? PurchaseSegment::dedicated : PurchaseSegment::shared);
}

void StoreFrontModel::refresh()
{
    common::detach(fetchPlansFromNetwork());
}

void StoreFrontModel::openPlan(int row)
{
    // The list may have been dropped or shortened since the row was drawn, so the row is checked
    // against the current one.
    if (!_plans || row < 0 || row >= _plans->size()) {
        return;
    }
    _seams.navigator->push(routes::purchaseDetailPage,
                           {{routes::planArgument, common::jsonToVariant(_plans->at(row).toJson())}});
}

void StoreFrontModel::openOrders()
{
    _seams.navigator->push(dedicated::routes::orderRecordPage);
}

void StoreFrontModel::goLogin()
{
    core::globalState().showNotifier(l10n::appLocalizations().purchasePleaseLogin());
}

QCoro::Task<void> StoreFrontModel::loadPlans()
{
    // The copy lives in the coroutine frame, so it can still be asked once the model is gone.
    const PageLifetime page = _seams.page;
    std::optional<QString> stored;
    try {
        auto reading = common::preferences().getStringByKey(cacheKey);
        stored = co_await std::move(reading);
    } catch (const std::exception &) {
        // A failed read is treated like a missing copy: the panel is still asked.
        stored.reset();
    }
    if (!page.isShown()) {
        co_return;
    }
    // A blank or empty copy is not shown, so loading stays true until the fetch has an answer.
    if (stored && !stored->trimmed().isEmpty() && stored->trimmed() != u"[]"_s) {
        // A damaged copy is ignored.
        try {
            const Json array = Json::parse(stored->toStdString());
            if (array.is_array()) {
                // The list is built in full before it is shown: if one element throws, none of the
                // copy appears.
                QList<store::Plan> plans;
                for (const Json &element : array) {
                    plans.append(store::Plan::fromJson(element));
                }
                _loading = false;
                _show(plansForSale(std::move(plans)));
            }
        } catch (const std::exception &) {
            stored.reset();
        }
    }
    auto fetching = fetchPlansFromNetwork();
    co_await std::move(fetching);
}

QCoro::Task<void> StoreFrontModel::fetchPlansFromNetwork()
{
    if (_fetching) {
        co_return;
    }
    // Set before the first wait, so a second call made meanwhile returns at the test above.
    _setFetching(true);
    const PageLifetime page = _seams.page;
    const core::GlobalState &state = core::globalState();
    // Without a usable token nothing is asked, and a list already shown from the stored copy is
    // cleared again, with no message.
    if (!state.isLoggedIn() || !state.accessToken() || state.accessToken()->isEmpty()) {
        _loading = false;
        _show(std::nullopt);
        _setFetching(false);
        co_return;
    }
    // The exception is carried out of the handler so that one page check covers success and
    // failure before any member is touched.
    std::exception_ptr failure;
    try {
        auto fetch = purchaseServiceProvider().fetchPlanData();
        QList<store::Plan> plans = plansForSale(co_await std::move(fetch));
        if (!page.isShown()) {
            co_return;
        }
        _loading = false;
        // Shown before it is stored, so the page does not wait for the write. _show() gets a copy
        // because the list is moved into _storeCopy() afterwards.
        _show(plans);
        // An empty reply empties the page but leaves the stored copy as it was.
        if (!plans.isEmpty()) {
            auto storing = _storeCopy(std::move(plans));
            co_await std::move(storing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!page.isShown()) {
        co_return;
    }
    if (failure) {
        // _plans is left alone, so an earlier list stays visible under the message. The signal is
        // sent by hand because _show() is not called here.
        _loading = false;
        Q_EMIT plansChanged();
        _seams.messages->showMessage(common::errorToMessage(failure, l10n::appLocalizations().purchaseLoadFailed()));
    }
    _setFetching(false);
}

// Static and given its own list, so the write does not depend on the model and can finish after
// the page is gone. loadPlans() reads this same array back.
QCoro::Task<void> StoreFrontModel::_storeCopy(QList<store::Plan> plans)
{
    Json array = Json::array();
    for (const store::Plan &plan : plans) {
        array.push_back(plan.toJson());
    }
    common::Preferences &preferences = common::preferences();
    // The old copy is cleared first and the wait keeps the two writes in order; swapped, the clear
    // would delete the new copy.
    auto clearing = preferences.clearStringByKey(cacheKey);
    co_await std::move(clearing);
    auto saving = preferences.saveStringByKey(cacheKey, QString::fromStdString(array.dump()));
    co_await std::move(saving);
}

void StoreFrontModel::_refreshPlansAfterLogin()
{
    // A running fetch is left to deliver the list, and loading is not raised again for it.
    if (!_seams.page.isShown() || _fetching) {
        return;
    }
    _loading = true;
    Q_EMIT plansChanged();
    common::detach(fetchPlansFromNetwork());
}

void StoreFrontModel::_show(std::optional<QList<store::Plan>> plans)
{
    _plans = std::move(plans);
    QList<dedicated::DedicatedListModel::Row> rows;
    // None and an empty list both give no rows; only planList() tells them apart.
    for (const store::Plan &plan : _plans.value_or(QList<store::Plan>())) {
        rows.append(planRow(plan));
    }
    _rows->setRows(std::move(rows));
    Q_EMIT plansChanged();
}

void StoreFrontModel::_setFetching(bool fetching)
{
    // The signal is sent only on a real change, so repeated calls are silent.
    if (_fetching != fetching) {
        _fetching = fetching;
        Q_EMIT fetchingChanged();
    }
}

bool StoreFrontModel::isSignedIn() const
{
    return core::globalState().isLoggedIn();
}

QString StoreFrontModel::currentPlanName() const
{
    const std::optional<UserSubscribe> subscription = providers::read(userSubscribeProvider).subscription;
    if (!subscription || subscription->plan.name.isEmpty()) {
        return l10n::appLocalizations().purchaseNoPlan();
    }
    return subscription->plan.name;
}

QString StoreFrontModel::headerTrafficText() const
{
    const std::optional<UserSubscribe> subscription = providers::read(userSubscribeProvider).subscription;
    if (!subscription) {
        return l10n::appLocalizations().purchaseTrafficInfo(u"—"_s);
    }
    // Used traffic is `u` and `d` added together, set against the plan's allowance.
    return l10n::appLocalizations().purchaseTrafficInfo(
        trafficUsageText(subscription->u + subscription->d, subscription->transferEnable));
}

QString StoreFrontModel::headerExpiryText() const
{
    const std::optional<UserSubscribe> subscription = providers::read(userSubscribeProvider).subscription;
    std::optional<qint64> expiry;
    if (subscription) {
        // The subscription decides whenever there is one, even if its expiry is absent; the user
        // information is consulted only without a subscription.
        expiry = subscription->expiredAt;
    } else if (const std::optional<UserInfo> info = providers::read(userInfoProvider).userInfo) {
        expiry = info->expiredAt;
    }
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // An absent expiry and 0 both mean no end date. Other values are seconds since the epoch,
    // shown as a date in local time, so the day can differ from the UTC one.
    if (!expiry || *expiry == 0) {
        return texts.purchaseLongTermValid();
    }
    return texts.purchaseExpireAt(QDateTime::fromSecsSinceEpoch(*expiry).toLocalTime().toString(u"yyyy-MM-dd"_s));
}

} // namespace pannel
