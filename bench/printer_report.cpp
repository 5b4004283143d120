// A 60-line calibration report printed through a pseudo-terminal to the
// simulated report printer. Every printed line waits the printer's line delay
// (200 ms), so the report can take no less than lines x delay of platform
// time; the closing line gives the elapsed platform time as a ratio to that
// floor (1.00 would be pacing alone). Platform time runs 20 times faster than
// the host's so that a run takes seconds.
#include "platform/os/clock.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "report_printer/printer_service.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/instrument/lines/secondary_line.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kTimeScale = 20.0;
constexpr int kLineDelayMs = 200;
// With the settings block and one mode block, 40 standards make 60 lines.
constexpr int kStandards = 40;

double g_ratio = 0.0;

void FillMethod(TOCMethodStruct& method) {
    method.strName = u"Benchmark NPOC calibration";
    method.amActive = AM_NPOC;
    auto* ana = new TOCMthCalibAnaStruct();
    ana->amaMode = PRIMARY_TOC;
    ana->dRF = 0.0012;
    ana->dR2 = 0.999;
    for (int i = 0; i < kStandards; ++i) {
        auto* standard = new TOCMthCalibAnaStd();
        standard->nStdNo = i;
        standard->dConc = 1000.0 * i;
        standard->nNoOfRepls = 3;
        standard->dAvgArea = 100.0 * i;
        ana->lstStandards.AddTail(standard);
    }
    method.lstCalibAna.AddTail(ana);
}

// Paced lines are the transmissions that end a line, blank lines aside.
int PacedLines(const sim::SimulatedPrinter& printer) {
    int lines = 0;
    for (const auto& sent : printer.Transmissions()) {
        const std::string& bytes = sent.bytes;
        const bool lineEnd = bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
        lines += (lineEnd && bytes != "\r\r\n") ? 1 : 0;
    }
    return lines;
}

void BM_CalibrationReport(benchmark::State& state) {
    const platform::testing::ScopedTempRoot root("qxctoc-bench");
    if (!root.Ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    TOCGenUtil::SetResourceModule("device_host_text");
    platform::Clock::SetScaleForTesting(kTimeScale);
    {
        sim::SecondaryLine line("COM2:", "printer");
        std::string lineError;
        if (line.Start(lineError) != 0) {
            state.SkipWithError(lineError.c_str()); // the loop below then runs no iteration
        }
        sim::SimulatedPrinter& printer = line.Printer();
        CPrinterService::SetPrinterPort(2);
        CPrinterService* service = CPrinterService::GetInstance();
        TOCMethodStruct method;
        FillMethod(method);
        CTOCResultHeader run;
        for (auto _ : state) {
            printer.Clear();
            CString error;
            const DWORD start = platform::Clock::GetTickCount();
            if (service == nullptr ||
                service->PrintTheCalResult(run, method, VOL_UNIT_ML, CONC_UNIT_PPM, error) != 0) {
                state.SkipWithError("the report did not print");
                break;
            }
            const DWORD elapsed = platform::Clock::GetTickCount() - start;
            const int lines = PacedLines(printer);
            g_ratio = static_cast<double>(elapsed) / (static_cast<double>(lines) * kLineDelayMs);
            state.counters["lines"] = lines;
            state.counters["platform_ms"] = elapsed;
            state.counters["ratio_to_floor"] = g_ratio;
        }
        CPrinterService::Release();
    }
    platform::Clock::SetScaleForTesting(1.0);
}

BENCHMARK(BM_CalibrationReport)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("calibration report platform time / pacing floor (lines x %d ms): %.2f\n", kLineDelayMs,
                g_ratio);
    return 0;
}
