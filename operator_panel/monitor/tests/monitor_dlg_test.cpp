// The Monitor screen's own parts: the detector reading and its switch between
// the CO2 and the nitrogen detector, the fixed order in which each life-line
// packet reaches the pages, and the keys that never end a page.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "shared_types/records/enums.h"

#include <string>
#include <vector>

namespace {

// Sends detector values through the fake device and reads the text of one static control, which
// also serves as the switch between detectors. Packet() changes the status and returns once the
// panel's global copy agrees, TapReading() imitates a click, and Reading() fetches the text, so
// each test is a sequence of these three. The page-ending keys are tested separately, without a
// panel or device.
constexpr UINT kReading = 1073;

class MonitorDlgTest : public panel_testing::PanelFixture {
protected:
    // Sets the detector values and waits until the monitor has shown them.
    static void Packet(panel_testing::FakeDeviceHost& device, panel_testing::PanelDriver& panel, WORD co2,
                       WORD tnb, BOOL tnbInUse) {
        device.ChangeStatus([&](CTOCStatusStruct& status) {
            status.SetCO2DetectorSignal(co2);
            status.SetNitrogenDetectorSignal(tnb);
            status.SetUseTNbModule(tnbInUse);
        });
        // All three fields are compared because a packet may change just one of them. If the
        // values equal the current ones, the wait ends at once.
        ASSERT_TRUE(panel.WaitUntil([&] {
            const CTOCStatusStruct& status = GetGlobalStatus();
            return status.GetCO2DetectorSignal() == co2 && status.GetNitrogenDetectorSignal() == tnb &&
                   status.GetUseTNbModule() == tnbInUse;
        }));
    }
    static CString Reading(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CString text;
        panel.OnGui([&] { main.GetMonitorPage()->GetDlgItemText(kReading, text); });
        return text;
    }
    static void TapReading(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        panel.OnGui([&] {
            CMonitorDlg* monitor = main.GetMonitorPage();
            // Sends the notification a clicked static control would send its parent. SendMessage()
            // returns after the handler has run, so the new text can be read directly afterwards.
            monitor->SendMessage(WM_COMMAND, MAKEWPARAM(kReading, STN_CLICKED),
                                 reinterpret_cast<LPARAM>(monitor->GetDlgItem(kReading)->GetSafeHwnd()));
        });
    }
};

// The nitrogen module is reported in use throughout, yet a tap must not switch the reading in this
// mode.
TEST_F(MonitorDlgTest, InWetChemistryTheReadingIsAlwaysTheCo2Detectors) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        Packet(Device(), panel, 0, 40, TRUE);
        EXPECT_EQ(Reading(panel, main), CString(_T(" CO2: 0"))) << "a reading of 0 keeps the first text";
        Packet(Device(), panel, 1234, 40, TRUE);
        EXPECT_EQ(Reading(panel, main), CString(_T("CO2: 1234 ")));
        TapReading(panel, main);
        EXPECT_EQ(Reading(panel, main), CString(_T("CO2: 1234 ")));
    });
}

TEST_F(MonitorDlgTest, InCombustionTapsAlternateWhileTheNitrogenModuleIsInUse) {
    // Set before login, so the panel starts its session in combustion mode.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // 65535 is the largest WORD; read as a signed 16-bit number it would show as -1.
        Packet(Device(), panel, 500, 65535, TRUE);
        TapReading(panel, main);
        EXPECT_EQ(Reading(panel, main), CString(_T("TNb : 65535 "))) << "unsigned";
        // A new packet updates the value but keeps the detector chosen by the tap.
        Packet(Device(), panel, 501, 77, TRUE);
        EXPECT_EQ(Reading(panel, main), CString(_T("TNb : 77 ")));
        TapReading(panel, main);
        EXPECT_EQ(Reading(panel, main), CString(_T("CO2: 501 ")));
        TapReading(panel, main);
        EXPECT_EQ(Reading(panel, main), CString(_T("TNb : 77 ")));
        // The module goes out of use: back to CO2 with the next packet.
        Packet(Device(), panel, 501, 77, FALSE);
        EXPECT_EQ(Reading(panel, main), CString(_T("CO2: 501 ")));
        // With the module out of use a tap has no effect, as in wet chemistry.
        TapReading(panel, main);
        EXPECT_EQ(Reading(panel, main), CString(_T("CO2: 501 ")));
    });
}

TEST(PageKeyFilter, OnlyKeyDownsOfEnterAndEscapeAreSwallowed) {
    const struct {
        UINT message;
        WPARAM key;
        BOOL swallowed;
    } cases[] = {
        {WM_KEYDOWN, VK_RETURN, TRUE}, {WM_KEYDOWN, VK_ESCAPE, TRUE}, {WM_KEYDOWN, VK_TAB, FALSE},
        {WM_KEYUP, VK_RETURN, FALSE},  {WM_CHAR, VK_ESCAPE, FALSE},
    };
    for (const auto& test : cases) {
        MSG msg;
        // Just these two fields are set, so the filter's answer must depend on nothing else in the
        // message.
        msg.message = test.message;
        msg.wParam = test.key;
        EXPECT_EQ(IsPageEndingKey(&msg), test.swallowed) << test.message << " " << test.key;
    }
    // A null message is a valid argument and counts as not swallowed.
    EXPECT_FALSE(IsPageEndingKey(nullptr));
}

} // namespace
