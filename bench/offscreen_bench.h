#pragma once

// The main of a bench of windows: its benchmarks on an off-screen display,
// then its report; 1 when a benchmark met an error.
#include "bench/median_reporter.h"
#include "platform/ui/application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& report) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report();
    benchmark::Shutdown();
    return reporter.Failed() ? 1 : 0;
}
