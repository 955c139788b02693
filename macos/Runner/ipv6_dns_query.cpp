/*
 * Runs one IPv6 probe on the physical interface that holds the IPv6 default route. startOnPath
 * checks the path, the interface list and the routes in turn, and finishes with an empty result at
 * the first doubt. An address probe ends there with the address; a DNS probe goes on to _exchange,
 * which sends one datagram, and _onReadable finishes with the reply. The socket and its notifier
 * belong to this object, and closeConnection releases both.
 */
#include "ipv6_dns_query.h"

#include <array>
#include <cerrno>

#include <QtCore/QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network_sources.h"

namespace runner {

IPv6DNSQuery::IPv6DNSQuery(ProbeContext context, Options options, QString server, QByteArray packet,
                           std::optional<QString> source, bool addressOnly, QString expected, Completion completion)
    : ProbeQuery(std::move(context), std::move(expected), options.timeLimit, std::move(completion)),
      _options(options),
      _server(std::move(server)),
      _packet(std::move(packet)),
      _source(std::move(source)),
      _addressOnly(addressOnly)
{ }

IPv6DNSQuery::~IPv6DNSQuery()
{
    // Called here because the base destructor could no longer reach this class's override.
    closeConnection();
}

bool IPv6DNSQuery::isGlobalUnicast(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return false;
    }
    const Q_IPV6ADDR b = address.toIPv6Address();
    // Keeps the top three bits, so first bytes 0x20 to 0x3F pass: 2a00:: gives 0x2A & 0xE0 = 0x20.
    if ((b[0] & 0xE0) != 0x20) {
        return false;
    }
    const bool sixToFour = b[0] == 0x20 && b[1] == 0x02;
    // A /23 fixes seven bits of the third byte, leaving 0x00 and 0x01. 2001:4860:: has 0x48 there
    // and stays global.
    const bool ietfProtocols = b[0] == 0x20 && b[1] == 0x01 && (b[2] == 0x00 || b[2] == 0x01);
    const bool documentation = b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8;
    const bool sixBone = b[0] == 0x3F && b[1] == 0xFE;
    // A /20 fixes the upper half of the third byte at zero, hence below 0x10.
    const bool documentation2 = b[0] == 0x3F && b[1] == 0xFF && b[2] < 0x10;
    return !sixToFour && !ietfProtocols && !documentation && !sixBone && !documentation2;
}

std::optional<std::map<QString, QString>>
IPv6DNSQuery::globalIPv6Interfaces(const std::optional<QList<InterfaceEntry>> &interfaces)
{
    if (!interfaces) {
        return std::nullopt;
    }
    std::map<QString, QString> globals;
    for (const InterfaceEntry &entry : *interfaces) {
        if (!entry.up || entry.loopback || !entry.address || !isGlobalUnicast(*entry.address)) {
            continue;
        }
        const QString text = standardText(*entry.address);
        if (!text.isEmpty()) {
            // Assignment overwrites, so with several global addresses on one interface the last
            // one listed stays.
            globals[entry.name] = text;
        }
    }
    return globals;
}

