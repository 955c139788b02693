#pragma once

#include <vector>

#include <QtCore/QStringView>

namespace widgets::geometry {

// A stretch of a text that is all emoji (drawn in the emoji font) or has
// none; offsets in UTF-16 units.
struct TextRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool isEmoji = false;

    friend bool operator==(const TextRun &, const TextRun &) = default;
};

// Splits a text into runs of whole grapheme clusters: flags, keycaps,
// joined sequences and modified emoji stay in one piece. No run is empty.
[[nodiscard]] std::vector<TextRun> emojiRuns(QStringView text);

// The number of grapheme clusters: the one pass every split needs (the
// benchmark's floor).
[[nodiscard]] qsizetype graphemeCount(QStringView text);

} // namespace widgets::geometry
