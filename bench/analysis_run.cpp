// The harness's sequence (wet NPOC, one chamber: a three-point calibration
// and four samples of three replicates) run whole on the simulated
// instrument at an accelerated clock, once per scale.
//
// Two ratios of the run's platform time (wall time x the scale, from the
// first press of Run until both machines are idle), each over the platform
// time a set of waits covers:
//
// "ratio_to_chemistry": over the chemistry alone, the plant's own time: the
// method's sparges and reactions, from their start for their length; each
// detection's peak, from the detection's start for as many seconds as its
// points took to reach the peak's end; the moves of the syringe pump
// (strokes, valve turns) and of the XYZ autosampler at the devices' speeds,
// from the simulator's device timeline; the heater ramps, from the
// simulator's heater record, while the run waits for them: until Run is
// accepted (the pre-run checks refuse it while the instrument warms up).
// Once running, the wet states wait for no heater. This is the distance to
// the physical limit, printed without a goal.
//
// "ratio_to_waits": over the chemistry and the waits the run's design adds
// to it, as the states' wait record (state_wait_record.h) and the simulator
// keep them:
// - every other fixed wait of the states and the macros (valve steps,
//   settling and transfer delays, the drain's pressurising and draining,
//   the needle wash), from its start for the length asked for, and the
//   pauses the pump's programs ask for;
// - each detection beyond its peak: the points' way through the reader
//   (fetched every 5 s, released at one a second) and the tail the
//   detection waits after the peak's end;
// - each state's estimated time, from its timer's start after its Prepare:
//   the state lasts that long however quickly its work is done, and when the
//   work was quicker it ends only once the state-time updater, which runs
//   once a second, has found that time elapsed;
// - the polls' intervals, which are fixed at a second: each sleep of the
//   waits for the syringe pump's and the autosampler's readiness, and a
//   machine's wait for a shared-stage lock from when the other machine
//   freed it until its next look (not the time the other machine held it);
// - the drains: each time a chamber's drain valve stood open.
// "ratio_to_goal" divides it by the goal, 1.01, and must stay at or below 1.
//
// Each wait counts once: the waits form the run's critical path only where
// nothing else is waited for, so overlapping waits (the two state machines
// preparing and detecting at the same time, a state's delay that holds a
// stroke of the pump) count as the union of their spans, not as their sum.
// What the union leaves uncovered is time the software adds on top (bus
// traffic, bookkeeping, polls that wake late, lost clock ticks at the
// higher scale).
//
// QXCTOC_BENCH_TRACE=<file> appends to that file, per scale, the time each
// kind of designed wait adds beyond the chemistry, the uncovered time by
// the states the machines were in, the longest gaps with the waits around
// them, the device timeline and the run log.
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
#include "bench/median_reporter.h"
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
    // A stall of the process is time the run took.
    setup.clockFollowsProcess = false;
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
    case state_wait_record::Kind::kProcess:
        return "sparges or reacts";
    case state_wait_record::Kind::kDetection:
        return "detects";
    case state_wait_record::Kind::kPeak:
        return "sees its peak";
    case state_wait_record::Kind::kStateTime:
        return "lasts its state time";
    case state_wait_record::Kind::kDevicePoll:
        return "polls a device after";
    case state_wait_record::Kind::kHandOver:
        return "finds a lock freed after";
    }
    return "waits";
}

bool IsChemistry(state_wait_record::Kind kind) {
    return kind == state_wait_record::Kind::kProcess || kind == state_wait_record::Kind::kPeak;
}

std::int64_t Since(DWORD origin, DWORD tick) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(tick - origin));
}

// The waits of a run in ms from its origin: the chemistry's, and the ones
// the run's design adds, by kind.
struct RunWaits {
    std::vector<Span> chemistry;
    std::map<std::string, std::vector<Span>> designed;

    std::vector<Span> All() const {
        std::vector<Span> all = chemistry;
        for (const auto& [kind, spans] : designed) {
            all.insert(all.end(), spans.begin(), spans.end());
        }
        return all;
    }
};

// A text device's busy time: its moves, and the pauses it was asked for.
void AddDeviceBusy(const sim::TimelineEntry& entry, std::int64_t at, RunWaits& waits) {
    const std::string who = std::string(sim::TimelineDeviceName(entry.device)) + " " + entry.what;
    std::int64_t from = at;
    for (const sim::TimelinePause& pause : entry.pauses) {
        const std::int64_t begin = at + pause.offsetMs;
        waits.chemistry.push_back({from, begin, who + " moves"});
        waits.designed["the pump's pauses"].push_back({begin, begin + pause.ms, who + " pauses"});
        from = begin + pause.ms;
    }
    waits.chemistry.push_back({from, at + entry.busyMs, who + " moves"});
}

