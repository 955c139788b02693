#include "core_service.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QStringDecoder>
#include <QtNetwork/QLocalServer>

#include <unistd.h>

#include "common/common_print.h"
#include "common/private_file.h"
#include "common/utils.h"
#include "core/core_connection.h"
#include "core/core_event_manager.h"
#include "core/peer_credentials.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

void log(const QString &text, LogLevel level)
{
    common::commonPrint().log(text, level);
}

QString seconds(common::Duration duration)
{
    return QString::number(static_cast<double>(duration.count()) / 1000.0) + u" s"_s;
}

void logParseFailure(const QString &error)
{
    // The reason may quote a large part of the line.
    constexpr qsizetype longest = 300;
    log(u"Failed to parse core message: "_s + (error.size() > longest ? error.left(longest) + u"…"_s : error),
        LogLevel::error);
}

// How long a core asked to stop may still take once its service goes.
constexpr int stopGraceMs = 500;

// Ends a core process and reaps it before deleting it: `graceMs` to end by
// itself, then killed.
void endForGood(QProcess *process, int graceMs)
{
    if (process->state() != QProcess::NotRunning && (graceMs == 0 || !process->waitForFinished(graceMs))) {
        process->kill();
        process->waitForFinished(3000);
    }
    delete process;
}

// Hands each accepted connection on as its bare descriptor, which the
// connection reads and writes itself, instead of wrapping it in a socket
// object that would buffer it.
class DescriptorServer final : public QLocalServer
{
public:
    using QLocalServer::QLocalServer;
    Q_DISABLE_COPY_MOVE(DescriptorServer)
    ~DescriptorServer() override = default;

    std::function<void(qintptr descriptor)> onConnection;

protected:
    void incomingConnection(quintptr descriptor) override
    {
        if (onConnection) {
            onConnection(static_cast<qintptr>(descriptor));
        } else {
            ::close(static_cast<int>(descriptor));
        }
    }
};

} // namespace

CoreService::CoreService(CoreServiceOptions options, CoreEventManager &events, QObject *parent)
    : QObject(parent), _options(std::move(options)), _events(events)
{
    _bindServer();
}

CoreService::~CoreService()
{
    if (installedInstance() == this) {
        setInstance(nullptr);
    }
    _destroySocket();
    _abandonPending(std::nullopt);
    if (_deadlineTimer) {
        _deadlineTimer->cancel();
    }
    // Leave no core behind, whatever happens to the application: the running
    // core is killed; one already asked to stop gets a moment to finish.
    if (_process) {
        endForGood(_process, 0);
    }
    for (QProcess *stopping : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        endForGood(stopping, stopGraceMs);
    }
    if (_server) {
        _server->close();
    }
}

std::optional<qint64> CoreService::processId() const
{
    if (!_process || _process->state() == QProcess::NotRunning) {
        return std::nullopt;
    }
    return _process->processId();
}

QStringList CoreService::requestsInFlight() const
{
    QStringList ids;
    if (!_connection) {
        return ids;
    }
    const quint64 current = _connection->serial();
    for (auto entry = _pendingCompleters.cbegin(); entry != _pendingCompleters.cend(); ++entry) {
        if (entry->sentOn == current && !entry->completer.isCompleted()) {
            ids.append(entry.key());
        }
    }
    return ids;
}

bool CoreService::isConnecting() const
{
    return _connecting && _connecting == _process && _connecting->state() != QProcess::NotRunning
           && !_socketCompleter.isCompleted();
}

QLocalServer *CoreService::_tryBind(QString &error)
{
    const QString &path = _options.socketPath;
    if (std::optional<QString> failure = common::ensurePrivateDirectory(QFileInfo(path).absolutePath())) {
        error = std::move(*failure);
        return nullptr;
    }
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        // Left over from an earlier run.
        QFile::remove(path);
    }
    auto *server = new DescriptorServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        error = server->errorString();
        delete server;
        return nullptr;
    }
    server->onConnection = [this](qintptr descriptor) { _onNewConnection(descriptor); };
    return server;
}

QCoro::Task<void> CoreService::_bindServer()
{
    QString lastError;
    try {
        // Binding does not wait, so all attempts run before the constructor returns.
        auto attempts =
            common::retry([this, &lastError]() -> QCoro::Task<QLocalServer *> { co_return _tryBind(lastError); },
                          [](QLocalServer *bound) { return bound == nullptr; });
        QLocalServer *server = co_await std::move(attempts);
        _server = server;
        _serverCompleter.complete({});
    } catch (const std::exception &) {
        const QString message = u"Core socket cannot be bound at "_s + _options.socketPath + u": "_s + lastError;
        log(message, LogLevel::error);
        _serverCompleter.completeError(std::make_exception_ptr(common::Error(message)));
    }
}

