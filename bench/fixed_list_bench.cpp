// Appending to a FixedList at capacity drops the oldest item in O(1): the
// per-append cost over a million appends matches the first thousand.
#include <QtCore/QString>

#include <benchmark/benchmark.h>

#include "common/fixed_list.h"

namespace {

constexpr qsizetype capacity = 1000;

struct LogLine
{
    QString payload;
    qint64 time = 0;
};

// state.range(0) appends to a fresh list of capacity 1000.
void appendInts(benchmark::State &state)
{
    const auto count = state.range(0);
    for (auto _ : state) {
        common::FixedList<int> list(capacity);
        for (int64_t i = 0; i < count; ++i) {
            list.add(static_cast<int>(i));
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The state-slice pattern: every append publishes a new list object over the
// same items (copyWith), with a log line as the item.
void publishLogLines(benchmark::State &state)
{
    const auto count = state.range(0);
    const QString line = QStringLiteral("[APP] a log line of ordinary length for the benchmark");
    for (auto _ : state) {
        common::FixedList<LogLine> published(capacity);
        for (int64_t i = 0; i < count; ++i) {
            published = published.copyWith();
            published.add({line, i});
        }
        benchmark::DoNotOptimize(published.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(appendInts)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(publishLogLines)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
