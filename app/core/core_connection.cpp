#include "core_connection.h"

#include <cerrno>
#include <cstring>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/scheduler.h"

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Longest run of line handling before the loop gets a turn.
constexpr qint64 sliceMs = 2;
// What one read takes at most, and how many reads one wake-up makes.
constexpr qsizetype readChunkBytes = 64 * 1024;
constexpr int chunksPerWake = 16;

QString megabytes(qsizetype bytes)
{
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

} // namespace

CoreConnection::CoreConnection(qintptr descriptor, quint64 serial, ConnectionLimits limits, QObject *parent)
    : QObject(parent), _descriptor(static_cast<int>(descriptor)), _serial(serial), _limits(limits)
{
    const int flags = ::fcntl(_descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
        ::fcntl(_descriptor, F_SETFL, flags | O_NONBLOCK);
    }
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
    // A send to a peer that is gone fails instead of ending the process.
    const int on = 1;
    ::setsockopt(_descriptor, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    _readBuffer.resize(readChunkBytes);
    _readNotifier = new QSocketNotifier(_descriptor, QSocketNotifier::Read, this);
    QObject::connect(_readNotifier, &QSocketNotifier::activated, this, [this] { _read(); });
    _writeNotifier = new QSocketNotifier(_descriptor, QSocketNotifier::Write, this);
    _writeNotifier->setEnabled(false);
    QObject::connect(_writeNotifier, &QSocketNotifier::activated, this, [this] { _sendPending(); });
}

CoreConnection::~CoreConnection()
{
    // Reported by now unless the owner goes away first; then nobody listens.
    _ended = true;
    if (_stream) {
        _stream->abandon();
    }
    _closeDescriptor();
}

void CoreConnection::_closeDescriptor()
{
    if (_descriptor < 0) {
        return;
    }
    // The notifiers go before the descriptor they watch.
    delete _readNotifier;
    _readNotifier = nullptr;
    delete _writeNotifier;
    _writeNotifier = nullptr;
    ::close(_descriptor);
    _descriptor = -1;
}

void CoreConnection::write(const QByteArray &bytes)
{
    if (_ended || _peerHasEnded || _writeFailed || _descriptor < 0) {
        return;
    }
    QByteArrayView rest = bytes;
    if (_pendingWrite.isEmpty()) {
        rest = rest.sliced(_sendNow(rest));
    }
    if (!rest.isEmpty() && !_writeFailed) {
        // The socket is full: the rest goes out as it takes it.
        _pendingWrite.append(rest);
        _writeNotifier->setEnabled(true);
    }
}

qsizetype CoreConnection::_sendNow(QByteArrayView bytes)
{
#ifdef MSG_NOSIGNAL
    constexpr int sendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
#else
    constexpr int sendFlags = 0;
#endif
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(_descriptor, bytes.data() + sent, static_cast<std::size_t>(bytes.size() - sent), sendFlags);
        if (written > 0) {
            sent += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            if (!(written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
                // Broken: nothing more can be written, and the reading side
                // sees the end.
                _writeFailed = true;
                _pendingWrite.clear();
            }
            break;
        }
    }
    return sent;
}

void CoreConnection::_sendPending()
{
    if (_descriptor < 0) {
        return;
    }
    const qsizetype sent = _sendNow(_pendingWrite);
    if (!_writeFailed) {
        _pendingWrite.remove(0, sent);
    }
    if (_pendingWrite.isEmpty()) {
        _writeNotifier->setEnabled(false);
    }
}

void CoreConnection::close()
{
    if (_ended) {
        return;
    }
    if (!_pendingWrite.isEmpty() && !_writeFailed && _descriptor >= 0) {
        _pendingWrite.remove(0, _sendNow(_pendingWrite));
    }
    _end();
    _closeDescriptor();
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
    if (_ended || _peerHasEnded || _descriptor < 0) {
        return;
    }
    // One read takes what a reply brings; a burst is read a few chunks at a
    // time, and the notifier calls again for the rest on the loop's next turn.
    for (int chunk = 0; chunk < chunksPerWake; ++chunk) {
        const ssize_t got = ::read(_descriptor, _readBuffer.data(), static_cast<std::size_t>(_readBuffer.size()));
        if (got > 0) {
            if (!_take(QByteArrayView(_readBuffer.constData(), got))) {
                return;
            }
            if (got < _readBuffer.size()) {
                break;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            --chunk;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (got < 0 && errno != ECONNRESET && onError) {
            // A reset is the peer's end like any other.
            onError(QString::fromLocal8Bit(std::strerror(errno)));
        }
        _peerEnded();
        return;
    }
    _deliver();
}

bool CoreConnection::_take(QByteArrayView chunk)
{
    if (_stream && !_continueStream(chunk)) {
        return false;
    }
    if (!_splitter.isDiverted()) {
        for (QByteArray &line : _splitter.add(chunk)) {
            if (line.size() > _limits.maxLineBytes) {
                _broken(u"a line of "_s + megabytes(line.size()));
                return false;
            }
            _lines.push_back({std::move(line), nullptr});
        }
        if (_splitter.pendingSize() > _limits.maxLineBytes) {
            _broken(u"an unfinished line of over "_s + megabytes(_splitter.pendingSize()));
            return false;
        }
        if (_splitter.pendingSize() >= _limits.workerLineBytes) {
            _startStream();
        }
    }
    return true;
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
    }).then(this, [this, reading](QFuture<LineRead> done) {
        // Taken out of the future, which would otherwise keep the message (a
        // large reply's data with it) beside whoever it is handed to.
        reading->read = done.takeResult();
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
    // The end stays readable: no more calls for it.
    if (_readNotifier) {
        _readNotifier->setEnabled(false);
    }
    if (_writeNotifier) {
        _writeNotifier->setEnabled(false);
    }
    if (_stream) {
        // Unfinished, and still a line.
        _endStream();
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
