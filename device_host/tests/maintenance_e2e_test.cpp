// Maintenance over the service protocol, with DeviceHost and the simulated
// instrument as processes on a temporary flash store: a PC drains chamber 1
// and copies the data files to the card, sets the at-line valves, a
// rotary-sampler poller that a PC started ends when its connection does, and
// the self test passes every device the factory's configuration uses while a
// heater whose element breaks fails its item, and a stop during it ends it,
// aborted and stored, before the boards go. The PC follows the work through
// the life line, as the panel does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/maintenance.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "E2e-Maint-1";
constexpr double kTimeScale = 10.0;
constexpr int kReadySeconds = 180;
constexpr int kWorkSeconds = 120;
constexpr DWORD kPollMs = 50;
constexpr int kDrainActivity = 40;
constexpr int kPowerUp = 55;
constexpr int kRotaryPollingActivity = 32;
constexpr int kSelfTestActivity = 48;
// The rotary sampler's published status while polled, and once stopped.
constexpr BYTE kPolling = 0;
constexpr BYTE kPollerStopped = 15;

bool Holds(const CTOCStatusStruct& status, int activity) {
    return (status.GetOngoingActivityMask() & (1ULL << activity)) != 0;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The items of the test, as the self-test page lists them.
enum Item {
    kMainBoard,
    kSyringePump,
    kEpc,
    kCo2Detector,
    kChamber1Heater,
    kChamber2Heater,
    kEfc,
    kTnbDetector,
    kRotarySampler,
    kXyzSampler,
    kPocReactor,
    kExternalIo,
    kAtLine,
    kPrinter,
    kDataTransfer,
};

std::string Describe(const CTOCSelfTest& record) {
    std::string text = "overall \"" + record.strResult.ToUtf8() + "\":";
    for (int item = 0; item < CTOCSelfTest::kItemCount; ++item) {
        text += "\n  " + std::to_string(item) + ": " +
                std::to_string(static_cast<int>(record.aeItemStatus[item])) + " \"" +
                record.astrItemText[item].ToUtf8() + "\"";
    }
    return text;
}

class MaintenanceEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.Ok());
        // Slow enough that a bus request's time-out (platform time) still
        // covers the scheduling of a loaded machine.
        m_run.SetTimeScale(kTimeScale);
        ASSERT_TRUE(m_run.Prepare(kPassword));
        // A result file of the wet database, there before the device starts.
        std::ofstream(Wet() / "probe.res", std::ios::binary) << "probe result";
        ASSERT_GT(m_run.StartHost(), 0);
        ASSERT_TRUE(pc_client::LogInWhenReady(m_session, pc_client::OwnAddress(), m_run.CommandPort(),
                                              _T("admin"), kPassword, kReadySeconds));
        ASSERT_TRUE(m_line.Connect(pc_client::OwnAddress(), m_run.LifeLinePort()));
        // Maintenance waits until the instrument has powered up.
        ASSERT_TRUE(WaitForStatus([](const CTOCStatusStruct& status) { return !Holds(status, kPowerUp); }));
    }

    fs::path Wet() const { return m_root.Path() / "NAND_FLASH" / "qxctoc" / "Database" / "W"; }

    // The one time-stamped folder the copy made on the card; empty when none.
    fs::path CardRun() const {
        const fs::path recovered = m_root.Path() / "Storage Card" / "Q750RecoveredFiles";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(recovered, error)) {
            return entry.path();
        }
        return {};
    }

    // Polls the life line until the status record shows `condition`.
    bool WaitForStatus(const std::function<bool(const CTOCStatusStruct&)>& condition) {
        platform::Event never(true, false);
        for (int round = 0; round < kWorkSeconds * 1000 / static_cast<int>(kPollMs); ++round) {
            CTOCStatusStruct status;
            if (!m_line.Poll(status)) {
                return false;
            }
            if (condition(status)) {
                return true;
            }
            never.Wait(kPollMs);
        }
        return false;
    }

    // Runs the self test to its end and reads the record it stored.
    CTOCSelfTest RunSelfTest() {
        CTOCSelfTest last;
        CTOCResponsePacket started;
        EXPECT_TRUE(m_session.Core(_T("PerformSelfTest"), {}, started));
        EXPECT_EQ(0, started.m_nResultCode) << started.m_strErrorText.ToUtf8();
        // The test gives its activity back once its record is stored.
        bool seen = false;
        EXPECT_TRUE(WaitForStatus([&seen](const CTOCStatusStruct& status) {
            seen = seen || status.IsSelfTestRunning();
            return seen && !Holds(status, kSelfTestActivity);
        }));
        CTOCResponsePacket answer;
        EXPECT_TRUE(m_session.Core(_T("GetLastSelfTestResults"), {}, answer));
        EXPECT_EQ(0, answer.m_nResultCode) << answer.m_strErrorText.ToUtf8();
        if (const auto* record = dynamic_cast<const CTOCSelfTest*>(answer.GetData())) {
            last = *record;
        } else {
            ADD_FAILURE() << "no self-test record in the answer";
        }
        return last;
    }

    platform::testing::ScopedTempRoot m_root{"qxctoc-maint-e2e"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
    pc_client::Session m_session;
    pc_client::LifeLine m_line;
};

