/*
 * Takes deep links from this process or from a local socket, reduces them to the web address they
 * carry and passes that to one listener. On the socket side _accept checks the user of the peer,
 * _read waits for one whole line, and handleLink then treats it like a link of this process.
 * Addresses and refusals that come before their listener are kept in _waiting and _refusedWaiting
 * and handed over when it is registered. The static sending functions need no LinkManager object,
 * only the path of the socket.
 */
#include "link_manager.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <unistd.h>

#include "common/common_print.h"
#include "core/peer_credentials.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

// What a second instance sends in place of a link too long to send; no link
// starts with "!".
constexpr QByteArrayView refusedLinkNotice = "!refused-link";

} // namespace

std::optional<QString> installConfigUrl(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host() != installConfigHost) {
        return std::nullopt;
    }
    const QUrlQuery query(url);
    if (!query.hasQueryItem(u"url"_s)) {
        return std::nullopt;
    }
    // The address sits percent-encoded inside the link: FullyDecoded turns "%3A%2F%2F" back into
    // "://" before it is parsed as a URL of its own.
    const QString address = query.queryItemValue(u"url"_s, QUrl::FullyDecoded).trimmed();
    const QUrl target(address, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || target.host().isEmpty()) {
        return std::nullopt;
    }
    return address;
}

QString redactLink(const QString &link)
{
    // Parsed tolerantly, unlike in installConfigUrl, as the result is only shown. A link that
    // still cannot be parsed is replaced whole, since its secret parts could not be told from the
    // rest.
    const QUrl url(link.trimmed());
    if (!url.isValid()) {
        return u"<invalid-link>"_s;
    }
    QString text = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    if (url.hasQuery()) {
        text += u"?<redacted>"_s;
    }
    if (url.hasFragment()) {
        text += u"#<redacted>"_s;
    }
    return text;
}

LinkManager::LinkManager(QObject *parent) : QObject(parent) { }

LinkManager::~LinkManager()
{
    // Another LinkManager may be the installed one; it must stay installed when this one goes.
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
}

bool LinkManager::listen(const QString &socketPath)
{
    if (socketPath.isEmpty()) {
        return false;
    }
    delete _server;
    _server = new QLocalServer(this);
    // The access option only takes effect when set before listen. A socket file left by an ended
    // process would make listen fail as already in use, so it is removed first.
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!_server->listen(socketPath)) {
        common::commonPrint().log(u"link socket: "_s + _server->errorString(), LogLevel::warning);
        delete _server;
        _server = nullptr;
        return false;
    }
    connect(_server, &QLocalServer::newConnection, this, &LinkManager::_accept);
    return true;
}

QString LinkManager::socketPath() const
{
    return _server ? _server->fullServerName() : QString();
}

void LinkManager::initAppLinksListen(std::function<void(const QString &)> callback)
{
    common::commonPrint().log(u"initAppLinksListen"_s);
    _callback = std::move(callback);
    // Taken out of the member first, so that the loop does not walk a deque that handleLink may
    // change while a callback runs. The oldest address goes out first.
    std::deque<QString> waiting;
    waiting.swap(_waiting);
    for (const QString &url : waiting) {
        _callback(url);
    }
}

void LinkManager::destroy()
{
    _callback = nullptr;
}

void LinkManager::setOnRefused(std::function<void()> callback)
{
    _onRefused = std::move(callback);
    if (_onRefused && _refusedWaiting) {
        _refusedWaiting = false;
        _onRefused();
    }
}

void LinkManager::_refuse()
{
    if (_onRefused) {
        _onRefused();
    } else {
        // A flag and not a count: several refusals before the listener exists are reported to it
        // as one.
        _refusedWaiting = true;
    }
}

void LinkManager::handleLink(const QString &link)
{
    if (isTooLong(link)) {
        common::commonPrint().log(u"a link longer than "_s + QString::number(maxLinkBytes) + u" bytes was refused"_s,
                                  LogLevel::warning);
        _refuse();
        return;
    }
    common::commonPrint().log(u"onAppLink: "_s + redactLink(link));
    const std::optional<QString> url = installConfigUrl(link);
    if (!url) {
        return;
    }
    if (_callback) {
        _callback(*url);
        return;
    }
    _waiting.push_back(*url);
    // With maxWaitingLinks at 4, a fifth waiting address pushes out the oldest.
    while (_waiting.size() > maxWaitingLinks) {
        _waiting.pop_front();
    }
}

