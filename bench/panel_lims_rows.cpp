// The panel's work on a LIMS import: 10,000 rows read by the device, each
// tidied, its three method roots resolved against 200 methods and the whole
// list checked against the sequence rules, against copying the same rows,
// in the same run. Prints the 50th and 99th percentiles of each and their
// ratios.
#include "bench/latency_spread.h"
#include "operator_panel/editors/samples/lims_rows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kMethods = 200;
constexpr int kRounds = 30;
const CString kSuffix(_T('_'), 28);

Spread g_resolve;
Spread g_copy;

CString Root(int index) {
    CString root;
    root.Format(_T("Method %03d"), index);
    return root;
}

const lims_rows::MethodList& Methods() {
    static const lims_rows::MethodList list = [] {
        std::vector<lims_rows::MethodEntry> methods;
        for (int i = 0; i < kMethods; ++i) {
            // Pairs of the same mode, so that each row can name an alternate.
            methods.push_back({Root(i) + kSuffix, static_cast<AnalysisMode>(i / 2 % 20)});
        }
        return lims_rows::MethodList(std::move(methods));
    }();
    return list;
}

const std::vector<CTOCSequenceRow>& Rows() {
    static const std::vector<CTOCSequenceRow> rows = [] {
        std::vector<CTOCSequenceRow> made;
        for (int i = 0; i < kRows; ++i) {
            const int method = i % kMethods / 2 * 2;
            CTOCSequenceRow row;
            row.strSmplID.Format(_T(" Effluent %05d "), i);
            row.usReps = 2;
            row.strPrimaryMthNm = Root(method);
            row.strAltMthNm1 = Root(method + 1);
            row.strCustID = _T("00000000");
            row.strComments = _T("basin outlet, second sampling point of the plant");
            made.push_back(row);
        }
        return made;
    }();
    return rows;
}

void BM_ResolveAndCheck(benchmark::State& state) {
    int result = 0;
    for (auto _ : state) {
        g_resolve = TimeRounds(kRounds, [&] {
            std::vector<CTOCSequenceRow> rows = Rows();
            CString error;
            result = lims_rows::ResolveAndCheck(rows, Methods(), error);
            benchmark::DoNotOptimize(rows.data());
        });
    }
    if (result != 0) {
        state.SkipWithError("the rows did not pass");
    }
    state.counters["p50_ms"] = g_resolve.p50;
}

void BM_Copy(benchmark::State& state) {
    for (auto _ : state) {
        g_copy = TimeRounds(kRounds, [&] {
            std::vector<CTOCSequenceRow> rows = Rows();
            benchmark::DoNotOptimize(rows.data());
        });
    }
    state.counters["p50_ms"] = g_copy.p50;
}

BENCHMARK(BM_ResolveAndCheck)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("%d imported rows against %d methods, %d rounds:\n", kRows, kMethods, kRounds);
    PrintAgainstPeer("resolved and checked", g_resolve, "copied", g_copy, "ms");
    return 0;
}
