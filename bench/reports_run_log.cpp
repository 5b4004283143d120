// Filling the run-log report (no printing) with 1,000, 10,000 and 100,000
// entries, against a linear pass that builds the same text row by row: the
// pass does the same work for every entry, so its time grows with the list
// and its time per entry stays level. The last lines give, for each size,
// the time per entry of both and their ratio, and how the ratio and each
// time per entry grew from the smallest list (goal: neither the ratio nor
// the fill's time per entry grows with the list); first with the allocator
// at its defaults, then with DeviceHost's settings, as its main makes them,
// then with it keeping its memory.
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "bench/median_reporter.h"
#include "device_host/program/allocator_settings.h"
#include "report_printer/printer_code_page.h"
#include "shared_types/util/toc_gen_util.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char16_t* kRowStart = u"#START-LOOP-LOG-TABLE";
constexpr const char16_t* kRowEnd = u"#END-LOOP-LOG-TABLE";

CString ShippedTemplate() {
    std::ifstream in(std::filesystem::path(REPORT_TEMPLATE_DIR) / "MonRunLogFormatWC.srt", std::ios::binary);
    return FromPrinterCodePage(std::string(std::istreambuf_iterator<char>(in), {}));
}

OwnedList<CTOCRunLogStruct>* Entries(int count) {
    auto* entries = new OwnedList<CTOCRunLogStruct>();
    for (int i = 0; i < count; ++i) {
        auto* entry = new CTOCRunLogStruct();
        entry->nRunLogID = i + 1;
        entry->typeRunLog = static_cast<RunLogType>(i % 3 - 1);
        entry->tmTimeStamp = COleDateTime(2026, 1, 5 + i % 20, i % 24, i % 60, i % 60);
        entry->strDescription = u"Sample 12 replicate 3 detected";
        entries->AddTail(entry);
    }
    return entries;
}

// The same report text written row by row, without the template engine.
CString LinearPass(const CString& text, const OwnedList<CTOCRunLogStruct>& entries) {
    const int start = text.Find(kRowStart);
    const int end = text.Find(kRowEnd, start);
    const CString body =
        text.Mid(start + CString(kRowStart).GetLength(), end - start - CString(kRowStart).GetLength());
    const int idAt = body.Find(u"$$nRunLogID$$");
    const int typeAt = body.Find(u"$$typeRunLog$$");
    const int timeAt = body.Find(u"$$tmTimeStamp$$");
    const int textAt = body.Find(u"$$strDescription$$");
    std::u16string out = text.Left(start).Utf16();
    for (POSITION position = entries.GetHeadPosition(); position != nullptr;) {
        const CTOCRunLogStruct* entry = entries.GetNext(position);
        CString id;
        id.Format(u"%d", entry->nRunLogID);
        out += body.Left(idAt).Utf16();
        out += id.Utf16();
        out += body.Mid(idAt + 13, typeAt - idAt - 13).Utf16();
        out += RunLogTypeText(entry->typeRunLog).Utf16();
        out += body.Mid(typeAt + 14, timeAt - typeAt - 14).Utf16();
        out += ReportDateAndTime(entry->tmTimeStamp).Utf16();
        out += body.Mid(timeAt + 15, textAt - timeAt - 15).Utf16();
        out += entry->strDescription.Utf16();
        out += body.Mid(textAt + 18).Utf16();
    }
    out += text.Mid(end + CString(kRowEnd).GetLength()).Utf16();
    return CString(std::move(out));
}

// Seconds per entry, shown beside each run.
benchmark::Counter PerEntry(int count) {
    return benchmark::Counter(count,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The report as a printout fills it: its text stays in the report, which
// prints it line by line in place.
CReportSection Filled(const CString& text, const OwnedList<CTOCRunLogStruct>& entries) {
    CReportSection report(text, u"#StartReport#", u"#EndReport#");
    FillRunLogReport(report, entries);
    return report;
}

template <int N> void BM_FillRunLog(benchmark::State& state) {
    const CString text = ShippedTemplate();
    OwnedList<CTOCRunLogStruct>* entries = Entries(N);
    if (Filled(text, *entries).GetText() != LinearPass(text, *entries)) {
        state.SkipWithError("the two texts differ");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Filled(text, *entries));
    }
    state.counters["per_entry"] = PerEntry(N);
    owned_list::DeleteAll(*entries);
    delete entries;
}

template <int N> void BM_LinearPass(benchmark::State& state) {
    const CString text = ShippedTemplate();
    OwnedList<CTOCRunLogStruct>* entries = Entries(N);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LinearPass(text, *entries));
    }
    state.counters["per_entry"] = PerEntry(N);
    owned_list::DeleteAll(*entries);
    delete entries;
}

BENCHMARK_TEMPLATE(BM_FillRunLog, 1000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK_TEMPLATE(BM_LinearPass, 1000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK_TEMPLATE(BM_FillRunLog, 10000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK_TEMPLATE(BM_LinearPass, 10000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK_TEMPLATE(BM_FillRunLog, 100000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK_TEMPLATE(BM_LinearPass, 100000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();

// For each size, the time per entry of both and their ratio, and how each
// grew from the smallest list.
void PrintGrowth(const MedianReporter& reporter, const char* allocator) {
    constexpr int kSizes[] = {1000, 10000, 100000};
    double first[3] = {}; // fill per entry, pass per entry, ratio at the smallest size
    for (const int count : kSizes) {
        const std::string size = "<" + std::to_string(count) + ">";
        double fill = 0;
        double pass = 0;
        if (!reporter.Time("BM_FillRunLog" + size, fill) || !reporter.Time("BM_LinearPass" + size, pass) ||
            pass <= 0) {
            continue;
        }
        const double now[3] = {fill / count, pass / count, fill / pass};
        if (count == kSizes[0]) {
            std::copy(std::begin(now), std::end(now), std::begin(first));
        }
        std::printf("%s, run log of %d entries: filled %.0f ns per entry, linear pass %.0f ns per entry; "
                    "filled / linear pass: %.2f; growth since %d entries: filled x%.2f, linear pass x%.2f "
                    "per entry, ratio x%.2f (goal: no growth with the list)\n",
                    allocator, count, now[0], now[1], now[2], kSizes[0], now[0] / first[0], now[1] / first[1],
                    now[2] / first[2]);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TOCGenUtil::SetResourceModule("device_host_text");
    MedianReporter plain;
    benchmark::RunSpecifiedBenchmarks(&plain);
    // As DeviceHost runs: a text of a megabyte or more is mapped from the
    // kernel and given back when it is freed, so each such text's pages are
    // faulted in afresh.
    device_host_allocator::Apply();
    MedianReporter device;
    benchmark::RunSpecifiedBenchmarks(&device);
    // Once more with the allocator keeping what it was given: no text's
    // pages are faulted in twice.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    MedianReporter kept;
    benchmark::RunSpecifiedBenchmarks(&kept);
    PrintGrowth(plain, "allocator at its defaults");
    PrintGrowth(device, "DeviceHost's allocator settings");
    PrintGrowth(kept, "allocator keeping its memory");
    benchmark::Shutdown();
    return plain.Failed() || device.Failed() || kept.Failed() ? 1 : 0;
}
