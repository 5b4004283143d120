// Opening, accepting, addressing and ending connections.
#include "bridge_test_support.h"
#include "platform/os/clock.h"

#include <ifaddrs.h>
#include <netdb.h>

#include <optional>
#include <thread>

namespace bridge_test {
namespace {

// A non-loop-back IPv4 address of this machine, if it has one.
std::optional<std::string> OtherLocalAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        // getifaddrs also lists interfaces without an address, whose ifa_addr is null.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const in_addr address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) != 127) {
            char text[INET_ADDRSTRLEN] = {};
            found = inet_ntop(AF_INET, &address, text, sizeof text);
        }
    }
    // The loop leaves through its condition rather than a return, so the list is freed whether or
    // not an address was found; the text was copied into the string before that.
    freeifaddrs(list);
    return found;
}

// The first IPv4 address of the own host name.
std::optional<std::string> OwnHostAddress() {
    char name[256] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // One byte less than the buffer is offered because gethostname may leave a truncated name
    // unterminated; the zeroed last byte then ends it.
    if (gethostname(name, sizeof name - 1) != 0 || getaddrinfo(name, nullptr, &hints, &found) != 0) {
        return std::nullopt;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return std::string(text);
}

TEST_F(BridgeTest, MessagesTravelBothWaysBetweenModuleConnections) {
    Ref<IClientSocket> client;
    Ref<IClientSocket> accepted;
    ASSERT_NO_FATAL_FAILURE(ConnectedPair(client, accepted));
    std::vector<unsigned char> message;
    ASSERT_EQ(SendMessage(client.get(), Pattern(200, 1)), S_OK);
    ASSERT_EQ(ReceiveMessage(accepted.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(200, 1));
    ASSERT_EQ(SendMessage(accepted.get(), Pattern(70, 2)), S_OK);
    ASSERT_EQ(ReceiveMessage(client.get(), message), S_OK);
    EXPECT_EQ(message, Pattern(70, 2));
    EXPECT_EQ(client->Close(), S_OK);
    // Closing the client ends the stream, so the accepted side's Receive fails. That does not
    // close the accepted side itself: its first Close still succeeds and only the second finds
    // nothing to do.
    EXPECT_EQ(ReceiveMessage(accepted.get(), message), E_FAIL);
    EXPECT_EQ(accepted->Close(), S_OK);
    EXPECT_EQ(accepted->Close(), E_FAIL) << "nothing left to close";
    EXPECT_EQ(SendMessage(client.get(), Pattern(1)), E_FAIL);
}

TEST_F(BridgeTest, OnlyTheClientSocketInterfaceIsHandedOut) {
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));
    Ref<IConnectClient> connector;
    ASSERT_EQ(Create(CLSID_ConnectClient, IID_IConnectClient, connector), S_OK);

    IID wrong = IID_IServerSocket;
    // A non-null dummy pointer, never dereferenced. It lets the null checks below prove that a
    // refused call clears the output rather than leaving it untouched. It is set again before
    // Accept because the first call has already cleared it.
    IUnknown* object = reinterpret_cast<IUnknown*>(&wrong);
    char16_t address[] = u"127.0.0.1";
    EXPECT_EQ(connector->Instantiate(address, port, 0, &wrong, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<IUnknown*>(&wrong);
    // No client has connected at this point, so the wrong interface id has to be refused before
    // Accept waits for a connection; otherwise the test would hang here.
    EXPECT_EQ(server->Accept(&wrong, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    void* other = &wrong;
    EXPECT_EQ(server->QueryInterface(IID_IClientSocket, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    Ref<IClientSocket> viaCreation;
    EXPECT_EQ(Create(CLSID_ConnectClient, IID_IClientSocket, viaCreation), E_NOINTERFACE);
    EXPECT_FALSE(viaCreation);

    Ref<IUnknown> unknown;
    ASSERT_EQ(server->QueryInterface(IID_IUnknown, unknown.out()), S_OK);
    EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(server.get()));
    // The server reference and the one in unknown make two, so AddRef returns 3 and Release goes
    // back to 2. A refused call above that had kept a reference would show up as a higher count.
    EXPECT_EQ(server->AddRef(), 3u);
    EXPECT_EQ(server->Release(), 2u);
}

TEST_F(BridgeTest, HostNameConnectsToItsFirstAddress) {
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));
    Ref<IClientSocket> client;
    ASSERT_EQ(Connect(u"localhost", port, client), S_OK);
    Ref<IClientSocket> accepted;
    ASSERT_EQ(Accept(server.get(), accepted), S_OK);
    ASSERT_EQ(SendMessage(client.get(), Pattern(12)), S_OK);
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(accepted.get(), message), S_OK);
}

TEST_F(BridgeTest, ConnectionFailuresLeaveNoConnection) {
    const USHORT closedPort = FreePort();
    // The cases fail at different stages: a valid address where nobody listens, a name that cannot
    // be resolved, an empty name and an octet above 255. All must give the same result and leave
    // the output null.
    for (const std::u16string address : {u"127.0.0.1", u"no-such-host.invalid", u"", u"300.1.2.3"}) {
        Ref<IClientSocket> client;
        EXPECT_EQ(Connect(address, closedPort, client), E_FAIL);
        EXPECT_FALSE(client);
    }
    Ref<IClientSocket> client;
    EXPECT_EQ(Connect(std::u16string(300, u'a'), closedPort, client), E_FAIL)
        << "longer than a host name may be";
}

TEST_F(BridgeTest, PositiveTimeoutEndsAConnectionAttemptNobodyAnswers) {
    // A listener whose queue is full lets further connection requests go unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const USHORT port = ntohs(address.sin_port);
    // Fills the queue of the listener, which never accepts. It has to stay open until the timed
    // attempt below is over, or its place could become free.
    RawSocket queued = RawSocket::Connect("127.0.0.1", port);
    ASSERT_TRUE(queued.IsValid());

    Ref<IClientSocket> client;
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(Connect(u"127.0.0.1", port, client, 1), E_FAIL);
    EXPECT_FALSE(client);
    // Dividing by the clock scale turns platform milliseconds into host milliseconds. The bound of
    // 30 seconds is far above the one-second timeout, so a slow machine passes while an attempt
    // without a working timeout should not.
    EXPECT_LT((platform::Clock::GetTickCount() - start) / platform::Clock::Scale(), 30000.0);
    close(listener);
}

TEST_F(BridgeTest, ListenerOnLoopBackIsNotReachableThroughOtherAddresses) {
    const std::optional<std::string> other = OtherLocalAddress();
    if (!other) {
        GTEST_SKIP() << "this machine has no address besides loop-back";
    }
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));
    EXPECT_FALSE(RawSocket::Connect(*other, port).IsValid());
    // Shows that the refusal above came from the address and not from a listener that was not
    // running.
    EXPECT_TRUE(RawSocket::Connect("127.0.0.1", port).IsValid());
}

