#include "core_connection.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtNetwork/QLocalSocket>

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
}

void CoreConnection::write(const QByteArray &bytes)
{
    if (_ended || _peerHasEnded) {
        return;
    }
    _socket->write(bytes);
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

CoreConnection::LineRead CoreConnection::_readLine(const QByteArray &line)
{
    try {
        return {CoreMessage::read(line), QString()};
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
    const QByteArray chunk = _socket->readAll();
    for (QByteArray &line : _splitter.add(chunk)) {
        if (line.size() > _limits.maxLineBytes) {
            _broken(u"a line of "_s + megabytes(line.size()));
            return;
        }
        _lines.push_back(std::move(line));
    }
    if (_splitter.pendingSize() > _limits.maxLineBytes) {
        _broken(u"an unfinished line of over "_s + megabytes(_splitter.pendingSize()));
        return;
    }
    _deliver();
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
    while (!_lines.empty() && !_readingOnWorker) {
        // A handler may have closed the connection; the rest is not read.
        if (_ended) {
            _lines.clear();
            return;
        }
        QByteArray line = std::move(_lines.front());
        _lines.pop_front();
        if (line.size() >= _limits.workerLineBytes) {
            _readOnWorker(std::move(line));
            return;
        }
        _handOn(_readLine(line));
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
    if (_peerHasEnded && _lines.empty() && !_readingOnWorker) {
        _end();
    }
}

void CoreConnection::_readOnWorker(QByteArray line)
{
    _readingOnWorker = true;
    // The line and the tree read from it are freed on the worker or handed
    // on whole: nothing of that size is copied on the loop.
    QtConcurrent::run([line = std::move(line)] { return _readLine(line); }).then(this, [this](const LineRead &read) {
        _readingOnWorker = false;
        if (_ended) {
            return;
        }
        _handOn(read);
        _deliver();
    });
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
    for (QByteArray &line : _splitter.add(_socket->readAll())) {
        _lines.push_back(std::move(line));
    }
    for (QByteArray &line : _splitter.finish()) {
        _lines.push_back(std::move(line));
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
    if (_continuation) {
        _continuation->cancel();
    }
    if (onEnd) {
        onEnd();
    }
}

} // namespace core
