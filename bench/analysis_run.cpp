// The harness's sequence (wet NPOC, one chamber: a three-point calibration
// and four samples of three replicates) run whole on the simulated
// instrument at an accelerated clock, once per scale.
//
// Column "ratio_to_waits": the run's platform time (wall time x the scale,
// from the first press of Run until both machines are idle) over the
// platform time the run's chemistry waits cover. The waits, as the states'
// wait record (state_wait_record.h) and the simulator keep them, are:
// - every fixed wait of the states and the macros (the method's sparge and
//   reaction times, valve steps, settling and transfer delays, the drain's
//   pressurising and draining, the needle wash), from its start for the
//   length asked for;
// - every detection, from its start until the detector's peak had ended
//   (the method's detection time is only its limit);
// - each state's wait for its estimated time after its work: the state
//   ends only once the state-time updater, which runs once a second, has
//   found that time elapsed;
// - the polls' intervals, which are fixed at a second: each sleep of the
//   wait for the syringe pump's readiness, and a machine's wait for a
//   shared-stage lock from when the other machine freed it until its next
//   look (not the time the other machine held it);
// - every command that kept the simulated syringe pump or XYZ autosampler
//   busy (strokes, valve turns, pauses, movements), from the simulator's
//   device timeline;
// - the drains: each time a chamber's drain valve stood open, from the same
//   timeline;
// - the heater ramps, from the simulator's heater record, while the run
//   waits for them: until Run is accepted (the pre-run checks refuse it
//   while the instrument warms up). Once running, the wet states wait for
//   no heater (their heater delays are fixed waits of the record); a ramp
//   going on meanwhile is no wait of the run.
// Each counts once: the waits form the run's critical path only where
// nothing else is waited for, so overlapping waits (the two state machines
// preparing and detecting at the same time, a state's delay that holds a
// stroke of the pump) count as the union of their spans, not as their sum.
// What the union leaves uncovered is time the software adds on top of the
// chemistry (bus traffic, bookkeeping, polls that wake late, lost clock
// ticks at the higher scale). "ratio_to_goal" divides the ratio by the goal,
// 1.01, and must stay at or below 1.
//
// QXCTOC_BENCH_TRACE=<file> appends to that file, per scale, the uncovered
// time by the states the machines were in, the longest gaps with the waits
// around them, the device timeline and the run log.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "analyzer_engine/testing/analysis_harness.h"
#include "bench/covered_time.h"
#include "platform/os/clock.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

using bench_support::Span;

constexpr double kGoal = 1.01;
constexpr DWORD kSequenceLimitMs = 8u * 3600u * 1000u;
constexpr DWORD kSampleStepMs = 100;
constexpr std::uint16_t kChamber1DrainBit = 0x01;
constexpr std::uint16_t kChamber2DrainBit = 0x08;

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

std::string StateName(int state) {
    const int row = CStateCatalogue::RowOf(static_cast<STATES_ENUM>(state));
    return row > 0 ? CStateCatalogue::Entry(row).className : "state " + std::to_string(state);
}

const char* WaitText(state_wait_record::Kind kind) {
    switch (kind) {
    case state_wait_record::Kind::kFixed:
        return "waits";
    case state_wait_record::Kind::kDetection:
        return "detects";
    case state_wait_record::Kind::kStateTime:
        return "waits for its state time";
    case state_wait_record::Kind::kDevicePoll:
        return "polls the pump after";
    case state_wait_record::Kind::kHandOver:
        return "finds a lock freed after";
    }
    return "waits";
}

std::int64_t Since(DWORD origin, DWORD tick) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(tick - origin));
}

