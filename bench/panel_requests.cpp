// The panel's device link against the fake DeviceHost on loop-back: a
// request sent from the GUI thread while the busy window is up (under the
// window layer's RunBlocking) against the same request from a plain thread,
// p50 and p99 of each and their ratio; then the poller's handling of one
// life-line answer (reading the status record and publishing it) as a share
// of its 1,000 ms cycle.
#include "bench/panel_bench.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_device_host.h"
#include "shared_types/protocol/archive_bytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kWarmUp = 100;
constexpr int kRequests = 2000;
constexpr int kPackets = 2000;
constexpr double kCycleMs = 1000;

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// One request as a screen sends it; its time in µs, or -1 when it failed.
double TimedRequest() {
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    const Clock::time_point start = Clock::now();
    const int sent =
        CUICommunication::SendRequest(_T("CORE"), _T("GetSystemDateTime"), 0, {}, {}, {}, {}, {}, nullptr,
                                      nullptr, result, error, out1, out2, out3, out4, out5);
    const double elapsed = Microseconds(Clock::now() - start);
    return sent == 0 ? elapsed : -1;
}

// The requests' times, warm-up left out; empty when one failed.
std::vector<double> Requests() {
    std::vector<double> times;
    for (int i = 0; i < kWarmUp + kRequests; ++i) {
        const double time = TimedRequest();
        if (time < 0) {
            return {};
        }
        if (i >= kWarmUp) {
            times.push_back(time);
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

double Percentile(const std::vector<double>& sorted, double share) {
    return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-panel-bench");
    if (!bench.Ready()) {
        return 1;
    }
    panel_testing::FakeDeviceHost device;
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }

    std::vector<double> plain;
    std::thread([&] { plain = Requests(); }).join();
    ShowBusyDialogText(_T("Benchmark"), TRUE);
    const std::vector<double> gui = Requests();
    EndBusyDialog();
    if (plain.empty() || gui.empty()) {
        std::fprintf(stderr, "a request failed\n");
        return 1;
    }
    std::printf("request from a plain thread: p50 %.1f us, p99 %.1f us\n", Percentile(plain, 0.5),
                Percentile(plain, 0.99));
    std::printf("request from the GUI thread, busy window up: p50 %.1f us, p99 %.1f us\n",
                Percentile(gui, 0.5), Percentile(gui, 0.99));
    std::printf("GUI thread / plain thread: p50 %.2f (goal 1.5), p99 %.2f\n",
                Percentile(gui, 0.5) / Percentile(plain, 0.5),
                Percentile(gui, 0.99) / Percentile(plain, 0.99));

    // A busy status record, as a running device sends it.
    CTOCStatusStruct busy;
    busy.SetStatusMsg(_T("Sample 12 of 40: TOC replicate 3"), MSG_TYPE_TEXT);
    busy.SetActvCnfgNm(_T("Wet TOC laboratory"));
    busy.SetStateMsg(_T("Measuring"), MSG_TYPE_TEXT, SM_FIRST);
    const std::vector<BYTE> answer = archive_bytes::Store(busy);
    const Clock::time_point start = Clock::now();
    int read = 0;
    for (int i = 0; i < kPackets; ++i) {
        CTOCStatusStruct record;
        if (ReadStatusRecord(answer.data(), static_cast<int>(answer.size()), record)) {
            PublishStatus(record);
            ++read;
        }
    }
    const double perPacketMs = Microseconds(Clock::now() - start) / 1000.0 / kPackets;
    std::printf("life-line answer of %zu bytes read and published: %.4f ms, %.5f%% of the %.0f ms cycle "
                "(%d/%d read)\n",
                answer.size(), perPacketMs, 100.0 * perPacketMs / kCycleMs, kCycleMs, read, kPackets);
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    return read == kPackets ? 0 : 1;
}
