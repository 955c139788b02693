/*
 * Reads the interface address list and derives two things from network facts: whether a tunnel or
 * a switched-on proxy is in play, and a hashed token for the network. The entries that
 * readInterfaceList builds are what hasActiveTunnel judges, and standardText gives addresses the
 * one spelling that identityToken needs to hash alike each time. Missing input takes the cautious
 * side: an unreadable list counts as a tunnel, and absent proxy settings fail the proxy check. No
 * state is kept between calls, so a caller that needs a stable picture has to read twice and
 * compare.
 */
#include "network_identity.h"

#include <algorithm>
#include <array>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

using namespace Qt::StringLiterals;

namespace runner {

namespace {

const std::array proxySwitches = {
    u"HTTPEnable"_s, u"HTTPSEnable"_s, u"SOCKSEnable"_s, u"ProxyAutoConfigEnable"_s, u"ProxyAutoDiscoveryEnable"_s,
};
const QString scopedKey = u"__SCOPED__"_s;
const std::array tunnelPrefixes = {u"utun"_s, u"tun"_s, u"ppp"_s, u"ipsec"_s};

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool switchOff(const QVariant &value)
{
    // A value that is not a number counts as switched on, so text or even a bool false fails the
    // check.
    if (!isNumber(value)) {
        return false;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // Agrees with truncation to an integer: 0.5 and -0.9 are off, 1.0 is on. NaN fails both
        // comparisons and so counts as on.
        return number > -1.0 && number < 1.0;
    }
    return value.toLongLong() == 0 && value.toULongLong() == 0;
}

// Stops at the first switch that is on. Other keys are ignored and a missing switch counts as off,
// so an empty map passes.
bool settingsSafe(const QVariantMap &settings)
{
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (std::find(proxySwitches.begin(), proxySwitches.end(), it.key()) != proxySwitches.end()) {
            if (!switchOff(it.value())) {
                return false;
            }
        } else if (it.key() == scopedKey) {
            if (it.value().typeId() != QMetaType::QVariantMap) {
                return false;
            }
            const QVariantMap scoped = it.value().toMap();
            for (const QVariant &inner : scoped) {
                // The inner map gets the same check, so a scoped key nested in it is followed too.
                // An entry that is not a map fails the whole settings.
                if (inner.typeId() != QMetaType::QVariantMap || !settingsSafe(inner.toMap())) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool countsAsTunnelAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        return true;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return false;
    }
    const quint8 first = address.toIPv6Address()[0];
    // The first test takes 2000::/3 (first byte 0x20 to 0x3F), the second fc00::/7 (0xFC or 0xFD).
    // Link-local fe80:: fails both, since 0xFE masks to 0xE0 and to 0xFE, and so does ::1.
    return (first & 0xE0) == 0x20 || (first & 0xFE) == 0xFC;
}

void addText(SipHash &hash, const QString &text)
{
    hash.add(text.toUtf8());
    // The byte 0xFF never occurs in UTF-8, so it marks the end of a text: "ab" then "c" hashes
    // differently from "a" then "bc".
    hash.addByte(0xFF);
}

void addOptionalText(SipHash &hash, const std::optional<QString> &text)
{
    // The leading 0 or 1 keeps an absent text apart from an empty one.
    if (!text) {
        hash.addByte(0);
        return;
    }
    hash.addByte(1);
    addText(hash, *text);
}

} // namespace

std::optional<QList<InterfaceEntry>> readInterfaceList(const InterfaceTypes &types)
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    QList<InterfaceEntry> entries;
    QHash<QString, bool> tunnelLinks;
    for (const ifaddrs *item = list; item; item = item->ifa_next) {
        InterfaceEntry entry;
        entry.name = QString::fromUtf8(item->ifa_name);
        entry.up = (item->ifa_flags & IFF_UP) != 0;
        entry.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
        // getifaddrs gives an entry for each address, so a name can come up several times; the
        // link is looked up once per name.
        if (const auto known = tunnelLinks.constFind(entry.name); known != tunnelLinks.cend()) {
            entry.tunnelLink = *known;
        } else {
            entry.tunnelLink = types.isTunnelLink(entry.name);
            tunnelLinks.insert(entry.name, entry.tunnelLink);
        }
        const sockaddr *address = item->ifa_addr;
        // ifa_addr can be null, and other families occur too. Such entries stay in the list
        // without an address.
        if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
            entry.address = QHostAddress(address);
        }
        entries.append(std::move(entry));
    }
    ::freeifaddrs(list);
    return entries;
}

QString standardText(const QHostAddress &address)
{
    std::array<char, INET6_ADDRSTRLEN> buffer{};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 host = address.toIPv4Address();
        // toIPv4Address gives host byte order while inet_ntop expects network order, hence htonl.
        const in_addr raw{htonl(host)};
        return ::inet_ntop(AF_INET, &raw, buffer.data(), buffer.size()) ? QString::fromLatin1(buffer.data())
                                                                        : QString();
    }
    // Only the 16 address bytes are passed on, which is what drops the zone.
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return ::inet_ntop(AF_INET6, bytes.c, buffer.data(), buffer.size()) ? QString::fromLatin1(buffer.data())
                                                                        : QString();
}

namespace OperationsInterfacePolicy {

bool proxySettingsSafe(const std::optional<QVariantMap> &settings)
{
    return settings && settingsSafe(*settings);
}

} // namespace OperationsInterfacePolicy

bool hasActiveTunnel(const std::optional<QList<InterfaceEntry>> &interfaces)
{
    if (!interfaces) {
        return true;
    }
    for (const InterfaceEntry &entry : *interfaces) {
        const bool tunnelName = std::any_of(tunnelPrefixes.begin(), tunnelPrefixes.end(),
                                            [&](const QString &prefix) { return entry.name.startsWith(prefix); });
        // All conditions must hold for the same entry, so a tunnel that is up with only a
        // link-local address does not count.
        if ((tunnelName || entry.tunnelLink) && entry.up && entry.address && countsAsTunnelAddress(*entry.address)) {
            return true;
        }
    }
    return false;
}

QString identityToken(const SipHash::Key &key, std::uint64_t generation, const QString &interfaceName,
                      const std::optional<QString> &ipv4, const std::optional<QString> &ipv6, QStringList addresses)
{
    SipHash hash(key);
    // Lowest byte first, whatever the machine's own byte order: generation 258 goes in as 2, 1 and
    // six zeros.
    for (int i = 0; i < 8; ++i) {
        hash.addByte(static_cast<std::uint8_t>(generation >> (8 * i)));
    }
    addText(hash, interfaceName);
    addOptionalText(hash, ipv4);
    addOptionalText(hash, ipv6);
    // Byte order of the UTF-8 texts, so the order of the interface list does not matter.
    std::sort(addresses.begin(), addresses.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    for (const QString &address : addresses) {
        addText(hash, address);
    }
    // The cast makes the upper half of the hash range negative: a hash with all bits set becomes
    // "-1".
    return QString::number(static_cast<qint64>(hash.finish()));
}

} // namespace runner
