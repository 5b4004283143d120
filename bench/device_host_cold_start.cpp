// DeviceHost's cold start on the simulated instrument, on a fresh flash
// store: from the program's launch to the first core request it serves,
// against the goal of 4.5 s (5 % of the 90 s the start-up may take) and
// against the pauses that the start-up's own steps prescribe; the flash
// layout and the simulated instrument's start beside it, and the platform
// time of each start-up step from the debug trace. Then, without clients,
// DeviceHost's resident memory and loaded libraries, and the CPU share and
// wake-ups of DeviceHost and the simulated instrument together over 30 s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/device_host_bench.h"

namespace {

constexpr double kGoalSeconds = 4.5;
constexpr double kIdleGoalShare = 0.005;
constexpr int kIdleSeconds = 30;
constexpr DWORD kPollMs = 5;

// The fixed pauses of the start-up's steps: the syringe pump's
// initialisation waits 1 s after each of its two setting queries, 1 s after
// each setting it has to make and 2 s after its reset; the EPC/EFC revision
// read waits 1 s between its command and its read.
constexpr double kPumpQueryPauses = 2.0;
constexpr double kPumpSettingPause = 1.0;
constexpr double kPumpResetPause = 2.0;
constexpr double kRevisionPause = 1.0;

struct Trace {
    std::string stepLines;
    int pumpSettings = 0;
};

// The step-time lines of the debug trace, and how many settings the pump's
// initialisation had to make.
Trace ReadTrace(const std::string& root) {
    Trace trace;
    std::ifstream file(root + "/NAND_FLASH/qxctoc/Commands");
    for (std::string line; std::getline(file, line);) {
        if (line.find("Step times") != std::string::npos) {
            trace.stepLines += "  " + line.substr(line.find("DEVICE::")) + "\n";
        } else if (line.find("[SYRINGE INITIALIZATION]") != std::string::npos &&
                   line.find("needs to be initialized") != std::string::npos) {
            ++trace.pumpSettings;
        }
    }
    return trace;
}

void BM_DeviceHostColdStart(benchmark::State& state) {
    for (auto _ : state) {
        const auto prepared = device_host_bench::PrepareDevice();
        if (!prepared) {
            state.SkipWithError("the layout or the simulated instrument failed");
            return;
        }
        device_host_bench::RunningDevice& device = *prepared;
        const auto launch = std::chrono::steady_clock::now();
        device.run->StartHost();
        pc_client::Session session;
        while (!session.Connect(pc_client::OwnAddress(), device.run->CommandPort())) {
            if (device_host_bench::SecondsSince(launch) > 60) {
                state.SkipWithError("DeviceHost did not listen");
                return;
            }
            platform::Event(true, false).Wait(kPollMs);
        }
        const double listening = device_host_bench::SecondsSince(launch);
        if (session.LogIn(_T("admin"), device_host_bench::kPassword) != 0 ||
            !pc_client::WaitTillCoreServes(session, 180, kPollMs)) {
            state.SkipWithError("DeviceHost did not serve");
            return;
        }
        const double served = device_host_bench::SecondsSince(launch);
        state.SetIterationTime(served);

        const Trace trace = ReadTrace(device.root.Path().string());
        const double pauses =
            kPumpQueryPauses + trace.pumpSettings * kPumpSettingPause + kPumpResetPause + kRevisionPause;
        std::printf("flash layout %.3f s; simulated instrument's start %.3f s\n", device.run->LayoutSeconds(),
                    device.run->SimulatorSeconds());
        std::printf("launch to listening %.3f s, to the first served core request %.3f s\n", listening,
                    served);
        std::printf("served / %.1f s goal: %.3f\n", kGoalSeconds, served / kGoalSeconds);
        std::printf(
            "served / the %.1f s of pauses the start-up's steps prescribe (pump settings made: %d): %.3f\n",
            pauses, trace.pumpSettings, served / pauses);
        std::printf("step times (platform ms):\n%s", trace.stepLines.c_str());

        // Idle: the session stays logged in, as a PC's would.
        const pid_t host = device.run->HostPid();
        const pid_t simulator = device.run->SimulatorPid();
        const double cpuBefore = pc_client::CpuSeconds(host) + pc_client::CpuSeconds(simulator);
        const long hostWakeups = pc_client::Wakeups(host);
        const long simulatorWakeups = pc_client::Wakeups(simulator);
        platform::Event(true, false).Wait(kIdleSeconds * 1000);
        const double idleShare =
            (pc_client::CpuSeconds(host) + pc_client::CpuSeconds(simulator) - cpuBefore) / kIdleSeconds;
        const double hostWakeupRate =
            static_cast<double>(pc_client::Wakeups(host) - hostWakeups) / kIdleSeconds;
        const double simulatorWakeupRate =
            static_cast<double>(pc_client::Wakeups(simulator) - simulatorWakeups) / kIdleSeconds;
        const long resident = pc_client::ResidentKiB(host);
        std::printf(
            "idle: DeviceHost %.1f MiB resident, %d shared libraries; wake-ups per second: DeviceHost "
            "%.1f, simulated instrument %.1f\n",
            static_cast<double>(resident) / 1024, pc_client::LoadedLibraries(host), hostWakeupRate,
            simulatorWakeupRate);
        std::printf(
            "idle CPU of DeviceHost and the simulated instrument / %.1f %% goal: %.3f (%.3f %% of a core)\n",
            kIdleGoalShare * 100, idleShare / kIdleGoalShare, idleShare * 100);

        state.counters["layout_s"] = device.run->LayoutSeconds();
        state.counters["simulator_s"] = device.run->SimulatorSeconds();
        state.counters["listening_s"] = listening;
        state.counters["served_s"] = served;
        state.counters["prescribed_pauses_s"] = pauses;
        state.counters["rss_kib"] = static_cast<double>(resident);
        state.counters["idle_cpu_share"] = idleShare;
        session.Close();
        device.run->StopHost(60);
    }
}

BENCHMARK(BM_DeviceHostColdStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