QCoro::Task<void> CoreService::serverReady()
{
    co_await _serverCompleter.future();
}

QCoro::Task<void> CoreService::preload()
{
    auto ready = serverReady();
    co_await std::move(ready);
    auto started = start();
    co_await std::move(started);
}

QCoro::Task<void> CoreService::start()
{
    if (_process) {
        auto stopped = shutdown();
        co_await std::move(stopped);
    }
    auto ready = serverReady();
    co_await std::move(ready);

    auto *process = new QProcess(this);
    process->setProgram(_options.corePath);
    process->setArguments({_options.socketPath});
    if (_options.environment) {
        process->setProcessEnvironment(*_options.environment);
    }
    process->setStandardOutputFile(QProcess::nullDevice());
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, decoder] {
        const QString text = decoder->decode(process->readAllStandardError());
        if (!text.isEmpty()) {
            log(text, LogLevel::warning);
        }
    });
    common::Completer<QString> started;
    QObject::connect(process, &QProcess::started, process, [started]() mutable { started.complete(QString()); });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [started, process](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart) {
            started.complete(process->errorString());
        }
    });
    // Known from the fork on, so a connection is checked against it at once.
    _process = process;
    _connecting = process;
    const auto connectWaitOver = qScopeGuard([self = QPointer<CoreService>(this), process] {
        if (self && self->_connecting == process) {
            self->_connecting = nullptr;
        }
    });
    process->start();
    // Read now: a finished process no longer has an id.
    const qint64 pid = process->processId();
    QObject::connect(process, &QProcess::finished, process, [pid](int exitCode, QProcess::ExitStatus status) {
        log(u"Core process "_s + QString::number(pid) + u" ended: "_s
                + (status == QProcess::CrashExit ? u"killed"_s : u"exit code "_s + QString::number(exitCode)),
            LogLevel::info);
    });
    QPointer<CoreService> self(this);
    const QString startError = co_await started.future();
    if (!self) {
        co_return;
    }
    if (!startError.isEmpty()) {
        if (_process == process) {
            _process = nullptr;
        }
        process->deleteLater();
        throw common::Error(u"Core cannot be started: "_s + startError);
    }

    if (!_socketCompleter.isCompleted()) {
        auto waiting = common::withTimeout<bool>(_waitForSocket(), _options.connectTimeout, [] { return false; });
        const bool connected = co_await std::move(waiting);
        if (!self) {
            co_return;
        }
        if (!connected) {
            log(u"Core socket connection timeout"_s, LogLevel::error);
            if (_process == process) {
                _stopProcess();
            }
            throw common::Error(u"Core socket connection timeout"_s);
        }
    }
}

void CoreService::_stopProcess()
{
    QProcess *process = _process;
    _process = nullptr;
    if (!process) {
        return;
    }
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->terminate();
}

QCoro::Task<bool> CoreService::_waitForSocket()
{
    co_await _socketCompleter.future();
    co_return true;
}

void CoreService::_onNewConnection(qintptr descriptor)
{
    const QString refusal = _refusalReason(descriptor);
    if (!refusal.isEmpty()) {
        log(u"Core socket refused a connection: "_s + refusal, LogLevel::warning);
        ::close(static_cast<int>(descriptor));
        return;
    }
    _attachSocket(descriptor);
}

QString CoreService::_refusalReason(qintptr descriptor) const
{
    const auto peer = peerCredentials(descriptor);
    if (!peer) {
        return u"the peer process cannot be identified"_s;
    }
    // The core runs as this user, or as root once it was made set-uid for TUN.
    if (peer->uid != static_cast<qint64>(::geteuid()) && peer->uid != 0) {
        return u"the peer runs as user "_s + QString::number(peer->uid);
    }
    if (!_process || _process->processId() != peer->pid) {
        return u"process "_s + QString::number(peer->pid) + u" is not the core that was started"_s;
    }
    if (_socketCompleter.isCompleted()) {
        return u"a core connection is already attached"_s;
    }
    return {};
}

