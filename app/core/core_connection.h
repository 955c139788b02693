#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include "core/line_splitter.h"

class QLocalSocket;

namespace core {

// One accepted connection of the core: writes lines, cuts what it reads into
// lines and reports its end exactly once, whoever ends it.
class CoreConnection final : public QObject
{
public:
    // Takes ownership of `socket`. `serial` tells connections apart.
    CoreConnection(QLocalSocket *socket, quint64 serial, QObject *parent = nullptr);
    ~CoreConnection() override;
    Q_DISABLE_COPY_MOVE(CoreConnection)

    std::function<void(const QByteArray &line)> onLine;
    std::function<void(const QString &error)> onError;
    std::function<void()> onEnd;

    void write(const QByteArray &bytes);
    // Ends the connection; the end is reported like any other.
    void close();

    [[nodiscard]] quint64 serial() const { return _serial; }
    [[nodiscard]] bool hasEnded() const { return _ended; }

private:
    void _read();
    void _end(bool byPeer);

    QLocalSocket *_socket;
    quint64 _serial;
    LineSplitter _splitter;
    bool _ended = false;
};

} // namespace core
