#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "core/core_connection.h"
#include "core/core_constants.h"
#include "core/core_handler_interface.h"
#include "models/core.h"

class QLocalServer;
class QProcess;

namespace core {

class CoreEventManager;

struct CoreServiceOptions
{
    // The core executable, started with the socket path as its one argument.
    QString corePath;
    // Where the server socket is bound (the application's unixSocketPath);
    // its directory is made private to this user before binding.
    QString socketPath;
    // The core's environment; none inherits the application's.
    std::optional<QProcessEnvironment> environment;
    common::Duration connectTimeout = core::connectTimeout;
    common::Duration socketWaitTimeout = core::socketWaitTimeout;
    common::Duration requestTimeout = core::requestTimeout;
    common::Duration delayTestTimeout = core::delayTestTimeout;
    // Lines read on a worker, and the longest line a connection accepts.
    ConnectionLimits lineLimits;
    // Longest run of time-outs in one turn of the event loop (real time; at
    // least one time-out a turn).
    common::Duration deadlineSlice = common::Duration(2);
};

// The link to the proxy core: the server socket the core connects to, the
// core process, the one accepted connection and the table of requests
// waiting for their replies.
//
// Only the process this service started may connect, and only while no
// other connection is attached. Every end of the attached connection is
// reported to the event manager as the crash "socket done".
class CoreService final : public QObject, public CoreHandlerInterface, public common::ProcessInstance<CoreService>
{
public:
    // Starts binding the server socket at once, without waiting for it.
    CoreService(CoreServiceOptions options, CoreEventManager &events, QObject *parent = nullptr);
    ~CoreService() override;
    Q_DISABLE_COPY_MOVE(CoreService)

    // Waits for the bound server, then starts the core and waits for it to
    // connect. Fails like `start`.
    QCoro::Task<void> preload();
    // Starts the core (after shutting down a running one) and waits for its
    // connection. Fails when the server is not bound, the core cannot be
    // started or it does not connect in time.
    QCoro::Task<void> start();
    // Sends one request and waits for its reply, or none when no
    // connection comes within the wait or no reply in time.
    QCoro::Task<std::optional<CoreMessage>> invoke(ActionMethod method, Json data = nullptr,
                                                   std::optional<common::Duration> timeout = std::nullopt);
    // Writes one line to the attached connection (nothing without one).
    void sendMessage(const QByteArray &line);
    // Dispatches one received reply or event.
    void handleResult(const CoreMessage &message);
    // Reads large lines further on the worker that read them, on the
    // attached connection and those to come (see
    // CoreConnection::largeLineReader), with proxy maps read as such when
    // `proxyMaps` (CoreConnection::readsProxyMaps).
    void setLargeLineReader(std::function<std::any(const CoreMessage &message)> reader, bool proxyMaps = false);
    // Drops the connection, ends the waiting requests with none and stops
    // the core process. Always true.
    QCoro::Task<bool> shutdown();
    // As shutdown, then closes the server and deletes the socket file.
    QCoro::Task<bool> destroy();

    // Waits for the bound server; fails with the reason it could not be bound.
    QCoro::Task<void> serverReady();

    // True while a connection of the core is attached.
    [[nodiscard]] bool isCompleted() const { return _socketCompleter.isCompleted(); }
    [[nodiscard]] const QString &socketPath() const { return _options.socketPath; }
    // The running core process, if any.
    [[nodiscard]] std::optional<qint64> processId() const;
    [[nodiscard]] qsizetype pendingCount() const { return _pendingCompleters.size(); }
    // The ids of the requests written to the attached connection whose reply
    // has neither come nor timed out: those the core still owes an answer.
    [[nodiscard]] QStringList requestsInFlight() const;
    // True from the start of a core process until its connection comes, the
    // wait for it ends or the process ends.
    [[nodiscard]] bool isConnecting() const;

    // Nothing installed: the process ends naming the core service.
    [[nodiscard]] static CoreService &fallbackInstance();

protected:
    QCoro::Task<std::optional<CoreMessage>> _invoke(ActionMethod method, Json data,
                                                    std::optional<common::Duration> timeout) override;
    void _post(ActionMethod method, Json data) override;
    [[nodiscard]] common::Duration _delayTestTimeout() const override { return _options.delayTestTimeout; }

private:
    // Deadlines of the open requests, soonest first: the time-out while the
    // caller waits, then the end of the grace after it.
    using Deadlines = std::multimap<qint64, QString>;

    struct PendingRequest
    {
        common::Completer<std::optional<CoreMessage>> completer;
        Deadlines::iterator deadline;
        quint64 sentOn = 0; // serial of the connection it was written to
    };

    QCoro::Task<void> _bindServer();
    QLocalServer *_tryBind(QString &error);
    void _onNewConnection(qintptr descriptor);
    [[nodiscard]] QString _refusalReason(qintptr descriptor) const;
    void _attachSocket(qintptr descriptor);
    void _destroySocket();
    void _onConnectionEnd(CoreConnection *connection);
    void _dispatchEvent(const CoreMessage &message);
    void _handleInvokeCrashEvent();
    QCoro::Task<bool> _waitForSocket();
    QCoro::Task<void> _writeWhenConnected(QString id, QByteArray line);
    void _stopProcess();
    // Removes the entry and completes it (none when `reply` is none).
    void _finishPending(const QString &id, std::optional<CoreMessage> reply);
    // Ends every open request, or those written to one connection, with none.
    void _abandonPending(std::optional<quint64> connectionSerial);
    // Arms the one timer of all deadlines for the soonest, unless it fires
    // by then anyway.
    void _armDeadlines();
    // Ends the waits whose time-out has come and drops the entries whose
    // grace has ended, soonest first, for at most `deadlineSlice`; the rest
    // follow in the next turns of the loop.
    void _onDeadlines();

    CoreServiceOptions _options;
    CoreEventManager &_events;
    common::Completer<common::Unit> _serverCompleter;
    common::Completer<common::Unit> _socketCompleter;
    QHash<QString, PendingRequest> _pendingCompleters;
    // One timer for every request in flight, however many there are.
    Deadlines _deadlines;
    common::Timer _deadlineTimer;
    qint64 _deadlineArmedFor = 0;
    QPointer<QProcess> _process;
    // The process a start is waiting for to connect.
    QPointer<QProcess> _connecting;
    QLocalServer *_server = nullptr;
    QPointer<CoreConnection> _connection;
    quint64 _connectionSerial = 0;
    std::function<std::any(const CoreMessage &message)> _largeLineReader;
    bool _readsProxyMaps = false;
};

[[nodiscard]] inline CoreService &coreService()
{
    return CoreService::instance();
}

} // namespace core
