#include "core_connection.h"

#include <QtNetwork/QLocalSocket>

namespace core {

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
    const QList<QByteArray> lines = _splitter.add(chunk);
    for (const QByteArray &line : lines) {
        // A handler may have closed the connection; the rest is not read.
        if (_ended) {
            return;
        }
        if (onLine) {
            onLine(line);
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
        _read();
        if (_ended) {
            return;
        }
        for (const QByteArray &line : _splitter.finish()) {
            if (onLine && !_ended) {
                onLine(line);
            }
        }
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
