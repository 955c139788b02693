/*
 * Turns repeated readings of the system into a token, or into none when the readings disagree or
 * show a tunnel or proxy. The monitor's reports store the latest path and raise a generation
 * number, and current combines both with fresh readings from the sources. Reports and calls to
 * current share that state without a lock, so they must run on the same queue.
 */
#include "operations_network_identity.h"

#include <QtCore/QStringList>

#include <sys/random.h>

#include "network_identity.h"
#include "network_sources.h"

namespace runner {

OperationsNetworkIdentity::OperationsNetworkIdentity(SerialQueue &queue, std::shared_ptr<NetworkSources> sources,
                                                     SipHash::Key key)
    : _sources(std::move(sources)), _key(key), _reading(std::make_shared<Reading>()), _monitor(_sources->pathMonitor())
{
    // The weak pointer lets a report that arrives after destruction pass without effect.
    _monitor->start(queue, [weak = std::weak_ptr<Reading>(_reading)](const NetworkPath &path) {
        if (const auto reading = weak.lock()) {
            reading->path = path;
            // Even a report with an unchanged path raises the number, so a token from before it no
            // longer matches.
            ++reading->generation;
        }
    });
}

OperationsNetworkIdentity::~OperationsNetworkIdentity()
{
    _monitor->cancel();
}

SipHash::Key OperationsNetworkIdentity::processKey()
{
    static const SipHash::Key key = [] {
        SipHash::Key drawn{};
        std::size_t filled = 0;
        while (filled < drawn.size()) {
            // getrandom may return fewer bytes than asked for or be interrupted; the loop then
            // goes on from where it stopped.
            const ssize_t got = ::getrandom(drawn.data() + filled, drawn.size() - filled, 0);
            if (got > 0) {
                filled += static_cast<std::size_t>(got);
            }
        }
        return drawn;
    }();
    return key;
}

std::optional<QString> OperationsNetworkIdentity::current()
{
    const std::optional<NetworkPath> &path = _reading->path;
    // Before the first report there is no path, hence no token.
    if (!path || !path->satisfied || path->usesInterfaceType(InterfaceType::other)) {
        return std::nullopt;
    }
    if (hasActiveTunnel(_sources->interfaceList())) {
        return std::nullopt;
    }
    const std::optional<QVariantMap> settings1 = _sources->proxySettings();
    if (!OperationsInterfacePolicy::proxySettingsSafe(settings1)) {
        return std::nullopt;
    }
    const proc::OperationsRouteSnapshot primaries = _sources->routeSnapshot();
    // Two default routes are accepted only through the same interface: IPv4 on eth0 with IPv6 on
    // wlan0 gives none.
    if (primaries.ipv4 && primaries.ipv6 && *primaries.ipv4 != *primaries.ipv6) {
        return std::nullopt;
    }
    if (!primaries.ipv4 && !primaries.ipv6) {
        return std::nullopt;
    }
    const QString interfaceName = primaries.ipv4 ? *primaries.ipv4 : *primaries.ipv6;
    const std::optional<QList<InterfaceEntry>> interfaces = _sources->interfaceList();
    if (!interfaces) {
        return std::nullopt;
    }
    QStringList addresses;
    for (const InterfaceEntry &entry : *interfaces) {
        if (entry.name == interfaceName && entry.address) {
            const QString text = standardText(*entry.address);
            if (!text.isEmpty()) {
                addresses.append(text);
            }
        }
    }
    const std::optional<QVariantMap> settings2 = _sources->proxySettings();
    // The routes and tunnels are read again after the addresses, so a change in between drops the
    // reading.
    if (addresses.isEmpty() || _sources->routeSnapshot() != primaries || hasActiveTunnel(_sources->interfaceList())) {
        return std::nullopt;
    }
    // The proxy settings must pass the check again and also be equal in full, including keys that
    // the check ignores.
    if (!settings2 || !OperationsInterfacePolicy::proxySettingsSafe(settings2) || *settings1 != *settings2) {
        return std::nullopt;
    }
    return identityToken(_key, _reading->generation, interfaceName, primaries.ipv4, primaries.ipv6, addresses);
}

} // namespace runner
