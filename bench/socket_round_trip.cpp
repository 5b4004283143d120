// Round trip of a 200-byte message through the socket module (objects made
// by class id) against a plain blocking TCP echo, both over loop-back in one
// run; the last line gives how many times slower the module is.
#include "platform/com/creation.h"
#include "platform/com/registration.h"
#include "platform/com/task_memory.h"
#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "socket_bridge/socket_bridge_interfaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMessageBytes = 200;

// Each side of the plain echo writes and reads whole messages.
bool WriteAll(int descriptor, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t sent = send(descriptor, data, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReadAll(int descriptor, char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t got = recv(descriptor, data, length, 0);
        if (got <= 0) {
            return false;
        }
        data += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

void NoDelay(int descriptor) {
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void BM_PlainTcpRoundTrip(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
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
        const int connection = accept(listener, nullptr, nullptr);
        NoDelay(connection);
        char buffer[kMessageBytes];
        while (ReadAll(connection, buffer, sizeof buffer) && WriteAll(connection, buffer, sizeof buffer)) {
        }
        close(connection);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    NoDelay(client);
    std::vector<char> message(kMessageBytes, 'x');
    std::vector<char> answer(kMessageBytes);
    for (auto _ : state) {
        if (!WriteAll(client, message.data(), message.size()) ||
            !ReadAll(client, answer.data(), answer.size())) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    close(client);
    echo.join();
    close(listener);
}

// A device root of its own with the module registered, for the whole run.
std::string root;

bool RegisterModule() {
    static const bool registered = [] {
        char pattern[] = "/tmp/bench_socket_round_trip.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return false;
        }
        root = pattern;
        platform::HostPath::SetRootForTesting(root);
        platform::Registry::ReloadForTesting();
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
        IClientSocket* connection = nullptr;
        if (FAILED(server->Accept(&iid, reinterpret_cast<IUnknown**>(&connection)))) {
            return;
        }
        BYTE* data = nullptr;
        INT length = 0;
        while (SUCCEEDED(connection->Receive(&data, &length)) &&
               SUCCEEDED(connection->Send(reinterpret_cast<LPSTR>(data), length))) {
            CoTaskMemFree(data);
        }
        CoTaskMemFree(data);
        connection->Close();
        connection->Release();
    });
    IID iid = IID_IClientSocket;
    IClientSocket* client = nullptr;
    char16_t loopBack[] = u"127.0.0.1";
    if (FAILED(connector->Instantiate(loopBack, port, 0, &iid, reinterpret_cast<IUnknown**>(&client)))) {
        state.SkipWithError("no connection");
    } else {
        std::vector<char> message(kMessageBytes, 'x');
        for (auto _ : state) {
            BYTE* answer = nullptr;
            INT length = 0;
            if (FAILED(client->Send(message.data(), kMessageBytes)) ||
                FAILED(client->Receive(&answer, &length))) {
                state.SkipWithError("round trip failed");
                break;
            }
            CoTaskMemFree(answer);
        }
        client->Close();
        client->Release();
    }
    server->Close();
    echo.join();
    server->Release();
    connector->Release();
}

BENCHMARK(BM_PlainTcpRoundTrip);
BENCHMARK(BM_SocketBridgeRoundTrip);

// Keeps the time per round trip of each benchmark for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio() const {
        const auto bridge = nanoseconds_.find("BM_SocketBridgeRoundTrip");
        const auto plain = nanoseconds_.find("BM_PlainTcpRoundTrip");
        if (bridge != nanoseconds_.end() && plain != nanoseconds_.end() && plain->second > 0) {
            std::printf("socket module round trip / plain TCP round trip: %.2f\n",
                        bridge->second / plain->second);
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    if (!root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    return 0;
}
