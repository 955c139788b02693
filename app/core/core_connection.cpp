#include "core_connection.h"

#include <QtCore/QPointer>
#include <QtNetwork/QLocalSocket>

#include "common/scheduler.h"

namespace core {

namespace {

// Longest run of line handling before the loop gets a turn.
constexpr qint64 sliceMs = 2;

} // namespace

CoreConnection::CoreConnection(QLocalSocket *socket, quint64 serial, QObject *parent)
    : QObject(parent), _socket(socket), _serial(serial)
{
    _socket->setParent(this);
    QObject::connect(_socket, &QLocalSocket::readyRead, this, [this] { _read(); });
    QObject::connect(_socket, &QLocalSocket::disconnected, this, [this] { _end(true); });
    QObject::connect(_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (_ended) {
            return;
        }
        if (error != QLocalSocket::PeerClosedError && onError) {
            onError(_socket->errorString());
        }
        if (_socket->state() == QLocalSocket::UnconnectedState) {
            _end(true);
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
    if (_ended) {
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
    _end(false);
    _socket->abort();
}

void CoreConnection::_read()
{
    if (_ended) {
        return;
    }
    const QByteArray chunk = _socket->readAll();
    for (QByteArray &line : _splitter.add(chunk)) {
        _lines.push_back(std::move(line));
    }
    _deliver(false);
}

void CoreConnection::_deliver(bool all)
{
    _deliveryScheduled = false;
    const qint64 start = common::scheduler().monotonicMs();
    while (!_lines.empty()) {
        // A handler may have closed the connection; the rest is not read.
        if (_ended) {
            _lines.clear();
            return;
        }
        const QByteArray line = std::move(_lines.front());
        _lines.pop_front();
        if (onLine) {
            onLine(line);
        }
        if (!all && !_lines.empty() && common::scheduler().monotonicMs() - start >= sliceMs) {
            if (!_deliveryScheduled) {
                // A timer, not a posted call: posted calls run back to back
                // and would keep timers and input waiting.
                _deliveryScheduled = true;
                _continuation = common::scheduler().singleShot(common::Duration(0), [self = QPointer(this)] {
                    if (self) {
                        self->_deliver(false);
                    }
                });
            }
            return;
        }
    }
}

void CoreConnection::_end(bool byPeer)
{
    if (_ended) {
        return;
    }
    if (byPeer) {
        // What came before the end still counts, an unfinished last line too.
        for (QByteArray &line : _splitter.add(_socket->readAll())) {
            _lines.push_back(std::move(line));
        }
        for (QByteArray &line : _splitter.finish()) {
            _lines.push_back(std::move(line));
        }
        _deliver(true);
        if (_ended) {
            return;
        }
    }
    _ended = true;
    if (onEnd) {
        onEnd();
    }
}

} // namespace core
