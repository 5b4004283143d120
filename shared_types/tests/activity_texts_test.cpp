// The activity names and refusal texts of both text modules, and the refusal
// messages of the device build.
#include "shared_types/status/activity_controller.h"
#include "shared_types/tests/util_test_support.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Activity = CActivityController::ACTIVITY_MASK;

using util_test::ReadTextModule;

// Pins the activity names and refusal texts of the two text modules, then checks the messages the
// controller builds from the device module. The first test reads both modules directly and
// compares them with kNames, without a controller. The others share a fixture that selects the
// device module, takes the controller instance and releases it afterwards. They set the mask and
// the facts by hand and compare whole messages, so blanks, line ends and the order of the names
// all count.
struct NameText {
    int activity;
    UINT deviceId;
    const char* deviceText;
    UINT panelId;
    const char* panelText; // null: the device text
};

// The texts are compared character by character, so the double blank in 3 and the trailing blanks
// in 23 and 45 are part of the expectation. The ids cannot be computed from the activity: device
// ids mostly rise in step, but 45 has 553 and 55 has 1690, below the id of activity 0. Activities
// such as 27 to 31 have no entry.
const NameText kNames[] = {
    {0, 1691, "Running a Sequence.", 57554, "Running a sequence."},
    {1, 1692, "Trying to Reset Alarm.", 57579, nullptr},
    {2, 1693, "Trying to load Active Sequence.", 57578, "Trying to load active sequence."},
    {3, 1694, "Unloading  Active Sequence.", 57588, "Unloading Active Sequence ..."},
    {4, 1695, "Updating Active Sequence.", 57590, "Updating active sequence."},
    {5, 1696, "Clearing Run Log.", 57479, "Clearing run log."},
    {6, 1697, "Performing context printing.", 57523, nullptr},
    {7, 1698, "Activating Named Configuration.", 57467, "Activating named configuration."},
    {8, 1699, "Updating Rotary Autosampler Configuration.", 57601,
     "Updating Rotary autosampler configuration."},
    {9, 1700, "Updating XYZ Autosampler Configuration.", 57608, "Updating XYZ Autosampler configuration."},
    {10, 1701, "Updating At-Line Autosampler Configuration.", 57591,
     "Updating At-Line autosampler configuration."},
    {11, 1702, "Updating Sipper configuration.", 57602, nullptr},
    {12, 1703, "Updating Manual Syringe configuration.", 57597, nullptr},
    {13, 1704, "Updating Syringe Pump.", 57604, nullptr},
    {14, 1705, "Updating CO2 Detector.", 57593, nullptr},
    {15, 1706, "Updating N2 Detector.", 57598, nullptr},
    {16, 1707, "Updating Heated Zones.", 57595, nullptr},
    {17, 1708, "Updating auto-startup/shutdown settings", 57592, "Updating auto-startup/shutdw64on settings"},
    {18, 1709, "Performing Wakeup.", 57539, "Performing wakeup."},
    {19, 1710, "Performing Shutdown.", 57536, "Performing shutdown."},
    {20, 1711, "Updating System Reminder", 57607, nullptr},
    {21, 1712, "Updating LIMS settings.", 57596, nullptr},
    {22, 1713, "Updating Preferences.", 57600, "Updating preferences."},
    {23, 1714, "Updating Date Time settings. ", 57594, "Updating date time."},
    {24, 1715, "Updating Network Settings.", 57617, "Updating network settings."},
    {25, 1716, "Updating Power Save option", 57599, "Updating power save option"},
    {26, 1717, "Updating Stylus settings", 57603, nullptr},
    {32, 1718, "Performing Rotary A/S Maintenance operations.", 57534,
     "Performing rotary maintenance operations."},
    {33, 1719, "Performing XYZ A/S Maintenance operations.", 57540, "Performing XYZ maintenance operations."},
    {34, 1720, "Performing At-Line Maintenance operations.", 57520,
     "Performing At-Line maintenance operations."},
    {35, 1721, "Performing Maintenance Syringe operations.", 57532, nullptr},
    {36, 1722, "Performing Change Syringe operations.", 57522, nullptr},
    {37, 1723, "Performing Prime Syringe operations.", 57533, nullptr},
    {38, 1724, "Performing Heater Maintenance operations.", 57526, nullptr},
    {39, 1725, "Performing Valve Maintenance operations.", 57538, nullptr},
    {40, 1726, "Performing Chamber Drain operations.", 57521, nullptr},
    {41, 1727, "Performing EPC Calibration.", 57525, nullptr},
    {42, 1728, "Performing EFC Calibration", 57524, nullptr},
    {43, 1729, "Updating System Information.", 57606, nullptr},
    {44, 1730, "Updating System Counter.", 57605, nullptr},
    {45, 553, "Performing Chamber Rinse operations. ", 9, "Performing Chamber Rinse operations."},
    {48, 1731, "Performing Self-Test.", 57535, nullptr},
    {49, 1732, "Performing Leak-Test.", 57528, nullptr},
    {50, 1733, "Performing Instrument Log.", 57527, nullptr},
    {51, 1734, "Performing Local User Settings.", 57531, nullptr},
    {52, 1735, "Performing Local Audit Settings.", 57530, nullptr},
    {53, 1736, "Performing Local Audit Log Settings.", 57529, nullptr},
    {54, 1737, "Performing Switch User.", 57537, nullptr},
    {55, 1690, "Power Up.", 57542, nullptr},
};