// The spans of the run's chemistry waits, in ms from `origin`; Run was
// accepted `acceptedMs` after it.
std::vector<Span> ChemistryWaits(sim::InstrumentSimulator& simulator, DWORD origin, std::int64_t acceptedMs) {
    std::vector<Span> spans;
    for (const state_wait_record::Wait& wait : state_wait_record::Waits()) {
        const std::int64_t begin = Since(origin, wait.start);
        std::string who = wait.machine == 0 ? "a macro" : "SM " + std::to_string(wait.machine);
        if (wait.state != 0) {
            who += " " + StateName(wait.state);
        }
        spans.push_back(
            {begin, begin + wait.ms, who + " " + WaitText(wait.kind) + " " + std::to_string(wait.ms) + " ms"});
    }
    std::int64_t drainOpen[2] = {-1, -1};
    for (const sim::TimelineEntry& entry : simulator.Timeline().Entries()) {
        const std::int64_t at = Since(origin, entry.time);
        if (entry.busyMs > 0) {
            spans.push_back({at, at + entry.busyMs,
                             std::string(sim::TimelineDeviceName(entry.device)) + " " + entry.what});
        }
        if (entry.device != sim::TimelineDevice::ValveBankA) {
            continue;
        }
        for (int chamber = 0; chamber < 2; ++chamber) {
            const bool open = (entry.value & (chamber == 0 ? kChamber1DrainBit : kChamber2DrainBit)) != 0;
            if (open && drainOpen[chamber] < 0) {
                drainOpen[chamber] = at;
            } else if (!open && drainOpen[chamber] >= 0) {
                spans.push_back(
                    {drainOpen[chamber], at, "chamber " + std::to_string(chamber + 1) + " drains"});
                drainOpen[chamber] = -1;
            }
        }
    }
    for (const sim::HeaterRamp& ramp : simulator.HeaterRamps().Ramps()) {
        spans.push_back({Since(origin, ramp.start), std::min(Since(origin, ramp.end), acceptedMs),
                         "heater " + std::to_string(ramp.heater) + " ramps"});
    }
    return spans;
}

// The states both machines are in, every kSampleStepMs, while the run goes.
class StateSampler {
public:
    StateSampler(const engine_harness::AnalysisHarness& harness, DWORD origin)
        : m_thread([this, &harness, origin] {
              while (!m_stop.load()) {
                  m_samples.push_back(
                      {Since(origin, platform::Clock::GetTickCount()),
                       RowName(harness.CurrentRow(1)) + " | " + RowName(harness.CurrentRow(2))});
                  platform::Clock::Sleep(kSampleStepMs);
              }
          }) {}
    ~StateSampler() { Stop(); }

