// Cutting the core's byte stream into lines.
#include "core/line_splitter.h"

#include <gtest/gtest.h>

namespace {

// One input, cut into chunks in a particular way, and the lines that must come out whatever the
// cut.
struct Case
{
    const char *name;
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> lines;
    std::vector<QByteArray> rest; // what finish() hands back
};

} // namespace

// Lines are collected from add() alone, so each must be given out as soon as its end arrives and
// not only at finish().
TEST(LineSplitter, cutsLinesWhereverTheChunksEnd)
{
    // A carriage return ends its line at once. With "a\r" and then "\nb\r", "a" comes from the
    // first chunk, and the line feed opening the second belongs to the same end, so it must not
    // give an empty line.
    const std::vector<Case> cases = {
        {"two lines in one chunk", {"a\nb\n"}, {"a", "b"}, {}},
        {"one line in three chunks", {"{\"me", "thod\":", "1}\n"}, {"{\"method\":1}"}, {}},
        {"a line feed alone in the next chunk", {"abc", "\n"}, {"abc"}, {}},
        {"carriage return and line feed", {"a\r\nb\r\n"}, {"a", "b"}, {}},
        {"carriage return and line feed split between chunks", {"a\r", "\nb\r", "\n"}, {"a", "b"}, {}},
        {"carriage return alone", {"a\rb\r"}, {"a", "b"}, {}},
        {"an empty line between two", {"a\n\nb\n"}, {"a", "", "b"}, {}},
        {"an empty line after a carriage return and line feed", {"a\r\n\r\n"}, {"a", ""}, {}},
        {"a line feed after a carriage return in a later chunk is one end", {"a\r", "", "\n"}, {"a"}, {}},
        {"an unfinished last line", {"a\nbc"}, {"a"}, {"bc"}},
        {"nothing", {}, {}, {}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A splitter carries state from chunk to chunk, so each case needs a new one.
        core::LineSplitter splitter;
        std::vector<QByteArray> lines;
        for (const auto &chunk : testCase.chunks) {
            for (const auto &line : splitter.add(chunk)) {
                lines.push_back(line);
            }
        }
        EXPECT_EQ(lines, testCase.lines);
        const auto rest = splitter.finish();
        EXPECT_EQ(std::vector<QByteArray>(rest.begin(), rest.end()), testCase.rest);
    }
}

namespace {

// An unfinished line is taken out of the splitter after `before`; its remainder arrives in
// `after`.
struct DivertCase
{
    const char *name;
    std::vector<QByteArray> before; // added before the unfinished line is diverted
    std::vector<QByteArray> after; // added after
    QByteArray diverted; // the diverted line, whole
    bool ended; // its end came
    std::vector<QByteArray> lines; // every line the splitter itself gave, in order
};

} // namespace

// Plays the caller's part: take the pending start, collect the remainder with continueDiverted(),
// then go back to add() once the end has come.
TEST(LineSplitter, aDivertedLineGoesElsewhereUpToItsEnd)
{
    const std::vector<DivertCase> cases = {
        {"ends in the next chunk", {"a\nbig"}, {"ger\nc\n"}, "bigger", true, {"a", "c"}},
        {"ends several chunks later", {"big"}, {"g", "", "er", "\nc\n"}, "bigger", true, {"c"}},
        {"ends with a carriage return and line feed split between chunks",
         {"big"},
         {"ger\r", "\nc\r\n"},
         "bigger",
         true,
         {"c"}},
        {"ends with a carriage return alone", {"big"}, {"ger\rc\n"}, "bigger", true, {"c"}},
        {"ends at once", {"big"}, {"\r\nc\n"}, "big", true, {"c"}},
        {"never ends", {"a\nbig"}, {"ger"}, "bigger", false, {"a"}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        core::LineSplitter splitter;
        std::vector<QByteArray> lines;
        const auto keep = [&](const QList<QByteArray> &some) { lines.insert(lines.end(), some.begin(), some.end()); };
        for (const auto &chunk : testCase.before) {
            keep(splitter.add(chunk));
        }
        // Hands over what has arrived of the line, such as "big", and leaves nothing pending.
        QByteArray diverted = splitter.divertPending();
        EXPECT_EQ(splitter.pendingSize(), 0);
        bool ended = false;
        for (const auto &chunk : testCase.after) {
            // After "ger\r" the line has ended, so the next chunk "\nc\r\n" goes through add(),
            // which must still drop its leading line feed.
            if (!splitter.isDiverted()) {
                keep(splitter.add(chunk));
                continue;
            }
            const auto part = splitter.continueDiverted(chunk);
            diverted += part.bytes.toByteArray();
            ended = part.ended;
            EXPECT_EQ(splitter.isDiverted(), !part.ended);
            // The chunk may hold more than the end of the line: "ger\nc\n" leaves "c\n", which
            // would be lost if it were not added here.
            if (part.ended) {
                keep(splitter.add(part.rest));
            }
        }
        EXPECT_EQ(diverted, testCase.diverted);
        EXPECT_EQ(ended, testCase.ended);
        EXPECT_EQ(lines, testCase.lines);
        // Whatever was diverted is not handed back at the end.
        EXPECT_TRUE(splitter.finish().isEmpty());
        // Holds for the line that never ended as well: finish() also ends the diversion.
        EXPECT_FALSE(splitter.isDiverted());
    }
}