// The two texts differ only in their code. The %s receives the finished list, in which each
// blocking activity is a line of three blanks, its name and a line end.
const char kDeviceRefusal[] = "[E.01.0227] System is presently performing following operation.\n%s";
const char kPanelRefusal[] = "[E.02.0435] System is presently performing following operation.\n%s";

TEST(ActivityTextsTest, BothTextModulesHoldTheNamesAndTheRefusalText) {
    const std::map<UINT, std::string> device = ReadTextModule("device_host_text");
    const std::map<UINT, std::string> panel = ReadTextModule("panel_text");
    for (const NameText& name : kNames) {
        // Adds the activity number to any failure in this pass, since the comparisons themselves
        // show just the texts.
        SCOPED_TRACE(name.activity);
        // Stops the test when the id is missing, because at() on the next line would throw instead
        // of reporting a failed check.
        ASSERT_TRUE(device.contains(name.deviceId));
        EXPECT_EQ(name.deviceText, device.at(name.deviceId));
        ASSERT_TRUE(panel.contains(name.panelId));
        // A null panelText means both modules share the wording: activity 1 expects "Trying to
        // Reset Alarm." under 1692 and under 57579.
        EXPECT_EQ(name.panelText != nullptr ? name.panelText : name.deviceText, panel.at(name.panelId));
    }
    ASSERT_TRUE(device.contains(1689));
    EXPECT_EQ(kDeviceRefusal, device.at(1689));
    ASSERT_TRUE(panel.contains(57567));
    EXPECT_EQ(kPanelRefusal, panel.at(57567));
}

// Gives each test a controller taken after the device module is selected. The controller is shared
// through GetInstance, so a mask or printer flag left by one test must not reach the next.
class DeviceRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If this assertion fails, the test body is skipped but TearDown still runs, so Release
        // can be called without a preceding GetInstance here.
        ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
        controller_ = CActivityController::GetInstance();
    }
    void TearDown() override { CActivityController::Release(); }

    // Builds the expected message from the constant rather than from the module, so a changed
    // module text shows up as a difference. The caller passes the list with its indents and line
    // ends.
    static CString Refusal(const char* list) {
        CString text;
        text.Format(CString(kDeviceRefusal).GetString(), CString(list));
        return text;
    }

    CActivityController* controller_ = nullptr;
};

TEST_F(DeviceRefusalTest, RefusalListsTheBlockingActivitiesInOrder) {
    EXPECT_EQ(controller_, CActivityController::GetInstance());
    // Checks that the instance starts with an empty mask, on which the first SetActivity below
    // relies.
    EXPECT_EQ(0ULL, controller_->GetActivityMask());
    CString message;
    ASSERT_EQ(0, controller_->SetActivity(CActivityController::RUNNING_SEQUENCE, message));
    EXPECT_EQ(-1, controller_->SetActivity(CActivityController::ACTIVATE_NAMED_CONFIG, message));
    EXPECT_EQ(Refusal("   Running a Sequence.\n"), message);

    // Both bits block activity 48, so the message needs two lines, lower activity number first:
    // 49, then 55.
    controller_->SetActivityMask((1ULL << 49) | (1ULL << 55));
    EXPECT_EQ(-1, controller_->CanPerformOperation(CActivityController::SELF_TEST, message));
    EXPECT_EQ(Refusal("   Performing Leak-Test.\n   Power Up.\n"), message);

    // A running activity without a name is a line of three blanks.
    controller_->SetActivityMask((1ULL << 27) | (1ULL << 45));
    EXPECT_EQ(-1, controller_->CanPerformOperation(CActivityController::RUNNING_SEQUENCE, message));
    // Activity 27 has no name, which leaves its line with the indent alone. The name of 45 ends in
    // a blank of its own, hence the blank before the last line end.
    EXPECT_EQ(Refusal("   \n   Performing Chamber Rinse operations. \n"), message);
}

TEST_F(DeviceRefusalTest, FactsRefineTheRules) {
    CString message(u"before");
    // Activity 6 blocks 0 only while a printer is attached. The same request is therefore allowed
    // first, with the message untouched, and refused once the flag is set.
    controller_->SetActivityMask(1ULL << 6);
    EXPECT_EQ(0, controller_->CanPerformOperation(CActivityController::RUNNING_SEQUENCE, message));
    EXPECT_EQ(CString(u"before"), message);
    controller_->SetAttachPrinterFlag(1);
    EXPECT_EQ(-1, controller_->CanPerformOperation(CActivityController::RUNNING_SEQUENCE, message));
    EXPECT_EQ(Refusal("   Performing context printing.\n"), message);

    controller_->SetActivityMask(1ULL << 8);
    // Among the values 0 to 6, a running 8 blocks 0 for autosampler 1 alone. The printer flag is
    // still set from above but has no effect, as bit 6 is no longer in the mask.
    for (int autoSampler = 0; autoSampler <= 6; ++autoSampler) {
        controller_->SetActiveAutoSampler(static_cast<SampleIntro>(autoSampler));
        EXPECT_EQ(autoSampler == 1 ? -1 : 0,
                  controller_->CanPerformOperation(CActivityController::RUNNING_SEQUENCE, message));
    }
}

} // namespace
