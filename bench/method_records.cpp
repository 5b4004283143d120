// Storing and loading the largest records of the method and result
// families: a method with 5 analyses x 10 standards x 10 replicates, and a
// run's result header with 100 samples of 5 details each. The time per record
// is the "time_per_record" column; "bytes" is the size of its image.
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "shared_types/records/method.h"
#include "shared_types/records/result.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The nested loops give 5 x 10 x 10 = 500 replicates. Each child is filled before it is appended
// by pointer to its parent's list, innermost first.
void FillMethod(TOCMethodStruct& method) {
    method.strName = u"NPOC 0-10 ppm";
    for (int a = 0; a < 5; ++a) {
        auto* analysis = new TOCMthCalibAnaStruct;
        // The shift gives each analysis a mode value of its own with a single bit set: 1, 2, 4, 8
        // and 16.
        analysis->amaMode = static_cast<PrimaryAnalysisMode>(1 << a);
        for (int s = 1; s <= 10; ++s) {
            auto* standard = new TOCMthCalibAnaStd;
            standard->nStdNo = s;
            standard->nNoOfRepls = 10;
            for (int r = 1; r <= 10; ++r) {
                auto* replicate = new TOCMthCalibAnaStdRepl;
                replicate->nReplNo = r;
                replicate->dArea = 1000.0 + r;
                // The number in the name never repeats: it runs from 11 (a = 0, s = 1, r = 1) to
                // 510 (a = 4, s = 10, r = 10). Replicate 10 of standard 1 gives 20, and replicate
                // 1 of standard 2 follows with 21.
                replicate->strRawFileName =
                    CString(("Raw_" + std::to_string(a * 100 + s * 10 + r) + ".dat").c_str());
                standard->lstReplicates.AddTail(replicate);
            }
            analysis->lstStandards.AddTail(standard);
        }
        method.lstCalibAna.AddTail(analysis);
    }
    for (int i = 0; i < 3; ++i) {
        method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    }
}

void FillRun(CTOCResultHeader& run) {
    run.strResultName = u"Result-2024-05-01 08:00-TOC01";
    for (int i = 1; i <= 100; ++i) {
        auto* sample = new CTOCSmplResultsHeader;
        sample->strSmplNm = CString(("Plant water " + std::to_string(i)).c_str());
        sample->strMethodName = u"NPOC 0-10 ppm";
        sample->nRunOrder = i;
        for (int kind = 0; kind < 5; ++kind) {
            auto* detail = new CTOCSmplResultsDetail;
            detail->pamMode = static_cast<PrimaryAnalysisMode>(1 << kind);
            // The five details of a sample share one value; it differs from sample to sample, from
            // 1235.5 to 1334.5.
            detail->dAvgConc = 1234.5 + i;
            sample->lstDetails.AddTail(detail);
        }
        run.lstSmplResults.AddTail(sample);
    }
}

// Takes a non-const reference because the same Serialize also loads, the archive's mode deciding
// the direction.
template <class R> Bytes Store(R& record) {
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    // Closing flushes what the archive still buffers, so it has to come before the length is
    // taken.
    ar.Close();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    // Writing left the position at the end, where a read would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

template <class R> void BM_Store(benchmark::State& state, void (*fill)(R&)) {
    R record;
    fill(record);
    std::size_t size = 0;
    for (auto _ : state) {
        // The timed work is all of Store: the memory file's growth and the copy into the vector as
        // well as Serialize. Filling the record stays outside the loop.
        size = Store(record).size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = static_cast<double>(size);
    // The rate is iterations per second and kInvert turns it over: 1000 iterations in 0.5 s are
    // 2000 per second, shown as 500 microseconds per record.
    state.counters["time_per_record"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class R> void BM_Load(benchmark::State& state, void (*fill)(R&)) {
    R source;
    fill(source);
    Bytes image = Store(source);
    for (auto _ : state) {
        // A new record, file and archive each time, so every load starts at the image's first byte
        // with an empty record; building and destroying them is timed too.
        R record;
        CMemFile file(image.data(), static_cast<UINT>(image.size()));
        CArchive ar(&file, CArchive::load);
        record.Serialize(ar);
        benchmark::DoNotOptimize(record);
    }
    state.counters["bytes"] = static_cast<double>(image.size());
    state.counters["time_per_record"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// BENCHMARK registers a function that takes only the state, so these wrappers fix the record type
// and its fill function.
void BM_StoreMethod(benchmark::State& state) {
    BM_Store<TOCMethodStruct>(state, FillMethod);
}
void BM_LoadMethod(benchmark::State& state) {
    BM_Load<TOCMethodStruct>(state, FillMethod);
}
void BM_StoreResultHeader(benchmark::State& state) {
    BM_Store<CTOCResultHeader>(state, FillRun);
}
void BM_LoadResultHeader(benchmark::State& state) {
    BM_Load<CTOCResultHeader>(state, FillRun);
}

BENCHMARK(BM_StoreMethod);
BENCHMARK(BM_LoadMethod);
BENCHMARK(BM_StoreResultHeader);
BENCHMARK(BM_LoadResultHeader);

} // namespace
