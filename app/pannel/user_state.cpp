/*
 * Holds the account and subscription states, fills them from the cache or the panel, and saves
 * fetched records back. A fetch can be suspended while the user signs out, so it notes the epoch
 * at its start; clearing raises the epoch, and a fetch that finds another one drops its result or
 * takes back its cache entry. Subscription fetches are also counted, so that loading lasts until
 * the last one ends. A fetched subscription is finally compared with the plan synced last.
 */
#include "user_state.h"

#include "common/common_print.h"
#include "common/constants.h"
#include "common/error_text.h"
#include "common/preferences.h"
#include "pannel/account_effects.h"
#include "pannel/subscription_sync.h"
#include "providers/container.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace keys = common::preference_keys;

namespace {

// The stored access token; none when missing or empty.
QCoro::Task<std::optional<QString>> storedAccessToken()
{
    std::optional<QString> token = co_await common::preferences().getStringByKey(keys::accessToken);
    if (token && token->isEmpty()) {
        token.reset();
    }
    co_return token;
}

// The notifier and the service are taken by value and live in the coroutine frame, so both outlast
// any suspension. Failures are logged and not passed on, and the former account stays in the
// state.
QCoro::Task<void> fetchUserInfoWith(std::shared_ptr<UserInfoNotifier> self, UserService service)
{
    // Read before the first suspension; read later, it could already include a clear and hide it
    // from the checks below.
    const int epoch = self->fetchEpoch();
    self->setValue(self->state().copyWith(false, true));
    std::exception_ptr failure;
    try {
        if (const std::optional<QString> token = co_await storedAccessToken()) {
            UserInfo info = co_await service.fetchUserInfo(*token);
            if (self->fetchEpoch() == epoch) {
                self->setValue(self->state().copyWith(false, std::nullopt, info));
                co_await common::preferences().saveStringByKey(keys::userInfo, jsonText(info.toJson()));
                if (self->fetchEpoch() != epoch) {
                    // Cleared while the cache was written: take the cached copy back.
                    co_await common::preferences().clearStringByKey(keys::userInfo);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        common::commonPrint().log(u"user info fetch failed: "_s + common::errorText(failure), LogLevel::warning);
    }
    // Reached on success, failure, a missing token or a cleared epoch. Only the loading flag
    // changes, so an account cleared meanwhile stays cleared.
    self->setValue(self->state().copyWith(false, false));
}

} // namespace

// An empty optional leaves its field as it was, and clearing wins over a given account: (false,
// true) starts loading and keeps the account, (true) drops the account and keeps the flag.
UserInfoState UserInfoState::copyWith(bool clearUserInfo, std::optional<bool> loading,
                                      std::optional<UserInfo> info) const
{
    UserInfoState next = *this;
    if (clearUserInfo) {
        next.userInfo.reset();
    } else if (info) {
        next.userInfo = std::move(info);
    }
    if (loading) {
        next.isLoading = *loading;
    }
    return next;
}

// An empty value means "keep", so this cannot remove a subscription; the places that remove one
// build a whole state instead.
UserSubscribeState UserSubscribeState::copyWith(std::optional<bool> loading, std::optional<UserSubscribe> value) const
{
    UserSubscribeState next = *this;
    if (loading) {
        next.isLoading = *loading;
    }
    if (value) {
        next.subscription = std::move(value);
    }
    return next;
}

QCoro::Task<void> UserInfoNotifier::loadUserInfo()
{
    // Keeps the notifier alive while the preferences are read.
    auto self = shared_from_this();
    common::commonPrint().log(u"loading the cached user info"_s, LogLevel::debug);
    const std::optional<QString> cached = co_await common::preferences().getStringByKey(keys::userInfo);
    if (!cached) {
        co_return;
    }
    common::commonPrint().log(u"reading the cached user info"_s, LogLevel::debug);
    const QByteArray text = cached->toUtf8();
    // A cache text that does not parse throws out of this task to the caller, whereas
    // loadSubscription logs the error and goes on.
    const Json json = Json::parse(text.constData(), text.constData() + text.size());
    self->setValue(self->state().copyWith(false, std::nullopt, UserInfo::fromJson(json)));
}

QCoro::Task<void> UserInfoNotifier::fetchUserInfo()
{
    return fetchUserInfoWith(shared_from_this(), _service);
}

void UserInfoNotifier::clearUserInfo()
{
    // Without this step a fetch waiting for the panel would put the account back after the clear.
    ++_fetchEpoch;
    setValue(state().copyWith(true));
}

QCoro::Task<void> UserSubscribeNotifier::loadSubscription()
{
    auto self = shared_from_this();
    try {
        const std::optional<QString> cached = co_await common::preferences().getStringByKey(keys::userSubscribe);
        if (cached) {
            const QByteArray text = cached->toUtf8();
            const Json json = Json::parse(text.constData(), text.constData() + text.size());
            self->setValue(self->state().copyWith(std::nullopt, UserSubscribe::fromJson(json)));
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"the cached subscription is ignored: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
}

QCoro::Task<UserSubscribeNotifier::Result> UserSubscribeNotifier::fetchSubscription()
{
    return _fetch(shared_from_this());
}

void UserSubscribeNotifier::clearSubscription()
{
    ++_fetchEpoch;
    setValue(UserSubscribeState{.isLoading = state().isLoading, .subscription = std::nullopt});
}

void UserSubscribeNotifier::_endLoading()
{
    // With two fetches running, the first to end takes the count from 2 to 1 and loading stays on;
    // the second reaches 0 and ends it.
    if (--_inFlight == 0) {
        setValue(state().copyWith(false));
    }
}

QCoro::Task<UserSubscribeNotifier::Result> UserSubscribeNotifier::_fetch(std::shared_ptr<UserSubscribeNotifier> self)
{
    const int epoch = self->_fetchEpoch;
    // Each way out below must lower this count exactly once, or loading would never end or would
    // end too early.
    ++self->_inFlight;
    self->setValue(self->state().copyWith(true));
    std::exception_ptr failure;
    bool loadingEnded = false;
    try {
        const std::optional<QString> token = co_await storedAccessToken();
        if (!token) {
            self->_endLoading();
            // Without a token no request is sent, and the caller gets the same kind of result as
            // for a rejected one.
            co_return common::FetchResultAuthInvalid{401};
        }
        UserSubscribe subscription = co_await self->_service.getSubscriptionInfo(*token);
        if (self->_fetchEpoch != epoch) {
            // Cleared meanwhile (a sign-out): the result belongs to nobody.
            self->_endLoading();
            co_return common::FetchResultTransient{};
        }
        // The subscription and the end of loading in one state.
        --self->_inFlight;
        // Saving to the cache can still throw after the count was lowered. Without this flag the
        // handler's path would lower it again, from 0 to -1, and the next fetch would start at 0
        // instead of 1.
        loadingEnded = true;
        self->setValue(UserSubscribeState{.isLoading = self->_inFlight > 0, .subscription = subscription});
        co_await common::preferences().saveStringByKey(keys::userSubscribe, jsonText(subscription.toJson()));
        if (self->_fetchEpoch != epoch) {
            // Cleared while the cache was written: take the cached copy back.
            co_await common::preferences().clearStringByKey(keys::userSubscribe);
            co_return common::FetchResultTransient{};
        }
        // Detached, so the caller gets its result without waiting for the plan sync. The call
        // takes its own copy, which lets the next line move the subscription away.
        common::detach(_reconcileProfileWithPlan(subscription));
        co_return common::FetchResultOk<UserSubscribe>{std::move(subscription)};
    } catch (...) {
        failure = std::current_exception();
    }
    common::commonPrint().log(u"subscription fetch failed: "_s + common::errorText(failure), LogLevel::warning);
    if (!loadingEnded) {
        self->_endLoading();
    }
    Result result = common::classifyFetchException<UserSubscribe>(failure);
    if (std::holds_alternative<common::FetchResultAuthInvalid>(result)) {
        // The rejection has started the sign-out, which may already have
        // cleared the state: the outcome stands all the same.
        self->setValue(UserSubscribeState{.isLoading = self->_inFlight > 0, .subscription = std::nullopt});
        co_return result;
    }
    // Any other failure after a clear is reported as transient, since it concerns an account that
    // is no longer held.
    if (self->_fetchEpoch != epoch) {
        co_return common::FetchResultTransient{};
    }
    co_return result;
}

QCoro::Task<void> UserSubscribeNotifier::_reconcileProfileWithPlan(UserSubscribe subscription)
{
    try {
        const std::optional<QString> lastSynced = co_await common::preferences().getStringByKey(keys::lastSyncedPlanId);
        // The action depends on the fetched plan id and the stored one, which may be missing. It
        // either records the id, replaces the profile or does nothing; a std::exception on the way
        // is logged and goes no further.
        switch (planSyncActionFor(subscription.planId, lastSynced)) {
        case PlanSyncAction::record: {
            auto recording = accountEffects().recordSyncedPlanId(subscription.planId);
            co_await std::move(recording);
            break;
        }
        case PlanSyncAction::resync: {
            auto replacing = accountEffects().replaceProfileFromSubscription(subscription);
            co_await std::move(replacing);
            break;
        }
        case PlanSyncAction::none:
            break;
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"plan sync failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

const providers::SliceProvider<UserInfoNotifier> userInfoProvider{
    u"userInfoProvider"_s, [] { return std::make_shared<UserInfoNotifier>(); }, providers::SliceLifetime::container};

const providers::SliceProvider<UserSubscribeNotifier> userSubscribeProvider{
    u"userSubscribeProvider"_s, [] { return std::make_shared<UserSubscribeNotifier>(); },
    providers::SliceLifetime::container};

// Raises both epochs, so fetches of either kind still in flight cannot restore what is cleared. It
// touches only the states in memory; a fetch caught while saving removes its own cache entry.
void clearAccountState()
{
    providers::notifier(userInfoProvider)->clearUserInfo();
    providers::notifier(userSubscribeProvider)->clearSubscription();
}

} // namespace pannel