// The copy runs after the drain, so the command log it puts on the card tells
// of the drain from its request to the signal that released its activity.
TEST_F(MaintenanceEndToEndTest, APcDrainsChamberOneAndCopiesTheDataFilesToTheCard) {
    CTOCResponsePacket drain;
    ASSERT_TRUE(m_session.Core(_T("ManualDrain"), {_T("1"), _T("1")}, drain));
    ASSERT_EQ(0, drain.m_nResultCode) << drain.m_strErrorText.ToUtf8();
    EXPECT_EQ("0", drain.m_strResult1.ToUtf8());
    // 5 s of pressurising, made up to the 15 s a drain lasts at least.
    EXPECT_EQ("15000", drain.m_strResult2.ToUtf8());
    ASSERT_TRUE(WaitForStatus([](const CTOCStatusStruct& status) { return !Holds(status, kDrainActivity); }));

    CTOCValueList categories;
    for (int category = 44; category <= 52; ++category) {
        categories.AddTail(category);
    }
    CTOCResponsePacket copy;
    ASSERT_TRUE(m_session.Core(_T("CopySelectedFiles"), {_T("admin")}, copy, &categories, TOC_DT_VALUE_LIST));
    ASSERT_EQ(0, copy.m_nResultCode) << copy.m_strErrorText.ToUtf8();
    CTOCStatusStruct done;
    ASSERT_TRUE(WaitForStatus([&done](const CTOCStatusStruct& status) {
        done = status;
        return status.GetNoOfFilesToCopy() > 0 && status.GetNoOfFilesCopied() == status.GetNoOfFilesToCopy();
    }));
    EXPECT_EQ(COPY_REMOVE_IN_PROGRESS, done.GetCopyRemoveCompleted());
    EXPECT_EQ("", done.GetCopyRemoveErrorMessage().ToUtf8());

    const fs::path card = CardRun();
    ASSERT_FALSE(card.empty());
    EXPECT_EQ("probe result", ReadText(card / "qxctoc" / "Database" / "W" / "probe.res"));
    const std::string commands = ReadText(card / "Commands");
    EXPECT_NE(std::string::npos, commands.find("Requesting to Start Chamber1 Drain")) << commands.size();
    EXPECT_NE(std::string::npos, commands.find("WaitTillChamberDrained - CHAMBER 1 Signalled successfully"));

    // The drain's activity was given back: the chamber drains again; a stop
    // ends the drain and gives the activity back before it answers.
    CTOCResponsePacket again;
    ASSERT_TRUE(m_session.Core(_T("ManualDrain"), {_T("1"), _T("1")}, again));
    EXPECT_EQ(0, again.m_nResultCode) << again.m_strErrorText.ToUtf8();
    CTOCResponsePacket stop;
    ASSERT_TRUE(m_session.Core(_T("ManualDrain"), {_T("1"), _T("0")}, stop));
    EXPECT_EQ(0, stop.m_nResultCode) << stop.m_strErrorText.ToUtf8();
    CTOCStatusStruct stopped;
    ASSERT_TRUE(m_line.Poll(stopped));
    EXPECT_FALSE(Holds(stopped, kDrainActivity));
}

// The mask goes to the external I/O module and is read back after the
// valves have settled; an empty mask only reads.
TEST_F(MaintenanceEndToEndTest, TheAtLineValveMaskIsSetAndReadBack) {
    for (const auto& [mask, read] :
         {std::pair{_T("5"), "5"}, std::pair{_T(""), "5"}, std::pair{_T("0"), "0"}}) {
        SCOPED_TRACE(CString(mask).ToUtf8());
        CTOCResponsePacket exchanged;
        ASSERT_TRUE(m_session.Core(_T("ExchangeAtLineValveMask"), {mask}, exchanged));
        EXPECT_EQ(0, exchanged.m_nResultCode) << exchanged.m_strErrorText.ToUtf8();
        EXPECT_EQ(read, exchanged.m_strResult1.ToUtf8());
    }
}

TEST_F(MaintenanceEndToEndTest, ARotaryPollerEndsWithTheConnectionThatStartedIt) {
    pc_client::Session watcher;
    ASSERT_TRUE(watcher.Connect(pc_client::OwnAddress(), m_run.CommandPort()));
    ASSERT_EQ(0, watcher.LogIn(_T("admin"), kPassword));
    CTOCResponsePacket started;
    ASSERT_TRUE(watcher.Core(_T("Rotary_StartStopPoller"), {_T("1")}, started));
    ASSERT_EQ(0, started.m_nResultCode) << started.m_strErrorText.ToUtf8();
    ASSERT_TRUE(WaitForStatus([](const CTOCStatusStruct& status) {
        return Holds(status, kRotaryPollingActivity) &&
               status.GetRotaryAutoSamplerInfo().byStatus == kPolling;
    }));

    // The PC drops away without stopping it; the other session stays.
    watcher.Close();
    EXPECT_TRUE(WaitForStatus([](const CTOCStatusStruct& status) {
        return !Holds(status, kRotaryPollingActivity) &&
               status.GetRotaryAutoSamplerInfo().byStatus == kPollerStopped;
    }));
}

