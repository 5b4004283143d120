// PC clients on DeviceHost, each round a life-line poll and a core request,
// against a plain TCP peer that answers frames of the same sizes, served a
// thread per connection as DeviceHost serves them, each client's rounds of
// the two interleaved in the same run: one client alone (enough rounds for a
// 99th percentile), then fifty and sixty-four (the port's cap) at once, each
// from a loop-back address of its own as PCs of a laboratory, and sixty-four
// at once from one address, as programs behind one host. For each, the 99th
// percentile of a request's latency, its median, and the server's CPU per
// round; for DeviceHost its descriptors, its resident memory against the
// goal once the crowd has left, its peak while the crowd ran (VmHWM), and the
// distinct addresses its command port sees, which must be the crowd's own
// (the port lets in few unproven connections of one address at a time).
// Every client logs in at its first try: any error fails the bench.
// QXCTOC_SOAK_ROUNDS sets the rounds per client of the crowds (default 20).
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
#include "bench/latency_spread.h"
#include "bench/tcp_echo_peer.h"
#include "platform/os/tests/free_port.h"

namespace {

constexpr int kAloneRounds = 1000;
// The PC port's cap of connections (the setting's default).
constexpr int kCap = 64;
constexpr double kGoalAfterCapMiB = 32;

int Rounds() {
    const char* text = std::getenv("QXCTOC_SOAK_ROUNDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 20;
}

Spread SpreadOrNone(const std::vector<double>& values) {
    return values.empty() ? Spread{} : SpreadOf(values);
}

// The loop-back address of the n-th PC of a crowd (from 1); 0: the one host
// of them all.
std::string Address(int n) {
    return n == 0 ? std::string("127.0.2.1") : "127.0.1." + std::to_string(n);
}

// One client of either server: `open` connects it (false: failed), `round`
// runs one round and returns the request's latency in ms (negative: failed).
struct ClientKind {
    std::function<bool()> open;
    std::function<double()> round;
};
// A client of a server, connecting from the address given.
using ClientMaker = std::function<ClientKind(const std::string& from)>;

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

// `clients` client threads, each with a client of every server from the
// address `from` gives it, connect; then each runs `rounds` rounds of every
// server, the servers' rounds interleaved (their order turning with each
// round), so that the servers meet the same load from the rest of the
// machine. A server's CPU counts from the first round to the last, while
// every client is still connected: the threads that serve them still exist,
// and their time is still theirs to count. A client that fails to connect
// counts as an error of each of its rounds. `whenConnected` runs once every
// client has connected, before the rounds.
std::vector<Phase> Run(
    const std::vector<Server>& servers, int clients, int rounds, const std::function<std::string(int)>& from,
    const std::function<void()>& whenConnected = [] {}) {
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
                kinds.push_back(server.make(from(i)));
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
    whenConnected();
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

// A PC client of DeviceHost: a session logged in at its first try and a
// life line answered once, both from `from`.
ClientKind DeviceHostClient(const pc_client::DeviceRun& run, const std::string& from) {
    auto session = std::make_shared<pc_client::Session>();
    auto line = std::make_shared<pc_client::LifeLine>();
    return {[&run, from, session, line] {
                CTOCStatusStruct status;
                return session->Connect(pc_client::OwnAddress(), run.CommandPort(), from) &&
                       session->LogIn(_T("admin"), device_host_bench::kPassword) == 0 &&
                       line->Connect(pc_client::OwnAddress(), run.LifeLinePort(), from) && line->Poll(status);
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
ClientKind EchoClient(std::uint16_t port, const Sizes& sizes, const std::string& from) {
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
    return {[port, from, command, line, round] {
                return command->Connect(pc_client::OwnAddress(), port, from) &&
                       line->Connect(pc_client::OwnAddress(), port, from) && round() >= 0;
            },
            round};
}

void Print(const char* server, const std::string& phase, const Phase& result) {
    const Spread spread = SpreadOrNone(result.latencies);
    std::printf("%-10s %-18s rounds %5d  p50 %.3f ms  p99 %.3f ms  CPU per round %.1f us  errors %d\n",
                server, phase.c_str(), result.rounds, spread.p50, spread.p99,
                result.cpuSeconds * 1e6 / std::max(result.rounds, 1), result.errors);
}

// The errors of every phase of the run.
int g_errors = 0;

// One crowd of clients against both servers: DeviceHost's and the echo
// peer's figures, and DeviceHost's descriptors and memory around it.
struct Crowd {
    std::string name;
    int clients;
    int addresses;
    std::function<std::string(int)> from;
};

void BM_DeviceHostClients(benchmark::State& state) {
    const std::uint16_t echoPort = platform::testing::FreePort();
    const tcp_echo_peer::Peer echo(echoPort);
    auto device = device_host_bench::StartDevice();
    if (!echo.Running() || !device) {
        ++g_errors;
        state.SkipWithError("DeviceHost or the echo peer did not start");
        return;
    }
    const pid_t host = device->run->HostPid();
    const int rounds = Rounds();
    const Sizes sizes = MeasureSizes(*device->run);
    std::printf("message sizes: life line %zu -> %zu bytes, request %zu -> %zu bytes\n",
                sizes.lifeLineRequest, sizes.status, sizes.request, sizes.response);
    const std::vector<Server> servers{
        {[&](const std::string& from) { return DeviceHostClient(*device->run, from); }, host},
        {[&](const std::string& from) { return EchoClient(echoPort, sizes, from); }, echo.Pid()}};
    const std::vector<Crowd> crowds{
        {"50 addresses", 50, 50, [](int i) { return Address(i + 1); }},
        {"64 addresses", kCap, kCap, [](int i) { return Address(i + 1); }},
        {"64 on one address", kCap, 1, [](int) { return Address(0); }},
    };
    for (auto _ : state) {
        const std::vector<Phase> alone = Run(servers, 1, kAloneRounds, [](int) { return Address(1); });
        Print("DeviceHost", "alone", alone[0]);
        Print("echo", "alone", alone[1]);
        int errors = alone[0].errors + alone[1].errors;
        const Spread hostAlone = SpreadOrNone(alone[0].latencies);
        const Spread echoAlone = SpreadOrNone(alone[1].latencies);
        state.counters["p99_ms_alone"] = hostAlone.p99;
        state.counters["echo_p99_ms_alone"] = echoAlone.p99;
        for (const Crowd& crowd : crowds) {
            // The handlers of the clients before have ended by themselves.
            platform::Event(true, false).Wait(1000);
            const int descriptorsBefore = pc_client::OpenDescriptors(host);
            const long memoryBefore = pc_client::ResidentKiB(host);
            // The peak while the crowd logs in and runs: the memory after it
            // has left shows none of what its logins held at once.
            const bool peakOfCrowd = pc_client::ResetPeakResident(host);
            int peers = -1;
            const std::vector<Phase> both = Run(servers, crowd.clients, rounds, crowd.from, [&] {
                peers = pc_client::PeerAddresses(host, device->run->CommandPort());
            });
            platform::Event(true, false).Wait(1000);
            const int descriptorsAfter = pc_client::OpenDescriptors(host);
            const long memoryAfter = pc_client::ResidentKiB(host);
            const long memoryPeak = pc_client::PeakResidentKiB(host);
            Print("DeviceHost", crowd.name, both[0]);
            Print("echo", crowd.name, both[1]);
            const Spread hostSpread = SpreadOrNone(both[0].latencies);
            const Spread echoSpread = SpreadOrNone(both[1].latencies);
            std::printf("  DeviceHost / echo: p50 %.2f, p99 %.2f; p99 / alone: DeviceHost %.2f, echo %.2f\n",
                        hostSpread.p50 / std::max(echoSpread.p50, 1e-3),
                        hostSpread.p99 / std::max(echoSpread.p99, 1e-3),
                        hostSpread.p99 / std::max(hostAlone.p99, 1e-3),
                        echoSpread.p99 / std::max(echoAlone.p99, 1e-3));
            std::printf(
                "  DeviceHost resident %.1f -> %.1f MiB (after / %.0f MiB goal: %.3f), peak %.1f MiB (%s), "
                "descriptors %+d, peer addresses of its command port %d of %d\n",
                static_cast<double>(memoryBefore) / 1024, static_cast<double>(memoryAfter) / 1024,
                kGoalAfterCapMiB, static_cast<double>(memoryAfter) / 1024 / kGoalAfterCapMiB,
                static_cast<double>(memoryPeak) / 1024,
                peakOfCrowd ? "VmHWM during the crowd" : "VmHWM since start",
                descriptorsAfter - descriptorsBefore, peers, crowd.addresses);
            errors += both[0].errors + both[1].errors + (peers == crowd.addresses ? 0 : 1);
            std::string key = crowd.name;
            std::replace(key.begin(), key.end(), ' ', '_');
            state.counters["p50_ms_" + key] = hostSpread.p50;
            state.counters["p99_ms_" + key] = hostSpread.p99;
            state.counters["echo_p99_ms_" + key] = echoSpread.p99;
            state.counters["rss_kib_after_" + key] = static_cast<double>(memoryAfter);
            state.counters["rss_kib_peak_" + key] = static_cast<double>(memoryPeak);
            state.counters["fd_growth_" + key] = descriptorsAfter - descriptorsBefore;
        }
        state.counters["errors"] = errors;
        g_errors += errors;
        if (errors != 0) {
            state.SkipWithError("clients met errors");
        }
    }
    device->run->StopHost(60);
}

BENCHMARK(BM_DeviceHostClients)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_errors != 0) {
        std::printf("FAILED: %d errors\n", g_errors);
        return 1;
    }
    return 0;
}
