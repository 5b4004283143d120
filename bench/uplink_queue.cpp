// Queueing one packet for the RSX PC with 100 and with 10,000 packets already
// waiting (a PC that has been away for days); the last line gives how many
// times more one packet costs in the long queue (goal: at most 2). Both
// queues live on the same memory-backed folder when the host has one, so
// the flush of each file costs the same on both sides.
#include "bench/median_reporter.h"
#include "platform/os/directory.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/audit_log.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const CString kDatabasePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W");

// A fresh device root whose queue already holds `waiting` packet files.
class FilledQueue {
public:
    explicit FilledQueue(int waiting) {
        if (!root_.Ok()) {
            return;
        }
        const std::filesystem::path queue = root_.Path() / "NAND_FLASH/qxctoc/Database/W/DTSBuffer";
        std::filesystem::create_directories(queue / "BadFiles");
        for (int n = 1; n <= waiting; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "%06d-20240501080000000.aul", n);
            std::ofstream(queue / name) << "packet";
        }
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        configuration->SetDBPath(kDatabasePath);
        configuration->SetInstrumentID(_T("TOC-0042"));
        configuration->SetDTSEnabled(1);
        CTOCDTSWriteBuffer::Release();
    }
    ~FilledQueue() { CTOCDTSWriteBuffer::Release(); }
    FilledQueue(const FilledQueue&) = delete;
    FilledQueue& operator=(const FilledQueue&) = delete;

    bool Ready() const { return root_.Ok(); }

private:
    // Memory-backed when the host has it: the queue flushes every file.
    platform::testing::ScopedTempRoot root_{"uplink_queue", true};
};

void BM_QueueOnePacket(benchmark::State& state) {
    const FilledQueue queue(static_cast<int>(state.range(0)));
    if (!queue.Ready()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    CTOCDTSWriteBuffer* buffer = CTOCDTSWriteBuffer::GetInstance();
    CTOCAuditLog entry;
    entry.m_strDescription = _T("Method saved");
    CString error;
    // The first packet of a process reads the queue folder once (its
    // numbering, and the names that later lookups keep); that start-up cost
    // is not what each further packet costs.
    if (buffer->WriteAuditLog(&entry, error) != 0) {
        state.SkipWithError(error.ToUtf8().c_str());
        return;
    }
    for (auto _ : state) {
        if (buffer->WriteAuditLog(&entry, error) != 0) {
            state.SkipWithError(error.ToUtf8().c_str());
            break;
        }
    }
}

// A bounded number of packets, so that the short queue stays short.
BENCHMARK(BM_QueueOnePacket)->Arg(100)->Arg(10000)->Iterations(1000)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();


} // namespace

int main(int argc, char** argv) {
    return RunAndPrintArgumentRatio(argc, argv, "10000", "100", "one packet behind 10000 / behind 100", 2);
}
