// The System page's date and time against DeviceHost and the simulated
// instrument as processes: Apply moves the device's clock, which DeviceHost
// reads back and the panel's own process follows through the shared store,
// while the host's clock stays where it was; a text that is no date is
// refused by the device and changes nothing. Shutdown Now of the automated
// start-up and shutdown puts the instrument into its gas saver and Wakeup
// Now brings it out.
#include <ctime>

#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/auto_startup_dlg.h"
#include "operator_panel/config_system/dialogs/date_time_dlg.h"
#include "operator_panel/config_system/tests/system_page_testing.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/os/clock.h"
#include "shared_types/status/activity_controller.h"

namespace {

using config_testing::Press;
using config_testing::TextOf;
using panel_testing::PanelDriver;
using Dialog = CCnfgSysDateTimeDlg;

constexpr const char* kDevicePassword = "System-E2e-1";
// The device's activity while it is in its gas saver.
constexpr int kGasSaverActivity = 58;
// The activity of a shutdown into it.
constexpr int kShutdownActivity = 19;

class SystemEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        StartDevice(kDevicePassword);
        ASSERT_TRUE(WaitUntilReady());
    }
    static int DeviceRequest(const TCHAR* command, const CString& argument, CString& answer, CString& error) {
        int result = 0;
        CString out2, out3, out4, out5;
        const int sent =
            CUICommunication::SendRequest(_T("CORE"), command, 0, argument, {}, {}, {}, {}, nullptr, nullptr,
                                          result, error, answer, out2, out3, out4, out5);
        return sent != 0 ? sent : result;
    }
    // Logged in on the device, the System page's dialog opened by its button.
    template <class Opened> static Opened* LogInAndOpen(const PanelDriver& panel, UINT button) {
        if (!panel.LogIn(_T("admin"), CString(kDevicePassword)) || panel.WaitForMainWindow(60000) == nullptr)
            return nullptr;
        return system_page_testing::OpenFromSystemPage<Opened>(panel, button, 60000);
    }
    static int HostYear() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_year + 1900;
    }
    static void Choose(const PanelDriver& panel, Dialog& dialog, UINT id, DWORD data) {
        panel.OnGui([&] { ComboSelectByData(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(id)), data); });
        Press(panel, dialog, id, CBN_SELENDOK);
    }
};

TEST_F(SystemEndToEndTest, ApplySetsTheDevicesClockAndABadDateIsRefused) {
    const int hostYear = HostYear();
    ASSERT_NE(hostYear, 2039) << "the date chosen must differ from the host's";
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        auto* dialog = LogInAndOpen<Dialog>(panel, 1048);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
        Choose(panel, *dialog, Dialog::kYearId, 2039);
        Choose(panel, *dialog, Dialog::kMonthId, 11);
        Choose(panel, *dialog, Dialog::kDayId, 23);
        Choose(panel, *dialog, Dialog::kHourId, 4);
        Choose(panel, *dialog, Dialog::kAmPmId, 1);
        Choose(panel, *dialog, Dialog::kMinuteId, 10);
        Press(panel, *dialog, Dialog::kApplyId);
        // Read back at the device's pace (twenty seconds a second): the same minute or the next.
        const CString shown = TextOf(panel, *dialog, Dialog::kDisplayId);
        EXPECT_EQ(shown.Left(15), CString(_T("11/23/2039 04:1"))) << shown.ToUtf8();
        EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
        ASSERT_TRUE(system_page_testing::CancelAndWait(panel, dialog));

        CString answer, error;
        ASSERT_EQ(DeviceRequest(_T("GetSystemDateTime"), CString(), answer, error), 0) << error.ToUtf8();
        EXPECT_EQ(answer.Left(13), CString(_T("2039/11/23 16"))) << answer.ToUtf8();
        // This process shares the device's store: its clock follows within a second.
        EXPECT_TRUE(panel.WaitUntil([] { return platform::Clock::GetLocalTime().wYear == 2039; }, 5000));
        for (const TCHAR* bad : {_T("2039/2/30 10:0:0"), _T("tomorrow"), _T("")}) {
            error.Empty();
            EXPECT_EQ(DeviceRequest(_T("SetSystemDateTime"), bad, answer, error), -1)
                << CString(bad).ToUtf8();
            EXPECT_FALSE(error.IsEmpty());
        }
        ASSERT_EQ(DeviceRequest(_T("GetSystemDateTime"), CString(), answer, error), 0);
        EXPECT_EQ(answer.Left(10), CString(_T("2039/11/23"))) << answer.ToUtf8();
    });
    EXPECT_EQ(HostYear(), hostYear) << "the host's clock is never set";
    EXPECT_EQ(m_run->StopHost(60), 0);
}

TEST_F(SystemEndToEndTest, ShutdownNowEntersTheGasSaverAndWakeupNowLeavesIt) {
    const auto inGasSaver = [] {
        return (CActivityController::GetInstance()->GetActivityMask() >> kGasSaverActivity & 1u) != 0;
    };
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        auto* dialog = LogInAndOpen<CCnfgSysAutoStartupShutdownDlg>(panel, 1046);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(inGasSaver());
        // The device's start-up runs its own activities first.
        ASSERT_TRUE(panel.WaitUntil(
            [] {
                CString reason;
                return CanPerformActivity(kShutdownActivity, reason) == 0;
            },
            120000));
        // The questions are answered Yes.
        panel.Click(dialog, CCnfgSysAutoStartupShutdownDlg::kShutdownNowId);
        EXPECT_TRUE(panel.WaitUntil(inGasSaver, 120000)) << "the gas saver never began";
        panel.Click(dialog, CCnfgSysAutoStartupShutdownDlg::kWakeupNowId);
        EXPECT_TRUE(panel.WaitUntil([&] { return !inGasSaver(); }, 120000)) << "the gas saver never ended";
        for (const auto& box : platform::ui::MessageBoxLog())
            EXPECT_EQ(box.type & MB_ICONSTOP, 0u) << box.text.ToUtf8();
        ASSERT_TRUE(system_page_testing::CancelAndWait(panel, dialog));
    });
    EXPECT_EQ(m_run->StopHost(60), 0);
}

} // namespace
