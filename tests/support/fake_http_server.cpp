/*
 * Serves scripted HTTP or HTTPS answers on the loopback address and records what clients ask.
 * Bytes from a socket gather in a buffer per connection until a whole request is there; it is then
 * recorded, announced by a signal and matched to a route by method and path. The route's response
 * decides how the answer goes out: at once, delayed, in paced pieces, cut short, raw, or not at
 * all. Delays and pacing run on the common scheduler, and a process-wide set of held answers lets
 * a test ask which answers are still waiting, before or after their first byte.
 */
#include "fake_http_server.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include <QtCore/QPointer>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QTcpSocket>

#include <sys/socket.h>

#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

// The method is matched in any case, the path exactly. _respond looks up the path without its
// query, so a route registered with a '?' in its path is not matched.
QByteArray routeKey(const QByteArray &method, const QByteArray &path)
{
    return method.toUpper() + ' ' + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Parses one complete request from the front of `buffer`; removes it.
std::optional<RecordedRequest> takeRequest(QByteArray &buffer)
{
    // Until the blank line that ends the head has arrived, the buffer stays as it is and the next
    // read tries again from the start.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return std::nullopt;
    }
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // A value that is no number reads as 0, so the request then counts as having no body.
            contentLength = value.toLongLong();
        }
    }
    // Head, the 4 bytes of the blank line, then the body: a head of 50 bytes with a Content-Length
    // of 10 needs 64 bytes in the buffer.
    const qsizetype total = headerEnd + 4 + contentLength;
    if (buffer.size() < total) {
        return std::nullopt;
    }
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // Bytes after this request stay for the next round, so several requests sent in one go are
    // taken one by one.
    buffer.remove(0, total);
    return request;
}

} // namespace

QByteArray RecordedRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray RecordedRequest::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

// Gives the first header of that name, in any case. A missing header and an empty one both come
// back empty.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return response;
}

// In _respond the raw bytes take the place of status line, headers and body, so the other fields
// for these have no effect.
FakeResponse FakeResponse::rawAnswer(const QByteArray &bytes, bool keepOpen)
{
    FakeResponse response;
    response.raw = bytes;
    response.keepOpen = keepOpen;
    return response;
}

FakeResponse FakeResponse::text(const QByteArray &body, int status)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/plain; charset=utf-8"));
    return response;
}

FakeHttpServer::FakeHttpServer(std::optional<QSslConfiguration> tls) : _tls(tls.has_value())
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        _server = std::move(server);
    } else {
        _server = std::make_unique<QTcpServer>();
    }
    // Both signals may fire for one connection. The slot takes pending connections until none is
    // left, so a second run finds nothing to do.
    connect(_server.get(), &QTcpServer::newConnection, this, &FakeHttpServer::_onNewConnection);
    // A TLS connection becomes pending only after its handshake.
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::_onNewConnection);
    // Port 0 lets the system pick a free port, so servers running side by side do not clash;
    // port() tells which one it is.
    if (!_server->listen(QHostAddress::LocalHost, 0)) {
        qFatal("fake HTTP server could not listen: %s", qPrintable(_server->errorString()));
    }
}

FakeHttpServer::~FakeHttpServer() = default;

// Gives up the present port before it tries the new one. When that is taken the result is false
// and the server listens nowhere. Connections already accepted are not closed by this.
bool FakeHttpServer::listenOn(quint16 port)
{
    _server->close();
    return _server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeHttpServer::port() const
{
    return _server->serverPort();
}

QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl((_tls ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) + QString::number(port()) + path);
}

