// The end of a sequence when both machines run out of rows together: runs of
// two one-replicate rows, the real Wait Spl handing them out to both
// machines and scripted states standing in for the replicates, as the
// scheduling tests set them up. Each run must end with exactly one End Seq
// and both machine threads gone. Column "ratio_one_end_seq" is the share of
// runs that did (1 while the sequence end is decided once), "failures" the
// others; a run that does not end within its limit stops the soak and is
// named in the label. QXCTOC_STATES_SOAK_RUNS sets the number of runs
// (default 1000); build with ThreadSanitizer to soak the locking as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "analyzer_engine/tests/states_schedule_support.h"

namespace {

constexpr int kDefaultRuns = 1000;

int SoakRuns() {
    const char* asked = std::getenv("QXCTOC_STATES_SOAK_RUNS");
    return asked != nullptr ? std::max(1, std::atoi(asked)) : kDefaultRuns;
}

// The scheduling tests' fixture, set up and torn down around the soak.
class Soak : public engine_test::StatesScheduleFixture {
public:
    void TestBody() override {}

    bool Begin(std::string& why) {
        SetUp();
        if (HasFailure()) {
            why = "the run context could not be set up";
            return false;
        }
        UseInstantReplicates();
        return true;
    }

    void End() { TearDown(); }

    // One run; true when it ended with exactly one more End Seq.
    bool Run(bool& ended, std::string& why) {
        const int before = EndSequences();
        engine_test::LoadNpocRows(2, 1);
        ended = RunOnce(before, why);
        return ended && EndSequences() == before + 1;
    }
};

void BM_BothMachinesExhaustTheCursor(benchmark::State& state) {
    const int runs = SoakRuns();
    std::int64_t oneEndSeq = 0;
    std::int64_t failures = 0;
    std::string why;
    for (auto _ : state) {
        Soak soak;
        if (!soak.Begin(why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        for (int run = 1; run <= runs; ++run) {
            bool ended = false;
            if (soak.Run(ended, why)) {
                ++oneEndSeq;
                continue;
            }
            ++failures;
            if (!ended) {
                why = "run " + std::to_string(run) + ": " + why;
                break;
            }
        }
        soak.End();
    }
    state.SetLabel(why);
    state.counters["runs"] = static_cast<double>(oneEndSeq + failures);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["ratio_one_end_seq"] = static_cast<double>(oneEndSeq) / static_cast<double>(runs);
}

} // namespace

BENCHMARK(BM_BothMachinesExhaustTheCursor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
