// A second process connects by class id and echoes what it receives.
#include "bridge_test_support.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bridge_test {
namespace {

constexpr int kMessages = 1000;

TEST_F(BridgeTest, TwoProcessesExchangeAThousandMessages) {
    Ref<IServerSocket> server;
    USHORT port = 0;
    ASSERT_NO_FATAL_FAILURE(Listen(u"127.0.0.1", server, port));

    // The peer finds the registry of this test's root.
    setenv("QXCTOC_ROOT", root_.c_str(), 1);
    const std::string program = BuildBin() + "/socket_bridge_peer";
    std::string portText = std::to_string(port);
    std::string countText = std::to_string(kMessages);
    char* arguments[] = {const_cast<char*>(program.c_str()), portText.data(), countText.data(), nullptr};
    pid_t peer = 0;
    ASSERT_EQ(posix_spawn(&peer, program.c_str(), nullptr, nullptr, arguments, environ), 0);
    unsetenv("QXCTOC_ROOT");

    Ref<IClientSocket> connection;
    ASSERT_EQ(Accept(server.get(), connection), S_OK);
    for (int i = 0; i < kMessages; ++i) {
        const std::vector<unsigned char> sent = Pattern(1 + (i * 37) % 600, static_cast<unsigned>(i));
        ASSERT_EQ(SendMessage(connection.get(), sent), S_OK) << i;
        std::vector<unsigned char> echoed;
        ASSERT_EQ(ReceiveMessage(connection.get(), echoed), S_OK) << i;
        ASSERT_EQ(echoed, sent) << i;
    }
    int status = 0;
    ASSERT_EQ(waitpid(peer, &status, 0), peer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The peer has gone: its end of the connection is closed.
    std::vector<unsigned char> message;
    EXPECT_EQ(ReceiveMessage(connection.get(), message), E_FAIL);
}

} // namespace
} // namespace bridge_test