// The run's waits, in ms from `origin`; Run was accepted `acceptedMs` after it.
RunWaits WaitsOf(sim::InstrumentSimulator& simulator, DWORD origin, std::int64_t acceptedMs) {
    RunWaits waits;
    for (const state_wait_record::Wait& wait : state_wait_record::Waits()) {
        const std::int64_t begin = Since(origin, wait.start);
        std::string who = wait.machine == 0 ? "a macro" : "SM " + std::to_string(wait.machine);
        if (wait.state != 0) {
            who += " " + StateName(wait.state);
        }
        const Span span{begin, begin + wait.ms,
                        who + " " + WaitText(wait.kind) + " " + std::to_string(wait.ms) + " ms"};
        if (IsChemistry(wait.kind)) {
            waits.chemistry.push_back(span);
        } else {
            waits.designed[WaitText(wait.kind)].push_back(span);
        }
    }
    std::int64_t drainOpen[2] = {-1, -1};
    for (const sim::TimelineEntry& entry : simulator.Timeline().Entries()) {
        const std::int64_t at = Since(origin, entry.time);
        if (entry.busyMs > 0) {
            AddDeviceBusy(entry, at, waits);
        }
        if (entry.device != sim::TimelineDevice::ValveBankA) {
            continue;
        }
        for (int chamber = 0; chamber < 2; ++chamber) {
            const bool open = (entry.value & (chamber == 0 ? kChamber1DrainBit : kChamber2DrainBit)) != 0;
            if (open && drainOpen[chamber] < 0) {
                drainOpen[chamber] = at;
            } else if (!open && drainOpen[chamber] >= 0) {
                waits.designed["drains"].push_back(
                    {drainOpen[chamber], at, "chamber " + std::to_string(chamber + 1) + " drains"});
                drainOpen[chamber] = -1;
            }
        }
    }
    for (const sim::HeaterRamp& ramp : simulator.HeaterRamps().Ramps()) {
        waits.chemistry.push_back({Since(origin, ramp.start), std::min(Since(origin, ramp.end), acceptedMs),
                                   "heater " + std::to_string(ramp.heater) + " ramps"});
    }
    return waits;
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

void WriteTrace(const char* path, double scale, DWORD origin, const RunWaits& waits, std::int64_t runMs,
                const bench_support::Coverage& coverage, const StateSampler& sampler,
                engine_harness::AnalysisHarness& harness) {
    std::int64_t uncovered = 0;
    for (const bench_support::Gap& gap : coverage.gaps) {
        uncovered += gap.end - gap.begin;
    }
    std::ofstream out(path, std::ios::app);
    out << "=== scale " << scale << ": uncovered " << 0.001 * static_cast<double>(uncovered) << " s\n"
        << "--- time each kind of designed wait adds to the chemistry alone, ms\n";
    const std::int64_t chemistryMs = bench_support::Cover(waits.chemistry, runMs).coveredMs;
    for (const auto& [kind, spans] : waits.designed) {
        std::vector<Span> with = waits.chemistry;
        with.insert(with.end(), spans.begin(), spans.end());
        out << bench_support::Cover(with, runMs).coveredMs - chemistryMs << "\t" << kind << "\n";
    }
    out << "--- uncovered time by states (SM 1 | SM 2), ms\n";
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
    std::vector<Span> spans = waits.All();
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
        const RunWaits waits = WaitsOf(simulator, origin, acceptedMs);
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
        const double chemistry =
            0.001 * static_cast<double>(bench_support::Cover(waits.chemistry, runMs).coveredMs);
        const bench_support::Coverage coverage = bench_support::Cover(waits.All(), runMs);
        const double designed = 0.001 * static_cast<double>(coverage.coveredMs);
        const double platform = 0.001 * static_cast<double>(runMs);
        state.counters["scale"] = scale;
        state.counters["wall_s"] = wallSeconds;
        state.counters["platform_s"] = platform;
        state.counters["chemistry_s"] = chemistry;
        state.counters["waits_s"] = designed;
        state.counters["ratio_to_chemistry"] = platform / chemistry;
        state.counters["ratio_to_waits"] = platform / designed;
        state.counters["ratio_to_goal"] = platform / designed / kGoal;
        if (tracePath != nullptr) {
            WriteTrace(tracePath, scale, origin, waits, runMs, coverage, *sampler, harness);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnalysisRun)->Arg(15)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunReportingFailures(argc, argv);
}
