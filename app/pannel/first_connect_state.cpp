/*
 * Connects the first-connection notifier to the provider container in both directions. A change of
 * an input makes the notifier refresh, which reads the inputs anew through
 * currentFirstConnectInputs; the state it then announces is published as the slice's value. The
 * two coroutines here are the actions it can start.
 */
#include "first_connect_state.h"

#include "pannel/account_effects.h"
#include "pannel/subscription_sync.h"
#include "pannel/user_state.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// Adds the subscription as a profile through the application above;
// false when nothing is there to ask.
QCoro::Task<bool> addSubscriptionProfile()
{
    auto adding = accountEffects().addSubscriptionProfile();
    co_return co_await std::move(adding);
}

QCoro::Task<providers::FirstConnectErrorKind> fetchSubscription()
{
    const auto subscribe = providers::notifier(userSubscribeProvider);
    auto fetch = subscribe->fetchSubscription();
    const UserSubscribeNotifier::Result result = co_await std::move(fetch);
    co_return providers::errorKindOf(result);
}

} // namespace

providers::FirstConnectInputs currentFirstConnectInputs()
{
    providers::ProviderContainer &container = providers::container();
    providers::FirstConnectInputs inputs;
    inputs.isLoggedIn = container.read(providers::loginStateProvider);
    // Without a subscription the validity check is skipped and subscriptionUsable keeps its
    // default.
    if (const auto &subscription = container.read(userSubscribeProvider).subscription) {
        inputs.subscriptionUsable = isSubscriptionValid(*subscription);
    }
    inputs.hasProfiles = !container.read(providers::profilesProvider).empty();
    return inputs;
}

// The links are plain functions that look up the container at each call, so they hold no pointer
// to this slice.
FirstConnectSlice::FirstConnectSlice()
    : _notifier(providers::FirstConnectLinks{
        .inputs = &currentFirstConnectInputs,
        .autoAddProfileFromURL = &addSubscriptionProfile,
        .fetchSubscription = &fetchSubscription,
    })
{
    _stateListener =
        _notifier.listenable().addListener([this](const providers::FirstConnectState &state) { setValue(state); });
    providers::ProviderContainer &container = providers::container();
    // The changed values are ignored, since the notifier gathers all inputs itself.
    const auto refresh = [this](const auto &, const auto &) { _notifier.refresh(); };
    _inputs.push_back(container.listen(providers::loginStateProvider, refresh));
    _inputs.push_back(container.listen(userSubscribeProvider, refresh));
    // Only the change between none and some counts: going from two profiles to three leaves the
    // selected value false, going from one to none turns it true.
    _inputs.push_back(container.listen(
        providers::profilesProvider.select([](const auto &profiles) { return profiles.empty(); }), refresh));
}

FirstConnectSlice::~FirstConnectSlice()
{
    // The listener captures this, so it is removed while _notifier, a member destroyed after this
    // body, still exists.
    _notifier.listenable().removeListener(_stateListener);
}

const providers::SliceProvider<FirstConnectSlice> firstConnectStateProvider{
    u"firstConnectStateProvider"_s, [] { return std::make_shared<FirstConnectSlice>(); },
    providers::SliceLifetime::container};

void reportFirstConnectProfileFailure()
{
    // The first call gives the slice, the second the notifier inside it; the resulting state comes
    // back through the slice's listener.
    providers::notifier(firstConnectStateProvider)->notifier().reportProfileFetchFailure();
}

} // namespace pannel
