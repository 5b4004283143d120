#pragma once

// Shared by the socket module's tests: a registry in a temporary root with
// the module registered, references that release themselves, and plain
// POSIX sockets as the far end of a connection.
#include "platform/com/creation.h"
#include "platform/com/registration.h"
#include "platform/com/task_memory.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/free_port.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "socket_bridge/socket_bridge_interfaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace bridge_test {

using platform::testing::BuildBin;

inline std::string ModulePath() {
    return BuildBin() + "/libsocket_bridge.so";
}

// Holds one reference and releases it.
template <class Interface> class Ref {
public:
    Ref() = default;
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    void** out() { return reinterpret_cast<void**>(&pointer_); }
    IUnknown** unknownOut() { return reinterpret_cast<IUnknown**>(&pointer_); }
    // Hands the reference to the caller.
    Interface* release() { return std::exchange(pointer_, nullptr); }
    void Reset() {
        if (pointer_ != nullptr) {
            pointer_->Release();
            pointer_ = nullptr;
        }
    }

private:
    Interface* pointer_ = nullptr;
};

// A fresh device root with its own registry, the module registered in it.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope_ = std::make_unique<platform::testing::ScopedTempRoot>("socket_bridge_test");
        ASSERT_TRUE(scope_->Ok());
        root_ = scope_->Path().string();
        ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    }

    void TearDown() override { scope_.reset(); }

    template <class Interface> static HRESULT Create(REFCLSID clsid, REFIID iid, Ref<Interface>& object) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.out());
    }

    // A listener of the module on a free port of `address` (empty: no address set).
    static void Listen(const std::u16string& address, Ref<IServerSocket>& server, USHORT& port);

    static HRESULT Connect(const std::u16string& address, USHORT port, Ref<IClientSocket>& connection,
                           SHORT timeout = 0);

    static HRESULT Accept(IServerSocket* server, Ref<IClientSocket>& connection) {
        IID iid = IID_IClientSocket;
        return server->Accept(&iid, connection.unknownOut());
    }

    // A connected pair of module connections over 127.0.0.1.
    static void ConnectedPair(Ref<IClientSocket>& client, Ref<IClientSocket>& accepted);

    std::unique_ptr<platform::testing::ScopedTempRoot> scope_;
    std::string root_;
};

// Receive into a vector (the task memory freed); the result of Receive.
HRESULT ReceiveMessage(IClientSocket* connection, std::vector<unsigned char>& message);
HRESULT SendMessage(IClientSocket* connection, std::vector<unsigned char> message);
// `count` bytes that differ from their neighbours.
std::vector<unsigned char> Pattern(std::size_t count, unsigned seed = 1);

using platform::testing::FreePort;

// Plain sockets for the far end.
class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(int descriptor) : descriptor_(descriptor) {}
    ~RawSocket();
    RawSocket(RawSocket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    RawSocket& operator=(RawSocket&& other) noexcept;

    static RawSocket Connect(const std::string& address, USHORT port);
    // Listens on 127.0.0.1 on a free port.
    static RawSocket Listen(USHORT& port);
    RawSocket Accept() const;

    bool IsValid() const { return descriptor_ >= 0; }
    int fd() const { return descriptor_; }
    bool WriteAll(const std::vector<unsigned char>& bytes) const;
    // Exactly `count` bytes, or fewer when the peer ends first.
    std::vector<unsigned char> ReadExactly(std::size_t count) const;
    void ShutdownWrite() const { shutdown(descriptor_, SHUT_WR); }

private:
    int descriptor_ = -1;
};

// A frame of `message` as it goes on the wire.
std::vector<unsigned char> Frame(const std::vector<unsigned char>& message);
// A length field with no message behind it.
std::vector<unsigned char> LengthField(std::uint32_t length);

} // namespace bridge_test
