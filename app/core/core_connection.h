#pragma once

#include <deque>
#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include "common/scheduler.h"
#include "core/line_splitter.h"

class QLocalSocket;

namespace core {

// One accepted connection of the core: writes lines, cuts what it reads into
// lines and reports its end exactly once, whoever ends it. A long burst of
// lines is handed on in slices, so the event loop gets a turn in between.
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
    // Hands queued lines on until the queue is empty or the slice is used up.
    void _deliver(bool all);
    void _end(bool byPeer);

    QLocalSocket *_socket;
    quint64 _serial;
    LineSplitter _splitter;
    std::deque<QByteArray> _lines;
    bool _deliveryScheduled = false;
    common::Timer _continuation;
    bool _ended = false;
};

} // namespace core