TEST_F(BridgeTest, ListenerWithoutAddressTakesTheOwnHostsAddress) {
    const std::optional<std::string> own = OwnHostAddress();
    ASSERT_TRUE(own);
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"", server, port));
    EXPECT_TRUE(RawSocket::Connect(*own, port).IsValid());
    // A host name naming loop-back only would leave a PC no way in: then
    // every address listens.
    const std::optional<std::string> other = OtherLocalAddress();
    if (own->starts_with("127.") && other) {
        EXPECT_TRUE(RawSocket::Connect(*other, port).IsValid());
    }
}

TEST_F(BridgeTest, ListenerRefusesAnAddressThatIsNotDotted) {
    Ref<IServerSocket> server;
    ASSERT_EQ(Create(CLSID_ServerSocket, IID_IServerSocket, server), S_OK);
    char16_t name[] = u"localhost";
    // The text is accepted unchecked here; only Instantiate, which needs a dotted address to bind,
    // reports the failure.
    EXPECT_EQ(server->SetServerIPAddress(name), S_OK);
    EXPECT_EQ(server->Instantiate(FreePort(), 1), E_FAIL);
}

TEST_F(BridgeTest, ListenerPortIsFreeAgainRightAfterClose) {
    Ref<IServerSocket> first;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", first, port));
    Ref<IClientSocket> client;
    ASSERT_EQ(Connect(u"127.0.0.1", port, client), S_OK);
    Ref<IClientSocket> accepted;
    ASSERT_EQ(Accept(first.get(), accepted), S_OK);
    // The server side ends first, leaving its side of the connection waiting.
    EXPECT_EQ(accepted->Close(), S_OK);
    // Close is followed by dropping the reference, since SocketHandle gives up its descriptor only
    // on destruction and not on Shutdown. The client stays open meanwhile, so the old connection
    // still occupies the port and the second listener depends on address reuse.
    accepted.Reset();
    EXPECT_EQ(first->Close(), S_OK);
    first.Reset();

    Ref<IServerSocket> second;
    ASSERT_EQ(Create(CLSID_ServerSocket, IID_IServerSocket, second), S_OK);
    char16_t loopBack[] = u"127.0.0.1";
    second->SetServerIPAddress(loopBack);
    EXPECT_EQ(second->Instantiate(port, 1), S_OK);
}