void CoreService::_attachSocket(qintptr descriptor)
{
    auto *connection = new CoreConnection(descriptor, ++_connectionSerial, _options.lineLimits, this);
    connection->onMessage = [this](const CoreMessage &message) { handleResult(message); };
    connection->onUnreadable = [](const QString &error) { logParseFailure(error); };
    connection->onError = [](const QString &error) { log(u"Core socket error: "_s + error, LogLevel::error); };
    connection->onEnd = [this, connection] { _onConnectionEnd(connection); };
    connection->largeLineReader = _largeLineReader;
    connection->readsProxyMaps = _readsProxyMaps;
    _connection = connection;
    _socketCompleter.complete({});
}

void CoreService::_destroySocket()
{
    if (!_socketCompleter.isCompleted()) {
        return;
    }
    CoreConnection *connection = _connection;
    _connection = nullptr;
    _socketCompleter = common::Completer<common::Unit>();
    if (connection) {
        connection->close();
    }
}

void CoreService::_onConnectionEnd(CoreConnection *connection)
{
    if (_connection == connection) {
        // Gone for good: new requests wait for the next connection.
        _connection = nullptr;
        _socketCompleter = common::Completer<common::Unit>();
    }
    connection->deleteLater();
    _handleInvokeCrashEvent();
    // Requests written to this connection can get no reply any more.
    _abandonPending(connection->serial());
}

void CoreService::_finishPending(const QString &id, std::optional<CoreMessage> reply)
{
    const auto found = _pendingCompleters.find(id);
    if (found == _pendingCompleters.end()) {
        return;
    }
    auto completer = found->completer;
    _deadlines.erase(found->deadline);
    _pendingCompleters.erase(found);
    // Resumes the caller, which may send new requests: the table is settled by now.
    completer.complete(std::move(reply));
}

void CoreService::_abandonPending(std::optional<quint64> connectionSerial)
{
    QStringList ids;
    for (auto entry = _pendingCompleters.cbegin(); entry != _pendingCompleters.cend(); ++entry) {
        if (!connectionSerial || entry->sentOn == *connectionSerial) {
            ids.append(entry.key());
        }
    }
    for (const QString &id : ids) {
        _finishPending(id, std::nullopt);
    }
}

void CoreService::_armDeadlines()
{
    if (_deadlines.empty()) {
        return;
    }
    const qint64 soonest = _deadlines.begin()->first;
    if (_deadlineTimer && _deadlineTimer->isActive() && _deadlineArmedFor <= soonest) {
        return;
    }
    if (_deadlineTimer) {
        _deadlineTimer->cancel();
    }
    _deadlineArmedFor = soonest;
    const qint64 wait = std::max<qint64>(0, soonest - common::scheduler().monotonicMs());
    _deadlineTimer = common::scheduler().singleShot(common::Duration(wait), [self = QPointer(this)] {
        if (self) {
            self->_onDeadlines();
        }
    });
}

void CoreService::_onDeadlines()
{
    _deadlineTimer.reset();
    QPointer<CoreService> self(this);
    const qint64 now = common::scheduler().monotonicMs();
    QElapsedTimer slice;
    slice.start();
    while (!_deadlines.empty() && _deadlines.begin()->first <= now) {
        const auto due = _deadlines.begin();
        const qint64 at = due->first;
        const QString id = due->second;
        _deadlines.erase(due);
        const auto found = _pendingCompleters.find(id);
        if (found == _pendingCompleters.end()) {
            continue;
        }
        if (found->completer.isCompleted()) {
            // The grace after the time-out is over.
            _pendingCompleters.erase(found);
            continue;
        }
        // After a time-out the entry stays a little longer, so a reply on its
        // way finds it and changes nothing; then it goes. A reply removes it
        // at once.
        found->deadline = _deadlines.emplace(at + common::cleanupGrace.count(), id);
        auto completer = found->completer;
        // Resumes the caller, which may send new requests or end the
        // service: the table is settled by now.
        completer.complete(std::nullopt);
        if (!self) {
            return;
        }
        if (slice.elapsed() >= _options.deadlineSlice.count()) {
            // Many requests ran out at once (a core that stopped answering a
            // long test): the rest follow in the next turns, soonest first,
            // so the loop is not held while thousands of callers resume.
            break;
        }
    }
    _armDeadlines();
}

void CoreService::_handleInvokeCrashEvent()
{
    _events.sendEvent(
        models::CoreEvent(CoreEventType::crash, {models::JsonValue(Json(socketDoneMessage.toString().toStdString()))}));
}

