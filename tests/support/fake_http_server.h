#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>

namespace testing_support {

struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray path() const;
    [[nodiscard]] QByteArray query() const;
    // Header lookup ignoring case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

struct FakeResponse
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Virtual time to wait before answering.
    std::chrono::milliseconds delay{0};
    // Close the connection without answering.
    bool drop = false;
    // Never answer and keep the connection open.
    bool stall = false;
    // Send the head and this many bytes of the body, then nothing more while
    // keeping the connection open (0: stall right after the head).
    std::optional<qsizetype> stallAfterBytes;
    // Send the body in pieces of `paceBytes`, one every `paceInterval` of
    // virtual time, the first one with the head.
    qsizetype paceBytes = 0;
    std::chrono::milliseconds paceInterval{0};
    // Send no "Content-Length"; the body then ends when the connection closes.
    bool omitLength = false;
    // Send these bytes as the whole answer, head included, as they are; then
    // close the connection unless `keepOpen`.
    std::optional<QByteArray> raw;
    bool keepOpen = false;

    [[nodiscard]] static FakeResponse json(const QByteArray &body, int status = 200);
    [[nodiscard]] static FakeResponse text(const QByteArray &body, int status = 200);
    [[nodiscard]] static FakeResponse rawAnswer(const QByteArray &bytes, bool keepOpen = false);
};

// A file served with ranges: "Range: bytes=N-" gives 206 with
// "Content-Range", a start at or past the end gives 416, and an "If-Range"
// that is not the current ETag gives the whole file with 200. `shape` adds
// pacing, stalls and the like to every answer.
struct FakeFile
{
    QByteArray content;
    QByteArray etag; // empty: no "ETag" header
    bool ignoreRange = false;
    FakeResponse shape;
};

// A plain HTTP/1.1 server on loopback with scripted routes. Unknown routes
// answer 404. Every request is recorded in arrival order. Given a TLS
// configuration (certificate and key), it speaks HTTPS instead.
class FakeHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeHttpServer)

public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    explicit FakeHttpServer(std::optional<QSslConfiguration> tls = std::nullopt);
    ~FakeHttpServer() override;

    [[nodiscard]] quint16 port() const;
    // Listens on `port` of loopback instead of the one drawn at start (a
    // panel run by hand on a port a build names); false when it is taken.
    [[nodiscard]] bool listenOn(quint16 port);
    // "http://127.0.0.1:<port>" (https with TLS) followed by `path`.
    [[nodiscard]] QUrl url(const QString &path = {}) const;

    // Routes match the method and the path without the query.
    void route(const QByteArray &method, const QByteArray &path, FakeResponse response);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    // GET of `path` answers from `file`, which the test may change between requests.
    void fileRoute(const QByteArray &path, std::shared_ptr<FakeFile> file);

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return _requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    void clearRequests() { _requests.clear(); }
    // Connections accepted and not yet closed by either side.
    [[nodiscard]] int openConnections() const { return _openConnections; }
    // Answers, of every server of the process, held back on purpose before
    // their first byte while the client waits: waiting out a delay on
    // virtual time, or stalled. Those requests stay in flight until time
    // moves.
    [[nodiscard]] static int heldAnswers();

    struct PartlySent
    {
        int answers = 0;
        qint64 bodyBytes = 0;
    };
    // Answers, of every server of the process, whose head and some of whose
    // body went out before the rest was held back while the client waits
    // (stalled after some bytes, or paced on virtual time), with the body
    // bytes written for them. A client that has read all of those bytes
    // waits on time alone.
    [[nodiscard]] static PartlySent partlySentAnswers();

Q_SIGNALS:
    void requestReceived();

private:
    void _onNewConnection();
    void _onReadable(QTcpSocket *socket);
    void _respond(QTcpSocket *socket, const RecordedRequest &request);

    std::unique_ptr<QTcpServer> _server;
    bool _tls = false;
    int _openConnections = 0;
    QHash<QByteArray, Handler> _routes;
    QList<RecordedRequest> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

} // namespace testing_support
