#pragma once

// The main of a bench of windows: its benchmarks on an off-screen display,
// then its report.
#include "platform/ui/application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& report) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ui::EnsureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    report();
    benchmark::Shutdown();
    return 0;
}
