#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

namespace core {

// Cuts a byte stream into lines. A line ends at a line feed, a carriage
// return, or a carriage return directly followed by a line feed; a line may
// come in several chunks and a chunk may hold several lines.
class LineSplitter
{
public:
    // The lines that `chunk` completes, in order, without their ends.
    [[nodiscard]] QList<QByteArray> add(QByteArrayView chunk);
    // The unfinished last line when the stream ends (none when empty).
    [[nodiscard]] QList<QByteArray> finish();
    [[nodiscard]] qsizetype pendingSize() const { return _partial.size(); }

    // The part of a chunk that continues a diverted line.
    struct Continuation
    {
        QByteArrayView bytes; // of the diverted line
        bool ended = false; // its end came in this chunk
        QByteArrayView rest; // what follows its end, for add()
    };
    // Hands the unfinished line to someone else: returns its bytes so far,
    // and the bytes that continue it go through continueDiverted() until it
    // ends. finish() ends a diverted line too (it returns nothing of it).
    [[nodiscard]] QByteArray divertPending();
    [[nodiscard]] bool isDiverted() const { return _diverted; }
    // While a line is diverted: cuts `chunk` at that line's end.
    [[nodiscard]] Continuation continueDiverted(QByteArrayView chunk);

private:
    // Where the line end at `index` of `chunk` stops, the end itself
    // included; notes a carriage return that may pair with the next chunk.
    qsizetype _skipEnd(QByteArrayView chunk, qsizetype index);

    QByteArray _partial;
    bool _skipLineFeed = false;
    bool _diverted = false;
};

} // namespace core
