// The harness's sequence (wet NPOC, one chamber: a three-point calibration
// and four samples of three replicates) run whole on the simulated
// instrument at an accelerated clock, once per scale. Column
// "ratio_to_waits": the run's wall time x the scale over the sum of the
// chemistry waits the run contains, which are the method's sparge,
// reaction, detection and drain times of every replicate and the time the
// simulated syringe pump was busy with what it was sent. "ratio_to_goal"
// divides that by the goal, 1.01, and must stay at or below 1: whatever the
// software adds on top of the chemistry (bus traffic, bookkeeping, lost
// clock ticks at the higher scale) shows here. Heater ramps and the Parts'
// fixed delays are not in the sum; they push the ratio up, never down.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "analyzer_engine/testing/analysis_harness.h"
#include "bench/pump_clock.h"
#include "platform/os/clock.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr double kGoal = 1.01;
constexpr DWORD kSequenceLimitMs = 8u * 3600u * 1000u;

engine_harness::HarnessSetup Sequence(double scale) {
    engine_harness::HarnessSetup setup;
    setup.timeScale = scale;
    for (const double toc : {3.0, 7.5, 12.0, 16.0}) {
        sim::Composition content;
        content.tic = 5.0;
        content.toc = toc;
        setup.samples.push_back(content);
    }
    return setup;
}

void BM_AnalysisRun(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        engine_harness::AnalysisHarness harness(Sequence(scale));
        std::string error;
        if (harness.Start(error) != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        harness.Instrument().ClearTimeline();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (harness.StartRun(error) != 0 || !harness.WaitForRunEnd(kSequenceLimitMs)) {
            state.SkipWithError(error.empty() ? "the run did not end" : error.c_str());
            return;
        }
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // A run cut short by an abort would give a ratio of nothing.
        std::size_t results = 0;
        for (const engine_harness::QueuedPacket& packet : harness.QueuedPackets()) {
            results += packet.extension == ".smp" ? 1 : 0;
        }
        if (results != harness.Setup().standardsMgPerL.size() + harness.Setup().samples.size()) {
            state.SkipWithError("the run ended before all its rows had results");
            return;
        }
        bench_support::PumpClock pump;
        for (const sim::TimelineEntry& entry : harness.Instrument().Timeline()) {
            if (entry.device == sim::TimelineDevice::Syringe && !entry.statusQuery) {
                pump.Run(entry.what);
            }
        }
        const double waits = harness.MethodChemistrySeconds() + pump.busyMs / 1000.0;
        const double ratio = wallSeconds * scale / waits;
        state.counters["scale"] = scale;
        state.counters["platform_s"] = wallSeconds * scale;
        state.counters["waits_s"] = waits;
        state.counters["ratio_to_waits"] = ratio;
        state.counters["ratio_to_goal"] = ratio / kGoal;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalysisRun)->Arg(20)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
