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

private:
    QByteArray _partial;
    bool _skipLineFeed = false;
};

} // namespace core
