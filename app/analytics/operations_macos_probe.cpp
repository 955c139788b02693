/*
 * Observes the current network through a channel to the host side: its identity, its location data
 * and whether IPv6 works from it. observe() asks for the identity, refreshes the two cached
 * results side by side, then asks again and reports only if the network stayed the same. The
 * shared state carries a generation number that _invalidate() raises; a coroutine notes it before
 * a wait and drops its result if it has moved. revalidate() is the short form, which compares the
 * identity and returns the last verdict.
 */
#include "operations_macos_probe.h"

#include <QtCore/QStringDecoder>
#include <QtNetwork/QHostAddress>

#include "analytics/operations_constants.h"
#include "analytics/operations_ipv6_dns.h"
#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace analytics {

namespace {

OperationsObservation unknownObservation()
{
    return OperationsObservation{std::nullopt, statuses::unknown, reasons::directPathUnverified,
                                 common::scheduler().now()};
}

QVariantMap identityArguments(const QString &identity)
{
    return QVariantMap{{u"networkIdentity"_s, identity}};
}

bool retryDue(const std::optional<qint64> &retryAtMs)
{
    // No time set means no failure since the last success or reset, so the lookup may run at once.
    return !retryAtMs || common::scheduler().nowMs() >= *retryAtMs;
}

// Counts a failed lookup and sets when it may run again.
void recordFailure(int &failures, std::optional<qint64> &retryAtMs)
{
    // The delay uses the count before it is raised: 5 s after the first failure, 10 s after the
    // second, 160 s after the sixth. At that point maxFailures stops further lookups.
    retryAtMs = common::scheduler().nowMs() + std::chrono::milliseconds(backoffDelay(failures)).count();
    ++failures;
}

} // namespace

bool isFresh(const QDateTime &time, const QDateTime &now)
{
    const qint64 age = time.msecsTo(now);
    // A time in the future gives a negative age and is not fresh. The upper end is open: at
    // exactly 86,400,000 ms the value has expired.
    return age >= 0 && age < limits::maxAgeSeconds * 1000;
}

OperationsNativeNetworkProbe::OperationsNativeNetworkProbe(common::BinaryMessenger *messenger)
    : _state(std::make_shared<State>(State{common::MethodChannel(probeChannel, messenger)}))
{ }

void OperationsNativeNetworkProbe::invalidate()
{
    _invalidate(*_state);
}

void OperationsNativeNetworkProbe::_invalidate(State &state)
{
    // Tells coroutines that are waiting right now that their answers belong to an earlier state.
    // Failure counts and retry times are cleared too, so a new network starts with a full set of
    // attempts.
    ++state.generation;
    state.directPathVerified = false;
    state.identity.reset();
    state.geo.reset();
    state.ipv6.reset();
    state.geoFailures = 0;
    state.ipv6Failures = 0;
    state.geoRetryAtMs.reset();
    state.ipv6RetryAtMs.reset();
}

// Folds an error, an empty value, an exception and a timeout into "none", so callers have a single
// failure case to handle.
QCoro::Task<std::optional<QVariant>>
OperationsNativeNetworkProbe::_call(Shared state, QString method, QVariant arguments, std::chrono::milliseconds limit)
{
    // The lambda captures nothing and takes its values as parameters, because those are kept in
    // the coroutine frame, while captures would go with the temporary lambda at the end of this
    // statement.
    auto invoke = [](Shared held, QString name, QVariant args) -> QCoro::Task<std::optional<QVariant>> {
        try {
            const common::MethodResult result = co_await held->channel.invokeMethod(name, args);
            if (result.isSuccess() && result.value.isValid() && !result.value.isNull()) {
                co_return result.value;
            }
        } catch (...) {
        }
        co_return std::nullopt;
    }(state, std::move(method), std::move(arguments));
    auto limited = common::withTimeout<std::optional<QVariant>>(std::move(invoke), limit,
                                                                [] { return std::optional<QVariant>(); });
    co_return co_await std::move(limited);
}

QCoro::Task<OperationsObservation> OperationsNativeNetworkProbe::observe()
{
    return _observe(_state);
}

