// Round trip of a 200-byte message through the socket module (objects made
// by class id) against a plain blocking TCP echo, both over loop-back in one
// run; the last line gives how many times slower the module is.
//
// The plain echo is a fair baseline: the same frame on the wire (4-byte
// big-endian length counting itself, then the message), the same framing
// work on both ends (one send of the whole frame, reads of whatever is
// there until a whole frame is in, the message copied out), the same socket
// options (no send delay on both ends), the same threads (the caller and
// one echo thread), and both connections warmed up before timing. Each
// benchmark is repeated in random interleaving and the ratio is taken from
// the medians, so a burst of load on a shared machine does not land on one
// side only.
#include "bench/median_reporter.h"
#include "platform/com/creation.h"
#include "platform/com/registration.h"
#include "platform/com/task_memory.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "socket_bridge/socket_bridge_interfaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMessageBytes = 200;
// Round trips on a fresh connection before the clock runs.
constexpr int kWarmUpRoundTrips = 200;
constexpr int kRepetitions = 7;
constexpr std::size_t kHeaderBytes = 4;
// Reads take what the socket has, as the module's do.
constexpr std::size_t kReadBytes = 64 * 1024;

// One end of the plain echo: the module's frame, written and read with
// plain blocking socket calls.
class PlainFramedSocket {
public:
    explicit PlainFramedSocket(int descriptor) : descriptor_(descriptor), received_(kReadBytes) {
        const int on = 1;
        setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~PlainFramedSocket() { close(descriptor_); }
    PlainFramedSocket(const PlainFramedSocket&) = delete;
    PlainFramedSocket& operator=(const PlainFramedSocket&) = delete;

    bool Send(const char* data, std::size_t length) {
        const std::size_t frameLength = length + kHeaderBytes;
        frame_.resize(frameLength);
        for (std::size_t i = 0; i < kHeaderBytes; ++i) {
            frame_[i] = static_cast<char>(frameLength >> (8 * (kHeaderBytes - 1 - i)));
        }
        std::memcpy(frame_.data() + kHeaderBytes, data, length);
        for (std::size_t done = 0; done < frameLength;) {
            const ssize_t sent = send(descriptor_, frame_.data() + done, frameLength - done, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(sent);
        }
        return true;
    }

    bool Receive(std::vector<char>& message) {
        if (!Buffer(kHeaderBytes)) {
            return false;
        }
        std::size_t frameLength = 0;
        for (std::size_t i = 0; i < kHeaderBytes; ++i) {
            frameLength = (frameLength << 8) | static_cast<unsigned char>(received_[start_ + i]);
        }
        if (frameLength < kHeaderBytes || frameLength > kReadBytes || !Buffer(frameLength)) {
            return false;
        }
        message.assign(received_.data() + start_ + kHeaderBytes, received_.data() + start_ + frameLength);
        start_ += frameLength;
        return true;
    }

private:
    // At least `wanted` bytes held from start_ on.
    bool Buffer(std::size_t wanted) {
        if (end_ - start_ >= wanted) {
            return true;
        }
        std::memmove(received_.data(), received_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
        while (end_ < wanted) {
            const ssize_t got = recv(descriptor_, received_.data() + end_, received_.size() - end_, 0);
            if (got <= 0) {
                return false;
            }
            end_ += static_cast<std::size_t>(got);
        }
        return true;
    }

    int descriptor_;
    std::vector<char> frame_;
    std::vector<char> received_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// One end of the module's connection, with the plain end's shape.
class ModuleSocket {
public:
    explicit ModuleSocket(IClientSocket* connection) : connection_(connection) {}
    ~ModuleSocket() {
        connection_->Close();
        connection_->Release();
    }
    ModuleSocket(const ModuleSocket&) = delete;
    ModuleSocket& operator=(const ModuleSocket&) = delete;

    bool Send(const char* data, std::size_t length) {
        return SUCCEEDED(connection_->Send(const_cast<char*>(data), static_cast<INT>(length)));
    }

    bool Receive(std::vector<char>& message) {
        BYTE* data = nullptr;
        INT length = 0;
        if (FAILED(connection_->Receive(&data, &length))) {
            return false;
        }
        message.assign(data, data + length);
        CoTaskMemFree(data);
        return true;
    }

private:
    IClientSocket* connection_;
};

// The echo thread's loop, until the caller's end closes.
template <class Socket> void Echo(Socket& connection) {
    std::vector<char> message;
    while (connection.Receive(message) && connection.Send(message.data(), message.size())) {
    }
}

// The timed loop, after warming the connection up.
template <class Socket> void TimeRoundTrips(benchmark::State& state, Socket& client) {
    const std::vector<char> message(kMessageBytes, 'x');
    std::vector<char> answer;
    const auto roundTrip = [&] {
        return client.Send(message.data(), message.size()) && client.Receive(answer) &&
               answer.size() == message.size();
    };
    for (int i = 0; i < kWarmUpRoundTrips; ++i) {
        if (!roundTrip()) {
            state.SkipWithError("warm-up failed");
            return;
        }
    }
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
}

void BM_PlainTcpRoundTrip(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no listener");
        close(listener);
        return;
    }
    std::thread echo([listener] {
        const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) {
            PlainFramedSocket connection(accepted);
            Echo(connection);
        }
    });
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no connection");
        shutdown(listener, SHUT_RDWR);
        close(descriptor);
    } else {
        PlainFramedSocket client(descriptor);
        TimeRoundTrips(state, client);
    }
    echo.join();
    close(listener);
}

// A device root of its own with the module registered, for the whole run.
bool RegisterModule() {
    static const platform::testing::ScopedTempRoot root("bench_socket_round_trip");
    static const bool registered = [] {
        if (!root.Ok()) {
            return false;
        }
        const std::filesystem::path self =
            platform::ModulePathOf(reinterpret_cast<const void*>(&RegisterModule));
        return platform::RegisterServer((self.parent_path() / "libsocket_bridge.so").string()) == S_OK;
    }();
    return registered;
}

template <class Interface> Interface* Create(REFCLSID clsid, REFIID iid) {
    Interface* object = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object));
    return object;
}

