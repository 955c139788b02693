/*
 * Hands the bytes of a line from one thread to another through a queue of copied pieces guarded by
 * one mutex. The iterator gets them piece by piece from _take, which blocks while the queue is
 * empty and the line is neither finished nor abandoned. An empty piece means the end, which is why
 * append ignores empty input.
 */
#include "line_stream.h"

namespace core {

LineStream::Iterator::Iterator(LineStream &stream) : _stream(&stream)
{
    _nextPiece();
}

void LineStream::Iterator::_nextPiece()
{
    _piece = _stream->_take();
    if (_piece.isEmpty()) {
        // Two null pointers make this iterator equal to a default-constructed one, which is what
        // end() returns.
        _at = _pieceEnd = nullptr;
    } else {
        _at = _piece.constData();
        _pieceEnd = _at + _piece.size();
    }
}

void LineStream::append(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    _size += bytes.size();
    {
        const std::lock_guard lock(_mutex);
        if (_readerDone || _abandoned) {
            return;
        }
        _pieces.emplace_back(bytes.toByteArray());
    }
    _arrived.notify_one();
}

void LineStream::finish()
{
    {
        const std::lock_guard lock(_mutex);
        _finished = true;
    }
    _arrived.notify_one();
}

void LineStream::abandon()
{
    std::deque<QByteArray> dropped;
    {
        const std::lock_guard lock(_mutex);
        _abandoned = true;
        dropped.swap(_pieces);
    }
    _arrived.notify_one();
}

void LineStream::stopReading()
{
    // Declared before the lock, so it is destroyed after it: the pieces are freed with the mutex
    // already released.
    std::deque<QByteArray> dropped;
    const std::lock_guard lock(_mutex);
    _readerDone = true;
    dropped.swap(_pieces);
}

QByteArray LineStream::_take()
{
    std::unique_lock lock(_mutex);
    _arrived.wait(lock, [this] { return !_pieces.empty() || _finished || _abandoned; });
    if (_abandoned || _pieces.empty()) {
        return {};
    }
    QByteArray piece = std::move(_pieces.front());
    _pieces.pop_front();
    return piece;
}

} // namespace core
