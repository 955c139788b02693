// Time per lookup of the message catalogue, in one locale.
#include <benchmark/benchmark.h>

#include "l10n/l10n.h"
#include "l10n/localization_runtime.h"

using namespace Qt::StringLiterals;

namespace {

// Each benchmark calls this ahead of its timing loop, so the load itself stays out of the measured
// time.
void loadJapanese()
{
    l10n::AppLocalizations::load(l10n::LocaleTag::fromString(u"ja_JP"_s));
}

void memberPlainText(benchmark::State &state)
{
    loadJapanese();
    for (auto _ : state) {
        // DoNotOptimize keeps the result in use, so the compiler can't drop the call as dead code.
        benchmark::DoNotOptimize(l10n::appLocalizations().cancel());
    }
}
BENCHMARK(memberPlainText)->Iterations(1'000'000);

void memberWithArguments(benchmark::State &state)
{
    loadJapanese();
    // Both strings are built before the loop, so the figure doesn't include their construction.
    const QString used = u"12.5"_s;
    const QString total = u"100.0"_s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l10n::appLocalizations().appTrafficUsedOfTotal(used, total));
    }
}
BENCHMARK(memberWithArguments)->Iterations(1'000'000);

void keyLookupWithCount(benchmark::State &state)
{
    loadJapanese();
    for (auto _ : state) {
        // Goes by key name and passes a count, so finding the key is part of the measured time.
        benchmark::DoNotOptimize(l10n::appLocalizations().lookup(u"minutesAgo", 5));
    }
}
BENCHMARK(keyLookupWithCount)->Iterations(1'000'000);

void valueNameLookup(benchmark::State &state)
{
    loadJapanese();
    const QString name = u"tonalSpotScheme"_s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(l10n::appLocalizations().valueName(name));
    }
}
BENCHMARK(valueNameLookup)->Iterations(1'000'000);

} // namespace
