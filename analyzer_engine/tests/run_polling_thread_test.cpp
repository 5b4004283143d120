// The status-poll thread on the simulated instrument: starting and stopping
// it with the detector readers in both oxidation modes, and a cycle that
// throws leaving its exception file while polling goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "analyzer_engine/run_context/system_polling_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/tests/run_polling_test_support.h"
#include "platform/os/clock.h"

namespace engine_test {
namespace {

constexpr DWORD kWaitMs = 30000;
constexpr int kTemperatureBase = 0x60;

class PollThreadTest : public RunInstrumentTest {
protected:
    void SetUp() override {
        RunInstrumentTest::SetUp();
        // The detector readers make their first read 10 s after the device
        // started: long ago here.
        m_deviceStartTick =
            CCoreInterface::m_dwDeviceStartTick.exchange(platform::Clock::GetTickCount() - 20000);
    }

    void TearDown() override {
        CSystemPollingHandler& polling = *CSystemPollingHandler::GetInstance();
        polling.StopPolling();
        polling.WaitTillThreadTerminated(kWaitMs);
        CBufferedSignalHandler::Release();
        CCoreInterface::m_dwDeviceStartTick.store(m_deviceStartTick);
        RunInstrumentTest::TearDown();
    }

    DWORD m_deviceStartTick = 0;

    // Waits (platform time) until the main board's temperatures were read
    // `count` more times than `before`.
    bool WaitForTemperatureReads(std::size_t before, std::size_t count) {
        return WaitFor([&] { return CountRequests(kMainBoard, kRead, kTemperatureBase) >= before + count; },
                       60000);
    }
};

TEST_F(PollThreadTest, StartsAndStopsWithTheReadersOfTheMode) {
    for (TOCOxidationMode mode : {OXIDATION_MODE_WET_CHEMISTRY, OXIDATION_MODE_COMBUSTION}) {
        SCOPED_TRACE(mode);
        SetOxidationMode(mode);
        CSystemPollingHandler& polling = *CSystemPollingHandler::GetInstance();
        ASSERT_EQ(0, polling.StartPolling()) << polling.GetLastErrorMessage().ToUtf8();
        EXPECT_EQ(1, polling.WaitTillThreadInitialized(kWaitMs)) << polling.GetLastErrorMessage().ToUtf8();
        EXPECT_TRUE(WaitForTemperatureReads(CountRequests(kMainBoard, kRead, kTemperatureBase), 2));
        EXPECT_EQ(0, polling.StopPolling());
        EXPECT_EQ(1, polling.WaitTillThreadTerminated(kWaitMs)) << polling.GetLastErrorMessage().ToUtf8();
        // Stopped means stopped: no further cycle reads the board.
        const std::size_t after = CountRequests(kMainBoard, kRead, kTemperatureBase);
        platform::Clock::Sleep(5000);
        EXPECT_EQ(after, CountRequests(kMainBoard, kRead, kTemperatureBase));
    }
}

TEST_F(PollThreadTest, AnExceptionInACycleLeavesItsFileAndPollingGoesOn) {
    // The first run-log entry throws: the silent board's temperature error
    // is the first thing a cycle logs.
    std::atomic<int> entries{0};
    CCoreInterface::SetRunLogService([&entries](const CString&, RunLogType) {
        if (entries++ == 0) {
            throw std::runtime_error("run log unavailable");
        }
    });
    m_sim->Silence(kMainBoard);
    CSystemPollingHandler& polling = *CSystemPollingHandler::GetInstance();
    ASSERT_EQ(0, polling.StartPolling());
    ASSERT_EQ(1, polling.WaitTillThreadInitialized(kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return entries.load() > 0; }, 60000));
    m_sim->Silence(kMainBoard, false);
    EXPECT_TRUE(WaitForTemperatureReads(CountRequests(kMainBoard, kRead, kTemperatureBase), 3))
        << "polling goes on after the exception";
    polling.StopPolling();
    EXPECT_EQ(1, polling.WaitTillThreadTerminated(kWaitMs)) << polling.GetLastErrorMessage().ToUtf8();

    const std::regex name("SystemStatusPollerThreadException-[0-9]{14}\\.txt");
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)))) {
        if (std::regex_match(entry.path().filename().string(), name)) {
            ++files;
            EXPECT_EQ(0u, ReadText(entry.path())
                              .find("CSystemPollingHandler::SystemStatusPollerThreadProc \n\t{ThreadID - ["));
        }
    }
    EXPECT_EQ(1, files);
}

} // namespace
} // namespace engine_test