// A listener of the module on 127.0.0.1 at a port the system picks free.
IServerSocket* ListenOnFreePort(USHORT& port) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        port = ntohs(address.sin_port);
        IServerSocket* server = Create<IServerSocket>(CLSID_ServerSocket, IID_IServerSocket);
        char16_t loopBack[] = u"127.0.0.1";
        if (server != nullptr && server->SetServerIPAddress(loopBack) == S_OK &&
            server->Instantiate(port, 1) == S_OK) {
            return server;
        }
        if (server != nullptr) {
            server->Release();
        }
    }
    return nullptr;
}

void BM_SocketBridgeRoundTrip(benchmark::State& state) {
    USHORT port = 0;
    IServerSocket* server = RegisterModule() ? ListenOnFreePort(port) : nullptr;
    IConnectClient* connector = Create<IConnectClient>(CLSID_ConnectClient, IID_IConnectClient);
    if (server == nullptr || connector == nullptr) {
        state.SkipWithError("module objects not created by class id");
        return;
    }
    std::thread echo([server] {
        IID iid = IID_IClientSocket;
        IClientSocket* accepted = nullptr;
        if (SUCCEEDED(server->Accept(&iid, reinterpret_cast<IUnknown**>(&accepted)))) {
            ModuleSocket connection(accepted);
            Echo(connection);
        }
    });
    IID iid = IID_IClientSocket;
    IClientSocket* connection = nullptr;
    char16_t loopBack[] = u"127.0.0.1";
    if (FAILED(connector->Instantiate(loopBack, port, 0, &iid, reinterpret_cast<IUnknown**>(&connection)))) {
        state.SkipWithError("no connection");
    } else {
        ModuleSocket client(connection);
        TimeRoundTrips(state, client);
    }
    server->Close();
    echo.join();
    server->Release();
    connector->Release();
}

// A blocking round trip: the caller's processor time says nothing, the
// clock on the wall does.
BENCHMARK(BM_PlainTcpRoundTrip)->UseRealTime()->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(BM_SocketBridgeRoundTrip)->UseRealTime()->Repetitions(kRepetitions)->DisplayAggregatesOnly();


} // namespace

int main(int argc, char** argv) {
    // Interleave the repetitions of both benchmarks unless told otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.Ratio("BM_SocketBridgeRoundTrip", "BM_PlainTcpRoundTrip", ratio)) {
        std::printf("socket module round trip / plain TCP round trip: %.2f\n", ratio);
    }
    benchmark::Shutdown();
    return 0;
}