void CoreService::setLargeLineReader(std::function<std::any(const CoreMessage &message)> reader, bool proxyMaps)
{
    _largeLineReader = std::move(reader);
    _readsProxyMaps = proxyMaps;
    if (_connection) {
        _connection->largeLineReader = _largeLineReader;
        _connection->readsProxyMaps = _readsProxyMaps;
    }
}

void CoreService::handleResult(const CoreMessage &message)
{
    if (message.isEvent()) {
        _dispatchEvent(message);
        return;
    }
    // A reply whose entry is gone (answered, or cleaned up after its
    // time-out) changes nothing.
    _finishPending(*message.id(), message);
}

void CoreService::_dispatchEvent(const CoreMessage &message)
{
    try {
        // Events are small: read into the record as the ordered kind.
        _events.sendEvent(models::CoreEvent::fromJson(models::Json(message.data())));
    } catch (const std::exception &error) {
        logParseFailure(u"event: "_s + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<std::optional<CoreMessage>> CoreService::invoke(ActionMethod method, Json data,
                                                            std::optional<common::Duration> timeout)
{
    QPointer<CoreService> self(this);
    const QString name = enumName(method);
    if (!_socketCompleter.isCompleted()) {
        const common::Duration wait = _options.socketWaitTimeout;
        auto waiting = common::withTimeout<bool>(_waitForSocket(), wait, [] { return false; });
        const bool connected = co_await std::move(waiting);
        if (!self) {
            co_return std::nullopt;
        }
        if (!connected) {
            log(u"Invoke pre "_s + name + u" timeout "_s + u"no core connection within "_s + seconds(wait),
                LogLevel::error);
            co_return std::nullopt;
        }
    }

    const QString id = name + u'#' + common::Utils::id();
    const common::Duration limit = timeout.value_or(_options.requestTimeout);
    PendingRequest entry;
    const auto completer = entry.completer;
    // No timer of its own: the request's time-out joins the deadlines.
    entry.deadline = _deadlines.emplace(common::scheduler().monotonicMs() + limit.count(), id);
    _pendingCompleters.insert(id, entry);
    _armDeadlines();

    const models::Action action(method, id, {models::JsonValue(std::move(data))});
    QByteArray line = QByteArray::fromStdString(action.toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
    line.append('\n');

    common::detach(_writeWhenConnected(id, std::move(line)));
    co_return co_await completer.future();
}

QCoro::Task<void> CoreService::_writeWhenConnected(QString id, QByteArray line)
{
    QPointer<CoreService> self(this);
    if (!_socketCompleter.isCompleted()) {
        // The connection was dropped after the request began: the next one takes it.
        co_await _socketCompleter.future();
        if (!self) {
            co_return;
        }
    }
    // Gone or timed out by now: nothing is sent.
    const auto found = _pendingCompleters.find(id);
    if (found == _pendingCompleters.end() || found->completer.isCompleted() || !_connection) {
        co_return;
    }
    found->sentOn = _connection->serial();
    _connection->write(line);
}

void CoreService::_post(ActionMethod method, Json data)
{
    // Not awaited: the coroutine runs on by itself.
    common::detach(invoke(method, std::move(data)));
}

QCoro::Task<std::optional<CoreMessage>> CoreService::_invoke(ActionMethod method, Json data,
                                                             std::optional<common::Duration> timeout)
{
    auto task = invoke(method, std::move(data), timeout);
    co_return co_await std::move(task);
}

void CoreService::sendMessage(const QByteArray &line)
{
    if (_connection) {
        QByteArray bytes = line;
        if (!bytes.endsWith('\n')) {
            bytes.append('\n');
        }
        _connection->write(bytes);
    }
}

QCoro::Task<bool> CoreService::shutdown()
{
    _destroySocket();
    _stopProcess();
    _abandonPending(std::nullopt);
    co_return true;
}

QCoro::Task<bool> CoreService::destroy()
{
    QPointer<CoreService> self(this);
    try {
        auto ready = serverReady();
        co_await std::move(ready);
    } catch (const std::exception &) {
        // Never bound: nothing to close.
    }
    if (!self) {
        co_return true;
    }
    auto stopped = shutdown();
    co_await std::move(stopped);
    if (_server) {
        _server->close();
        delete _server;
        _server = nullptr;
    }
    if (QFileInfo::exists(_options.socketPath)) {
        QFile::remove(_options.socketPath);
    }
    co_return true;
}

CoreService &CoreService::fallbackInstance()
{
    common::missingProcessInstance("core service");
}

} // namespace core