void FakeHttpServer::route(const QByteArray &method, const QByteArray &path, FakeResponse response)
{
    // The handler keeps its own copy of the response, so each request to the route gets the same
    // answer.
    route(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeHttpServer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    _routes.insert(routeKey(method, path), std::move(handler));
}

void FakeHttpServer::fileRoute(const QByteArray &path, std::shared_ptr<FakeFile> file)
{
    // The handler shares the file instead of copying it, so a test can change content, ETag or
    // shape between requests.
    route("GET", path, [file](const RecordedRequest &request) {
        FakeResponse response = file->shape;
        const auto size = file->content.size();
        if (!file->etag.isEmpty()) {
            response.headers.append({QByteArrayLiteral("ETag"), file->etag});
        }
        const QByteArray range = request.header("Range").trimmed();
        const QByteArray ifRange = request.header("If-Range").trimmed();
        // Only an open range such as "bytes=5-" is served in part; "bytes=0-3" gets the whole
        // file. An If-Range that differs from the current ETag also leads to the whole file, since
        // the client's part belongs to other content.
        const bool useRange = !file->ignoreRange && range.startsWith("bytes=") && range.endsWith('-')
                              && (ifRange.isEmpty() || ifRange == file->etag);
        bool ok = false;
        // Cuts off the 6 characters of "bytes=" and the closing '-': "bytes=5-" has 8 characters,
        // so 1 is left and `from` is 5. For "bytes=-" nothing is left, `ok` stays false and the
        // whole file is sent.
        const qsizetype from = useRange ? range.mid(6, range.size() - 7).toLongLong(&ok) : 0;
        if (!useRange || !ok) {
            response.status = 200;
            response.body = file->content;
            return response;
        }
        // A client that already has the complete file lands here too: with 10 bytes, "bytes=10-"
        // is past the last one. An empty file has no valid start at all.
        if (from >= size) {
            response.status = 416;
            response.headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size)});
            response.body.clear();
            // Pacing and the stall are meant for the content; without them the bare 416 goes out
            // whole.
            response.paceBytes = 0;
            response.stallAfterBytes.reset();
            return response;
        }
        response.status = 206;
        // The last position is inclusive: from 5 in a file of 10 bytes gives "bytes 5-9/10" and a
        // body of 5 bytes.
        response.headers.append({QByteArrayLiteral("Content-Range"), "bytes " + QByteArray::number(from) + '-'
                                                                         + QByteArray::number(size - 1) + '/'
                                                                         + QByteArray::number(size)});
        response.body = file->content.mid(from);
        return response;
    });
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QByteArray &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : _requests) {
        // Compares without the query, so "/a?x=1" and "/a?x=2" are both found under "/a".
        if (request.path() == path) {
            found.append(request);
        }
    }
    return found;
}

void FakeHttpServer::_onNewConnection()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        ++_openConnections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --_openConnections;
            _buffers.remove(socket);
            // The socket is still emitting its own signal, and _onReadable may still be using it,
            // so it must not be deleted right here.
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::_onReadable(QTcpSocket *socket)
{
    // Held here, not by reference into the table: an answer that drops the
    // connection removes the socket's entry while the loop still runs.
    QByteArray buffer = _buffers.take(socket);
    buffer.append(socket->readAll());
    while (auto request = takeRequest(buffer)) {
        // Recorded before the signal and the handler run, so both already find the request in the
        // list.
        _requests.append(*request);
        Q_EMIT requestReceived();
        _respond(socket, *request);
        // After a drop, or a close that the answer asked for, the buffer is not put back: the
        // disconnect handler has removed the entry or will do so. Further requests in the buffer
        // get no answer.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
    }
    _buffers.insert(socket, buffer);
}

namespace {

class HeldAnswer;
// Shared by all servers of the process. It holds plain pointers, which stay valid because each
// answer takes itself out at the latest in its destructor.
std::set<const HeldAnswer *> heldAnswerSet;

// One answer counted as held, on its connection, until it is released or
// goes: before its first byte, or after its head and `bodySent()` bytes of
// its body.
class HeldAnswer
{
public:
    explicit HeldAnswer(QTcpSocket *socket) : _socket(socket) { heldAnswerSet.insert(this); }
    ~HeldAnswer() { release(); }
    HeldAnswer(const HeldAnswer &) = delete;
    HeldAnswer &operator=(const HeldAnswer &) = delete;

    // May be called more than once, as the sending code, the disconnect handler and the destructor
    // all do; erasing an absent entry has no effect.
    void release() { heldAnswerSet.erase(this); }
    // The head and `bytes` more of the body have been written; the rest waits.
    void sent(qsizetype bytes) { _bodySent = _bodySent.value_or(0) + bytes; }
    // Empty until the head is out, which separates the answers counted by heldAnswers() from those
    // of partlySentAnswers(). A value of 0 means the head went out without any of the body.
    [[nodiscard]] std::optional<qsizetype> bodySent() const { return _bodySent; }

