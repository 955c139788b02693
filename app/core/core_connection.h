#pragma once

#include <deque>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include "common/scheduler.h"
#include "core/core_constants.h"
#include "core/core_message.h"
#include "core/line_splitter.h"

class QLocalSocket;

namespace core {

struct ConnectionLimits
{
    // Lines at least this long are read on a worker.
    qsizetype workerLineBytes = core::workerLineBytes;
    // A longer line, finished or not, breaks the connection.
    qsizetype maxLineBytes = core::maxLineBytes;
};

// One accepted connection of the core: writes lines, cuts what it reads into
// lines, reads each line into a message and reports its end exactly once,
// whoever ends it. Messages are handed on in the order their lines came. A
// long burst of lines is handed on in slices, so the event loop gets a turn
// in between; a large line is read on a worker while the lines after it wait.
class CoreConnection final : public QObject
{
public:
    // Takes ownership of `socket`. `serial` tells connections apart.
    CoreConnection(QLocalSocket *socket, quint64 serial, ConnectionLimits limits = {}, QObject *parent = nullptr);
    ~CoreConnection() override;
    Q_DISABLE_COPY_MOVE(CoreConnection)

    std::function<void(const CoreMessage &message)> onMessage;
    // A line that is no message of the protocol, with the reason; the
    // connection stays up.
    std::function<void(const QString &error)> onUnreadable;
    std::function<void(const QString &error)> onError;
    std::function<void()> onEnd;

    void write(const QByteArray &bytes);
    // Ends the connection; the end is reported like any other. What was
    // received and not yet handed on is dropped.
    void close();

    [[nodiscard]] quint64 serial() const { return _serial; }
    [[nodiscard]] bool hasEnded() const { return _ended; }

private:
    struct LineRead
    {
        std::optional<CoreMessage> message;
        QString error;
    };

    [[nodiscard]] static LineRead _readLine(const QByteArray &line);
    void _read();
    // Hands queued lines on until the queue is empty, the slice is used up or
    // a large line went to a worker; then reports a pending end.
    void _deliver();
    void _readOnWorker(QByteArray line);
    void _handOn(const LineRead &read);
    // The peer ended: what came before still counts, an unfinished last line
    // too; the end is reported once all of it was handed on.
    void _peerEnded();
    void _broken(const QString &reason);
    void _end();

    QLocalSocket *_socket;
    quint64 _serial;
    ConnectionLimits _limits;
    LineSplitter _splitter;
    std::deque<QByteArray> _lines;
    bool _deliveryScheduled = false;
    bool _readingOnWorker = false;
    bool _peerHasEnded = false;
    common::Timer _continuation;
    bool _ended = false;
};

} // namespace core
