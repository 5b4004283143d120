// The settings dialogs against DeviceHost and the simulated instrument as
// processes, from the shipped layout in wet chemistry: each dialog opened
// from its Config page, one field changed and stored, and the dialog opened
// again shows the device's stored value. The fake device is built from the
// panel's own records: only this run finds a command, payload type or record
// that differs from DeviceHost's.
#include "operator_panel/config_dialogs/atline_as_dlg.h"
#include "operator_panel/config_dialogs/co2_detector_dlg.h"
#include "operator_panel/config_dialogs/co2_trap_dlg.h"
#include "operator_panel/config_dialogs/drain_settings_dlg.h"
#include "operator_panel/config_dialogs/epc_efc_module_dlg.h"
#include "operator_panel/config_dialogs/heated_zones_dlg.h"
#include "operator_panel/config_dialogs/manual_syringe_dlg.h"
#include "operator_panel/config_dialogs/peak_settings_dlg.h"
#include "operator_panel/config_dialogs/poc_module_dlg.h"
#include "operator_panel/config_dialogs/rotary_as_dlg.h"
#include "operator_panel/config_dialogs/rwrb_settings_dlg.h"
#include "operator_panel/config_dialogs/sipper_dlg.h"
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"
#include "operator_panel/config_dialogs/xyz_as_dlg.h"
#include "operator_panel/config_system/pages/config_board_pages.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/ui/message_box.h"
#include "shared_types/status/activity_controller.h"

#include <string>

namespace {

using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Config-E2e-59";
constexpr DWORD kLongWait = 120000;

struct DialogRow {
    std::string name;
    int tab; // 1 Sample Intro, 2 Advanced
    UINT button;
    std::function<CWnd*()> find;
    UINT editId;
    // Typed into the field; empty: the check box is turned over.
    CString text;
    UINT storeId = IDOK;
    bool staysOpen = false; // a store leaves it open: Close ends it
};

template <class Dialog> std::function<CWnd*()> Find() {
    return [] { return ui_testing::FindWindowOf<Dialog>(); };
}

std::vector<DialogRow> Rows() {
    return {
        {"SyringePump", 2, 1020, Find<CCnfgAdvSyringePumpDlg>(), 1190, _T("60"), 1028, true},
        {"CO2Detector", 2, 1054, Find<CCnfgAdvCO2DetectorDlg>(), 1201, _T("-8")},
        {"HeatedZones", 2, 1059, Find<CCnfgAdvHeatedZonesDlg>(), 1374, _T("-25")},
        {"PeakSettings", 2, 6025, Find<CCnfgAdvPeakSettingsDlg>(), 1072, _T("3"), 1062},
        {"Drain", 2, 1098, Find<CCnfgAdvDrainSettingsDlg>(), 1088, _T("12"), 1062},
        {"RwrbSettings", 2, 1118, Find<CCnfgAdvRWRBSettingsDlg>(), 1098, _T("2.5")},
        {"CO2Trap", 2, 1024, Find<CCnfgAdvCO2TrapDlg>(), 1199, _T("02:00")},
        {"PocModule", 2, 1018, Find<CCnfgAdvPOCModuleDlg>(), 1193, _T("950")},
        {"EpcEfcModule", 2, 1207, Find<CCnfgAdvEPCEFCModuleDlg>(), 1203, _T("25.5"), 1202, true},
        {"RotaryAS", 1, 1039, Find<CCnfgSIRotaryASDlg>(), 1151, _T("3")},
        {"XyzAS", 1, 1014, Find<CCnfgSIXYZASDlg>(), 1148, _T("90")},
        {"Sipper", 1, 1041, Find<CCnfgSISipperDlg>(), 1154, CString()},
        {"ManualSyringe", 1, 1043, Find<CCnfgSIManualSyringeDlg>(), 1154, CString()},
        {"AtLineAS", 1, 1044, Find<CCnfgSIAtLineASDlg>(), 1157, _T("01:30")},
    };
}

class ConfigDialogsEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        StartDevice(kDevicePassword);
        ASSERT_TRUE(WaitUntilReady());
    }
    // Opens the row's dialog from its page; null when it did not show.
    static CWnd* OpenDialog(PanelDriver& panel, COperatorPanelDlg& main, const DialogRow& row) {
        panel.Click(&main, 1009);
        panel.OnGui([&] { main.GetConfigTabs().SelectPage(row.tab); });
        CWnd* page = nullptr;
        panel.OnGui([&] {
            page = row.tab == 1 ? static_cast<CWnd*>(ui_testing::FindWindowOf<CConfigSampleIntroPage>())
                                : static_cast<CWnd*>(ui_testing::FindWindowOf<CConfigAdvancedPage>());
        });
        if (page == nullptr)
            return nullptr;
        panel.Click(page, row.button);
        CWnd* dialog = nullptr;
        panel.WaitUntil(
            [&] {
                dialog = row.find();
                return dialog != nullptr && dialog->IsWindowVisible();
            },
            kLongWait);
        return dialog != nullptr && panel.Exists(dialog) ? dialog : nullptr;
    }
    static bool Closed(PanelDriver& panel, const DialogRow& row) {
        return panel.WaitUntil([&] { return row.find() == nullptr; }, kLongWait);
    }
    static CString Shown(PanelDriver& panel, CWnd* dialog, const DialogRow& row) {
        CString shown;
        panel.OnGui([&] {
            if (row.text.IsEmpty())
                shown = dialog->IsDlgButtonChecked(static_cast<int>(row.editId)) == BST_CHECKED ? _T("1")
                                                                                                : _T("0");
            else
                dialog->GetDlgItemText(static_cast<int>(row.editId), shown);
        });
        return shown;
    }
};