    void Stop() {
        m_stop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Uncovered ms by the pair of states running, longest first.
    std::multimap<std::int64_t, std::string, std::greater<>>
    Uncovered(const std::vector<bench_support::Gap>& gaps) const {
        std::map<std::string, std::int64_t> byStates;
        std::size_t gap = 0;
        for (std::size_t i = 0; i + 1 < m_samples.size(); ++i) {
            const std::int64_t at = m_samples[i].at;
            while (gap < gaps.size() && gaps[gap].end <= at) {
                ++gap;
            }
            if (gap == gaps.size()) {
                break;
            }
            const std::int64_t from = std::max(at, gaps[gap].begin);
            const std::int64_t to = std::min(m_samples[i + 1].at, gaps[gap].end);
            if (to > from) {
                byStates[m_samples[i].states] += to - from;
            }
        }
        std::multimap<std::int64_t, std::string, std::greater<>> sorted;
        for (const auto& [states, ms] : byStates) {
            sorted.emplace(ms, states);
        }
        return sorted;
    }

    // Each change of the pair of states, with its time.
    void WriteChanges(std::ostream& out) const {
        const std::string* last = nullptr;
        for (const Sample& sample : m_samples) {
            if (last == nullptr || *last != sample.states) {
                out << sample.at << "\t" << sample.states << "\n";
                last = &sample.states;
            }
        }
    }

private:
    static std::string RowName(int row) { return row > 0 ? CStateCatalogue::Entry(row).className : "-"; }

    struct Sample {
        std::int64_t at;
        std::string states;
    };
    std::atomic<bool> m_stop{false};
    std::vector<Sample> m_samples;
    std::thread m_thread;
};

void WriteTrace(const char* path, double scale, DWORD origin, std::vector<Span> spans,
                const bench_support::Coverage& coverage, const StateSampler& sampler,
                engine_harness::AnalysisHarness& harness) {
    std::int64_t uncovered = 0;
    for (const bench_support::Gap& gap : coverage.gaps) {
        uncovered += gap.end - gap.begin;
    }
    std::ofstream out(path, std::ios::app);
    out << "=== scale " << scale << ": uncovered " << 0.001 * static_cast<double>(uncovered) << " s\n"
        << "--- uncovered time by states (SM 1 | SM 2), ms\n";
    for (const auto& [ms, states] : sampler.Uncovered(coverage.gaps)) {
        out << ms << "\t" << states << "\n";
    }
    out << "--- gaps of 1 s or more (ms from the first press of Run)\n";
    for (const bench_support::Gap& gap : coverage.gaps) {
        if (gap.end - gap.begin >= 1000) {
            out << gap.begin << ".." << gap.end << " (" << gap.end - gap.begin << ")\tafter " << gap.before
                << "\tbefore " << gap.after << "\n";
        }
    }
    out << "--- states (ms from the first press of Run)\n";
    sampler.WriteChanges(out);
    out << "--- waits (ms from the first press of Run)\n";
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (const Span& span : spans) {
        out << span.begin << ".." << span.end << "\t" << span.label << "\n";
    }
    out << "--- device timeline\n";
    sim::TimelineTableOptions options;
    options.times = true;
    options.origin = origin;
    out << harness.Instrument().TimelineTable(options) << "--- run log\n";
    for (const std::string& text : harness.RunLogTexts()) {
        out << text << "\n";
    }
}

void BM_AnalysisRun(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    const char* tracePath = std::getenv("QXCTOC_BENCH_TRACE");
    for (auto _ : state) {
        state.PauseTiming();
        engine_harness::AnalysisHarness harness(Sequence(scale));
        std::string error;
        if (harness.Start(error) != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        sim::InstrumentSimulator& simulator = harness.Instrument().Simulator();
        simulator.Timeline().Clear();
        simulator.HeaterRamps().Clear();
        state_wait_record::Keep(true);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const DWORD origin = platform::Clock::GetTickCount();
        std::unique_ptr<StateSampler> sampler;
        if (tracePath != nullptr) {
            sampler = std::make_unique<StateSampler>(harness, origin);
        }
        const bool accepted = harness.StartRun(error) == 0;
        const std::int64_t acceptedMs = Since(origin, platform::Clock::GetTickCount());
        const bool ended = accepted && harness.WaitForRunEnd(kSequenceLimitMs);
        const std::int64_t runMs = Since(origin, platform::Clock::GetTickCount());
        const double wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (sampler != nullptr) {
            sampler->Stop();
        }
        if (!ended) {
            state_wait_record::Keep(false);
            state.SkipWithError(error.empty() ? "the run did not end" : error.c_str());
            return;
        }
        // A run cut short by an abort would give a ratio of nothing.
        std::size_t results = 0;
        for (const engine_harness::QueuedPacket& packet : harness.QueuedPackets()) {
            results += packet.extension == ".smp" ? 1 : 0;
        }
        const std::vector<Span> spans = ChemistryWaits(simulator, origin, acceptedMs);
        state_wait_record::Keep(false);
        if (results != harness.Setup().standardsMgPerL.size() + harness.Setup().samples.size()) {
            // What stopped it is in the run log.
            for (const std::string& text : harness.RunLogTexts()) {
                std::cerr << text << '\n';
            }
            state.SkipWithError("the run ended before all its rows had results");
            return;
        }
        if (simulator.Timeline().Length() > simulator.Timeline().Entries().size()) {
            state.SkipWithError("the device timeline dropped entries: the waits would be incomplete");
            return;
        }
        const bench_support::Coverage coverage = bench_support::Cover(spans, runMs);
        const double waits = 0.001 * static_cast<double>(coverage.coveredMs);
        const double ratio = 0.001 * static_cast<double>(runMs) / waits;
        state.counters["scale"] = scale;
        state.counters["wall_s"] = wallSeconds;
        state.counters["platform_s"] = 0.001 * static_cast<double>(runMs);
        state.counters["waits_s"] = waits;
        state.counters["ratio_to_waits"] = ratio;
        state.counters["ratio_to_goal"] = ratio / kGoal;
        if (tracePath != nullptr) {
            WriteTrace(tracePath, scale, origin, spans, coverage, *sampler, harness);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalysisRun)->Arg(15)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
