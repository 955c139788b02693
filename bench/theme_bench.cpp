// Time to generate a full colour scheme from a seed, per variant.
#include <benchmark/benchmark.h>

#include "common/theme/color_scheme.h"
#include "common/theme/hct.h"

namespace {

// Times building a dark colour scheme from one fixed seed for the variant indexes 0 to 8, and
// separately a colour's trip through hue, chroma and tone and back.
void schemeFromSeed(benchmark::State &state)
{
    const auto variant = theme::allSchemeVariants[std::size_t(state.range(0))];
    state.SetLabel(std::string(theme::schemeVariantName(variant)));
    theme::Argb seed = 0xFF6750A4;
    for (auto _ : state) {
        benchmark::DoNotOptimize(theme::colorSchemeFromSeed(seed, theme::Brightness::dark, variant));
    }
}
// The range argument indexes allSchemeVariants, so 8 must stay a valid index there.
BENCHMARK(schemeFromSeed)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

void hctRoundTrip(benchmark::State &state)
{
    theme::Argb color = 0xFF03A9F4;
    for (auto _ : state) {
        const theme::Hct hct = theme::Hct::fromInt(color);
        benchmark::DoNotOptimize(theme::Hct::from(hct.hue(), hct.chroma(), hct.tone()).toInt());
    }
}
BENCHMARK(hctRoundTrip);

} // namespace
