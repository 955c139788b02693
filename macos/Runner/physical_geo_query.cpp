#include "physical_geo_query.h"

#include <cerrno>

#include <QtCore/QSocketNotifier>
#include <QtCore/QStringDecoder>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network_sources.h"

using namespace Qt::StringLiterals;

namespace runner {

namespace {

constexpr QByteArrayView headEnd("\r\n\r\n");
constexpr qsizetype contentLengthPrefix = 15; // "content-length:"

std::optional<qint64> decimal(const QString &text)
{
    qsizetype i = 0;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        i = 1;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Blanks at both ends, Unicode space separators included.
QString trimmedOfBlanks(const QString &text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace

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
    closeConnection();
}

QByteArray PhysicalGeoQuery::request(const QString &host)
{
    return "GET / HTTP/1.1\r\nHost: " + host.toUtf8()
           + "\r\nAccept: application/json\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

std::optional<QByteArray> PhysicalGeoQuery::parseResponse(QByteArrayView response)
{
    const qsizetype end = response.indexOf(headEnd);
    if (end < 0) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString head = decoder.decode(response.first(end));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QStringList lines = head.split(u"\r\n"_s);
    if (!lines.front().startsWith(u"HTTP/1.1 200 "_s)) {
        return std::nullopt;
    }
    std::optional<QString> lengthLine;
    for (const QString &line : lines) {
        const QString lower = line.toLower();
        if (lower.startsWith(u"transfer-encoding:"_s)) {
            return std::nullopt;
        }
        if (!lengthLine && lower.startsWith(u"content-length:"_s)) {
            lengthLine = line;
        }
    }
    if (!lengthLine) {
        return std::nullopt;
    }
    const std::optional<qint64> length = decimal(trimmedOfBlanks(lengthLine->mid(contentLengthPrefix)));
    if (!length || *length < 1 || *length > maxResponseBytes) {
        return std::nullopt;
    }
    const QByteArrayView body = response.sliced(end + headEnd.size());
    if (body.size() != *length) {
        return std::nullopt;
    }
    return body.toByteArray();
}

void PhysicalGeoQuery::startOnPath(const NetworkPath &path)
{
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
        _connecting->setEnabled(false);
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
    _socket->setPeerVerifyName(_options.host);
    const int fd = _fd;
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