// The factory's wet-chemistry configuration on the shipped scenario: the
// built-in devices, both chambers' heaters, the EFC, the rotary autosampler
// and the external I/O module are there and sound; the TNb detector, the XYZ
// autosampler (the configuration takes its samples with the rotary one), the
// POC reactor, the at-line module, the printer and the data transfer are not
// enabled.
TEST_F(MaintenanceEndToEndTest, EveryDeviceTheFactoryConfigurationUsesPassesOnTheSimulator) {
    const CTOCSelfTest record = RunSelfTest();
    ASSERT_FALSE(HasFailure());
    const SelfTestStatus expected[CTOCSelfTest::kItemCount] = {
        SELF_TEST_PASSED,      SELF_TEST_PASSED,      SELF_TEST_PASSED,      SELF_TEST_PASSED,
        SELF_TEST_PASSED,      SELF_TEST_PASSED,      SELF_TEST_PASSED,      SELF_TEST_NOT_PRESENT,
        SELF_TEST_PASSED,      SELF_TEST_NOT_PRESENT, SELF_TEST_NOT_PRESENT, SELF_TEST_PASSED,
        SELF_TEST_NOT_PRESENT, SELF_TEST_NOT_PRESENT, SELF_TEST_NOT_PRESENT};
    for (int item = 0; item < CTOCSelfTest::kItemCount; ++item) {
        EXPECT_EQ(expected[item], record.aeItemStatus[item]) << "item " << item << "\n" << Describe(record);
    }
    EXPECT_EQ("Passed", record.strResult.ToUtf8()) << Describe(record);
}

// Chamber 1's element breaks once the instrument has powered up: the heater
// cannot follow its raised set point, and its item alone fails the test.
TEST_F(MaintenanceEndToEndTest, ABrokenHeaterFailsItsItem) {
    ASSERT_EQ(R"({"ok":true})",
              m_run.Control(R"({"command":"set_input","name":"heater.0.broken","value":1})"));
    const CTOCSelfTest record = RunSelfTest();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(SELF_TEST_FAILED, record.aeItemStatus[kChamber1Heater]) << Describe(record);
    EXPECT_EQ("[E.01.0863] Temp diff is grater then 2°C.Test Failed",
              record.astrItemText[kChamber1Heater].ToUtf8());
    for (const Item sound : {kMainBoard, kSyringePump, kEpc, kCo2Detector, kChamber2Heater}) {
        EXPECT_EQ(SELF_TEST_PASSED, record.aeItemStatus[sound]) << "item " << sound << "\n"
                                                                << Describe(record);
    }
    EXPECT_EQ("Failed", record.strResult.ToUtf8()) << Describe(record);
}

// The device stops while the self test sets and reads the EPC: the test ends,
// aborted, and stores its record before the boards and the bus it works
// through go with the stop; the device ends with 0, without a sanitizer's
// report, and has the record when it starts again.
TEST_F(MaintenanceEndToEndTest, AStopDuringTheSelfTestEndsItAbortedAndStoredFirst) {
    CTOCResponsePacket started;
    ASSERT_TRUE(m_session.Core(_T("PerformSelfTest"), {}, started));
    ASSERT_EQ(0, started.m_nResultCode) << started.m_strErrorText.ToUtf8();
    ASSERT_TRUE(WaitForStatus([](const CTOCStatusStruct& status) {
        return status.IsSelfTestRunning() && status.GetSelfTestCounter() == kEpc;
    }));
    const int code = m_run.StopHost(kWorkSeconds);
    const std::string output = ReadText(m_root.Path() / "device_host.out");
    EXPECT_EQ(0, code) << output;
    EXPECT_EQ(std::string::npos, output.find("Sanitizer")) << output;
    EXPECT_EQ(std::string::npos, output.find("runtime error")) << output;

    ASSERT_GT(m_run.StartHost(), 0);
    pc_client::Session again;
    ASSERT_TRUE(pc_client::LogInWhenReady(again, pc_client::OwnAddress(), m_run.CommandPort(), _T("admin"),
                                          kPassword, kReadySeconds));
    CTOCResponsePacket answer;
    ASSERT_TRUE(again.Core(_T("GetLastSelfTestResults"), {}, answer));
    ASSERT_EQ(0, answer.m_nResultCode) << answer.m_strErrorText.ToUtf8();
    const auto* record = dynamic_cast<const CTOCSelfTest*>(answer.GetData());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ("Aborted", record->strResult.ToUtf8()) << Describe(*record);
    for (const Item before : {kMainBoard, kSyringePump}) {
        EXPECT_EQ(SELF_TEST_PASSED, record->aeItemStatus[before]) << "item " << before << "\n"
                                                                  << Describe(*record);
    }
}

} // namespace
