// socket_bridge_peer <port> <count>: connects to 127.0.0.1:<port> through the
// socket module (created by class id, registry under $QXCTOC_ROOT) and sends
// back each of <count> messages it receives. Exit code 0 when all went back.
#include "platform/com/apartment.h"
#include "platform/com/creation.h"
#include "platform/com/task_memory.h"
#include "socket_bridge/socket_bridge_interfaces.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Sends each message back with the length it arrived with and stops at the first failure,
// returning 4 for a receive and 5 for a send. A count of zero or less does nothing and returns 0.
int Echo(IClientSocket* connection, long count) {
    for (long i = 0; i < count; ++i) {
        BYTE* data = nullptr;
        INT length = 0;
        if (FAILED(connection->Receive(&data, &length))) {
            std::fprintf(stderr, "receive %ld failed\n", i);
            return 4;
        }
        const HRESULT sent = connection->Send(reinterpret_cast<LPSTR>(data), length);
        // Freed before the send result is checked, so the failure path does not leak the block.
        CoTaskMemFree(data);
        if (FAILED(sent)) {
            std::fprintf(stderr, "send %ld failed\n", i);
            return 5;
        }
    }
    return 0;
}

} // namespace

// Exit codes tell the caller which step failed: 2 for wrong arguments, 3 for creation or
// connecting, 4 or 5 from Echo.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: socket_bridge_peer <port> <count>\n");
        return 2;
    }
    const auto port = static_cast<USHORT>(std::atoi(argv[1]));
    const long count = std::atol(argv[2]);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IConnectClient* connector = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ConnectClient, nullptr, CLSCTX_INPROC_SERVER, IID_IConnectClient,
                                reinterpret_cast<void**>(&connector)))) {
        std::fprintf(stderr, "creation by class id failed\n");
        return 3;
    }
    IID iid = IID_IClientSocket;
    IClientSocket* connection = nullptr;
    char16_t address[] = u"127.0.0.1";
    const HRESULT connected =
        connector->Instantiate(address, port, 0, &iid, reinterpret_cast<IUnknown**>(&connection));
    // The connector is needed only to connect, so it is released on success and failure alike.
    connector->Release();
    if (FAILED(connected)) {
        std::fprintf(stderr, "connect failed\n");
        return 3;
    }
    const int result = Echo(connection, count);
    connection->Close();
    // Released before CoUninitialize, since interface pointers must not be used once COM is shut
    // down.
    connection->Release();
    CoUninitialize();
    return result;
}
