// PC clients on DeviceHost, each round a life-line poll and a core request,
// one client alone (enough rounds for a 99th percentile) and fifty at once,
// against a plain TCP peer that answers frames of the same sizes, served a
// thread per connection as DeviceHost serves them, each client's rounds of
// the two interleaved in the same run: the
// 99th percentile of a request's latency, the server's CPU per round, and
// for DeviceHost its errors, descriptors and resident memory before and
// after the fifty. QXCTOC_SOAK_ROUNDS sets the rounds per client of the
// fifty (default 20).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "bench/device_host_bench.h"
#include "bench/tcp_echo_peer.h"
#include "platform/os/tests/free_port.h"

namespace {

constexpr int kClients = 50;
constexpr int kAloneRounds = 1000;
constexpr double kGoalAfterFiftyMiB = 32;

int Rounds() {
    const char* text = std::getenv("QXCTOC_SOAK_ROUNDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 20;
}

double P99(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// One client of either server: `open` connects it (false: failed), `round`
// runs one round and returns the request's latency in ms (negative: failed).
struct ClientKind {
    std::function<bool()> open;
    std::function<double()> round;
};
using ClientMaker = std::function<ClientKind()>;

// A server of the comparison: how to make a client of it, and its process.
struct Server {
    ClientMaker make;
    pid_t process;
};

// What one server gave in one phase.
struct Phase {
    std::vector<double> latencies;
    int errors = 0;
    double cpuSeconds = 0;
    int rounds = 0;
};

// `clients` client threads, each with a client of every server, connect;
// then each runs `rounds` rounds of every server, the servers' rounds
// interleaved (their order turning with each round), so that the servers
// meet the same load from the rest of the machine. A server's CPU counts
// from the first round to the last, while every client is still connected:
// the threads that serve them still exist, and their time is still theirs
// to count.
std::vector<Phase> Run(const std::vector<Server>& servers, int clients, int rounds) {
    const std::size_t count = servers.size();
    std::vector<std::vector<std::vector<double>>> latencies(
        count, std::vector<std::vector<double>>(static_cast<std::size_t>(clients)));
    std::vector<std::atomic<int>> errors(count);
    std::latch connected(clients);
    std::latch go(1);
    std::latch done(clients);
    std::latch release(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            std::vector<ClientKind> kinds;
            std::vector<bool> open;
            for (const Server& server : servers) {
                kinds.push_back(server.make());
                open.push_back(kinds.back().open());
            }
            connected.count_down();
            go.wait();
            for (int round = 0; round < rounds; ++round) {
                for (std::size_t k = 0; k < count; ++k) {
                    const std::size_t which = (k + static_cast<std::size_t>(round)) % count;
                    const double latency = open[which] ? kinds[which].round() : -1.0;
                    if (latency < 0) {
                        ++errors[which];
                    } else {
                        latencies[which][static_cast<std::size_t>(i)].push_back(latency);
                    }
                }
            }
            done.count_down();
            release.wait();
        });
    }
    connected.wait();
    std::vector<double> cpuBefore;
    for (const Server& server : servers) {
        cpuBefore.push_back(pc_client::CpuSeconds(server.process));
    }
    go.count_down();
    done.wait();
    std::vector<Phase> phases(count);
    for (std::size_t k = 0; k < count; ++k) {
        phases[k].cpuSeconds = pc_client::CpuSeconds(servers[k].process) - cpuBefore[k];
    }
    release.count_down();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t k = 0; k < count; ++k) {
        phases[k].errors = errors[k].load();
        phases[k].rounds = clients * rounds;
        for (const auto& list : latencies[k]) {
            phases[k].latencies.insert(phases[k].latencies.end(), list.begin(), list.end());
        }
    }
    return phases;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A PC client of DeviceHost: a logged-in session and a life line.
ClientKind DeviceHostClient(const pc_client::DeviceRun& run) {
    auto session = std::make_shared<pc_client::Session>();
    auto line = std::make_shared<pc_client::LifeLine>();
    return {[&run, session, line] {
                return device_host_bench::LogInWhenReady(*session, run, 60) &&
                       line->Connect(pc_client::OwnAddress(), run.LifeLinePort());
            },
            [session, line] {
                CTOCStatusStruct status;
                const bool polled = line->Poll(status);
                const auto start = std::chrono::steady_clock::now();
                CTOCResponsePacket answer;
                const bool answered = session->Core(pc_client::kCoreProbe, {}, answer);
                const double latency = MillisecondsSince(start);
                return polled && answered && answer.m_nResultCode == 0 ? latency : -1.0;
            }};
}

// The sizes of one DeviceHost round's messages, measured on a session.
struct Sizes {
    std::size_t lifeLineRequest = 0, status = 0, request = 0, response = 0;
};

Sizes MeasureSizes(const pc_client::DeviceRun& run) {
    Sizes sizes;
    pc_client::Session session;
    pc_client::LifeLine line;
    CTOCStatusStruct status;
    if (!device_host_bench::LogInWhenReady(session, run, 60) ||
        !line.Connect(pc_client::OwnAddress(), run.LifeLinePort()) || !line.Poll(status)) {
        return sizes;
    }
    sizes.lifeLineRequest = std::string("Request for packet").size();
    sizes.status = pc_client::Store(status).size();
    CTOCRequestPacket request;
    request.m_strUserID = session.User();
    request.m_strRegistrationToken = session.Token();
    request.m_strService = _T("CORE");
    request.m_strCommand = pc_client::kCoreProbe;
    const std::vector<std::uint8_t> bytes = pc_client::Store(request);
    std::vector<std::uint8_t> answer;
    sizes.request = bytes.size();
    if (session.RequestBytes(bytes, answer)) {
        sizes.response = answer.size();
    }
    return sizes;
}

// A client of the echo peer: two connections, as a PC's, and messages of
// DeviceHost's sizes. Its first round comes with the connection, so that
// the peer's threads for it exist before the rounds are timed.
ClientKind EchoClient(std::uint16_t port, const Sizes& sizes) {
    auto command = std::make_shared<pc_client::FramedLink>();
    auto line = std::make_shared<pc_client::FramedLink>();
    const auto round = [sizes, command, line] {
        std::vector<std::uint8_t> answer;
        const bool polled =
            line->Send(tcp_echo_peer::Message(sizes.lifeLineRequest, sizes.status)) && line->Receive(answer);
        const auto start = std::chrono::steady_clock::now();
        const bool answered =
            command->Send(tcp_echo_peer::Message(sizes.request, sizes.response)) && command->Receive(answer);
        const double latency = MillisecondsSince(start);
        return polled && answered ? latency : -1.0;
    };
    return {[port, command, line, round] {
                return command->Connect(pc_client::OwnAddress(), port) &&
                       line->Connect(pc_client::OwnAddress(), port) && round() >= 0;
            },
            round};
}

void Print(const char* server, const char* phase, const Phase& result) {
    std::printf("%-10s %-6s rounds %5d  p99 %.3f ms  CPU per round %.1f us  errors %d\n", server, phase,
                result.rounds, P99(result.latencies), result.cpuSeconds * 1e6 / std::max(result.rounds, 1),
                result.errors);
}

void BM_DeviceHostFiftyClients(benchmark::State& state) {
    const std::uint16_t echoPort = platform::testing::FreePort();
    const tcp_echo_peer::Peer echo(echoPort);
    auto device = device_host_bench::StartDevice();
    if (!echo.Running() || !device) {
        state.SkipWithError("DeviceHost or the echo peer did not start");
        return;
    }
    const pid_t host = device->run->HostPid();
    const int rounds = Rounds();
    const Sizes sizes = MeasureSizes(*device->run);
    std::printf("message sizes: life line %zu -> %zu bytes, request %zu -> %zu bytes\n",
                sizes.lifeLineRequest, sizes.status, sizes.request, sizes.response);
    const std::vector<Server> servers{{[&] { return DeviceHostClient(*device->run); }, host},
                                      {[&] { return EchoClient(echoPort, sizes); }, echo.Pid()}};
    for (auto _ : state) {
        const std::vector<Phase> aloneBoth = Run(servers, 1, kAloneRounds);
        // The handlers of the clients before have ended by themselves.
        platform::Event(true, false).Wait(1000);
        const int descriptorsBefore = pc_client::OpenDescriptors(host);
        const long memoryBefore = pc_client::ResidentKiB(host);
        const std::vector<Phase> fiftyBoth = Run(servers, kClients, rounds);
        platform::Event(true, false).Wait(1000);
        const int descriptorsAfter = pc_client::OpenDescriptors(host);
        const long memoryAfter = pc_client::ResidentKiB(host);
        const Phase& alone = aloneBoth[0];
        const Phase& echoAlone = aloneBoth[1];
        const Phase& fifty = fiftyBoth[0];
        const Phase& echoFifty = fiftyBoth[1];

        Print("DeviceHost", "alone", alone);
        Print("echo", "alone", echoAlone);
        Print("DeviceHost", "fifty", fifty);
        Print("echo", "fifty", echoFifty);
        std::printf(
            "p99 DeviceHost / echo: alone %.2f, fifty %.2f; fifty / alone: DeviceHost %.2f, echo %.2f\n",
            P99(alone.latencies) / std::max(P99(echoAlone.latencies), 1e-3),
            P99(fifty.latencies) / std::max(P99(echoFifty.latencies), 1e-3),
            P99(fifty.latencies) / std::max(P99(alone.latencies), 1e-3),
            P99(echoFifty.latencies) / std::max(P99(echoAlone.latencies), 1e-3));
        std::printf("DeviceHost resident: %.1f MiB before the fifty, %.1f MiB after; after / %.0f MiB goal: "
                    "%.3f\n",
                    static_cast<double>(memoryBefore) / 1024, static_cast<double>(memoryAfter) / 1024,
                    kGoalAfterFiftyMiB, static_cast<double>(memoryAfter) / 1024 / kGoalAfterFiftyMiB);
        state.counters["errors"] = alone.errors + fifty.errors;
        state.counters["p99_ms_alone"] = P99(alone.latencies);
        state.counters["p99_ms_fifty"] = P99(fifty.latencies);
        state.counters["echo_p99_ms_alone"] = P99(echoAlone.latencies);
        state.counters["echo_p99_ms_fifty"] = P99(echoFifty.latencies);
        state.counters["fd_growth"] = descriptorsAfter - descriptorsBefore;
        state.counters["rss_kib_after"] = static_cast<double>(memoryAfter);
        state.counters["rss_growth_kib"] = static_cast<double>(memoryAfter - memoryBefore);
    }
    device->run->StopHost(60);
}

BENCHMARK(BM_DeviceHostFiftyClients)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