void LinkManager::_accept()
{
    // One signal may stand for several connections, so all pending ones are taken until there is
    // none left.
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = peerCredentials(socket->socketDescriptor());
        // A peer whose credentials cannot be read is refused just like one of another user.
        if (!peer || peer->uid != static_cast<qint64>(::geteuid())) {
            common::commonPrint().log(u"link socket: refused a peer of another user"_s, LogLevel::warning);
            socket->abort();
            // Deleted by hand, because the connection that does this on disconnect is only made
            // further down.
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came before readyRead was connected may not be signalled again, so the socket
        // is read once right away.
        _read(socket);
    }
}

LinkManager::ForwardedLine LinkManager::readForwardedLine(QIODevice &device)
{
    // Without an end of line, up to 8192 bytes may still grow into a valid message and are left in
    // the device; with more than that the message is given up.
    if (!device.canReadLine()) {
        return {device.bytesAvailable() > maxLinkBytes ? ForwardedLine::State::tooLong
                                                       : ForwardedLine::State::unfinished,
                {}};
    }
    // A whole line is the link and its end of line; a line cut at the limit
    // is no address at all.
    const QByteArray read = device.readLine(maxLinkBytes + 2);
    // The read limit of 8194 leaves room for a link of 8192 bytes and "\r\n". A read that does not
    // end in a newline was cut, or the line goes on.
    if (!read.endsWith('\n')) {
        return {ForwardedLine::State::tooLong, {}};
    }
    return {ForwardedLine::State::whole, read.trimmed()};
}

void LinkManager::_read(QLocalSocket *socket)
{
    const ForwardedLine line = readForwardedLine(*socket);
    if (line.state == ForwardedLine::State::tooLong) {
        common::commonPrint().log(u"link socket: a message too long was dropped"_s, LogLevel::warning);
        // Closes at once and throws away what is still buffered, so the rest of the message is not
        // read as another line.
        socket->abort();
        _refuse();
        return;
    }
    if (line.state != ForwardedLine::State::whole) {
        // Nothing was taken from the socket yet: the next readyRead looks at the same bytes again
        // together with the new ones.
        return;
    }
    // One link per connection; an empty one only asks the window forward.
    socket->disconnectFromServer();
    if (_onForwarded) {
        _onForwarded();
    }
    // Compared before handleLink, which would take the notice for a link without the right host
    // and drop it silently.
    if (line.link == refusedLinkNotice) {
        _refuse();
    } else if (!line.link.isEmpty()) {
        handleLink(QString::fromUtf8(line.link));
    }
}

bool LinkManager::forward(const QString &socketPath, const QString &link, std::chrono::milliseconds timeout)
{
    if (isTooLong(link)) {
        return false;
    }
    // A newline inside the link would end the message early for the receiver. Replacing it with a
    // space is one byte for one byte, so the length checked above still holds.
    return _send(socketPath, link.toUtf8().replace('\n', ' '), timeout);
}

bool LinkManager::forwardRefusal(const QString &socketPath, std::chrono::milliseconds timeout)
{
    return _send(socketPath, refusedLinkNotice.toByteArray(), timeout);
}

bool LinkManager::_send(const QString &socketPath, const QByteArray &message, std::chrono::milliseconds timeout)
{
    if (socketPath.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath, QIODevice::WriteOnly);
    // The timeout applies to each wait and not to the call: with the default of 3 seconds,
    // connecting, writing and disconnecting can take up to 9 seconds together.
    if (!socket.waitForConnected(static_cast<int>(timeout.count()))) {
        return false;
    }
    socket.write(message + '\n');
    // The wait also returns false when there was nothing left to write, so an empty buffer counts
    // as written too.
    const bool written = socket.waitForBytesWritten(static_cast<int>(timeout.count())) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(static_cast<int>(timeout.count()));
    }
    return written;
}

bool LinkManager::isTooLong(const QString &link)
{
    // Counts UTF-8 bytes, not characters: 3000 characters of three bytes each make 9000 bytes and
    // are too long.
    return link.toUtf8().size() > maxLinkBytes;
}

QString LinkManager::socketPathFor(const QString &privateDir, const QString &homeDir)
{
    if (privateDir.isEmpty() || homeDir.isEmpty()) {
        return {};
    }
    // The first 16 hex digits of the digest give a name of fixed length however long the home path
    // is, which matters as systems allow only about a hundred bytes for a socket path.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(homeDir), QCryptographicHash::Sha256);
    return privateDir + u"/qel_instance_"_s + QString::fromLatin1(digest.toHex().left(16)) + u".sock"_s;
}

LinkManager &LinkManager::fallbackInstance()
{
    common::missingProcessInstance("link manager");
}

} // namespace core
