// DeviceHost's cold start on the simulated instrument: from the program's
// start to the first answer with the core ready, as a share of its 90 s
// budget; then its resident memory and its idle CPU as a share of one core
// over ten seconds without clients.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/device_host_bench.h"

namespace {

constexpr double kBudgetSeconds = 90.0;
constexpr int kIdleSeconds = 10;

void BM_DeviceHostColdStart(benchmark::State& state) {
    for (auto _ : state) {
        auto device = device_host_bench::StartDevice();
        if (!device) {
            state.SkipWithError("DeviceHost did not become ready");
            return;
        }
        state.SetIterationTime(device->secondsToReady);
        const pid_t host = device->run->HostPid();
        const long before = pc_client::CpuTicks(host);
        platform::Event(true, false).Wait(kIdleSeconds * 1000);
        const long after = pc_client::CpuTicks(host);
        const double idleShare =
            static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / kIdleSeconds;
        state.counters["start_s"] = device->secondsToReady;
        state.counters["rss_kib"] = static_cast<double>(pc_client::ResidentKiB(host));
        state.counters["idle_cpu_share"] = idleShare;
        std::printf("cold start / 90 s budget: %.3f\n", device->secondsToReady / kBudgetSeconds);
        device->run->StopHost(60);
    }
}

BENCHMARK(BM_DeviceHostColdStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
