// The main() of a Google Benchmark that drives widgets: an offscreen QApplication (unless a
// platform is chosen), then the benchmarks with one `Program` (the panels under test) built
// after the application and reachable through `current` while they run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace varnek {

template <class Program>
int RunGuiBenchmarks(int argc, char** argv, Program*& current) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        Program program;
        current = &program;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace varnek
