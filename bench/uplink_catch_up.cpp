// A device catching up with its RSX PC: the sender works through 100 and
// through 10,000 queued packets (a PC away for days) to the simulated RSX
// PC, which accepts each. Reported is the time per packet; the last line
// gives how many times more one packet costs in the long queue than in the
// short one, where a packet costs its exchange with the PC and its file
// alone (goal: at most 2). The sender's pause before each file passes in
// microseconds on a fast clock, so the work per packet is what is measured.
#include "bench/median_reporter.h"
#include "platform/com/registration.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/message_window.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const CString kDatabasePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W");
// The sender's pause of 5 s before each file takes 5 microseconds.
constexpr double kClockScale = 1000000;
// The wait for the PC's answer (about 46 days) lasts 4 s on that clock: a
// shorter one would strike before the answer came, and the packet would be
// sent again over a new connection.
constexpr UINT kAnswerWaitSeconds = 4000000;

// Stands in for DeviceHost's data-transfer window: on its timer it
// reconnects and calls SendData, as DeviceHost does. It notes when each
// accepted file was reported.
class TransferWindow : public platform::MessageWindow {
public:
    int Sent() const { return sent_; }
    std::chrono::steady_clock::time_point LastSent() const { return lastSent_; }

    void OnMessage(const platform::Message& message) override {
        if (message.message == kDTSMessage && message.wParam == DTS_MESSAGE_FILE_SENT) {
            ++sent_;
            lastSent_ = std::chrono::steady_clock::now();
        }
        if (message.message == WM_TIMER && message.wParam == kDTSTimerId) {
            platform::KillTimer(Handle(), kDTSTimerId);
            if (!CTOCDTSSender::IsConnected()) {
                CString error;
                CTOCDTSSender::ConnectToPC(_T("qxctoc"), error);
            }
            CTOCDTSSender::SendData(Handle());
        }
    }

private:
    int sent_ = 0;
    std::chrono::steady_clock::time_point lastSent_;
};

// A fresh device root whose queue holds `count` packets, and a simulated RSX
// PC that accepts them.
class WaitingQueue {
public:
    explicit WaitingQueue(int count) : count_(count) {
        if (!root_.Ok() ||
            platform::RegisterServer(platform::testing::BuildBin() + "/libsocket_bridge.so") != S_OK ||
            TOCGenUtil::SetResourceModule("device_host_text") != 0 || !rsxPc_.Start()) {
            return;
        }
        const std::filesystem::path queue = Queue();
        std::filesystem::create_directories(queue / "BadFiles");
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        *configuration = CTOCDTSConfiguration();
        configuration->SetDBPath(kDatabasePath);
        configuration->SetInstrumentID(_T("TOC-0042"));
        configuration->SetDTSEnabled(1);
        configuration->SetRSXIPAddress(_T("127.0.0.1"));
        configuration->SetRSXLPort(rsxPc_.Port());
        configuration->SetDTSFailedRetryInterval(1);
        configuration->SetDTSRetryPoolingTime(1);
        configuration->SetDTSReCheckFileTime(3600);
        configuration->SetDTSResponseTimeout(kAnswerWaitSeconds);
        // One packet as the queue writes it, copied under every number of the queue.
        CTOCRawSignalDataBuffer signal;
        signal.AddData(7);
        CString error;
        if (CTOCDTSWriteBuffer::GetInstance()->WriteRawSignalData(&signal, _T("raw"), error) != 0) {
            return;
        }
        CTOCDTSWriteBuffer::Release();
        std::filesystem::path image;
        for (const auto& entry : std::filesystem::directory_iterator(queue)) {
            if (entry.is_regular_file()) {
                image = entry.path();
            }
        }
        std::ifstream in(image, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(image);
        for (int n = 1; n <= count; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "%06d-20240501080000000.dat", n);
            std::ofstream(queue / name, std::ios::binary) << bytes;
        }
        ready_ = !bytes.empty();
    }

    ~WaitingQueue() {
        CTOCDTSSender::Disconnect();
        CTOCDTSSender::Release();
        rsxPc_.Stop();
    }

    WaitingQueue(const WaitingQueue&) = delete;
    WaitingQueue& operator=(const WaitingQueue&) = delete;

    bool Ready() const { return ready_; }

    // Sends the whole queue; the seconds it took, or -1 when it did not end
    // with each packet received once and the queue empty.
    double SendAll() {
        CTOCDTSSender::GetInstance();
        CString error;
        if (CTOCDTSSender::ConnectToPC(_T("qxctoc"), error) != 0) {
            return -1;
        }
        const auto start = std::chrono::steady_clock::now();
        CTOCDTSSender::SendData(window_.Handle());
        // Timed up to the report of the last file; the end of the worker is
        // only waited for.
        while (window_.Sent() < count_ || CTOCDTSSender::IsBusySending() != 0) {
            platform::WaitForMessage(50);
            platform::Message message;
            while (platform::PeekMessage(message)) {
                platform::DispatchMessage(message);
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::minutes(30)) {
                return -1;
            }
        }
        const double seconds = std::chrono::duration<double>(window_.LastSent() - start).count();
        return rsxPc_.ReceivedCount() == static_cast<std::size_t>(count_) && QueueEmpty() ? seconds : -1;
    }

private:
    std::filesystem::path Queue() const { return root_.Path() / "NAND_FLASH/qxctoc/Database/W/DTSBuffer"; }

    bool QueueEmpty() const {
        for (const auto& entry : std::filesystem::directory_iterator(Queue())) {
            if (entry.is_regular_file()) {
                return false;
            }
        }
        return true;
    }

    // Memory-backed when the host has it: every file costs the same flush.
    platform::testing::ScopedTempRoot root_{"uplink_catch_up", true};
    rsx_pc::RsxPcSimulator rsxPc_;
    TransferWindow window_;
    int count_;
    bool ready_ = false;
};

void BM_SendQueuedPackets(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    platform::Clock::SetScaleForTesting(kClockScale);
    for (auto _ : state) {
        WaitingQueue queue(count);
        if (!queue.Ready()) {
            state.SkipWithError("the queue could not be laid out");
            break;
        }
        const double seconds = queue.SendAll();
        if (seconds < 0) {
            state.SkipWithError("the queue was not sent, each packet once");
            break;
        }
        // The time per packet.
        state.SetIterationTime(seconds / count);
    }
    platform::Clock::SetScaleForTesting(1);
}

BENCHMARK(BM_SendQueuedPackets)
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    return RunAndPrintArgumentRatio(argc, argv, "10000", "100",
                                    "sending one packet of 10000 queued / of 100 queued", 2);
}
