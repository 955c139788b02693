#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtNetwork/QHostAddress>

#include "interface_types.h"
#include "siphash.h"

namespace runner {

// One entry of the interface address list.
struct InterfaceEntry
{
    QString name;
    bool up = false;
    // The link itself is a tunnel (its type or the tun driver says so),
    // whatever its name.
    bool tunnelLink = false;
    std::optional<QHostAddress> address;
    bool loopback = false;
};

// The system's interface address list (getifaddrs), each link marked when it
// is a tunnel; none when the list cannot be read. Entries without an IPv4 or
// IPv6 address keep no address.
[[nodiscard]] std::optional<QList<InterfaceEntry>> readInterfaceList(const InterfaceTypes &types);

// The standard text form of an address (inet_ntop), without a zone.
[[nodiscard]] QString standardText(const QHostAddress &address);

namespace OperationsInterfacePolicy {

// True when no proxy is switched on in the settings, on the system level or
// for any interface under "__SCOPED__". Absent settings are not safe.
[[nodiscard]] bool proxySettingsSafe(const std::optional<QVariantMap> &settings);

} // namespace OperationsInterfacePolicy

// Whether an interface that carries traffic around the physical network is
// up with a usable address: a tunnel link, or a name starting with "utun",
// "tun", "ppp" or "ipsec", holding IPv4 or global or unique-local IPv6.
// An unreadable list (none) counts as a tunnel.
[[nodiscard]] bool hasActiveTunnel(const std::optional<QList<InterfaceEntry>> &interfaces);

// The identity token of one clean reading: SipHash-1-3 under the process's
// key over the generation, the interface, both primaries and the sorted
// addresses, as signed decimal text.
[[nodiscard]] QString identityToken(const SipHash::Key &key, std::uint64_t generation, const QString &interfaceName,
                                    const std::optional<QString> &ipv4, const std::optional<QString> &ipv6,
                                    QStringList addresses);

} // namespace runner
