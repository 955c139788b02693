/*
 * Gives views the held account state as maps and flags, and starts its loads and fetches without
 * waiting for them. Reads go to the two watched provider values. Operations go to the notifiers,
 * or to the profile step with the held subscription, and run detached through start(). A view
 * learns of an outcome from the change signals, as the operations return nothing.
 */
#include "account_state_facade.h"

#include "common/common_print.h"
#include "common/json_variant.h"
#include "common/scheduler.h"
#include "pannel/subscription_sync.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Runs an operation of the account state from a view: started, never
// awaited, its failure logged.
void start(QCoro::Task<void> task, QString name)
{
    // The task and its name are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while captures would go with the temporary lambda as soon as this statement ends.
    common::detach([](QCoro::Task<void> operation, QString what) -> QCoro::Task<void> {
        try {
            co_await std::move(operation);
        } catch (const std::exception &error) {
            common::commonPrint().log(what + u" failed: "_s + QString::fromUtf8(error.what()), LogLevel::warning);
        }
    }(std::move(task), std::move(name)));
}

} // namespace

AccountStateFacade::AccountStateFacade(QObject *parent) : AccountStateFacade(providers::container(), parent) { }

AccountStateFacade::AccountStateFacade(providers::ProviderContainer &container, QObject *parent)
    : StateFacade(container, parent),
      _userInfo(this, &AccountStateFacade::userInfoChanged, userInfoProvider, container),
      _subscription(this, &AccountStateFacade::subscriptionChanged, userSubscribeProvider, container)
{ }

AccountStateFacade::~AccountStateFacade() = default;

QVariantMap AccountStateFacade::userInfo() const
{
    const auto &info = _userInfo.value().userInfo;
    return info ? common::jsonToVariant(info->toJson()).toMap() : QVariantMap();
}

QVariantMap AccountStateFacade::subscription() const
{
    const auto &subscription = _subscription.value().subscription;
    if (!subscription) {
        return {};
    }
    // This is a copy, so the erasures leave the held subscription whole. Erasing a key that is
    // absent does nothing.
    Json shown = subscription->toJson();
    shown.erase("token");
    shown.erase("subscribe_url");
    return common::jsonToVariant(shown).toMap();
}

AccountStateFacade::Usability AccountStateFacade::usability() const
{
    const auto &subscription = _subscription.value().subscription;
    if (!subscription) {
        return Usability::NoSubscription;
    }
    // Judged against the clock at each read, so two reads of the same subscription can differ once
    // its expiry passes.
    switch (subscriptionUsability(*subscription, common::scheduler().nowMs())) {
    case SubscriptionUsability::usable:
        return Usability::Usable;
    case SubscriptionUsability::expired:
        return Usability::Expired;
    case SubscriptionUsability::trafficExhausted:
        return Usability::TrafficExhausted;
    }
    return Usability::Usable;
}

void AccountStateFacade::loadUserInfo()
{
    start(stateContainer().notifier(userInfoProvider)->loadUserInfo(), u"loading the user info"_s);
}

void AccountStateFacade::loadSubscription()
{
    start(stateContainer().notifier(userSubscribeProvider)->loadSubscription(), u"loading the subscription"_s);
}

void AccountStateFacade::fetchUserInfo()
{
    start(stateContainer().notifier(userInfoProvider)->fetchUserInfo(), u"fetching the user info"_s);
}

void AccountStateFacade::fetchSubscription()
{
    // start() takes a task without a result, so this wrapper awaits the fetch and drops its
    // Result. Only an exception gets logged, not what the Result says.
    auto fetch = [](QCoro::Task<UserSubscribeNotifier::Result> task) -> QCoro::Task<void> { co_await std::move(task); };
    start(fetch(stateContainer().notifier(userSubscribeProvider)->fetchSubscription()), u"fetching the subscription"_s);
}

void AccountStateFacade::ensureSubscriptionProfile()
{
    // The namespace is needed: inside the class the plain name finds this method, which hides the
    // free function.
    start(pannel::ensureSubscriptionProfile(_subscription.value().subscription), u"ensuring the profile"_s);
}

} // namespace pannel
