#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/os/clock.h"
#include "serial_fixture.h"

namespace platform {
namespace {

// A line's time-outs end once their span has passed on the platform clock
// and on the host's: above scale 1 the host's span is the longer one, below
// it the platform's.
constexpr double kScale = 20.0;
constexpr DWORD kSlack = 5; // upper bounds allow this many times the longer span

// How long a call took on either clock.
struct Lasted {
    DWORD ticks = 0;
    std::chrono::steady_clock::duration host{};
};

template <class Call> Lasted Measure(const Call& call) {
    const auto hostStart = std::chrono::steady_clock::now();
    const DWORD tickStart = Clock::GetTickCount();
    call();
    return {Clock::GetTickCount() - tickStart, std::chrono::steady_clock::now() - hostStart};
}

// The host milliseconds a span of `ms` lasts at the scale in force: the
// longer of its platform and its host time.
double HostSpanMs(DWORD ms) {
    return ms * std::max(1.0, 1.0 / Clock::Scale());
}

// A wait of `ms` lasted its span on both clocks and not much beyond.
void ExpectLastedItsSpan(const Lasted& lasted, DWORD ms, const char* what) {
    const double hostMs = std::chrono::duration<double, std::milli>(lasted.host).count();
    EXPECT_GE(hostMs, HostSpanMs(ms)) << what;
    EXPECT_GE(lasted.ticks, ms) << what;
    EXPECT_LE(hostMs, HostSpanMs(ms) * kSlack) << what;
}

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
        DWORD span; // the limit the read must wait out; 0: it returns at once
    } cases[] = {
        {"at once, nothing there", {MAXDWORD, 0, 0, 0, 0}, 8, "", 0, 0},
        {"at once, some there", {MAXDWORD, 0, 0, 0, 0}, 8, "abc", 3, 0},
        {"total constant", {0, 0, 200, 0, 0}, 8, "", 0, 200},
        {"multiplier x count + constant", {0, 10, 50, 0, 0}, 10, "ab", 2, 150},
        {"interval after the last byte", {30, 0, 0, 0, 0}, 10, "abcd", 4, 30},
        {"first byte awaited, none comes", {MAXDWORD, MAXDWORD, 200, 0, 0}, 8, "", 0, 200},
        {"first byte awaited, some there", {MAXDWORD, MAXDWORD, 200, 0, 0}, 8, "xy", 2, 0},
    };
    for (const double scale : {kScale, 0.5}) {
        Clock::SetScaleForTesting(scale);
        for (const auto& c : cases) {
            SCOPED_TRACE(scale);
            ASSERT_TRUE(m_port.PurgeComm(PURGE_RXCLEAR));
            ASSERT_TRUE(m_port.SetCommTimeouts(c.timeouts));
            if (!c.waiting.empty()) {
                MasterWrite(c.waiting);
                ASSERT_EQ(WaitForInput(m_port, static_cast<DWORD>(c.waiting.size())), c.waiting.size())
                    << c.what;
            }
            std::string buffer(c.toRead, '\0');
            DWORD read = 99;
            bool ok = false;
            const Lasted lasted = Measure([&] { ok = m_port.ReadFile(buffer.data(), c.toRead, &read); });
            ASSERT_TRUE(ok) << c.what;
            EXPECT_EQ(read, c.expectRead) << c.what;
            EXPECT_EQ(buffer.substr(0, read), c.waiting.substr(0, read)) << c.what;
            if (c.span != 0) {
                ExpectLastedItsSpan(lasted, c.span, c.what);
            } else {
                // Well within the 200 ms of the waits above.
                EXPECT_LT(lasted.host, std::chrono::milliseconds(100)) << c.what;
            }
        }
    }
}

// A peer held off the processor at a high scale: its answer comes after the
// platform span of the wait has passed but within the same span of host
// time, as on a real line, and the wait takes it.
TEST_F(SerialTimeoutsTest, AnAnswerLateOnlyInPlatformTimeIsTaken) {
    constexpr DWORD kSpan = 500; // 25 ms of host time at the scale
    const auto heldOff = std::chrono::milliseconds(150);
    ASSERT_TRUE(m_port.SetCommTimeouts({MAXDWORD, MAXDWORD, kSpan, 0, 0}));
    const int master = m_pty.MasterFd();
    const std::function<bool()> waits[] = {
        [this] {
            char buffer[4] = {};
            DWORD read = 0;
            return m_port.ReadFile(buffer, sizeof buffer, &read) && std::string(buffer, read) == "ok";
        },
        [this] { return m_port.WaitForInput(kSpan); },
    };
    for (const auto& wait : waits) {
        ASSERT_TRUE(m_port.PurgeComm(PURGE_RXCLEAR));
        std::thread peer([master, heldOff] {
            std::this_thread::sleep_for(heldOff);
            EXPECT_EQ(::write(master, "ok", 2), 2);
        });
        EXPECT_TRUE(wait());
        peer.join();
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
    bool waited = true;
    const Lasted lasted = Measure([&] { waited = m_port.WaitForInput(200); });
    EXPECT_FALSE(waited);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    ExpectLastedItsSpan(lasted, 200, "nothing comes");

    const int master = m_pty.MasterFd();
    DWORD start = Clock::GetTickCount();
    std::thread late([master] {
        Clock::Sleep(500);
        EXPECT_EQ(::write(master, "abc", 3), 3);
    });
    const bool arrived = m_port.WaitForInput(INFINITE);
    const DWORD elapsed = Clock::GetTickCount() - start;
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
    ASSERT_TRUE(m_port.SetCommTimeouts(COMMTIMEOUTS{0, 0, 0, 0, 200}));
    const std::vector<char> data(4 << 20, 'w'); // far more than the line buffers
    DWORD written = 0;
    bool ok = false;
    const Lasted lasted =
        Measure([&] { ok = m_port.WriteFile(data.data(), static_cast<DWORD>(data.size()), &written); });
    ASSERT_TRUE(ok);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, data.size());
    ExpectLastedItsSpan(lasted, 200, "the peer does not read");
}

} // namespace
} // namespace platform
