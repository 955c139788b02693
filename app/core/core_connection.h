#pragma once

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include "common/scheduler.h"
#include "core/core_constants.h"
#include "core/core_message.h"
#include "core/line_splitter.h"
#include "core/line_stream.h"

class QSocketNotifier;

namespace core {

struct ConnectionLimits
{
    // Lines at least this long are read on a worker.
    qsizetype workerLineBytes = core::workerLineBytes;
    // A longer line, finished or not, breaks the connection.
    qsizetype maxLineBytes = core::maxLineBytes;
};

// One accepted connection of the core, on its socket descriptor: writes
// lines, cuts what it reads into lines, reads each line into a message and reports its end exactly once,
// whoever ends it. Messages are handed on in the order their lines came. A
// long burst of lines is handed on in slices, so the event loop gets a turn
// in between; a large line is read on a worker while the lines after it wait.
// A line that grows large before it ends is read on the worker while the
// rest of it still arrives.
//
// The descriptor is read and written directly, without a socket object's
// buffers: a request costs one send and its reply one read (and the wait
// for it), which is all a round trip of the protocol needs.
class CoreConnection final : public QObject
{
public:
    // Takes ownership of `descriptor`, a connected stream socket (made
    // non-blocking here). `serial` tells connections apart.
    CoreConnection(qintptr descriptor, quint64 serial, ConnectionLimits limits = {}, QObject *parent = nullptr);
    ~CoreConnection() override;
    Q_DISABLE_COPY_MOVE(CoreConnection)

    std::function<void(const CoreMessage &message)> onMessage;
    // A line that is no message of the protocol, with the reason; the
    // connection stays up.
    std::function<void(const QString &error)> onUnreadable;
    std::function<void(const QString &error)> onError;
    std::function<void()> onEnd;
    // Run on the worker that read a large line into a message, before the
    // message is handed on: what it returns goes with the message
    // (CoreMessage::prepared). It must not throw.
    std::function<std::any(const CoreMessage &message)> largeLineReader;
    // A large line is read with CoreMessage's proxy map (see CoreMessage::read).
    bool readsProxyMaps = false;

    // Sends at once what the socket takes; the rest follows as it takes it.
    void write(const QByteArray &bytes);
    // Ends the connection; the end is reported like any other. What was
    // received and not yet handed on is dropped; what waits to be sent is
    // sent as far as the socket takes it at once.
    void close();

    [[nodiscard]] quint64 serial() const { return _serial; }
    [[nodiscard]] bool hasEnded() const { return _ended; }

private:
    struct LineRead
    {
        std::optional<CoreMessage> message;
        QString error;
    };
    // A line read on a worker; `read` is set on the event loop when done.
    struct WorkerRead
    {
        std::optional<LineRead> read;
    };
    // A received line waiting to be handed on: its bytes, or its reading on
    // a worker.
    struct QueuedLine
    {
        QByteArray bytes;
        std::shared_ptr<WorkerRead> reading;
    };

    // Writes what the socket takes at once; the bytes written. A failed
    // send stops the writing: the end shows on the reading side.
    [[nodiscard]] qsizetype _sendNow(QByteArrayView bytes);
    // Sends what waits, as the socket takes it.
    void _sendPending();
    template<typename Read>
    [[nodiscard]] static LineRead _readLine(Read read);
    void _read();
    // Cuts a chunk received into lines; false when it broke the connection.
    bool _take(QByteArrayView chunk);
    void _closeDescriptor();
    // Feeds the line being read while it arrives; false when it broke the connection.
    bool _continueStream(QByteArrayView &chunk);
    void _startStream();
    // The streamed line ended: its reading takes its turn in the queue.
    void _endStream();
    // Hands queued lines on until the queue is empty, the slice is used up or
    // the next line is being read on a worker; then reports a pending end.
    void _deliver();
    // Runs `read` on a worker; its outcome is handed on in its turn.
    template<typename Read>
    [[nodiscard]] std::shared_ptr<WorkerRead> _readOnWorker(Read read);
    void _handOn(const LineRead &read);
    // The peer ended: what came before still counts, an unfinished last line
    // too; the end is reported once all of it was handed on.
    void _peerEnded();
    void _broken(const QString &reason);
    void _end();

    int _descriptor;
    QSocketNotifier *_readNotifier = nullptr;
    QSocketNotifier *_writeNotifier = nullptr;
    // Read into, again and again.
    QByteArray _readBuffer;
    // Written once the socket takes it.
    QByteArray _pendingWrite;
    bool _writeFailed = false;
    quint64 _serial;
    ConnectionLimits _limits;
    LineSplitter _splitter;
    std::deque<QueuedLine> _lines;
    // The line read while it arrives, until its end came.
    std::shared_ptr<LineStream> _stream;
    std::shared_ptr<WorkerRead> _streamReading;
    bool _deliveryScheduled = false;
    bool _peerHasEnded = false;
    common::Timer _continuation;
    bool _ended = false;
};

} // namespace core
