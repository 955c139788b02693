// Cutting the core's byte stream into lines.
#include "core/line_splitter.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    std::vector<QByteArray> chunks;
    std::vector<QByteArray> lines;
    std::vector<QByteArray> rest; // what finish() hands back
};

} // namespace

TEST(LineSplitter, cutsLinesWhereverTheChunksEnd)
{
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
