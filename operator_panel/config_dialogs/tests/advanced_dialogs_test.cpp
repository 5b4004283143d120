// The small advanced dialogs' own rules beside the shared life cycle: the
// defaults they show after a failed fetch and the texts they refuse.
#include "operator_panel/config_dialogs/co2_trap_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;

class AdvancedDialogsTest : public panel_testing::PanelFixture {
protected:
    template <class Dialog> INT_PTR Open(const std::function<void(PanelDriver&, Dialog&)>& script) {
        INT_PTR result = -2;
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            config_testing::ApplyState(Device(), panel, {});
            platform::ui::ClearMessageBoxLog();
            result = config_testing::RunDialog<Dialog>(
                panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
};

TEST_F(AdvancedDialogsTest, TheCO2TrapShowsItsDefaultsAfterAFailedFetchAndRefusesABadTime) {
    config_testing::RecordDevice<CTOCCnfgCO2Trap> device(Device(), _T("GetCO2Trap"), _T("SetCO2Trap"), 43);
    device.FailFetch(Reply::Failing(panel_testing::Fault::garbage));
    using Dialog = CCnfgAdvCO2TrapDlg;
    Open<Dialog>([&](PanelDriver& panel, Dialog& dialog) {
        std::vector<CString> shown;
        for (const UINT id : {Dialog::kStandbyId, Dialog::kDesorbId, Dialog::kBakeId, Dialog::kDesorbTimeId,
                              Dialog::kDelayId, Dialog::kBakeTimeId})
            shown.push_back(TextOf(panel, dialog, id));
        EXPECT_EQ(shown, (std::vector<CString>{_T("30"), _T("180"), _T("200"), _T("00:30"), _T("00:15"),
                                               _T("00:30")}));
        // Four characters are no "mm:ss"; 03:00 is the longest bake.
        panel.Type(&dialog, Dialog::kBakeTimeId, _T("3:00"));
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
        EXPECT_TRUE(panel.Exists(&dialog));
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts().back(),
                  CString(_T("[E.02.0019] Unable to save CO2 Trap Configuration.\r\nReason(s):")
                          _T("\n\r  [E.02.0206] Bake Time should be a time between 00:00 and 03:00.")));
        panel.Type(&dialog, Dialog::kBakeTimeId, _T("03:00"));
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_EQ(device.Sent()[0].ctspBakeTime.GetTotalSeconds(), 180);
    EXPECT_EQ(device.Sent()[0].wCO2TrapDesorbTemp, 180);
}

} // namespace
