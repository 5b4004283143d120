// The NDIR detector page against the fake device: the firmware version,
// readings and valves from the life line, and valve changes put back when
// they fail.
#include "operator_panel/maintenance/ndir/maint_ndir_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::Reply;

// Runs the NDIR page against a scripted fake device, without a device process. Each test sets the
// fake's answers first, because the page asks for the firmware version while it opens, and then
// works the page inside RunLoggedIn. Results are read from the page's controls, the message box
// log and the requests the fake has recorded.
class NdirTest : public panel_testing::PanelFixture {
protected:
    CMaintNDIRDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintNDIRDlg>(panel, main, 1258);
    }
};

TEST_F(NdirTest, ShowsTheModuleAndSwitchesItsValves) {
    maint_testing::AnswerAuthentication(Device(), 1, false, true);
    Reply firmware;
    firmware.out[0] = _T("SK-2.14");
    Device().Answer(_T("GetSkateOkapiDetectorFirmwareVer"), firmware);
    // Flipped by the script while the fake device's handler reads it, hence atomic. It is declared
    // outside the script so that it outlives the handler's use of it.
    std::atomic<bool> failing{false};
    Device().On(_T("SetSkateOkapiDetectorValve"), [&failing](const CTOCRequestPacket&) {
        return std::optional<Reply>(failing ? Reply::Result(-1, _T("Module absent")) : Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintNDIRDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1173), CString(_T("SK-2.14")));
        // The texts before any status was applied; the number of decimals already differs from
        // field to field.
        EXPECT_EQ(TextOf(panel, dialog, 1247), CString(_T("0.0")));
        EXPECT_EQ(TextOf(panel, dialog, 1250), CString(_T("0.00")));
        // Sends a changed status and waits until the panel holds it. The signal value 1234 serves
        // as the mark of arrival, so the checks below do not read the old status.
        maint_testing::Status(
            Device(), panel,
            [](CTOCStatusStruct& status) {
                status.SetSkateOkapiDetectorStatusMask(0x20);
                status.SetSkateOkapiDetectorRelativeHumidity(41.26F);
                status.SetSkateOkapiDetectorGasTemp(35.126F);
                status.SetCO2DetectorSignal(1234);
            },
            [](const CTOCStatusStruct& status) { return status.GetCO2DetectorSignal() == 1234; });
        // The radio buttons work in pairs, 1187 with 1182 and 1188 with 1183. The mask sent has
        // the first valve on and the second off.
        EXPECT_TRUE(Checked(panel, dialog, 1187)) << "valve 1 shows on";
        EXPECT_TRUE(Checked(panel, dialog, 1183));
        // Readings are rounded to the field's decimals: 41.26 becomes 41.3 and 35.126 becomes
        // 35.13.
        EXPECT_EQ(TextOf(panel, dialog, 1247), CString(_T("41.3")));
        EXPECT_EQ(TextOf(panel, dialog, 1248), CString(_T("0.0"))) << "an unchanged 0 keeps the opening text";
        EXPECT_EQ(TextOf(panel, dialog, 1250), CString(_T("35.13")));
        EXPECT_EQ(TextOf(panel, dialog, 1246), CString(_T("1234")));

        TapRadio(panel, dialog, 1188);
        ASSERT_TRUE(Device().WaitForRequests(_T("SetSkateOkapiDetectorValve")));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return Checked(panel, dialog, 1188) && !Checked(panel, dialog, 1183); }));

        // Set before the tap, so that the next valve request is the one refused.
        failing = true;
        platform::ui::ClearMessageBoxLog();
        TapRadio(panel, dialog, 1182);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0047] Unable to change Valve status.\n\rReason(s):\n\rModule absent")));
        // The tap had moved the choice to 1182; after the refusal the page returns to 1187, the
        // state the valve still has.
        EXPECT_TRUE(
            panel.WaitUntil([&] { return Checked(panel, dialog, 1187) && !Checked(panel, dialog, 1182); }));
    });
    const auto requests = Device().RequestsOf(_T("SetSkateOkapiDetectorValve"));
    // The refused change counts too, as it did reach the device.
    ASSERT_EQ(requests.size(), 2u);
    // Both arguments are joined for a short comparison: tapping 1188 sent 1 and 1, tapping 1182
    // sent 0 and 0.
    EXPECT_EQ(requests[0].m_strArg1 + requests[0].m_strArg2, CString(_T("11")));
    EXPECT_EQ(requests[1].m_strArg1 + requests[1].m_strArg2, CString(_T("00")));
}

TEST_F(NdirTest, AnUnreadableFirmwareVersionSaysWhy) {
    maint_testing::AnswerAuthentication(Device(), 1, false, true);
    Device().Answer(_T("GetSkateOkapiDetectorFirmwareVer"), Reply::Result(-7, _T("No detector module")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // Cleared before the opening, since the failed version request reports itself while the
        // page opens.
        platform::ui::ClearMessageBoxLog();
        CMaintNDIRDlg* dialog = Open(panel, main);
        // The failure does not keep the page from opening; it leaves the version field empty.
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(
            BoxTexts()[0],
            CString(
                _T("[E.03.0503] Unable to get NDIR Detector Firmware Version.\n\rReason(s):\n\rNo detector ")
                _T("module")));
        EXPECT_EQ(TextOf(panel, dialog, 1173), CString());
    });
}

} // namespace
