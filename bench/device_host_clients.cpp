// Fifty PC clients on DeviceHost, each following the life line and sending
// requests, against one client alone in the same run: the 99th percentile
// of the request latency as a ratio, errors, and DeviceHost's descriptors
// and memory before and after. QXCTOC_SOAK_ROUNDS sets the rounds per
// client (default 20).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/device_host_bench.h"

namespace {

constexpr int kClients = 50;

int Rounds() {
    const char* text = std::getenv("QXCTOC_SOAK_ROUNDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 20;
}

// One client's rounds: a life-line poll and a request each; the request
// latencies in ms are appended, failures counted.
void Client(const pc_client::DeviceRun& run, int rounds, std::vector<double>& latencies,
            std::atomic<int>& errors) {
    pc_client::Session session;
    pc_client::LifeLine line;
    if (!device_host_bench::LogInWhenReady(session, run, 60) ||
        !line.Connect(pc_client::OwnAddress(), run.LifeLinePort())) {
        ++errors;
        return;
    }
    for (int round = 0; round < rounds; ++round) {
        CTOCStatusStruct status;
        errors += line.Poll(status) ? 0 : 1;
        const auto start = std::chrono::steady_clock::now();
        CTOCResponsePacket answer;
        const bool answered = session.Core(_T("GetReplNumberForCRDS"), {}, answer);
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        errors += answered && answer.m_nResultCode == 0 ? 0 : 1;
    }
}

double P99(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

void BM_DeviceHostFiftyClients(benchmark::State& state) {
    auto device = device_host_bench::StartDevice();
    if (!device) {
        state.SkipWithError("DeviceHost did not become ready");
        return;
    }
    const pid_t host = device->run->HostPid();
    const int rounds = Rounds();
    for (auto _ : state) {
        std::atomic<int> errors{0};
        std::vector<double> alone;
        Client(*device->run, rounds, alone, errors);
        const int descriptorsBefore = pc_client::OpenDescriptors(host);
        const long memoryBefore = pc_client::ResidentKiB(host);
        std::vector<std::vector<double>> latencies(kClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] { Client(*device->run, rounds, latencies[i], errors); });
        }
        for (std::thread& client : clients) {
            client.join();
        }
        std::vector<double> all;
        for (const auto& list : latencies) {
            all.insert(all.end(), list.begin(), list.end());
        }
        // The handlers end by themselves once their clients have gone.
        platform::Event(true, false).Wait(1000);
        const int descriptorsAfter = pc_client::OpenDescriptors(host);
        const long memoryAfter = pc_client::ResidentKiB(host);
        state.counters["errors"] = errors.load();
        state.counters["p99_ms_alone"] = P99(alone);
        state.counters["p99_ms_fifty"] = P99(all);
        state.counters["fd_growth"] = descriptorsAfter - descriptorsBefore;
        state.counters["rss_growth_kib"] = static_cast<double>(memoryAfter - memoryBefore);
        std::printf("p99 with %d clients / p99 alone: %.2f\n", kClients,
                    P99(all) / std::max(P99(alone), 1e-3));
    }
    device->run->StopHost(60);
}

BENCHMARK(BM_DeviceHostFiftyClients)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