void IPv6DNSQuery::startOnPath(const NetworkPath &path)
{
    // An open socket means the exchange has begun, so a further path update must not start a
    // second one.
    if (isFinished() || _fd >= 0) {
        return;
    }
    if (!identityIsExpected() || !path.satisfied || path.usesInterfaceType(InterfaceType::other) || tunnelActive()) {
        finish({});
        return;
    }
    const std::optional<std::map<QString, QString>> globals = globalIPv6Interfaces(_context.sources->interfaceList());
    if (!globals) {
        finish({});
        return;
    }
    QList<PathInterface> candidates;
    for (const PathInterface &interface : path.availableInterfaces) {
        if ((interface.type == InterfaceType::wifi || interface.type == InterfaceType::wired)
            && globals->count(interface.name) != 0) {
            candidates.append(interface);
        }
    }
    // A global address on any other interface may carry IPv6 around the physical one.
    for (const auto &[name, address] : *globals) {
        // With global addresses on wlan0 and on a tunnel wg0, wg0 is no candidate and the probe
        // ends without a result, even though wlan0 alone would do.
        const bool candidate = std::any_of(candidates.cbegin(), candidates.cend(),
                                           [&](const PathInterface &interface) { return interface.name == name; });
        if (!candidate) {
            finish({});
            return;
        }
    }
    const proc::OperationsRouteSnapshot primaries = _context.sources->routeSnapshot();
    // IPv6 needs a default interface. A missing IPv4 one is accepted, but if present it must be
    // the same: eth0 for IPv4 and wlan0 for IPv6 ends the probe.
    if (!primaries.ipv6 || (primaries.ipv4 && *primaries.ipv4 != *primaries.ipv6) || primaries.ipv6->isEmpty()) {
        finish({});
        return;
    }
    const QString name = *primaries.ipv6;
    const std::optional<PathInterface> chosen = pick(candidates, name);
    if (!chosen) {
        finish({});
        return;
    }
    choose(name, primaries);
    const auto found = globals->find(name);
    const QString address = found == globals->end() ? QString() : found->second;
    if (_addressOnly) {
        finish(address.isEmpty() ? QVariant() : QVariant(address));
        return;
    }
    // The source is only compared; the system picks the address on the interface.
    if (!_source || *_source != address) {
        finish({});
        return;
    }
    cancelMonitor();
    _exchange(*chosen);
}

void IPv6DNSQuery::_exchange(const PathInterface &chosen)
{
    sockaddr_in6 server = {};
    server.sin6_family = AF_INET6;
    server.sin6_port = htons(_options.port);
    _fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const QByteArray serverText = _server.toLatin1();
    // The steps run left to right and stop at the first failure. Binding precedes connect because
    // connecting a UDP socket settles its route and source address. inet_pton gives 1 only for a
    // plain IPv6 literal, so a host name fails here.
    const bool connected = _fd >= 0 && ::inet_pton(AF_INET6, serverText.constData(), &server.sin6_addr) == 1
                           && _context.sources->bindToInterface(_fd, chosen.name)
                           && ::connect(_fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0;
    // Connected, the socket takes datagrams from the resolver's address and port only.
    if (!connected || ::send(_fd, _packet.constData(), static_cast<std::size_t>(_packet.size()), 0) != _packet.size()) {
        finish({});
        return;
    }
    _reading = new QSocketNotifier(_fd, QSocketNotifier::Read);
    // The lock keeps the query alive while _onReadable runs, even if finishing drops the last
    // other owner. A weak pointer also avoids the notifier keeping the query alive by itself.
    const std::weak_ptr<ProbeQuery> weak = weak_from_this();
    QObject::connect(_reading, &QSocketNotifier::activated, _reading, [this, weak] {
        if (const auto self = weak.lock()) {
            _onReadable();
        }
    });
}

void IPv6DNSQuery::_onReadable()
{
    std::array<char, maxReplyBytes + 1> buffer{};
    // MSG_TRUNC makes recv report the datagram's full length even when it exceeds the buffer. A
    // 9000-byte reply gives 9000 and is refused below instead of being passed on cut short.
    const ssize_t length = ::recv(_fd, buffer.data(), buffer.size(), MSG_TRUNC);
    // Nothing was read, so the notifier stays on and the next activation tries again. Other errors
    // leave length at -1 and fail the minimum check.
    if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (length < minReplyBytes || length > maxReplyBytes) {
        finish({});
        return;
    }
    finish(QByteArray(buffer.data(), length));
}

void IPv6DNSQuery::closeConnection()
{
    if (_reading) {
        // The notifier is switched off before its descriptor is closed, as that number may be
        // reused at once. It is deleted later because this can run inside its own activated
        // signal.
        _reading->setEnabled(false);
        _reading->deleteLater();
        _reading = nullptr;
    }
    if (_fd >= 0) {
        ::close(_fd);
        // Makes a second call harmless, such as the one from the destructor.
        _fd = -1;
    }
}

} // namespace runner
