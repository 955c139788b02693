#include "first_connect_notifier.h"

#include <exception>

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace providers {

FirstConnectNotifier::FirstConnectNotifier(FirstConnectLinks links) : _links(std::move(links))
{
    _state.setValue(_derive(_inputs()));
}

FirstConnectInputs FirstConnectNotifier::_inputs() const
{
    return _links.inputs ? _links.inputs() : FirstConnectInputs();
}

FirstConnectState FirstConnectNotifier::_derive(const FirstConnectInputs &inputs)
{
    const bool failed = _lastErrorKind != FirstConnectErrorKind::none;
    if (!inputs.isLoggedIn) {
        // A sign-in that ended on a refused authorisation still says so.
        return {FirstConnectStage::unauthenticated, std::nullopt, _lastErrorKind, false, 0};
    }
    if (inputs.hasProfiles) {
        _lastErrorKind = FirstConnectErrorKind::none;
        _failureCount = 0;
        return {FirstConnectStage::ready, std::nullopt, FirstConnectErrorKind::none, false, 0};
    }
    if (!inputs.subscriptionUsable) {
        return {FirstConnectStage::syncing, SyncPhase::subscription, _lastErrorKind, failed, _failureCount};
    }
    if (!*inputs.subscriptionUsable) {
        // Nothing to retry until the subscription changes; the stored
        // failure stays for later.
        return {FirstConnectStage::syncing, SyncPhase::profile, FirstConnectErrorKind::subscriptionInvalid, false, 0};
    }
    return {FirstConnectStage::syncing, SyncPhase::profile, _lastErrorKind, failed, _failureCount};
}

void FirstConnectNotifier::refresh()
{
    _state.setValue(_derive(_inputs()));
}

void FirstConnectNotifier::_recordFailure(FirstConnectErrorKind kind)
{
    _lastErrorKind = kind;
    _failureCount += 1;
}

void FirstConnectNotifier::reportProfileFetchFailure()
{
    _recordFailure(FirstConnectErrorKind::networkTransient);
    refresh();
}

QCoro::Task<void> FirstConnectNotifier::retry()
{
    if (state().stage != FirstConnectStage::syncing) {
        co_return;
    }
    // A retry while one runs joins it.
    auto job = _pendingRetry.run([this] { return _retryJob(); });
    co_await std::move(job);
}

QCoro::Task<common::Unit> FirstConnectNotifier::_retryJob()
{
    std::optional<SyncPhase> phase = state().syncPhase;
    if (!phase) {
        co_return common::Unit{};
    }
    // The screen leaves the error and shows progress.
    _lastErrorKind = FirstConnectErrorKind::none;
    refresh();
    try {
        if (*phase == SyncPhase::subscription && _links.fetchSubscription) {
            // A panel that never answers counts as unreachable once the
            // limit is over; an answer after it still lands in the state.
            auto fetching = _links.fetchSubscription();
            auto fetch = common::withTimeout<FirstConnectErrorKind>(
                std::move(fetching), firstConnectStepLimit, [] { return FirstConnectErrorKind::networkTransient; });
            const FirstConnectErrorKind kind = co_await std::move(fetch);
            if (kind == FirstConnectErrorKind::none) {
                _lastErrorKind = FirstConnectErrorKind::none;
                refresh();
                // A loaded subscription goes on to its profile at once.
                phase = state().stage == FirstConnectStage::syncing ? state().syncPhase : std::nullopt;
            } else {
                _recordFailure(kind);
                phase.reset();
            }
        }
        if (phase == SyncPhase::profile) {
            const FirstConnectInputs inputs = _inputs();
            if (!inputs.subscriptionUsable || !*inputs.subscriptionUsable || !_links.autoAddProfileFromURL) {
                refresh();
                co_return common::Unit{};
            }
            const int failuresBefore = _failureCount;
            auto adding = _links.autoAddProfileFromURL();
            auto add = common::withTimeout<bool>(std::move(adding), firstConnectStepLimit, [] { return false; });
            // A failed download reports itself; any other failure of the
            // add (or one that takes too long) is counted here, so each
            // failure counts once.
            if (!co_await std::move(add) && _failureCount == failuresBefore) {
                _recordFailure(FirstConnectErrorKind::networkTransient);
            }
        }
    } catch (const std::exception &error) {
        common::commonPrint().log(u"First connection retry failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
        _recordFailure(FirstConnectErrorKind::networkTransient);
    }
    refresh();
    co_return common::Unit{};
}

} // namespace providers