// The boxes that tell of a failure (notices may come on the way). On a
// fresh store most pages were never stored: their first fetch tells so and
// shows defaults, which is no failure here.
std::vector<CString> Failures() {
    std::vector<CString> failures;
    for (const auto& box : platform::ui::MessageBoxLog()) {
        // A reason of the link's own ("[E.02.04..": not sent, no or an
        // unreadable answer) is a failure.
        const bool neverStored = (box.text.Find(_T("[W.02.0017] Unable to retrieve")) == 0 ||
                                  box.text.Find(_T("[E.02.0008] Unable to retrieve")) == 0) &&
                                 box.text.Find(_T("[E.02.04")) < 0;
        if ((box.text.Find(_T("[E.")) == 0 || box.text.Find(_T("[W.")) == 0) && !neverStored)
            failures.push_back(box.text);
    }
    return failures;
}

TEST_F(ConfigDialogsEndToEndTest, EachDialogStoresAChangedFieldThatTheDeviceGivesBack) {
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kLongWait);
        ASSERT_NE(main, nullptr);
        // The device's power-up activities end first: the dialogs' guards ask.
        ASSERT_TRUE(panel.WaitUntil([] { return CActivityController::GetInstance()->GetActivityMask() == 0; },
                                    kLongWait));
        for (const DialogRow& row : Rows()) {
            SCOPED_TRACE(row.name);
            platform::ui::ClearMessageBoxLog();
            CWnd* dialog = OpenDialog(panel, *main, row);
            ASSERT_NE(dialog, nullptr);
            const CString before = Shown(panel, dialog, row);
            CString expected = row.text;
            if (row.text.IsEmpty()) {
                // A tap on a check box turns it over, then tells the dialog.
                expected = before == _T("1") ? _T("0") : _T("1");
                panel.OnGui([&] {
                    dialog->CheckDlgButton(static_cast<int>(row.editId),
                                           expected == _T("1") ? BST_CHECKED : BST_UNCHECKED);
                });
                panel.Click(dialog, row.editId);
            } else {
                EXPECT_NE(before, row.text) << "the field already holds the value";
                panel.Type(dialog, row.editId, row.text);
            }
            // Input waits while a request runs: Close comes after the store.
            panel.Click(dialog, row.storeId);
            if (row.staysOpen)
                panel.Click(dialog, IDCANCEL);
            ASSERT_TRUE(Closed(panel, row));
            EXPECT_TRUE(Failures().empty()) << Failures()[0].ToUtf8();

            platform::ui::ClearMessageBoxLog();
            dialog = OpenDialog(panel, *main, row);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Shown(panel, dialog, row), expected);
            EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
            panel.Click(dialog, IDCANCEL);
            ASSERT_TRUE(Closed(panel, row));
        }
    });
}

} // namespace