    // Whether the client still waits for it: its side of the connection is
    // open as far as the kernel knows, even when the close has not been
    // read here yet.
    [[nodiscard]] bool awaited() const
    {
        if (!_socket || _socket->state() != QAbstractSocket::ConnectedState) {
            return false;
        }
        char byte = 0;
        // Peeking leaves the bytes for Qt to read, and the call does not block. A result of 0
        // means the client has closed its side; EAGAIN only means that nothing has arrived, so the
        // client still waits. Other errors, such as a reset, count as gone.
        const auto got = ::recv(static_cast<int>(_socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got != 0 && !(got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

private:
    QPointer<QTcpSocket> _socket;
    std::optional<qsizetype> _bodySent;
};

// Writes `body` piece by piece on the scheduler's time, the first piece now;
// the answer counts as held between the pieces.
void sendPaced(QPointer<QTcpSocket> target, QByteArray body, qsizetype piece, std::chrono::milliseconds interval,
               bool closeAtEnd, std::shared_ptr<HeldAnswer> hold)
{
    // The connection may have gone between two pieces; the chain of timers then ends here.
    if (!target) {
        return;
    }
    // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2, the last one after two intervals.
    // The piece has to be above 0, or the rest would not shrink; _respond checks that.
    const bool last = body.size() <= piece;
    if (last) {
        // The count changes before the write, so a client that reads these bytes does not meet an
        // outdated count.
        hold->release();
    } else {
        hold->sent(piece);
    }
    target->write(body.left(piece));
    target->flush();
    if (last) {
        if (closeAtEnd) {
            target->disconnectFromHost();
        }
        return;
    }
    common::scheduler().singleShot(interval, [target, rest = body.mid(piece), piece, interval, closeAtEnd, hold] {
        sendPaced(target, rest, piece, interval, closeAtEnd, hold);
    });
}

} // namespace

int FakeHttpServer::heldAnswers()
{
    return static_cast<int>(std::count_if(heldAnswerSet.cbegin(), heldAnswerSet.cend(),
                                          [](const HeldAnswer *held) { return !held->bodySent() && held->awaited(); }));
}

FakeHttpServer::PartlySent FakeHttpServer::partlySentAnswers()
{
    PartlySent partly;
    for (const HeldAnswer *held : heldAnswerSet) {
        if (held->bodySent() && held->awaited()) {
            ++partly.answers;
            partly.bodyBytes += *held->bodySent();
        }
    }
    return partly;
}

void FakeHttpServer::_respond(QTcpSocket *socket, const RecordedRequest &request)
{
    const Handler handler = _routes.value(routeKey(request.method, request.path()));
    // The handler runs when the request arrives, even for a delayed response; the delay only holds
    // back the sending. An unknown route gets a 404.
    const FakeResponse response = handler ? handler(request) : FakeResponse::text("not found", 404);
    QPointer<QTcpSocket> target(socket);
    // Held until its first byte goes out or the connection closes.
    auto hold = std::make_shared<HeldAnswer>(socket);
    // This connection also keeps the held answer alive. When a response stalls, the send function
    // returns and its copy goes; without this one the answer would drop out of the count while the
    // client still waits.
    connect(socket, &QTcpSocket::disconnected, socket, [hold] { hold->release(); });
    // Captures a guarded pointer and a copy of the response, because a delayed run may come after
    // the socket and the request are gone.
    auto send = [target, response, hold] {
        if (!target) {
            return;
        }
        if (response.drop) {
            hold->release();
            target->abort();
            return;
        }
        // Nothing is written and the answer stays held until the connection closes.
        if (response.stall) {
            return;
        }
        if (response.raw) {
            hold->release();
            target->write(*response.raw);
            target->flush();
            if (!response.keepOpen) {
                target->disconnectFromHost();
            }
            return;
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        bool hasLength = false;
        for (const auto &[name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
            // A Content-Length scripted by the test is kept and no second one is added, so a test
            // can state a length that differs from the body.
            hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        }
        // Without a length the client takes the close of the connection as the end of the body,
        // which is why the paths that send the full body disconnect afterwards.
        if (response.omitLength) {
            head += "Connection: close\r\n";
        } else if (!hasLength) {
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        head += "\r\n";
        // From here the answer is held only while part of its body waits:
        // a test learns from its client when the bytes sent were read.
        if (response.stallAfterBytes) {
            // The head still states the length of the full body: with 10 bytes and a stall after
            // 4, the client is told 10, gets 4 and keeps waiting. A stall after 0 sends the head
            // alone.
            const QByteArray part = response.body.left(*response.stallAfterBytes);
            hold->sent(part.size());
            target->write(head + part);
            target->flush();
            return;
        }
        // A body that fits into one piece needs no timer and takes the plain path below.
        if (response.paceBytes > 0 && response.body.size() > response.paceBytes) {
            target->write(head);
            sendPaced(target, response.body, response.paceBytes, response.paceInterval, response.omitLength, hold);
            return;
        }
        hold->release();
        target->write(head + response.body);
        target->flush();
        if (response.omitLength) {
            target->disconnectFromHost();
        }
    };
    // Without a delay the answer is sent before _respond returns, so _onReadable can check right
    // away whether the connection is still up.
    if (response.delay.count() > 0) {
        common::scheduler().singleShot(response.delay, send);
    } else {
        send();
    }
}

} // namespace testing_support
