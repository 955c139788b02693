#include "core_connection.h"

#include <cerrno>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>

#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Longest run of line handling before the loop gets a turn.
constexpr qint64 sliceMs = 2;

QString megabytes(qsizetype bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

} // namespace

CoreConnection::CoreConnection(QLocalSocket *socket, quint64 serial, ConnectionLimits limits, QObject *parent)
    : QObject(parent), _socket(socket), _serial(serial), _limits(limits)
{
    _socket->setParent(this);
    QObject::connect(_socket, &QLocalSocket::readyRead, this, [this] { _read(); });
    QObject::connect(_socket, &QLocalSocket::disconnected, this, [this] { _peerEnded(); });
    QObject::connect(_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (_ended) {
            return;
        }
        if (error != QLocalSocket::PeerClosedError && onError) {
            onError(_socket->errorString());
        }
        if (_socket->state() == QLocalSocket::UnconnectedState) {
            _peerEnded();
        }
    });
}

CoreConnection::~CoreConnection()
{
    // Reported by now unless the owner goes away first; then nobody listens.
    _ended = true;
    if (_stream) {
        _stream->abandon();
    }
}

void CoreConnection::write(const QByteArray &bytes)
{
    if (_ended || _peerHasEnded) {
        return;
    }
    QByteArrayView rest = bytes;
    if (_socket->bytesToWrite() == 0) {
        rest = rest.sliced(_sendNow(rest));
    }
    if (!rest.isEmpty()) {
        _socket->write(rest.data(), rest.size());
        // Written now rather than on the loop's next turn.
        _socket->flush();
    }
}

qsizetype CoreConnection::_sendNow(QByteArrayView bytes)
{
    // Straight to the socket while nothing waits in its buffer: a line written
    // through the buffer arms the socket's write notifier and disarms it once
    // written, and the event loop wakes for each of the two.
    qsizetype sent = 0;
#ifdef MSG_NOSIGNAL
    const qintptr descriptor = _socket->socketDescriptor();
    if (descriptor < 0 || _socket->state() != QLocalSocket::ConnectedState) {
        return 0;
    }
    while (sent < bytes.size()) {
        const ssize_t written = ::send(static_cast<int>(descriptor), bytes.data() + sent,
                                       static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // Full, or broken: the rest goes through the buffer, which waits
            // for room or reports the failure as it does for any write.
            break;
        }
    }
#else
    Q_UNUSED(bytes)
#endif
    return sent;
}

void CoreConnection::close()
{
    if (_ended) {
        return;
    }
    _socket->flush();
    _end();
    _socket->abort();
}

template<typename Read>
CoreConnection::LineRead CoreConnection::_readLine(Read read)
{
    try {
        return {read(), QString()};
    } catch (const std::exception &error) {
        // Not JSON, not UTF-8, not an object, an unknown method, a code other than 0 and -1.
        return {std::nullopt, QString::fromUtf8(error.what())};
    }
}

void CoreConnection::_read()
{
    if (_ended || _peerHasEnded) {
        return;
    }
    const QByteArray bytes = _socket->readAll();
    QByteArrayView chunk = bytes;
    if (_stream && !_continueStream(chunk)) {
        return;
    }
    if (!_splitter.isDiverted()) {
        for (QByteArray &line : _splitter.add(chunk)) {
            if (line.size() > _limits.maxLineBytes) {
                _broken(u"a line of "_s + megabytes(line.size()));
                return;
            }
            _lines.push_back({std::move(line), nullptr});
        }
        if (_splitter.pendingSize() > _limits.maxLineBytes) {
            _broken(u"an unfinished line of over "_s + megabytes(_splitter.pendingSize()));
            return;
        }
        if (_splitter.pendingSize() >= _limits.workerLineBytes) {
            _startStream();
        }
    }
    _deliver();
}

void CoreConnection::_startStream()
{
    _stream = std::make_shared<LineStream>();
    _stream->append(_splitter.divertPending());
    // The worker waits for the bytes as it reads; a peer that stops in the
    // middle of a line keeps it waiting until the connection ends.
    _streamReading =
        _readOnWorker([stream = _stream, proxyMap = readsProxyMaps] { return CoreMessage::read(*stream, proxyMap); });
}

