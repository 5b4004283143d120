/*
 * Gives the socket module's tests both ends of a connection. The BridgeTest helpers create module
 * objects by class id and open listeners and connections through their interfaces, while RawSocket
 * drives plain POSIX sockets that know nothing of the module. Frame and LengthField rebuild the
 * wire format by hand, so a test can compare the module's bytes with an independent encoding.
 * Listen and ConnectedPair report failure through fatal assertions, which end only the helper
 * itself, so callers wrap them in ASSERT_NO_FATAL_FAILURE.
 */
#include "bridge_test_support.h"

namespace bridge_test {

void BridgeTest::Listen(const std::u16string& address, Ref<IServerSocket>& server, USHORT& port) {
    ASSERT_EQ(Create(CLSID_ServerSocket, IID_IServerSocket, server), S_OK);
    if (!address.empty()) {
        // The interface takes a mutable string pointer, so a local copy is passed instead of the
        // const argument.
        std::u16string text = address;
        ASSERT_EQ(server->SetServerIPAddress(text.data()), S_OK);
    }
    // Another test program may take the port between the probe and the bind.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Each attempt probes for a new port but retries on the same server object.
        port = FreePort();
        if (server->Instantiate(port, 5) == S_OK) {
            return;
        }
    }
    FAIL() << "no free port to listen on";
}

HRESULT BridgeTest::Connect(const std::u16string& address, USHORT port, Ref<IClientSocket>& connection,
                            SHORT timeout) {
    Ref<IConnectClient> connector;
    const HRESULT created = Create(CLSID_ConnectClient, IID_IConnectClient, connector);
    if (FAILED(created)) {
        return created;
    }
    std::u16string text = address;
    IID iid = IID_IClientSocket;
    return connector->Instantiate(text.data(), port, timeout, &iid, connection.unknownOut());
}

void BridgeTest::ConnectedPair(Ref<IClientSocket>& client, Ref<IClientSocket>& accepted) {
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));
    ASSERT_EQ(Connect(u"127.0.0.1", port, client), S_OK);
    ASSERT_EQ(Accept(server.get(), accepted), S_OK);
    // Only the listener ends here; the accepted connection goes on without it.
    EXPECT_EQ(server->Close(), S_OK);
}

HRESULT ReceiveMessage(IClientSocket* connection, std::vector<unsigned char>& message) {
    BYTE* data = nullptr;
    INT length = -1;
    const HRESULT result = connection->Receive(&data, &length);
    if (SUCCEEDED(result)) {
        EXPECT_NE(data, nullptr);
        message.assign(data, data + length);
    }
    // Runs after a failed Receive too; CoTaskMemFree ignores null.
    CoTaskMemFree(data);
    return result;
}

HRESULT SendMessage(IClientSocket* connection, std::vector<unsigned char> message) {
    return connection->Send(reinterpret_cast<LPSTR>(message.data()), static_cast<INT>(message.size()));
}

std::vector<unsigned char> Pattern(std::size_t count, unsigned seed) {
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes: with seed 1, byte 0
        // is 7 and byte 256 is 8, so data shifted by 256 is noticed.
        bytes[i] = static_cast<unsigned char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

RawSocket::~RawSocket() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

RawSocket& RawSocket::operator=(RawSocket&& other) noexcept {
    if (this != &other) {
        // Takes over the current descriptor and closes it at the end of this block, after the new
        // one is in place.
        RawSocket old(std::move(*this));
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

RawSocket RawSocket::Connect(const std::string& address, USHORT port) {
    RawSocket connection(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    if (connect(connection.fd(), reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        return RawSocket();
    }
    // Each write goes out as its own segment.
    const int on = 1;
    setsockopt(connection.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection;
}

RawSocket RawSocket::Listen(USHORT& port) {
    RawSocket listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 at bind, so the system picks a free one, and getsockname then reads it
    // back.
    if (bind(listener.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.fd(), 4) != 0 ||
        getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return RawSocket();
    }
    port = ntohs(address.sin_port);
    return listener;
}

RawSocket RawSocket::Accept() const {
    return RawSocket(accept(descriptor_, nullptr, nullptr));
}

bool RawSocket::WriteAll(const std::vector<unsigned char>& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a broken connection into an error result instead of a SIGPIPE that
        // would kill the test program. A send may take only part of the bytes, hence the loop.
        const ssize_t sent = send(descriptor_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

std::vector<unsigned char> RawSocket::ReadExactly(std::size_t count) const {
    std::vector<unsigned char> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = recv(descriptor_, bytes.data() + done, count - done, 0);
        // End of stream (0) and error (-1) both stop the loop; the resize below then drops the
        // unfilled tail.
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::vector<unsigned char> LengthField(std::uint32_t length) {
    // Most significant byte first: 14 becomes 00 00 00 0E.
    return {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
}

std::vector<unsigned char> Frame(const std::vector<unsigned char>& message) {
    // The length counts its own four bytes, so a 10-byte message carries 14.
    std::vector<unsigned char> frame = LengthField(static_cast<std::uint32_t>(message.size() + 4));
    frame.insert(frame.end(), message.begin(), message.end());
    return frame;
}

} // namespace bridge_test
