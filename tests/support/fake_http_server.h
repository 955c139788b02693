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

    [[nodiscard]] static FakeResponse json(const QByteArray &body, int status = 200);
    [[nodiscard]] static FakeResponse text(const QByteArray &body, int status = 200);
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
    // "http://127.0.0.1:<port>" (https with TLS) followed by `path`.
    [[nodiscard]] QUrl url(const QString &path = {}) const;

    // Routes match the method and the path without the query.
    void route(const QByteArray &method, const QByteArray &path, FakeResponse response);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return _requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    void clearRequests() { _requests.clear(); }
    // Connections accepted and not yet closed by either side.
    [[nodiscard]] int openConnections() const { return _openConnections; }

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