bool CoreConnection::_continueStream(QByteArrayView &chunk)
{
    const LineSplitter::Continuation part = _splitter.continueDiverted(chunk);
    _stream->append(part.bytes);
    if (_stream->size() > _limits.maxLineBytes) {
        _broken((part.ended ? u"a line of "_s : u"an unfinished line of over "_s) + megabytes(_stream->size()));
        return false;
    }
    if (part.ended) {
        _endStream();
    }
    chunk = part.rest;
    return true;
}

void CoreConnection::_endStream()
{
    _stream->finish();
    _stream.reset();
    _lines.push_back({QByteArray(), std::move(_streamReading)});
}

void CoreConnection::_broken(const QString &reason)
{
    if (onError) {
        onError(reason + u", longer than the "_s + megabytes(_limits.maxLineBytes) + u" a line may have"_s);
    }
    close();
}

void CoreConnection::_deliver()
{
    _deliveryScheduled = false;
    const qint64 start = common::scheduler().monotonicMs();
    while (!_lines.empty()) {
        // A handler may have closed the connection; the rest is not read.
        if (_ended) {
            _lines.clear();
            return;
        }
        QueuedLine &next = _lines.front();
        if (!next.reading && next.bytes.size() >= _limits.workerLineBytes) {
            // The line and the tree read from it are freed on the worker or
            // handed on whole: nothing of that size is copied on the loop.
            next.reading = _readOnWorker([line = std::move(next.bytes), proxyMap = readsProxyMaps] {
                return CoreMessage::read(line, proxyMap);
            });
        }
        LineRead read;
        if (next.reading) {
            if (!next.reading->read) {
                // Handed on once the worker is done; the lines after it wait.
                return;
            }
            read = std::move(*next.reading->read);
            _lines.pop_front();
        } else {
            const QByteArray line = std::move(next.bytes);
            _lines.pop_front();
            read = _readLine([&line] { return CoreMessage::read(line); });
        }
        _handOn(read);
        if (!_lines.empty() && common::scheduler().monotonicMs() - start >= sliceMs) {
            if (!_deliveryScheduled) {
                // A timer, not a posted call: posted calls run back to back
                // and would keep timers and input waiting.
                _deliveryScheduled = true;
                _continuation = common::scheduler().singleShot(common::Duration(0), [self = QPointer(this)] {
                    if (self) {
                        self->_deliver();
                    }
                });
            }
            return;
        }
    }
    if (_peerHasEnded && _lines.empty() && !_stream) {
        _end();
    }
}

template<typename Read>
std::shared_ptr<CoreConnection::WorkerRead> CoreConnection::_readOnWorker(Read read)
{
    auto reading = std::make_shared<WorkerRead>();
    QtConcurrent::run([read = std::move(read), reader = largeLineReader]() mutable {
        LineRead outcome = _readLine(read);
        if (outcome.message && reader) {
            outcome.message->setPrepared(reader(*outcome.message));
        }
        return outcome;
    }).then(this, [this, reading](const LineRead &outcome) {
        reading->read = outcome;
        // Queued: a worker already done runs this at once, from within the
        // caller, which may be _deliver itself.
        QMetaObject::invokeMethod(
            this, [this] { _deliver(); }, Qt::QueuedConnection);
    });
    return reading;
}

void CoreConnection::_handOn(const LineRead &read)
{
    if (read.message) {
        if (onMessage) {
            onMessage(*read.message);
        }
    } else if (onUnreadable) {
        onUnreadable(read.error);
    }
}

void CoreConnection::_peerEnded()
{
    if (_ended || _peerHasEnded) {
        return;
    }
    const QByteArray bytes = _socket->readAll();
    QByteArrayView chunk = bytes;
    if (_stream && !_continueStream(chunk)) {
        return;
    }
    if (_stream) {
        // Unfinished, and still a line.
        _endStream();
    }
    if (!_splitter.isDiverted()) {
        for (QByteArray &line : _splitter.add(chunk)) {
            _lines.push_back({std::move(line), nullptr});
        }
    }
    for (QByteArray &line : _splitter.finish()) {
        _lines.push_back({std::move(line), nullptr});
    }
    _peerHasEnded = true;
    _deliver();
}

void CoreConnection::_end()
{
    if (_ended) {
        return;
    }
    _ended = true;
    _lines.clear();
    if (_stream) {
        _stream->abandon();
        _stream.reset();
        _streamReading.reset();
    }
    if (_continuation) {
        _continuation->cancel();
    }
    if (onEnd) {
        onEnd();
    }
}

} // namespace core
