// The instrument's self test over the service protocol, with DeviceHost and
// the simulated instrument as processes on a flash store the factory laid
// out: every device the simulator has and the factory's configuration uses
// passes, the devices it does not use are reported not enabled, and a
// heater whose element breaks fails its item. The PC follows the test
// through the life line, as the panel's self-test page does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/maintenance.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

constexpr const char* kPassword = "E2e-Self-1";
// As the other maintenance runs: a bus request's time-out still covers a
// loaded host's scheduling.
constexpr double kTimeScale = 10.0;
constexpr int kReadySeconds = 180;
// The self test moves set points and waits for them: minutes of platform
// time, bounded here by what only a hang reaches.
constexpr int kTestSeconds = 600;
constexpr DWORD kPollMs = 100;
constexpr int kPowerUpActivity = 55;
constexpr int kSelfTestActivity = 48;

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

bool Holds(const CTOCStatusStruct& status, int activity) {
    return (status.GetOngoingActivityMask() & (1ULL << activity)) != 0;
}

class SelfTestEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.Ok());
        m_run.SetTimeScale(kTimeScale);
        ASSERT_TRUE(m_run.Prepare(kPassword));
        ASSERT_GT(m_run.StartHost(), 0);
        ASSERT_TRUE(pc_client::LogInWhenReady(m_session, pc_client::OwnAddress(), m_run.CommandPort(),
                                              _T("admin"), kPassword, kReadySeconds));
        ASSERT_TRUE(m_line.Connect(pc_client::OwnAddress(), m_run.LifeLinePort()));
        // A self test waits until the instrument has powered up.
        ASSERT_TRUE(
            WaitForStatus([](const CTOCStatusStruct& status) { return !Holds(status, kPowerUpActivity); }));
    }

    bool WaitForStatus(const std::function<bool(const CTOCStatusStruct&)>& condition) {
        platform::Event never(true, false);
        for (int round = 0; round < kTestSeconds * 1000 / static_cast<int>(kPollMs); ++round) {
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

    platform::testing::ScopedTempRoot m_root{"qxctoc-self-test-e2e"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
    pc_client::Session m_session;
    pc_client::LifeLine m_line;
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

// The factory's wet-chemistry configuration on the shipped scenario: the
// built-in devices, both chambers' heaters, the EFC, the rotary autosampler
// and the external I/O module are there and sound; the TNb detector, the XYZ
// autosampler (the configuration takes its samples with the rotary one), the
// POC reactor, the at-line module, the printer and the data transfer are not
// enabled.
TEST_F(SelfTestEndToEndTest, EveryDeviceTheFactoryConfigurationUsesPassesOnTheSimulator) {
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
TEST_F(SelfTestEndToEndTest, ABrokenHeaterFailsItsItem) {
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

} // namespace
