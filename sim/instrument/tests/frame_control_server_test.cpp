// The control socket's line protocol, with a handler that echoes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "sim/instrument/control/control_server.h"

namespace sim {
namespace {

// Runs the control server on a Unix socket in a temporary folder and talks to it over plain client
// sockets. Each test starts the server itself and only then connects, sends raw bytes and reads
// back a given number of lines. The handler puts "echo:" before what it was given, so a reply
// shows exactly how the server cut the bytes into lines. Reads have no time limit, so a reply that
// never comes stalls the test.
class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qxctoc-ctl-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so afterwards pattern holds the
        // folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder + "/control.sock";
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    int Connect() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed and the copy stops one byte short, so the path always ends in a
        // NUL.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    static void SendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return; otherwise SIGPIPE would end the test program.
            const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return; // the server closed the connection
            sent += static_cast<std::size_t>(count);
        }
    }

    // Everything the server sends until it closes or `lines` lines came.
    static std::string Receive(int fd, int lines) {
        std::string text;
        char byte;
        // Reads single bytes so that nothing beyond the last wanted line is taken from the socket
        // and lost to the next call.
        while (lines > 0 && ::recv(fd, &byte, 1, 0) == 1) {
            text.push_back(byte);
            lines -= byte == '\n';
        }
        return text;
    }

    std::string folder;
    std::string path;
    ControlServer server{[](std::string_view line) { return "echo:" + std::string(line); }};
};

TEST_F(ControlServerTest, AnswersEachLineAndClosesOnOverlongOnes) {
    std::string error;
    ASSERT_EQ(server.Start(path, error), 0) << error;
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const int first = Connect();
    const int second = Connect();
    // Two lines in one send get two replies, and the CR before the LF is dropped.
    SendAll(first, "a\r\nb\n");
    SendAll(second, "c\n");
    EXPECT_EQ(Receive(first, 2), "echo:a\necho:b\n");
    EXPECT_EQ(Receive(second, 1), "echo:c\n");

    // No newline is sent, so the length alone brings the refusal.
    SendAll(first, std::string(ControlServer::kMaxLine + 10, 'x'));
    // Two lines are asked for and one comes, so Receive returns only because the server closed the
    // connection.
    EXPECT_EQ(Receive(first, 2), "{\"ok\":false,\"error\":\"request line too long\"}\n");
    ::close(first);
    // The other client is still served.
    SendAll(second, "d\n");
    EXPECT_EQ(Receive(second, 1), "echo:d\n");
    ::close(second);
}

TEST_F(ControlServerTest, RefusesALiveServersPathAndReplacesAStaleOne) {
    std::string error;
    ASSERT_EQ(server.Start(path, error), 0) << error;
    ControlServer other([](std::string_view) { return std::string(); });
    EXPECT_EQ(other.Start(path, error), -1);
    EXPECT_NE(error.find("another simulator"), std::string::npos) << error;

    // A socket file nobody listens on any more.
    server.Stop();
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Bind fails if the path exists, so this also shows that Stop removed the socket file. Closing
    // the descriptor leaves the new file behind.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    EXPECT_EQ(other.Start(path, error), 0) << error;

    // 200 characters do not fit in sun_path, which holds 108 bytes on Linux.
    EXPECT_EQ(other.Start(std::string(200, 'p'), error), -1);
    EXPECT_NE(error.find("too long"), std::string::npos);
}

} // namespace
} // namespace sim
