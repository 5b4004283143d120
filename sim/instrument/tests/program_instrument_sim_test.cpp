// The instrument_sim program as scripts start it: a child process at a
// scaled clock under a temporary root, found by the system through the
// registry, driven through its control socket and stopped by SIGTERM.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/tests/file_text.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/tests/test_wait.h"
#include "platform/os/win_error.h"
#include "platform/serial/port_map.h"
#include "sim/instrument/tests/line_client.h"

namespace sim::testing {
namespace {

using platform::testing::FileText;

// A non-empty QXCTOC_BUILD_BIN wins; without it the program is looked for beside the running test
// executable, whose path Linux gives through the /proc/self/exe link.
std::filesystem::path BinFolder() {
    const char* bin = std::getenv("QXCTOC_BUILD_BIN");
    return bin != nullptr && *bin != '\0' ? std::filesystem::path(bin)
                                          : std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope = std::make_unique<platform::testing::ScopedTempRoot>("qxctoc-simprog");
        ASSERT_TRUE(scope->Ok());
        root = scope->Path().string();
    }

    // A positive pid here means the test ended before it reaped its child. SIGKILL and the
    // blocking wait make sure the process is gone before the temporary root it works under is
    // released.
    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (output != nullptr)
            std::fclose(output);
        scope.reset();
    }

    // Requires an orderly exit: the child must return 0 itself, as death by the signal fails
    // WIFEXITED. waitpid blocks until the process has ended, so checks after this call see what it
    // left behind. Setting child to -1 keeps TearDown from signalling a pid the system may have
    // given to another process.
    void Terminate() {
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        child = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // Starts the program with `extra` options and returns its first line of
    // output.
    std::string Start(const std::vector<std::string>& extra = {}) {
        int pipeFds[2];
        // The empty string stands for every failed start, whether no pipe could be made or the
        // program ended without printing a line.
        if (::pipe(pipeFds) != 0)
            return {};
        const std::string program = (BinFolder() / "instrument_sim").string();
        child = ::fork();
        if (child == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::setenv("QXCTOC_TIME_SCALE", "60", 1);
            // These strings own the text that argv points into, so the list must be complete
            // before the pointers are taken; a later insert could move them.
            std::vector<std::string> words{program, "--root", root};
            words.insert(words.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // With the parent's write end closed, the child side holds the last one, so a program that
        // exits early gives end of file here and not an endless wait.
        output = ::fdopen(pipeFds[0], "r");
        char line[512] = {};
        // Ends at the ready line, or empty when the program ended first.
        if (std::fgets(line, sizeof line, output) == nullptr)
            return {};
        return line;
    }

    std::unique_ptr<platform::testing::ScopedTempRoot> scope;
    std::string root;
    // Above zero while there is a process to reap. Whoever calls waitpid successfully sets it back
    // to -1.
    pid_t child = -1;
    FILE* output = nullptr;
};

// One request on a fresh connection, one reply line.
nlohmann::json Control(const std::string& socketPath, const std::string& request) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated; a path
    // longer than sun_path would be cut.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // This becomes JSON null, and looking up a key in it gives null again, so the caller's
        // comparison fails without an exception.
        return nullptr;
    }
    const std::string line = request + "\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    std::string reply;
    char byte;
    // Reading single bytes stops exactly at the newline. A closed connection or an error also ends
    // the loop, with whatever had arrived by then.
    while (::recv(fd, &byte, 1, 0) == 1 && byte != '\n')
        reply.push_back(byte);
    ::close(fd);
    // The false argument turns parse exceptions off: an empty or broken reply comes back as a
    // discarded value.
    return nlohmann::json::parse(reply, nullptr, false);
}

TEST_F(ProgramTest, ServesTheBusUntilTerminated) {
    const std::string ready = Start();
    ASSERT_EQ(ready.rfind("instrument_sim ready", 0), 0u) << ready;
    const std::string socketPath = root + "/instrument_sim.sock";
    EXPECT_NE(ready.find("COM1:="), std::string::npos);
    EXPECT_NE(ready.find(socketPath), std::string::npos);

    struct stat info;
    ASSERT_EQ(::stat(socketPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    {
        LineClient bus("COM1:");
        // The control register as the shipped scenario starts it: the relay inputs at rest (0x000C).
        EXPECT_EQ(bus.Exchange(":050300000001F7\r\n"), ":050302000CEA\r\n");
        EXPECT_EQ(
            Control(socketPath, R"({"command":"set_register","address":5,"register":0,"value":4660})")["ok"],
            true);
        // 4660 is 0x1234, the data bytes of this reply. The last byte is the Modbus ASCII
        // checksum: 05+03+02+12+34 is 0x50, and its two's complement is 0xB0.
        EXPECT_EQ(bus.Exchange(":050300000001F7\r\n"), ":0503021234B0\r\n");
        // Two bus exchanges of one request and one reply each make four entries; the control
        // requests add none.
        EXPECT_EQ(Control(socketPath, R"({"command":"transcript_length"})")["length"], 4);
    }

    const nlohmann::json dump = Control(socketPath, R"({"command":"dump"})");
    EXPECT_EQ(dump["ok"], true);
    EXPECT_TRUE(dump["plant"].is_object());
    EXPECT_EQ(Control(socketPath, R"({"command":"reboot"})")["ok"], false);

    Terminate();
    std::string mapped;
    // The ports must be unmapped and the socket file gone once the process has exited, or a later
    // start would find leftovers.
    EXPECT_EQ(platform::QuerySerialPortMapping("COM1:", mapped),
              static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(platform::QuerySerialPortMapping("COM2:", mapped),
              static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(std::filesystem::exists(socketPath));
}

TEST_F(ProgramTest, PaperFileGrowsWithWhatThePrinterPrints) {
    using namespace std::string_literals;
    const std::string paper = root + "/paper.txt";
    ASSERT_EQ(Start({"--paper", paper}).rfind("instrument_sim ready", 0), 0u);
    EXPECT_EQ(FileText(paper), "");
    {
        LineClient com2("COM2:");
        // The s suffix builds the string with its embedded zero byte, which a plain literal would
        // lose at conversion. The carriage return and the zero do not reach the paper.
        com2.Send("first\r\n\0"s);
        EXPECT_TRUE(platform::testing::WaitUntil([&] { return FileText(paper) == "first\n"; }));
        // The escape sequences ending in -1 and -0 switch underlining on and off, and the paper
        // shows them as <u> and </u>.
        com2.Send("\x1B-1\rsecond\x1B-0\r\0"s);
        EXPECT_TRUE(platform::testing::WaitUntil([&] { return FileText(paper) == "first\n<u>second</u>"; }));
    }
    EXPECT_EQ(Control(root + "/instrument_sim.sock", R"({"command":"paper"})")["paper"],
              "first\n<u>second</u>");
    Terminate();
    EXPECT_EQ(FileText(paper), "first\n<u>second</u>");
}

TEST_F(ProgramTest, UnwritablePaperFileStopsTheStart) {
    EXPECT_EQ(Start({"--paper", root + "/no/such/folder/paper.txt"}), "");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    child = -1;
    // Status 1 is the program's own refusal; 127 would mean that execv had failed to start it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

} // namespace
} // namespace sim::testing
