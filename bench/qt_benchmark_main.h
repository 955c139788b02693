#pragma once

// The main of benchmarks that need a Qt application object (event loop,
// timers, the JavaScript engine).

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

namespace bench_support {

inline int runBenchmarksWithApplication(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_support
