#pragma once

// The smoke run of the benchmarks in the tests (label "bench-smoke",
// QEL_BENCH_SMOKE set): every benchmark runs once at its smallest size, so a
// benchmark that can no longer run fails the tests. Its figures mean nothing.

#include <cstdlib>

namespace bench_support {

inline constexpr char smokeVariable[] = "QEL_BENCH_SMOKE";

[[nodiscard]] inline bool isSmokeRun()
{
    const char *value = std::getenv(smokeVariable);
    return value != nullptr && *value != '\0';
}

// The iterations of a benchmark that fixes its own count: one in a smoke run.
[[nodiscard]] inline int iterations(int full)
{
    return isSmokeRun() ? 1 : full;
}

// A size of the input: the small one in a smoke run.
template<typename T>
[[nodiscard]] T sized(T full, T smoke)
{
    return isSmokeRun() ? smoke : full;
}

} // namespace bench_support