QCoro::Task<OperationsObservation> OperationsNativeNetworkProbe::_observe(Shared state)
{
    const int noted = state->generation;
    auto asked = _call(state, methods::networkIdentity, {}, limits::identityCallLimit);
    const std::optional<QVariant> answer = co_await std::move(asked);
    // Someone else invalidated the state during the wait; the newer state is left as it is.
    if (state->generation != noted) {
        co_return unknownObservation();
    }
    // Without an identity the cached results cannot be tied to a network, so they are dropped.
    if (!answer || answer->typeId() != QMetaType::QString) {
        _invalidate(*state);
        co_return unknownObservation();
    }
    const QString identity = answer->toString();
    if (state->identity != identity) {
        // The order matters: _invalidate() clears the identity, so the new one is set afterwards.
        _invalidate(*state);
        state->identity = identity;
    }
    // Read after the possible _invalidate() above, which raises the number; with the value noted
    // earlier, both refreshes would discard their results on a new network.
    const int generation = state->generation;
    // QCoro tasks start when called, so both lookups are under way before the first wait.
    auto geo = _refreshGeo(state, generation, identity);
    auto ipv6 = _refreshIpv6(state, generation, identity);
    co_await std::move(geo);
    co_await std::move(ipv6);
    if (state->generation != generation) {
        co_return unknownObservation();
    }
    // The second question proves that the network did not change during the lookups; otherwise
    // results of one network could be reported for another.
    auto again = _call(state, methods::networkIdentity, {}, limits::identityCallLimit);
    const std::optional<QVariant> second = co_await std::move(again);
    if (state->generation != generation) {
        co_return unknownObservation();
    }
    if (!second || second->toString() != identity) {
        _invalidate(*state);
        co_return unknownObservation();
    }
    const QDateTime now = common::scheduler().now();
    // Freshness is tested again because a failed refresh leaves the expired value in the cache.
    const std::optional<OperationsGeo> geoTaken =
        state->geo && isFresh(state->geo->observedAt, now) ? state->geo : std::nullopt;
    const std::optional<OperationsObservation> ipv6Taken =
        state->ipv6 && isFresh(state->ipv6->observedAt, now) ? state->ipv6 : std::nullopt;
    // Either result is enough: a location reply or a DNS reply.
    state->directPathVerified = geoTaken || ipv6Taken;
    OperationsObservation observation;
    observation.geo = geoTaken;
    // Three cases: a fresh IPv6 result gives its own "available" and "none"; location data alone
    // gives "unknown" with "probe_failed"; neither gives "unknown" with "direct_path_unverified".
    observation.status = ipv6Taken ? ipv6Taken->status : statuses::unknown;
    observation.reason = ipv6Taken ? ipv6Taken->reason
                                   : (state->directPathVerified ? reasons::probeFailed : reasons::directPathUnverified);
    observation.observedAt = ipv6Taken ? ipv6Taken->observedAt : now;
    co_return observation;
}

QCoro::Task<void> OperationsNativeNetworkProbe::_refreshGeo(Shared state, int generation, QString identity)
{
    const QDateTime now = common::scheduler().now();
    // Does nothing while the cached value is fresh, while the retry delay runs, or once six
    // failures are counted. After the sixth, a new attempt needs _invalidate() to clear the count.
    if ((state->geo && isFresh(state->geo->observedAt, now)) || state->geoFailures >= limits::maxFailures
        || !retryDue(state->geoRetryAtMs)) {
        co_return;
    }
    auto asked = _call(state, methods::queryGeo, identityArguments(identity), limits::geoCallLimit);
    const std::optional<QVariant> answer = co_await std::move(asked);
    // An answer for an earlier generation is neither stored nor counted as a failure of the new
    // one.
    if (state->generation != generation) {
        co_return;
    }
    std::optional<OperationsGeo> geo;
    if (answer && answer->typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = answer->toByteArray();
        if (bytes.size() <= limits::maxGeoReplyBytes) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(bytes);
            // Bytes that are not valid UTF-8 reject the whole reply, before the JSON parser sees
            // them.
            if (!decoder.hasError()) {
                const QByteArray utf8 = text.toUtf8();
                const Json json = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
                if (json.is_object()) {
                    geo = OperationsGeoNormalizer::parse(json, GeoProvider::instance(), common::scheduler().now());
                }
            }
        }
    }
    if (geo) {
        state->geo = geo;
        state->geoFailures = 0;
        state->geoRetryAtMs.reset();
    } else {
        // A reply that is missing, too large or not understood counts the same as a failed call.
        recordFailure(state->geoFailures, state->geoRetryAtMs);
    }
}

