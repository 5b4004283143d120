#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/os/clock.h"
#include "serial_fixture.h"

namespace platform {
namespace {

// Limits are in platform time: at this scale a wait counted in host time
// would take twenty times as many platform ticks and break the upper bounds.
constexpr double kScale = 20.0;
constexpr DWORD kSlack = 5; // upper bounds allow this many times the limit

class SerialTimeoutsTest : public testing::SerialFixture {
protected:
    void SetUp() override {
        SerialFixture::SetUp();
        ASSERT_TRUE(m_port.Open("COM1:"));
        Clock::SetScaleForTesting(kScale);
    }

    SerialPort m_port;
};

TEST_F(SerialTimeoutsTest, ReadsEndAsTheWindowsTimeoutsSay) {
    const struct {
        const char* what;
        COMMTIMEOUTS timeouts;
        DWORD toRead;
        std::string waiting; // already received when the read starts
        DWORD expectRead;
        DWORD minTicks; // the limit the read must wait out
        DWORD maxTicks;
    } cases[] = {
        {"at once, nothing there", {MAXDWORD, 0, 0, 0, 0}, 8, "", 0, 0, 2000},
        {"at once, some there", {MAXDWORD, 0, 0, 0, 0}, 8, "abc", 3, 0, 2000},
        {"total constant", {0, 0, 2000, 0, 0}, 8, "", 0, 2000, 2000 * kSlack},
        {"multiplier x count + constant", {0, 100, 500, 0, 0}, 10, "ab", 2, 1500, 1500 * kSlack},
        {"interval after the last byte", {300, 0, 0, 0, 0}, 10, "abcd", 4, 300, 300 * kSlack},
        {"first byte awaited, none comes", {MAXDWORD, MAXDWORD, 2000, 0, 0}, 8, "", 0, 2000, 2000 * kSlack},
        {"first byte awaited, some there", {MAXDWORD, MAXDWORD, 2000, 0, 0}, 8, "xy", 2, 0, 1999},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_port.PurgeComm(PURGE_RXCLEAR));
        ASSERT_TRUE(m_port.SetCommTimeouts(c.timeouts));
        if (!c.waiting.empty()) {
            MasterWrite(c.waiting);
            ASSERT_EQ(WaitForInput(m_port, static_cast<DWORD>(c.waiting.size())), c.waiting.size()) << c.what;
        }
        std::string buffer(c.toRead, '\0');
        DWORD read = 99;
        const DWORD start = Clock::GetTickCount();
        ASSERT_TRUE(m_port.ReadFile(buffer.data(), c.toRead, &read)) << c.what;
        const DWORD elapsed = Clock::GetTickCount() - start;
        EXPECT_EQ(read, c.expectRead) << c.what;
        EXPECT_EQ(buffer.substr(0, read), c.waiting.substr(0, read)) << c.what;
        EXPECT_GE(elapsed, c.minTicks) << c.what;
        EXPECT_LE(elapsed, c.maxTicks) << c.what;
    }
}

TEST_F(SerialTimeoutsTest, AllZeroWaitsForTheFullCount) {
    ASSERT_TRUE(m_port.SetCommTimeouts(COMMTIMEOUTS{}));
    MasterWrite("123");
    const int master = m_pty.MasterFd();
    // Counted from before the writer starts: its second of sleep may begin
    // before this thread reads the clock.
    const DWORD start = Clock::GetTickCount();
    std::thread late([master] {
        Clock::Sleep(1000);
        EXPECT_EQ(::write(master, "45", 2), 2);
    });
    char buffer[5] = {};
    DWORD read = 0;
    const bool ok = m_port.ReadFile(buffer, sizeof buffer, &read);
    const DWORD elapsed = Clock::GetTickCount() - start;
    late.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(buffer, read), "12345");
    EXPECT_GE(elapsed, 1000u);
}

TEST_F(SerialTimeoutsTest, WaitForInputEndsWithTheFirstByteOrItsLimit) {
    // The read time-outs (here: wait for the full count) play no part.
    ASSERT_TRUE(m_port.SetCommTimeouts(COMMTIMEOUTS{}));
    DWORD start = Clock::GetTickCount();
    EXPECT_FALSE(m_port.WaitForInput(1000));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    DWORD elapsed = Clock::GetTickCount() - start;
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LE(elapsed, 1000 * kSlack);

    const int master = m_pty.MasterFd();
    start = Clock::GetTickCount();
    std::thread late([master] {
        Clock::Sleep(500);
        EXPECT_EQ(::write(master, "abc", 3), 3);
    });
    const bool arrived = m_port.WaitForInput(INFINITE);
    elapsed = Clock::GetTickCount() - start;
    late.join();
    EXPECT_TRUE(arrived);
    EXPECT_GE(elapsed, 500u);
    ASSERT_EQ(WaitForInput(m_port, 3), 3u);

    // Bytes already taken from the line but not yet read count as waiting.
    char byte = 0;
    DWORD read = 0;
    ASSERT_TRUE(m_port.ReadFile(&byte, 1, &read));
    EXPECT_EQ(byte, 'a');
    EXPECT_TRUE(m_port.WaitForInput(0));
    char rest[2] = {};
    ASSERT_TRUE(m_port.ReadFile(rest, 2, &read));
    EXPECT_EQ(std::string(rest, read), "bc");

    // A hung-up line ends the wait at once; the read then reports it.
    m_pty = PtyPair();
    start = Clock::GetTickCount();
    EXPECT_TRUE(m_port.WaitForInput(5000));
    EXPECT_LT(Clock::GetTickCount() - start, 5000u);
    EXPECT_FALSE(m_port.ReadFile(&byte, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
}

TEST_F(SerialTimeoutsTest, WriteStopsAtItsTotalWhenThePeerDoesNotRead) {
    ASSERT_TRUE(m_port.SetCommTimeouts(COMMTIMEOUTS{0, 0, 0, 0, 1000}));
    const std::vector<char> data(4 << 20, 'w'); // far more than the line buffers
    DWORD written = 0;
    const DWORD start = Clock::GetTickCount();
    ASSERT_TRUE(m_port.WriteFile(data.data(), static_cast<DWORD>(data.size()), &written));
    const DWORD elapsed = Clock::GetTickCount() - start;
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, data.size());
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LE(elapsed, 1000 * kSlack);
}

} // namespace
} // namespace platform
