#pragma once

#include <functional>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "common/shared_job.h"
#include "core/global_state.h"

namespace providers {

// Where the synchronisation after sign-in stands; screens compare by this
// order (before syncing, syncing, after syncing).
enum class FirstConnectStage {
    unauthenticated,
    syncing,
    ready
};

// How long one step of the sync (the subscription's fetch, the profile's
// add) may take before it counts as failed, so the sync always ends with
// either a result or a failure to retry.
inline constexpr common::Duration firstConnectStepLimit = std::chrono::seconds(30);

// What the stage `syncing` waits for: the account's subscription, or the
// first profile.
enum class SyncPhase {
    subscription,
    profile
};

// The failure to show. The order carries no meaning.
enum class FirstConnectErrorKind {
    none,
    subscriptionInvalid,
    networkTransient,
    authInvalid,
    profileMalformed
};

struct FirstConnectState
{
    FirstConnectStage stage = FirstConnectStage::unauthenticated;
    // Set only in the stage `syncing`.
    std::optional<SyncPhase> syncPhase;
    FirstConnectErrorKind errorKind = FirstConnectErrorKind::none;
    // The failure is shown together with a retry action.
    bool retryable = false;
    // Failures since the last success; part of the screens' keys so that
    // every new failure is shown afresh.
    int attempts = 0;

    bool operator==(const FirstConnectState &) const = default;
};

// What the state is derived from, read at the moment of a derivation.
struct FirstConnectInputs
{
    bool isLoggedIn = false;
    // Whether the account's subscription can be used (its traffic is not
    // used up and it has not expired); none while it is not loaded.
    std::optional<bool> subscriptionUsable;
    // Any profile, from the subscription or not.
    bool hasProfiles = false;

    bool operator==(const FirstConnectInputs &) const = default;
};

// What the notifier reaches outside itself.
struct FirstConnectLinks
{
    std::function<FirstConnectInputs()> inputs;
    // Adds the subscription as a profile (the controller's
    // autoAddProfileFromURL); true when it was added.
    std::function<QCoro::Task<bool>()> autoAddProfileFromURL;
    // Fetches the account's subscription; the kind of its failure, `none`
    // when it was fetched.
    std::function<QCoro::Task<FirstConnectErrorKind>()> fetchSubscription;
};

// The failure kind of a fetch outcome: none for ok.
template<typename T>
[[nodiscard]] FirstConnectErrorKind errorKindOf(const common::FetchResult<T> &result)
{
    if (std::holds_alternative<common::FetchResultOk<T>>(result)) {
        return FirstConnectErrorKind::none;
    }
    if (std::holds_alternative<common::FetchResultAuthInvalid>(result)) {
        return FirstConnectErrorKind::authInvalid;
    }
    if (std::holds_alternative<common::FetchResultMalformed>(result)) {
        return FirstConnectErrorKind::profileMalformed;
    }
    return FirstConnectErrorKind::networkTransient;
}

// The first-connection state after sign-in: which stage the subscription
// sync is in, which failure stopped it and whether a retry makes sense; and
// the retries themselves. The state is derived anew from the inputs
// whenever `refresh` is called (the login flag, the subscription or the
// profiles changed) and after every retry or reported failure; each new
// value is published whole through `listenable`.
//
// Runs on the application's event loop; at most one retry runs at a time.
class FirstConnectNotifier
{
public:
    explicit FirstConnectNotifier(FirstConnectLinks links);

    [[nodiscard]] const FirstConnectState &state() const { return _state.value(); }
    [[nodiscard]] core::ObservableValue<FirstConnectState> &listenable() { return _state; }

    // Derives the state from the current inputs and publishes it.
    void refresh();
    // Runs the sync from the current phase (only in the stage `syncing`):
    // the subscription's fetch, then, once it is loaded and usable, the
    // subscription profile's add; each step ends within
    // firstConnectStepLimit. A retry while one runs joins it. Never fails:
    // every failure ends in the state.
    QCoro::Task<void> retry();
    // The subscription profile could not be added.
    void reportProfileFetchFailure();

private:
    [[nodiscard]] FirstConnectState _derive(const FirstConnectInputs &inputs);
    [[nodiscard]] FirstConnectInputs _inputs() const;
    void _recordFailure(FirstConnectErrorKind kind);
    QCoro::Task<common::Unit> _retryJob();

    FirstConnectLinks _links;
    FirstConnectErrorKind _lastErrorKind = FirstConnectErrorKind::none;
    int _failureCount = 0;
    common::SharedJob<common::Unit> _pendingRetry;
    core::ObservableValue<FirstConnectState> _state;
};

} // namespace providers
