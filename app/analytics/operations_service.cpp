/*
 * Registers this installation with the statistics API and, while the user is signed in, sends
 * periodic heartbeats carrying the latest network observation. start() loads or creates the
 * identity and registers it; registration leads to the first heartbeat round, and each round arms
 * the timer for the next. All coroutines and timers work on one shared State, so they can outlast
 * the service object and check `disposed` after waiting. Two counters, heartbeatEpoch and
 * observationGeneration, mark work begun before a login, logout, network change or disposal as
 * outdated. Failed registrations and observations are retried with a growing count of failures, up
 * to limits::maxFailures.
 */
#include "operations_service.h"

#include <algorithm>
#include <cmath>

#include "analytics/operations_constants.h"
#include "analytics/operations_macos_probe.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/random_source.h"
#include "core/global_state.h"
#include "pannel/http_service.h"

using namespace Qt::StringLiterals;

namespace analytics {

namespace {

void logDebug(const QString &text)
{
    common::commonPrint().log(u"statistics: "_s + text, LogLevel::debug);
}

// Rethrows the stored exception to test its type, since an exception_ptr cannot be inspected
// directly. `error` must not be null.
bool isCredentialRejection(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationsCredentialRejected &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Checks the upper age only: a time in the future gives a negative difference and passes. Callers
// compare with limits::futureToleranceSeconds themselves where that matters.
bool withinAge(const QDateTime &time, const QDateTime &now)
{
    return time.secsTo(now) < limits::maxAgeSeconds;
}

} // namespace

OperationsService::OperationsService(std::shared_ptr<OperationsStore> store, std::shared_ptr<OperationsApi> api,
                                     std::shared_ptr<OperationsNetworkProbe> probe, QString version, qint64 buildNumber)
    : _state(std::make_shared<State>())
{
    _state->store = std::move(store);
    _state->api = std::move(api);
    _state->probe = std::move(probe);
    _state->version = std::move(version);
    _state->buildNumber = buildNumber;
    // This reason is what heartbeats report until an observation exists. The probe is used right
    // here, so it must not be null.
    _state->pendingReason = _state->probe->directPathVerified() ? reasons::probeFailed : reasons::directPathUnverified;
}

OperationsService::~OperationsService()
{
    dispose();
}

// Needs state.identity to be set; _register() checks that before it calls this.
Json OperationsService::_registerBody(const State &state)
{
    Json body = Json::object();
    body["installation_id"] = state.identity->installationId.toStdString();
    body["platform"] = platform.toStdString();
    body["version"] = state.version.toStdString();
    body["build"] = std::to_string(state.buildNumber);
    body["first_started_at"] = isoUtc(state.identity->firstStartedAt).toStdString();
    return body;
}

Json OperationsService::_heartbeatBody(const State &state, qint64 sequence)
{
    Json body = Json::object();
    body["installation_id"] = state.identity->installationId.toStdString();
    body["platform"] = platform.toStdString();
    body["version"] = state.version.toStdString();
    body["build"] = std::to_string(state.buildNumber);
    body["sequence"] = sequence;
    const bool direct = state.probe->directPathVerified();
    const QDateTime now = common::scheduler().now();
    const std::optional<OperationsObservation> &held = state.observation;
    const bool fresh = direct && held && withinAge(held->observedAt, now);
    // The location is judged by its own date, not by that of the observation around it. It can
    // thus still be sent when the IPv6 status has expired, or be left out while that status is
    // fresh.
    const bool geoSent = direct && held && held->geo
                         && held->geo->observedAt <= now.addSecs(limits::futureToleranceSeconds)
                         && withinAge(held->geo->observedAt, now);
    body["geo"] = geoSent ? held->geo->toJson() : Json(nullptr);
    Json ipv6 = Json::object();
    ipv6["status"] = (fresh ? held->status : statuses::unknown).toStdString();
    QString reason;
    // The order matters: an unverified path overrides even a fresh observation. After that, a
    // fresh observation gives its own reason, none at all gives pendingReason, and one that is
    // held but too old gives "expired".
    if (!direct) {
        reason = reasons::directPathUnverified;
    } else if (fresh) {
        reason = held->reason;
    } else if (!held) {
        reason = state.pendingReason;
    } else {
        reason = reasons::expired;
    }
    ipv6["reason"] = reason.toStdString();
    ipv6["observed_at"] = fresh ? Json(isoUtc(held->observedAt).toStdString()) : Json(nullptr);
    body["ipv6"] = ipv6;
    return body;
}

// Callers share one run: the first creates the completer and later ones wait on the same
// operation, even after it has finished. The local `state` keeps State alive if the service is
// destroyed during the wait. A failed run is logged and retried, not thrown to the caller.
QCoro::Task<void> OperationsService::start()
{
    const Shared state = _state;
    if (!state->startOperation) {
        const common::Completer<common::Unit> done;
        state->startOperation = done;
        common::detach(_runStart(state, done));
    }
    const common::Completer<common::Unit> operation = *state->startOperation;
    co_await operation.future();
}

QCoro::Task<void> OperationsService::_runStart(Shared state, common::Completer<common::Unit> done)
{
    std::exception_ptr failure;
    try {
        std::optional<OperationsIdentity> stored = co_await state->store->read();
        if (state->disposed) {
            done.complete({});
            co_return;
        }
        state->identity = stored;
        // An identity that was sent for registration but has no credential is replaced, because
        // the outcome of that attempt is unknown. One that was never sent, or that has its
        // credential, is kept.
        if (!stored || (!stored->credential && stored->registrationAttempted)) {
            state->identity = OperationsIdentity::create();
            co_await state->store->write(*state->identity);
        }
        auto registration = _register(state);
        co_await std::move(registration);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logDebug(u"start failed: "_s + common::errorText(failure));
        _requestRegistrationRetry(state);
    }
    // Has to be reached on failure too, as callers of start() wait for this completer.
    done.complete({});
}

// Does nothing while another registration runs. An identity that already holds a credential skips
// the request and is simply marked registered. Failures are rethrown once `registering` is
// cleared, and the caller arranges the retry.
QCoro::Task<void> OperationsService::_register(Shared state)
{
    if (state->disposed || !state->identity || state->registering) {
        co_return;
    }
    state->registering = true;
    std::exception_ptr failure;
    bool stopped = false;
    try {
        if (!state->identity->credential) {
            OperationsIdentity attempted = *state->identity;
            attempted.registrationAttempted = true;
            state->identity = attempted;
            // The attempt is stored before the request goes out. If the process ends before a
            // credential is saved, the next start sees the flag and takes a new identity.
            co_await state->store->write(attempted);
            if (state->disposed) {
                stopped = true;
            } else {
                const QString credential = co_await state->api->registerInstallation(_registerBody(*state));
                if (state->disposed) {
                    stopped = true;
                } else {
                    OperationsIdentity registered = *state->identity;
                    registered.credential = credential;
                    // The credential is set in memory before the write, so if the write fails, a
                    // retry finds it and does not register again. The next heartbeat stores it
                    // together with the sequence.
                    state->identity = registered;
                    co_await state->store->write(registered);
                }
            }
        }
        if (!stopped && !state->disposed) {
            state->registered = true;
            state->registrationFailures = 0;
            if (state->retryTimer) {
                state->retryTimer->cancel();
                state->retryTimer.reset();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Must be cleared before the rethrow, or the guard at the top would turn away every later
    // attempt.
    state->registering = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Covers a login that came before registration finished, when setLoggedIn() could only record
    // the flag. The round is awaited, so start() also waits for this first heartbeat.
    if (state->signedIn && state->registered && !state->disposed) {
        auto round = _heartbeatRound(state);
        co_await std::move(round);
    }
}

QCoro::Task<void> OperationsService::_heartbeatRound(Shared state)
{
    // The observation runs on its own, so the heartbeat does not wait for it and may report the
    // previous result or pendingReason. The next timer is armed only after the beat has ended.
    common::detach(_observe(state));
    auto beat = _heartbeat(state);
    co_await std::move(beat);
    _scheduleHeartbeat(state);
}

// At most one retry is pending. The count of failures sets the delay and ends the retries at
// limits::maxFailures; only a successful registration resets it, so a network change brings no new
// attempts after that.
void OperationsService::_requestRegistrationRetry(Shared state)
{
    if (state->disposed || state->registered || state->registering
        || (state->retryTimer && state->retryTimer->isActive()) || state->registrationFailures >= limits::maxFailures) {
        return;
    }
    // State owns the timer, so a strong pointer in its callback would form a cycle and keep State
    // alive until the timer is cancelled or fires.
    const std::weak_ptr<State> weak = state;
    state->retryTimer = common::scheduler().singleShot(backoffDelay(state->registrationFailures), [weak] {
        if (const Shared held = weak.lock()) {
            common::detach(_retryFired(held));
        }
    });
}

QCoro::Task<void> OperationsService::_retryFired(Shared state)
{
    state->retryTimer.reset();
    ++state->registrationFailures;
    // Without an identity the first run failed while reading the store, so the whole start is
    // repeated under a new completer, which later callers of start() join. _runStart() asks for
    // the next retry itself.
    if (!state->identity) {
        state->startOperation.reset();
        const common::Completer<common::Unit> done;
        state->startOperation = done;
        auto again = _runStart(state, done);
        co_await std::move(again);
        co_return;
    }
    // The error is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and replacing the identity has to wait for a write.
    std::exception_ptr failure;
    try {
        auto registration = _register(state);
        co_await std::move(registration);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    logDebug(u"registration failed: "_s + common::errorText(failure));
    if (isCredentialRejection(failure)) {
        auto replaced = _replaceIdentity(state);
        co_await std::move(replaced);
    }
    _requestRegistrationRetry(state);
}

// The new identity takes effect in memory even if the write fails. _register() writes it again
// before sending it, so a failure here is only logged.
QCoro::Task<void> OperationsService::_replaceIdentity(Shared state)
{
    state->identity = OperationsIdentity::create();
    try {
        co_await state->store->write(*state->identity);
    } catch (const std::exception &error) {
        logDebug(u"the new identity was not written: "_s + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> OperationsService::_heartbeat(Shared state)
{
    if (state->disposed || !state->signedIn || !state->registered) {
        co_return;
    }
    // Only one heartbeat runs at a time. Requests that arrive meanwhile collapse into one flag, so
    // three calls during a beat lead to a single further one.
    if (state->heartbeatInFlight) {
        state->heartbeatPending = true;
        co_return;
    }
    state->heartbeatInFlight = true;
    state->heartbeatPending = false;
    const int epoch = state->heartbeatEpoch;
    std::exception_ptr failure;
    try {
        OperationsIdentity next = *state->identity;
        next.sequence += 1;
        // The new sequence is on disk before it is sent, so a restart does not send it again. With
        // 41 stored, 42 is written and then sent; if a logout comes during the write, 42 is
        // skipped and the next beat carries 43. A failed write leaves 41 in memory and sends
        // nothing.
        co_await state->store->write(next);
        state->identity = next;
        // Evaluated again after each wait, because a login change, network change or disposal may
        // have happened meanwhile and the heartbeat would then describe an outdated state.
        const auto current = [&] { return !state->disposed && state->signedIn && state->heartbeatEpoch == epoch; };
        if (current()) {
            const bool valid = co_await state->probe->revalidate();
            if (current()) {
                if (!valid) {
                    // Without a held observation, the body built next reports pendingReason, or an
                    // unverified path, instead of a result that no longer holds.
                    state->observation.reset();
                }
                const Json body = _heartbeatBody(*state, next.sequence);
                co_await state->api->heartbeat(next.credential.value_or(QString()), body);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logDebug(u"heartbeat failed: "_s + common::errorText(failure));
        if (isCredentialRejection(failure)) {
            // `registered` is cleared first, which keeps other heartbeats out while the identity
            // is replaced. The retry then registers the new one, and a successful registration
            // restarts the heartbeats.
            state->registered = false;
            auto replaced = _replaceIdentity(state);
            co_await std::move(replaced);
            _requestRegistrationRetry(state);
        }
    }
    state->heartbeatInFlight = false;
    // Runs the beat requested during this one, for example by a network change that made this one
    // outdated. After a rejected credential `registered` is false, so it waits for the new
    // registration.
    if (state->heartbeatPending && !state->disposed && state->signedIn && state->registered) {
        auto again = _heartbeat(state);
        co_await std::move(again);
    }
}

void OperationsService::_scheduleHeartbeat(Shared state)
{
    if (state->heartbeatTimer) {
        state->heartbeatTimer->cancel();
        state->heartbeatTimer.reset();
    }
    if (state->disposed || !state->signedIn || !state->registered) {
        return;
    }
    // The delay falls between 95 % and 100 % of the interval, which makes clients that started
    // together drift apart. With r = 0.4 the factor is 0.95 + 0.02 = 0.97.
    const double r = std::clamp(common::SecureRandomSource::instance().unit(), 0.0, 1.0);
    const auto delay = common::Duration(std::llround((0.95 + 0.05 * r) * double(limits::heartbeatInterval.count())));
    const std::weak_ptr<State> weak = state;
    state->heartbeatTimer = common::scheduler().singleShot(delay, [weak] {
        if (const Shared held = weak.lock()) {
            common::detach(_heartbeatRound(held));
        }
    });
}

// Runs one observation at a time and respects the delay and limit set by earlier failures. A
// time-out and an exception both end as an empty result, which is what counts as a failure.
QCoro::Task<void> OperationsService::_observe(Shared state)
{
    if (state->disposed || !state->signedIn || state->observing || state->observationFailures >= limits::maxFailures
        || (state->nextObservationAtMs && common::scheduler().nowMs() < *state->nextObservationAtMs)) {
        co_return;
    }
    const int generation = state->observationGeneration;
    state->observing = true;
    std::optional<OperationsObservation> observed;
    try {
        // The probe is passed as a parameter, not captured: the parameter is copied into the
        // coroutine's frame, while a capture would vanish with the temporary lambda before the
        // coroutine finishes.
        auto asked = common::withTimeout<std::optional<OperationsObservation>>(
            [](std::shared_ptr<OperationsNetworkProbe> probe) -> QCoro::Task<std::optional<OperationsObservation>> {
                co_return co_await probe->observe();
            }(state->probe),
            limits::observationTimeout, [] { return std::optional<OperationsObservation>(); });
        observed = co_await std::move(asked);
    } catch (...) {
        observed.reset();
    }
    const QDateTime now = common::scheduler().now();
    if (observed) {
        // A result that arrives after a logout or network change, or whose date is out of range,
        // is dropped without counting as a failure.
        if (!state->disposed && state->signedIn && state->observationGeneration == generation
            && observed->observedAt < now.addSecs(limits::futureToleranceSeconds)
            && withinAge(observed->observedAt, now)) {
            state->observation = observed;
            state->observationFailures = 0;
            state->nextObservationAtMs.reset();
        }
    } else if (state->observationGeneration == generation) {
        state->pendingReason = reasons::probeFailed;
        // The delay uses the count before it is raised, so the first failure waits
        // backoffDelay(0).
        state->nextObservationAtMs =
            common::scheduler().nowMs() + std::chrono::milliseconds(backoffDelay(state->observationFailures)).count();
        ++state->observationFailures;
    }
    state->observing = false;
    // A network change or new login during this run called _observe() too, but that call returned
    // early because `observing` was set. The observation it wanted is started here.
    if (!state->disposed && state->signedIn && state->observationGeneration != generation) {
        common::detach(_observe(state));
    }
}

void OperationsService::setLoggedIn(bool value)
{
    const Shared state = _state;
    if (state->disposed || state->signedIn == value) {
        return;
    }
    state->signedIn = value;
    // Makes a heartbeat that is still writing or revalidating stop before it sends;
    // cancelHeartbeat() below deals with a request already under way.
    ++state->heartbeatEpoch;
    if (state->heartbeatTimer) {
        state->heartbeatTimer->cancel();
        state->heartbeatTimer.reset();
    }
    if (!value) {
        state->heartbeatPending = false;
        state->api->cancelHeartbeat();
        state->observation.reset();
        state->probe->invalidate();
        // The raised generation keeps a running observation from storing its result after the
        // logout. Clearing the failures and the delay lets the next login observe at once.
        ++state->observationGeneration;
        state->observationFailures = 0;
        state->nextObservationAtMs.reset();
        return;
    }
    // Before registration is complete nothing starts here; _register() sees the flag when it
    // finishes and begins the round.
    if (state->registered) {
        common::detach(_observe(state));
        common::detach(_heartbeat(state));
        _scheduleHeartbeat(state);
    }
}

void OperationsService::networkChanged()
{
    if (_state->disposed) {
        return;
    }
    _networkChanged(_state);
}

void OperationsService::_networkChanged(const Shared &state)
{
    // Read before invalidate(), so that the reason describes the path as it was before the change.
    const bool wasDirect = state->probe->directPathVerified();
    ++state->observationGeneration;
    state->probe->invalidate();
    ++state->heartbeatEpoch;
    state->api->cancelHeartbeat();
    state->observationFailures = 0;
    state->nextObservationAtMs.reset();
    state->observation.reset();
    state->pendingReason = wasDirect ? reasons::networkChanged : reasons::directPathUnverified;
    // Without an identity, start is still reading the store or has its own retry pending, so
    // nothing is requested here.
    if (!state->registered && state->identity) {
        _requestRegistrationRetry(state);
    }
    // The heartbeat timer is left alone: this beat comes in addition to the periodic one. If a
    // beat is in flight, the call only marks another as pending.
    if (state->signedIn && state->registered) {
        common::detach(_observe(state));
        common::detach(_heartbeat(state));
    }
}

// Treats the return from a pause as a network change, since results from before it may no longer
// hold, and restarts the heartbeat interval from now.
void OperationsService::resume()
{
    if (_state->disposed) {
        return;
    }
    _networkChanged(_state);
    if (_state->signedIn && _state->registered) {
        _scheduleHeartbeat(_state);
    }
}

// Can be called repeatedly, and the destructor calls it as well. It does not wait for running
// coroutines: they hold State themselves and stop at their next check of `disposed`, which is why
// the flag is set before anything is cancelled.
void OperationsService::dispose()
{
    if (_state->disposed) {
        return;
    }
    _state->disposed = true;
    ++_state->heartbeatEpoch;
    ++_state->observationGeneration;
    for (common::Timer *timer : {&_state->heartbeatTimer, &_state->retryTimer}) {
        if (*timer) {
            (*timer)->cancel();
            timer->reset();
        }
    }
    _state->api->cancelHeartbeat();
    _state->api->close();
}

// Passed to HttpOperationsApi as a callback. The service is initialized first, so the base URL is
// read only after that has finished.
QCoro::Task<QUrl> panelOrigin()
{
    co_await pannel::HttpService::initialize();
    co_return QUrl(pannel::HttpService::baseUrl());
}

// Returns null when the store cannot be created, so callers have to check the result. A failed
// registration still returns the service, which goes on retrying by itself.
QCoro::Task<std::shared_ptr<OperationsService>> initializeOperations(bool signedIn)
{
    std::shared_ptr<FileOperationsStore> store;
    try {
        store = co_await FileOperationsStore::create();
    } catch (const std::exception &error) {
        logDebug(u"not started: "_s + QString::fromUtf8(error.what()));
        co_return std::shared_ptr<OperationsService>();
    }
    const core::GlobalState &global = core::globalState();
    auto service = std::make_shared<OperationsService>(store, std::make_shared<HttpOperationsApi>(panelOrigin),
                                                       std::make_shared<OperationsNativeNetworkProbe>(),
                                                       global.packageInfo().version, global.buildNumber());
    // Set before start(), when it merely records the flag. The registration inside start() then
    // sends the first heartbeat for a signed-in user, and this function returns after it.
    service->setLoggedIn(signedIn);
    auto started = service->start();
    co_await std::move(started);
    co_return service;
}

} // namespace analytics
