// The emoji split of 10,000 proxy names beside its floor, one grapheme pass
// over the same names. The split should stay within three times the floor.
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

#include "widgets/geometry/emoji_runs.h"

using namespace Qt::StringLiterals;

namespace {

std::vector<QString> proxyNames()
{
    // The set mixes names with no emoji with regional-indicator pairs, a joiner sequence, a
    // variation selector and a keycap, so both passes meet clusters of several code points.
    const QStringList patterns{
        u"\U0001F1EF\U0001F1F5 Tokyo %1 | IPLC"_s,    u"\U0001F1ED\U0001F1F0 Hong Kong %1 x2"_s,
        u"US Los Angeles %1 \u2708\uFE0F"_s,          u"Singapore-%1-Premium"_s,
        u"\U0001F680 Fast %1 \U0001F525\U0001F525"_s, u"Relay %1 \U0001F468\u200D\U0001F4BB Backup"_s,
        u"Node #%1 \u00A9 plain text only"_s,         u"Keycap 1\uFE0F\u20E3 line %1"_s,
    };
    std::vector<QString> names;
    names.reserve(10'000);
    for (int i = 0; i < 10'000; ++i) {
        // The patterns repeat in order and `%1` takes the running index: with eight patterns, `i`
        // = 10 picks index 2 and gives "US Los Angeles 10" plus the plane.
        names.push_back(patterns[i % patterns.size()].arg(i));
    }
    return names;
}

void emojiSplit(benchmark::State &state)
{
    // Built before the timed loop, so string formatting stays out of the result; the floor below
    // does the same to remain comparable.
    const std::vector<QString> names = proxyNames();
    for (auto _ : state) {
        std::size_t runs = 0;
        for (const QString &name : names) {
            runs += widgets::geometry::emojiRuns(name).size();
        }
        // Using the sum keeps the compiler from dropping the calls as dead work.
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(emojiSplit)->Unit(benchmark::kMillisecond);

void graphemePassFloor(benchmark::State &state)
{
    const std::vector<QString> names = proxyNames();
    for (auto _ : state) {
        qsizetype clusters = 0;
        for (const QString &name : names) {
            clusters += widgets::geometry::graphemeCount(name);
        }
        benchmark::DoNotOptimize(clusters);
    }
}
BENCHMARK(graphemePassFloor)->Unit(benchmark::kMillisecond);

} // namespace
