#pragma once

#include <memory>
#include <optional>

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "analytics/operations_io.h"
#include "analytics/operations_network.h"
#include "common/method_channel.h"

namespace analytics {

// The network probe over the host's channel "qel/operations_ipv6". It holds
// the results of one network identity for up to 24 h, retries each lookup
// after 5, 10, 20, 40, 80 and 160 s and gives up on it after six failures
// until the network changes, and drops every answer that arrives after the
// network changed. Without a host handler every call counts as no answer,
// so every observation is the "unknown" one.
class OperationsNativeNetworkProbe final : public OperationsNetworkProbe
{
public:
    explicit OperationsNativeNetworkProbe(common::BinaryMessenger *messenger = nullptr);

    [[nodiscard]] bool directPathVerified() const override { return _state->directPathVerified; }
    [[nodiscard]] QCoro::Task<OperationsObservation> observe() override;
    [[nodiscard]] QCoro::Task<bool> revalidate() override;
    void invalidate() override;

private:
    struct State
    {
        common::MethodChannel channel;
        bool directPathVerified = false;
        std::optional<QString> identity;
        int generation = 0;
        std::optional<OperationsGeo> geo;
        std::optional<OperationsObservation> ipv6;
        int geoFailures = 0;
        int ipv6Failures = 0;
        std::optional<qint64> geoRetryAtMs;
        std::optional<qint64> ipv6RetryAtMs;
    };
    using Shared = std::shared_ptr<State>;

    static void _invalidate(State &state);
    static QCoro::Task<OperationsObservation> _observe(Shared state);
    static QCoro::Task<void> _refreshGeo(Shared state, int generation, QString identity);
    static QCoro::Task<void> _refreshIpv6(Shared state, int generation, QString identity);
    // The answer of one channel call within `limit`; none for a failure,
    // a time-out or no handler.
    static QCoro::Task<std::optional<QVariant>> _call(Shared state, QString method, QVariant arguments,
                                                      std::chrono::milliseconds limit);

    Shared _state;
};

// Whether a result dated `time` is fresh at `now`: not in the future and
// less than 24 h old.
[[nodiscard]] bool isFresh(const QDateTime &time, const QDateTime &now);

} // namespace analytics
