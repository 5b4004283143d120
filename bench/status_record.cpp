// The life-line answer: archiving and loading one full instrument status
// record, as DeviceHost and the panel do once a second. The time per record
// is the "time_per_record" column.
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "shared_types/status/status_struct.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A record as it looks while a sequence runs: every text filled.
void FillRunningRecord(CTOCStatusStruct& record) {
    // The 1ULL operands keep the shift 64 bits wide; bit 55 would not fit in a 32-bit integer.
    record.SetOngoingActivityMask((1ULL << 0) | (1ULL << 55));
    record.SetOperationalMode(1);
    record.SetActvCnfgNm(u"Wet chemistry - low level");
    record.SetStatusMsg(u"Running sequence Plant water 12", MSG_TYPE_TEXT);
    record.SetDtldStatusMsg(u"Sample 4 of 20, replicate 2 of 3");
    record.SetCriticalMessage(u"Waste bottle nearly full");
    record.SetLastSysErrMsg(u"[E.01.0100] Syringe pump did not answer in time");
    record.SetLastSelfTestResultText(u"Passed");
    record.SetSampleIntroAddlDetails(u"Rotary autosampler, 88 vials");
    record.SetLastCalibratedMethodName(u"NPOC 0-10 ppm");
    // Both state machines get the same texts, so neither half of the per-machine data is archived
    // empty.
    for (StateMachineID id : {SM_FIRST, SM_SECOND}) {
        record.SetStateMsg(u"Reacting TOC", MSG_TYPE_TEXT, id);
        record.SetDtldStateMsg(u"Oxidising with persulfate, 2:30 left", id);
        record.SetMethodName(u"NPOC 0-10 ppm", id);
        record.SetTotTmForSmpl(CTimeSpanExt(0, 12, 30), id);
        record.SetCurSmpl(4, id);
    }
    CTOCSelfTest selfTest;
    // Taken by reference, so the texts land in selfTest itself before the whole struct is handed
    // to the record.
    for (CString& text : selfTest.astrItemText) {
        text = u"Passed";
    }
    record.SetTOCCurrentSelfTestData(selfTest);
    RingdownUIStatusStruct ui;
    ui.strFirmwareVersion = u"2.14";
    record.SetRingdownUIStruct(ui);
}

// Serializes the record into a growing memory file, then copies the result out; the allocations
// and that copy are part of the measured time.
std::vector<BYTE> Archive(CTOCStatusStruct& record) {
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store, 4096);
    record.Serialize(ar);
    // Closing flushes what the archive still buffers, so the length taken next covers the whole
    // record.
    ar.Close();
    const auto length = static_cast<UINT>(file.GetLength());
    std::vector<BYTE> bytes(length);
    // Writing left the position at the end; reading has to start from the front.
    file.SeekToBegin();
    file.Read(bytes.data(), length);
    return bytes;
}

// Fills the record from bytes made by Archive. The archive is declared after the file it points
// to, so it is destroyed first.
void Load(CTOCStatusStruct& record, std::vector<BYTE>& bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    record.Serialize(ar);
}

void PerRecord(benchmark::State& state, std::size_t bytes) {
    // The rate multiplies 1 by the iterations and divides by the elapsed time, and the inversion
    // turns that into seconds per iteration: 1000 iterations in 0.02 s give 50000 per second,
    // shown as 20 microseconds.
    state.counters["time_per_record"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_record"] = static_cast<double>(bytes);
}

void BM_ArchiveStatusRecord(benchmark::State& state) {
    CTOCStatusStruct record;
    FillRunningRecord(record);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = Archive(record).size();
        benchmark::DoNotOptimize(bytes);
    }
    PerRecord(state, bytes);
}
BENCHMARK(BM_ArchiveStatusRecord);

void BM_LoadStatusRecord(benchmark::State& state) {
    CTOCStatusStruct source;
    FillRunningRecord(source);
    // Archived once before the loop, so only loading is timed.
    std::vector<BYTE> bytes = Archive(source);
    // One target serves all iterations, so every load after the first overwrites a record that is
    // already filled.
    CTOCStatusStruct panel;
    for (auto _ : state) {
        Load(panel, bytes);
        benchmark::ClobberMemory();
    }
    PerRecord(state, bytes.size());
}
BENCHMARK(BM_LoadStatusRecord);

// Both ends of one life-line answer.
void BM_LifeLineAnswer(benchmark::State& state) {
    // Each iteration archives and loads in turn on one thread, so the time per record is the sum
    // of both, with no transport in it.
    CTOCStatusStruct device;
    FillRunningRecord(device);
    CTOCStatusStruct panel;
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<BYTE> bytes = Archive(device);
        Load(panel, bytes);
        size = bytes.size();
    }
    PerRecord(state, size);
}
BENCHMARK(BM_LifeLineAnswer);

} // namespace
