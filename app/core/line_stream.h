#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <mutex>

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

namespace core {

// The bytes of one line, handed from the thread that receives them to a
// reader on another thread while they still arrive. The reader walks them
// with an input iterator that waits for more bytes as it needs them and ends
// where the line ends, or where it was abandoned.
class LineStream
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char *;
        using reference = const char &;

        // The end.
        Iterator() = default;
        // The first byte; waits until it came.
        explicit Iterator(LineStream &stream);

        reference operator*() const { return *_at; }
        Iterator &operator++()
        {
            if (++_at == _pieceEnd) {
                _nextPiece();
            }
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator &a, const Iterator &b) { return a._at == b._at; }

    private:
        void _nextPiece();

        LineStream *_stream = nullptr;
        QByteArray _piece;
        const char *_at = nullptr;
        const char *_pieceEnd = nullptr;
    };

    // Receiving side.
    void append(QByteArrayView bytes);
    // The line is complete.
    void finish();
    // No more bytes will come and those not read yet are dropped; a waiting
    // reader sees the end at once.
    void abandon();
    // Bytes appended so far.
    [[nodiscard]] qsizetype size() const { return _size; }

    // Reading side.
    [[nodiscard]] Iterator begin() { return Iterator(*this); }
    [[nodiscard]] static Iterator end() { return {}; }
    // The reader is done: what still comes is dropped.
    void stopReading();

private:
    // The next piece, or an empty one at the end.
    QByteArray _take();

    std::mutex _mutex;
    std::condition_variable _arrived;
    std::deque<QByteArray> _pieces;
    bool _finished = false;
    bool _abandoned = false;
    bool _readerDone = false;
    qsizetype _size = 0;
};

} // namespace core
