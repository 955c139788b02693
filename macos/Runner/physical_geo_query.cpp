/*
 * Fetches one HTTPS reply over a physical interface picked from the path report and the routing
 * tables. The first report leads either to an empty answer or to a connection: `_connect` binds a
 * non-blocking socket to the interface, a write notifier tells when it is connected, and `_ready`
 * hands the descriptor to a TLS socket. Bytes gather in `_response` and are parsed only when the
 * stream ends. Each outcome goes through the base class's `finish`, which calls `closeConnection`
 * back to release whatever is still open.
 */
#include "physical_geo_query.h"

#include <cerrno>

#include <QtCore/QSocketNotifier>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network_sources.h"

using namespace Qt::StringLiterals;

namespace runner {

std::shared_ptr<PhysicalGeoQuery> PhysicalGeoQuery::create(ProbeContext context, Options options, QString expected,
                                                           Completion completion)
{
    return std::make_shared<PhysicalGeoQuery>(std::move(context), std::move(options), std::move(expected),
                                              std::move(completion));
}

PhysicalGeoQuery::PhysicalGeoQuery(ProbeContext context, Options options, QString expected, Completion completion)
    : ProbeQuery(std::move(context), std::move(expected), options.timeLimit, std::move(completion)),
      _options(std::move(options))
{ }

PhysicalGeoQuery::~PhysicalGeoQuery()
{
    // Once the base class destructor runs, this override is gone, so the connection has to be
    // closed here.
    closeConnection();
}

void PhysicalGeoQuery::startOnPath(const NetworkPath &path)
{
    // Further path reports may arrive after the first was acted on; they must not open a second
    // connection.
    if (isFinished() || _hasConnection) {
        return;
    }
    if (!identityIsExpected() || !path.satisfied || path.usesInterfaceType(InterfaceType::other) || tunnelActive()) {
        finish({});
        return;
    }
    QList<PathInterface> candidates;
    for (const PathInterface &interface : path.availableInterfaces) {
        if ((interface.type == InterfaceType::wifi || interface.type == InterfaceType::wired)
            && path.usesInterfaceType(interface.type)) {
            candidates.append(interface);
        }
    }
    const proc::OperationsRouteSnapshot primaries = _context.sources->routeSnapshot();
    std::optional<QString> name;
    // One name must serve both families: IPv4 on eth0 with no IPv6 route gives eth0, both on eth0
    // give eth0, but IPv4 on eth0 and IPv6 on wlan0 leave `name` empty and the query ends.
    if (!primaries.ipv4) {
        name = primaries.ipv6;
    } else if (!primaries.ipv6 || *primaries.ipv4 == *primaries.ipv6) {
        name = primaries.ipv4;
    }
    const std::optional<PathInterface> chosen =
        name && !name->isEmpty() ? pick(candidates, *name) : std::optional<PathInterface>();
    if (!chosen) {
        finish({});
        return;
    }
    // Has to precede any answer with a value: `finish` drops the value when no interface was
    // remembered.
    choose(*name, primaries);
    cancelMonitor();
    _connect(*chosen);
}

void PhysicalGeoQuery::_connect(const PathInterface &chosen)
{
    _hasConnection = true;
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host = _options.host.toUtf8();
    const QByteArray port = QByteArray::number(_options.port);
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found) {
        finish({});
        return;
    }
    _fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool connecting = false;
    // The binding comes before the connect so that the handshake already leaves by the chosen
    // interface, whatever the routing table prefers.
    if (_fd >= 0 && _context.sources->bindToInterface(_fd, chosen.name)) {
        const int result = ::connect(_fd, found->ai_addr, found->ai_addrlen);
        connecting = result == 0 || errno == EINPROGRESS;
    }
    ::freeaddrinfo(found);
    if (!connecting) {
        finish({});
        return;
    }
    _connecting = new QSocketNotifier(_fd, QSocketNotifier::Write);
    const std::weak_ptr<ProbeQuery> weak = weak_from_this();
    QObject::connect(_connecting, &QSocketNotifier::activated, _connecting, [this, weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // The socket stays writable, so an enabled notifier would keep firing.
        _connecting->setEnabled(false);
        // Writable also signals a failed connect; SO_ERROR tells the two apart.
        if (::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            finish({});
            return;
        }
        _ready();
    });
}

void PhysicalGeoQuery::_ready()
{
    _connecting->deleteLater();
    _connecting = nullptr;
    _socket = new QSslSocket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!_options.extraCaCertificates.isEmpty()) {
        configuration.addCaCertificates(_options.extraCaCertificates);
    }
    _socket->setSslConfiguration(configuration);
    // The socket was connected outside Qt and knows no host name, so the name the certificate is
    // checked against is given here.
    _socket->setPeerVerifyName(_options.host);
    const int fd = _fd;
    // Ownership leaves `_fd` before the hand-over, so that `closeConnection` cannot close a
    // descriptor the TLS socket owns; on failure the local copy is closed instead.
    _fd = -1;
    if (!_socket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState)) {
        ::close(fd);
        finish({});
        return;
    }
    const std::weak_ptr<ProbeQuery> weak = weak_from_this();
    const auto alive = [weak] { return weak.lock(); };
    QObject::connect(_socket, &QSslSocket::encrypted, _socket, [this, alive] {
        if (const auto self = alive()) {
            const QByteArray message = request(_options.host);
            if (_socket->write(message) != message.size()) {
                finish({});
            }
        }
    });
    QObject::connect(_socket, &QSslSocket::readyRead, _socket, [this, alive] {
        if (const auto self = alive()) {
            _receive();
        }
    });
    QObject::connect(_socket, &QSslSocket::disconnected, _socket, [this, alive] {
        if (const auto self = alive()) {
            _endOfStream();
        }
    });
    QObject::connect(_socket, &QSslSocket::errorOccurred, _socket, [this, alive](QAbstractSocket::SocketError error) {
        if (const auto self = alive()) {
            if (error == QAbstractSocket::RemoteHostClosedError) {
                _endOfStream();
            } else {
                finish({});
            }
        }
    });
    _socket->startClientEncryption();
}

void PhysicalGeoQuery::_receive()
{
    while (!isFinished() && _socket && _socket->bytesAvailable() > 0) {
        // The limit counts head and body together and is checked after each read, so at most 65536
        // + 8192 = 73728 bytes are held.
        _response += _socket->read(maxReadBytes);
        // Exactly the largest response is allowed; one byte more is not.
        if (_response.size() > maxResponseBytes) {
            finish({});
            return;
        }
    }
}

void PhysicalGeoQuery::_endOfStream()
{
    // Bytes that came with the close are still in the socket and have to be taken before parsing.
    _receive();
    if (isFinished()) {
        return;
    }
    const std::optional<QByteArray> body = parseResponse(_response);
    finish(body ? QVariant(*body) : QVariant());
}

void PhysicalGeoQuery::closeConnection()
{
    _response.clear();
    if (_connecting) {
        _connecting->deleteLater();
        _connecting = nullptr;
    }
    if (_socket) {
        // The signals are cut first, or `abort` would emit `disconnected` and enter `_endOfStream`
        // again.
        _socket->disconnect();
        _socket->abort();
        _socket->deleteLater();
        _socket = nullptr;
    }
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

} // namespace runner