// Works in two steps: the host names a source address, then the DNS probe tries it. It follows the
// same skip and retry rules as _refreshGeo(), with counters of its own, so one lookup failing does
// not hold up the other.
QCoro::Task<void> OperationsNativeNetworkProbe::_refreshIpv6(Shared state, int generation, QString identity)
{
    const QDateTime now = common::scheduler().now();
    if ((state->ipv6 && isFresh(state->ipv6->observedAt, now)) || state->ipv6Failures >= limits::maxFailures
        || !retryDue(state->ipv6RetryAtMs)) {
        co_return;
    }
    auto asked = _call(state, methods::eligibleAddress, identityArguments(identity), limits::addressCallLimit);
    const std::optional<QVariant> answer = co_await std::move(asked);
    if (state->generation != generation) {
        co_return;
    }
    bool available = false;
    if (answer && answer->typeId() == QMetaType::QString) {
        const QString source = answer->toString();
        const QHostAddress address(source);
        // An address that does not parse or is not public costs no DNS query; it is recorded as a
        // failure below.
        if (!address.isNull() && isOperationsPublicIpv6(address)) {
            const OperationsIpv6DnsProbe probe(
                [state, generation,
                 identity](QString from, QHostAddress server, QByteArray packet,
                           std::chrono::milliseconds limit) -> QCoro::Task<std::optional<QByteArray>> {
                    // The probe may ask several resolvers in turn; this stops it from sending
                    // another query once the network has changed.
                    if (state->generation != generation) {
                        co_return std::nullopt;
                    }
                    const QVariantMap arguments{{u"source"_s, from},
                                                {u"server"_s, server.toString()},
                                                {u"packet"_s, packet},
                                                {u"networkIdentity"_s, identity}};
                    auto asked = _call(state, methods::queryDns, arguments, limit);
                    const std::optional<QVariant> reply = co_await std::move(asked);
                    if (!reply || reply->typeId() != QMetaType::QByteArray) {
                        co_return std::nullopt;
                    }
                    co_return reply->toByteArray();
                });
            auto checked = probe.check(source);
            const std::optional<bool> result = co_await std::move(checked);
            // The probe answers true or none, and none becomes false here.
            available = result.value_or(false);
        }
    }
    if (state->generation != generation) {
        co_return;
    }
    if (available) {
        // Only success is stored. A failure shows up in observe() as the lack of a fresh IPv6
        // result.
        state->ipv6 =
            OperationsObservation{std::nullopt, statuses::available, reasons::none, common::scheduler().now()};
        state->ipv6Failures = 0;
        state->ipv6RetryAtMs.reset();
    } else {
        recordFailure(state->ipv6Failures, state->ipv6RetryAtMs);
    }
}

QCoro::Task<bool> OperationsNativeNetworkProbe::revalidate()
{
    // Holds the state for the whole coroutine, even if the probe object is destroyed during the
    // wait.
    const Shared state = _state;
    // With no identity there is no verdict to confirm, so the host is not asked.
    if (!state->identity) {
        co_return false;
    }
    const int noted = state->generation;
    auto asked = _call(state, methods::networkIdentity, {}, limits::identityCallLimit);
    const std::optional<QVariant> answer = co_await std::move(asked);
    if (state->generation != noted) {
        co_return false;
    }
    if (answer && state->identity == answer->toString()) {
        // Returns what the last complete observe() found; no lookup is repeated.
        co_return state->directPathVerified;
    }
    // A changed identity and a missing answer are treated alike: the cached results go, and the
    // next observe() starts afresh.
    _invalidate(*state);
    co_return false;
}

} // namespace analytics