TEST_F(BridgeTest, CloseFromAnotherThreadEndsABlockedAcceptAndReceive) {
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));
    // Starts as S_OK so that the expected E_FAIL can only come from the thread. The thread writes
    // it without a lock, so it may be read only after join.
    HRESULT accepted = S_OK;
    std::thread acceptor([&] {
        Ref<IClientSocket> connection;
        accepted = Accept(server.get(), connection);
    });
    // Gives the other thread time to block inside Accept; nothing signals that it got there.
    platform::Clock::Sleep(100);
    EXPECT_EQ(server->Close(), S_OK);
    acceptor.join();
    EXPECT_EQ(accepted, E_FAIL);

    Ref<IClientSocket> client;
    Ref<IClientSocket> other;
    ASSERT_NO_FATAL_FAILURE(ConnectedPair(client, other));
    HRESULT received = S_OK;
    std::thread receiver([&] {
        std::vector<unsigned char> message;
        received = ReceiveMessage(client.get(), message);
    });
    platform::Clock::Sleep(100);
    // Closes the same connection the receiver is waiting on, not the far end, so it is the local
    // shutdown that has to wake the call.
    EXPECT_EQ(client->Close(), S_OK);
    receiver.join();
    EXPECT_EQ(received, E_FAIL);
}

TEST_F(BridgeTest, ReleasingAnOpenConnectionClosesIt) {
    USHORT port = 0;
    const RawSocket listener = RawSocket::Listen(port);
    ASSERT_TRUE(listener.IsValid());
    Ref<IClientSocket> client;
    ASSERT_EQ(Connect(u"127.0.0.1", port, client), S_OK);
    const RawSocket peer = listener.Accept();
    // Release is called directly to see the count reach 0. The wrapper must then forget its
    // pointer through release(), or its destructor would release a destroyed object.
    EXPECT_EQ(client->Release(), 0u);
    client.release();
    // ReadExactly blocks until a byte, an error or the end of the stream arrives, so an empty
    // result means the connection really ended.
    EXPECT_TRUE(peer.ReadExactly(1).empty()) << "the peer sees the end of the stream";
}

// Creation by class id succeeds, but only Instantiate and Accept supply a connection. Without one,
// the calls must fail cleanly, and Close reports E_FAIL just as it does on a connection already
// closed.
TEST_F(BridgeTest, ClientSocketMadeByClassIdHasNoConnection) {
    Ref<IClientSocket> lone;
    ASSERT_EQ(Create(CLSID_ClientSocket, IID_IClientSocket, lone), S_OK);
    std::vector<unsigned char> message;
    EXPECT_EQ(SendMessage(lone.get(), Pattern(4)), E_FAIL);
    EXPECT_EQ(ReceiveMessage(lone.get(), message), E_FAIL);
    EXPECT_EQ(lone->Close(), E_FAIL);
}

} // namespace
} // namespace bridge_test
