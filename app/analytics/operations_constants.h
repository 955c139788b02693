#pragma once

#include <chrono>

#include <QtCore/QString>

#include "common/host_channels.h"

// Constants of the usage statistics and the network probes. The host side
// of the probe channel reads the channel, its methods and the two resolver
// addresses from here too.

namespace analytics {

inline const QString &probeChannel = common::host_channels::operationsIpv6;

namespace methods {
inline const QString &networkIdentity = common::host_channels::probeNetworkIdentity;
inline const QString &eligibleAddress = common::host_channels::probeEligibleAddress;
inline const QString &queryDns = common::host_channels::probeQueryDns;
inline const QString &queryGeo = common::host_channels::probeQueryGeo;
} // namespace methods

// The two public IPv6 resolvers the DNS probe asks, in order; the host
// accepts no other server.
inline const auto &resolverAddresses = common::host_channels::probeResolvers;
// The question of the DNS probe: two labels under a reserved example domain.
inline constexpr const char *questionLabels[] = {"qel-probe", "example"};

inline const QString platform = QStringLiteral("macos");
inline const QString directoryName = QStringLiteral("operations_analytics");
inline const QString identityFileName = QStringLiteral("installation.json");
// The credential store's item of the collection credential.
inline const QString credentialKey = QStringLiteral("operations_collection_credential");

inline const QString registerPath = QStringLiteral("/api/v1/analytics/register");
inline const QString heartbeatPath = QStringLiteral("/api/v1/analytics/heartbeat");
inline constexpr char credentialHeader[] = "X-Installation-Credential";

namespace texts {
inline const QString httpsOriginRequired = QStringLiteral("Analytics requires an HTTPS panel origin");
inline const QString invalidCredential = QStringLiteral("Invalid collection credential");
} // namespace texts

namespace reasons {
inline const QString none = QStringLiteral("none");
inline const QString directPathUnverified = QStringLiteral("direct_path_unverified");
inline const QString probeFailed = QStringLiteral("probe_failed");
inline const QString expired = QStringLiteral("expired");
inline const QString networkChanged = QStringLiteral("network_changed");
} // namespace reasons

namespace statuses {
inline const QString available = QStringLiteral("available");
inline const QString unknown = QStringLiteral("unknown");
} // namespace statuses

namespace limits {
inline constexpr std::chrono::milliseconds requestTimeout{8000};
inline constexpr std::chrono::milliseconds heartbeatInterval{60000};
inline constexpr qint64 maxAgeSeconds = 86400;
inline constexpr int maxFailures = 6;
inline constexpr std::chrono::milliseconds observationTimeout{8000};
inline constexpr qint64 futureToleranceSeconds = 60;
inline constexpr qint64 maxIdentityFileBytes = 4096;
inline constexpr qint64 maxSequence = 9'007'199'254'740'000;
inline constexpr int maxCredentialLength = 256;
inline constexpr qint64 maxGeoReplyBytes = 65536;
inline constexpr std::chrono::milliseconds identityCallLimit{2000};
inline constexpr std::chrono::milliseconds addressCallLimit{3000};
inline constexpr std::chrono::milliseconds dnsCallLimit{2000};
inline constexpr std::chrono::milliseconds geoCallLimit{6000};
inline constexpr int maxTextCodePoints = 80;
} // namespace limits

// The retry delay after `failures` failures: 5 × 2^failures s, at most 300 s.
[[nodiscard]] inline std::chrono::seconds backoffDelay(int failures)
{
    const int capped = failures < 0 ? 0 : (failures > 6 ? 6 : failures);
    const qint64 seconds = qint64(5) << capped;
    return std::chrono::seconds(seconds < 300 ? seconds : 300);
}

} // namespace analytics
