#include "line_splitter.h"

namespace core {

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
    for (qsizetype i = start; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r') {
            continue;
        }
        const QByteArrayView piece = chunk.sliced(start, i - start);
        if (_partial.isEmpty()) {
            lines.append(piece.toByteArray());
        } else {
            _partial.append(piece);
            lines.append(std::move(_partial));
            _partial = QByteArray();
        }
        start = i + 1;
        if (c == '\r') {
            if (start < chunk.size()) {
                if (chunk[start] == '\n') {
                    ++start;
                    ++i;
                }
            } else {
                _skipLineFeed = true;
            }
        }
    }
    if (start < chunk.size()) {
        _partial.append(chunk.sliced(start));
    }
    return lines;
}

QList<QByteArray> LineSplitter::finish()
{
    QList<QByteArray> rest;
    if (!_partial.isEmpty()) {
        rest.append(std::move(_partial));
        _partial = QByteArray();
    }
    _skipLineFeed = false;
    return rest;
}

} // namespace core
