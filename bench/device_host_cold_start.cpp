// DeviceHost's cold start on the simulated instrument, on a fresh flash
// store: from the program's launch to the first core request it serves,
// against the goal of 4.5 s (5 % of the 90 s the start-up may take) and
// against the pauses that the start-up's own steps prescribe; the flash
// layout and the simulated instrument's start beside it, and the platform
// time of each start-up step from the debug trace. Then, without clients,
// DeviceHost's resident memory and loaded libraries, and the CPU share and
// wake-ups of DeviceHost and the simulated instrument together over 30 s;
// last, a restart of DeviceHost on what the first start left.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/device_host_bench.h"
#include "bench/median_reporter.h"
#include "sim/instrument/boards/rotary_sampler_board.h"

namespace {

constexpr double kGoalSeconds = 4.5;
constexpr double kIdleGoalShare = 0.005;
constexpr int kIdleSeconds = 30;
constexpr DWORD kPollMs = 5;

// The fixed pauses of the start-up's steps: the syringe pump's
// initialisation waits 1 s after each of its two setting queries, 1 s after
// each setting it has to make and 2 s after its reset; the EPC/EFC revision
// read waits 1 s between its command and its read. The activation of the
// stored configuration reads the revisions again, and with the rotary
// autosampler (the factory layout's) homes it: each homing waits in 1 s
// polls of the ready state until the homing before it has ended at the
// sampler's speed.
constexpr double kPumpQueryPauses = 2.0;
constexpr double kPumpSettingPause = 1.0;
constexpr double kPumpResetPause = 2.0;
constexpr double kRevisionPause = 1.0;
constexpr double kReadyPoll = 1.0;
// The timer service's three identifiers are tick readings 100 ms apart.
constexpr double kTimerIdPauses = 0.2;

// The ready polls that wait out a movement of `ms` at the sampler's speed.
constexpr double ReadyPolls(DWORD ms) {
    return kReadyPoll * static_cast<double>((ms + 999) / 1000);
}

// The tray's homing in X waits for the needle's, the homing in theta for the
// one in X.
constexpr double kRotaryHomingPauses =
    ReadyPolls(sim::RotarySamplerBoard::kHomeMs) + ReadyPolls(sim::RotarySamplerBoard::kTrayMs);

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

struct Start {
    double listening = -1;
    double served = -1;
    Trace trace;
    double pauses = 0;
};

// Launches DeviceHost and logs `session` in as soon as it listens: the
// times from the launch until it listens and until it serves a first core
// request (served stays negative when it does not), and its trace.
Start Launch(device_host_bench::RunningDevice& device, pc_client::Session& session) {
    Start start;
    const auto launch = std::chrono::steady_clock::now();
    device.run->StartHost();
    while (!session.Connect(pc_client::OwnAddress(), device.run->CommandPort())) {
        if (device_host_bench::SecondsSince(launch) > 60) {
            return start;
        }
        platform::Event(true, false).Wait(kPollMs);
    }
    start.listening = device_host_bench::SecondsSince(launch);
    if (session.LogIn(_T("admin"), device_host_bench::kPassword) != 0 ||
        !pc_client::WaitTillCoreServes(session, 180, kPollMs)) {
        return start;
    }
    start.served = device_host_bench::SecondsSince(launch);
    start.trace = ReadTrace(device.root.Path().string());
    start.pauses = kPumpQueryPauses + start.trace.pumpSettings * kPumpSettingPause + kPumpResetPause +
                   2 * kRevisionPause + kRotaryHomingPauses + kTimerIdPauses;
    return start;
}

void Report(const char* what, const Start& start) {
    std::printf("%s: launch to listening %.3f s, to the first served core request %.3f s\n", what,
                start.listening, start.served);
    std::printf("  served / %.1f s goal: %.3f\n", kGoalSeconds, start.served / kGoalSeconds);
    std::printf(
        "  served / the %.1f s of pauses the start-up's steps prescribe (pump settings made: %d): %.3f\n",
        start.pauses, start.trace.pumpSettings, start.served / start.pauses);
    std::printf("  step times (platform ms):\n%s", start.trace.stepLines.c_str());
}

void BM_DeviceHostColdStart(benchmark::State& state) {
    for (auto _ : state) {
        const auto prepared = device_host_bench::PrepareDevice();
        if (!prepared) {
            state.SkipWithError("the layout or the simulated instrument failed");
            return;
        }
        device_host_bench::RunningDevice& device = *prepared;
        pc_client::Session session;
        const Start cold = Launch(device, session);
        if (cold.served < 0) {
            state.SkipWithError("DeviceHost did not serve");
            return;
        }
        state.SetIterationTime(cold.served);
        std::printf("flash layout %.3f s; simulated instrument's start %.3f s\n", device.run->LayoutSeconds(),
                    device.run->SimulatorSeconds());
        Report("first start on a fresh store", cold);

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

        // A restart on the store and the instrument the first start left:
        // the pump keeps the settings that start made.
        session.Close();
        device.run->StopHost(60);
        pc_client::Session again;
        const Start restart = Launch(device, again);
        Report("restart", restart);

        state.counters["layout_s"] = device.run->LayoutSeconds();
        state.counters["simulator_s"] = device.run->SimulatorSeconds();
        state.counters["listening_s"] = cold.listening;
        state.counters["served_s"] = cold.served;
        state.counters["prescribed_pauses_s"] = cold.pauses;
        state.counters["restart_served_s"] = restart.served;
        state.counters["rss_kib"] = static_cast<double>(resident);
        state.counters["idle_cpu_share"] = idleShare;
        again.Close();
        device.run->StopHost(60);
    }
}

BENCHMARK(BM_DeviceHostColdStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return RunReportingFailures(argc, argv);
}
