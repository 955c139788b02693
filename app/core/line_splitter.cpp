#include "line_splitter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace core {

namespace {

// Finds the line ends of one chunk in order; each kind of end is searched
// for once past the last one found, so the chunk is read at most twice
// however its lines end.
class LineEnds
{
public:
    explicit LineEnds(QByteArrayView chunk) : _chunk(chunk) { }

    // The first line feed or carriage return at or after `from`, or the
    // chunk's size when there is none.
    qsizetype next(qsizetype from)
    {
        _lineFeed = _find(_lineFeed, '\n', from);
        _carriageReturn = _find(_carriageReturn, '\r', from);
        return std::min(_lineFeed, _carriageReturn);
    }

private:
    [[nodiscard]] qsizetype _find(qsizetype known, char end, qsizetype from) const
    {
        if (known >= from) {
            return known;
        }
        if (from >= _chunk.size()) {
            return _chunk.size();
        }
        const void *found = std::memchr(_chunk.data() + from, end, static_cast<std::size_t>(_chunk.size() - from));
        return found ? static_cast<const char *>(found) - _chunk.data() : _chunk.size();
    }

    QByteArrayView _chunk;
    qsizetype _lineFeed = -1;
    qsizetype _carriageReturn = -1;
};

} // namespace

QList<QByteArray> LineSplitter::add(QByteArrayView chunk)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    if (_skipLineFeed && !chunk.isEmpty()) {
        // The carriage return that ended the last chunk pairs with this line feed.
        if (chunk.front() == '\n') {
            start = 1;
        }
        _skipLineFeed = false;
    }
    Q_ASSERT(!_diverted);
    LineEnds ends(chunk);
    for (qsizetype i = ends.next(start); i < chunk.size(); i = ends.next(start)) {
        const QByteArrayView piece = chunk.sliced(start, i - start);
        if (_partial.isEmpty()) {
            lines.append(piece.toByteArray());
        } else {
            _partial.append(piece);
            lines.append(std::move(_partial));
            _partial = QByteArray();
        }
        start = _skipEnd(chunk, i);
    }
    if (start < chunk.size()) {
        _partial.append(chunk.sliced(start));
    }
    return lines;
}

qsizetype LineSplitter::_skipEnd(QByteArrayView chunk, qsizetype index)
{
    qsizetype next = index + 1;
    if (chunk[index] == '\r') {
        if (next < chunk.size()) {
            if (chunk[next] == '\n') {
                ++next;
            }
        } else {
            _skipLineFeed = true;
        }
    }
    return next;
}

QByteArray LineSplitter::divertPending()
{
    _diverted = true;
    return std::exchange(_partial, QByteArray());
}

LineSplitter::Continuation LineSplitter::continueDiverted(QByteArrayView chunk)
{
    Q_ASSERT(_diverted);
    const qsizetype end = LineEnds(chunk).next(0);
    if (end == chunk.size()) {
        return {chunk, false, {}};
    }
    _diverted = false;
    return {chunk.first(end), true, chunk.sliced(_skipEnd(chunk, end))};
}

QList<QByteArray> LineSplitter::finish()
{
    _diverted = false;
    QList<QByteArray> rest;
    if (!_partial.isEmpty()) {
        rest.append(std::move(_partial));
        _partial = QByteArray();
    }
    _skipLineFeed = false;
    return rest;
}

} // namespace core
