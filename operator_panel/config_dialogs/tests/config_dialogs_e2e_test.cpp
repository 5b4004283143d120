// The settings dialogs against DeviceHost and the simulated instrument as
// processes, from the shipped layout in each oxidation mode: each dialog
// opened from its Config page, one field changed and stored, and the dialog
// opened again shows the device's stored value; the device's audit trail
// gains one entry for the store, naming the page and the change. The fake
// device is built from the panel's own records: only this run finds a
// command, payload type or record that differs from DeviceHost's.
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
#include "operator_panel/config_dialogs/tnb_module_dlg.h"
#include "operator_panel/config_dialogs/xyz_as_dlg.h"
#include "operator_panel/config_system/pages/config_board_pages.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/run_log.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/status/activity_controller.h"

#include <fstream>
#include <sstream>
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
    // The audit entry of the store: the page's name in its headline, and the
    // changed field's label and new value in its one change line; no label
    // when the field is not one the entry lists.
    CString page = CString();
    CString label = CString();
    CString now = CString(); // empty for a check box: "True" or "False"
    UINT storeId = IDOK;
    bool staysOpen = false; // a store leaves it open: Close ends it
};

template <class Dialog> std::function<CWnd*()> Find() {
    return [] { return ui_testing::FindWindowOf<Dialog>(); };
}

// The dialogs the Config pages open in the mode.
std::vector<DialogRow> Rows(TOCOxidationMode mode) {
    const bool combustion = mode == OXIDATION_MODE_COMBUSTION;
    std::vector<DialogRow> rows = {
        {"SyringePump",
         2,
         1020,
         Find<CCnfgAdvSyringePumpDlg>(),
         1190,
         _T("60"),
         _T("Syringe Pump"),
         {},
         {},
         1028,
         true},
        {"CO2Detector", 2, 1054, Find<CCnfgAdvCO2DetectorDlg>(), 1201, _T("-8"), _T("CO2 Detector"),
         _T("Exponent Coeff #1"), _T("-8")},
        // The entry shows an offset as an unsigned 16-bit number.
        {"HeatedZones", 2, 1059, Find<CCnfgAdvHeatedZonesDlg>(), 1374, _T("-25"), _T("Heated Zone"),
         _T("Heated Zones Furnace Offset"), _T("65511")},
        {"PeakSettings", 2, 6025, Find<CCnfgAdvPeakSettingsDlg>(), 1072, _T("3"), {}, {}, {}, 1062},
        {"Drain", 2, 1098, Find<CCnfgAdvDrainSettingsDlg>(), 1088, _T("12"), {}, {}, {}, 1062},
        {"RwrbSettings", 2, 1118, Find<CCnfgAdvRWRBSettingsDlg>(), 1098, _T("2.5")},
        {"CO2Trap", 2, 1024, Find<CCnfgAdvCO2TrapDlg>(), 1199, _T("02:00"), _T("CO2 Trap"),
         _T("CO2 Trap DSB Time"), _T("00:02:00")},
        {"PocModule", 2, 1018, Find<CCnfgAdvPOCModuleDlg>(), 1193, _T("950"), _T("POC Module"),
         _T("POC Reactor React Temp"), _T("950")},
        // The pressure keeps its decimals, so that a change of less than a
        // whole unit still shows.
        {"EpcEfcModule", 2, 1207, Find<CCnfgAdvEPCEFCModuleDlg>(), 1203, _T("25.5"), _T("EPC"),
         _T("EPC Module, System Pressure"), _T("25.500000"), 1202, true},
        {"RotaryAS", 1, 1039, Find<CCnfgSIRotaryASDlg>(), 1151, _T("3"), _T("Rotary Autosampler")},
        {"XyzAS", 1, 1014, Find<CCnfgSIXYZASDlg>(), 1148, _T("90"), _T("XYZ Autosampler"),
         _T("Xyz AS, Wash Needle Depth"), _T("90")},
        {"Sipper", 1, 1041, Find<CCnfgSISipperDlg>(), 1154, CString(), _T("Sipper"),
         _T("Sipper, Prompt Start of Sample")},
        // The page's name ends in a blank.
        {"ManualSyringe", 1, 1043, Find<CCnfgSIManualSyringeDlg>(), 1154, CString(), _T("Manual Syringe "),
         _T("Prompt at Start of Sample")},
        {"AtLineAS", 1, 1044, Find<CCnfgSIAtLineASDlg>(), 1157, _T("01:30")},
    };
    if (combustion) {
        rows.push_back({"TnbModule", 2, 1022, Find<CCnfgAdvTnbModuleDlg>(), 1201, _T("-7"), _T("TNb Module"),
                        _T("Exponent Coeff #1"), _T("-7")});
    }
    return rows;
}

// The shipped scenario with a combustion instrument.
std::string CombustionScenario() {
    std::ifstream file(QXCTOC_SHIPPED_SCENARIO);
    std::stringstream content;
    content << file.rdbuf();
    std::string scenario = content.str();
    const std::string wet = "\"oxidation\": \"wet\"";
    const auto at = scenario.find(wet);
    if (at == std::string::npos)
        return {};
    return scenario.replace(at, wet.size(), "\"oxidation\": \"combustion\"");
}

class ConfigDialogsEndToEndTest : public panel_testing::DeviceFixture,
                                  public ::testing::WithParamInterface<TOCOxidationMode> {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        if (GetParam() == OXIDATION_MODE_COMBUSTION) {
            const std::string scenario = CombustionScenario();
            ASSERT_FALSE(scenario.empty()) << "the shipped scenario names no oxidation mode";
            m_scenario = (Root() / "combustion.json").string();
            std::ofstream(m_scenario) << scenario;
        }
        StartDevice(kDevicePassword);
        ASSERT_TRUE(WaitUntilReady());
        if (GetParam() == OXIDATION_MODE_COMBUSTION) {
            // As the Next Boot option leaves it: the mode is taken at start.
            ChooseCombustionAtNextBoot();
            ASSERT_EQ(m_run->StopHost(60), 0);
            ASSERT_GT(m_run->StartHost(), 0);
            ASSERT_TRUE(WaitUntilReady());
        }
    }
    // The Next Boot option stored by a panel's session.
    void ChooseCombustionAtNextBoot() {
        RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
            ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
            ASSERT_NE(panel.WaitForMainWindow(kLongWait), nullptr);
            int result = -1;
            CString error;
            panel.OnGui([&] {
                CTOCCnfgGeneralOption option;
                option.wNextBootOxidationMode = CTOCCnfgGeneralOption::kCombustion;
                CString out1, out2, out3, out4, out5;
                if (CUICommunication::SendRequest(_T("CORE"), _T("SetGeneralOptionCnfg"), 58, CString(),
                                                  CString(), CString(), CString(), CString(), &option,
                                                  nullptr, result, error, out1, out2, out3, out4, out5) != 0)
                    result = -1;
            });
            ASSERT_EQ(result, 0) << error.ToUtf8();
        });
    }
    // Whether the device's run log holds an entry that begins with `text`.
    static bool RunLogHas(PanelDriver& panel, const CString& text) {
        bool found = false;
        panel.OnGui([&] {
            CTOCRunLogHeader log;
            int result = -1;
            CString error, out1, out2, out3, out4, out5;
            if (CUICommunication::SendRequest(_T("CORE"), _T("GetLogData"), 0, _T("0"), CString(), CString(),
                                              CString(), CString(), nullptr, &log, result, error, out1, out2,
                                              out3, out4, out5) != 0 ||
                result != 0)
                return;
            for (POSITION at = log.m_listRunLog.GetHeadPosition(); at != nullptr && !found;)
                found = log.m_listRunLog.GetNext(at)->strDescription.Find(text) == 0;
        });
        return found;
    }
    // The device's audit trail, oldest first; false when it cannot be read.
    static bool AuditTrail(PanelDriver& panel, std::vector<std::pair<CString, CString>>& entries) {
        int result = -1;
        entries.clear();
        panel.OnGui([&] {
            CTOCAuditLogHeader trail;
            CString error, out1, out2, out3, out4, out5;
            const int sent = CUICommunication::SendRequest(
                _T("CORE"), _T("GetAuditLogData"), 0, _T("0"), CString(), CString(), CString(), CString(),
                nullptr, &trail, result, error, out1, out2, out3, out4, out5);
            if (sent != 0)
                result = -1;
            for (POSITION at = trail.m_listAuditLog.GetHeadPosition(); at != nullptr;) {
                const CTOCAuditLog* entry = trail.m_listAuditLog.GetNext(at);
                entries.emplace_back(entry->m_strUserID, entry->m_strDescription);
            }
        });
        return result >= 0;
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

// The boxes that tell of a failure (notices may come on the way).
std::vector<CString> Failures() {
    std::vector<CString> failures;
    for (const auto& box : platform::ui::MessageBoxLog()) {
        if (box.text.Find(_T("[E.")) == 0 || box.text.Find(_T("[W.")) == 0)
            failures.push_back(box.text);
    }
    return failures;
}

// The entry of a store: the page line, then a line for each listed field
// that differs from the device's working copy, the changed field's among
// them.
void ExpectStoreEntry(const CString& description, const DialogRow& row, const CString& now) {
    const CString headline = _T("[N.01.0153] ") + row.page + _T(" Settings changed");
    ASSERT_EQ(description.Left(headline.GetLength()), headline) << description.ToUtf8();
    const CString change = description.Mid(headline.GetLength());
    if (row.label.IsEmpty()) {
        EXPECT_TRUE(change.IsEmpty()) << change.ToUtf8();
        return;
    }
    const CString separator = _T("\r\n\t");
    ASSERT_EQ(change.Find(separator), 0) << change.ToUtf8();
    bool found = false;
    for (int at = 0; at >= 0;) {
        const int next = change.Find(separator, at + 1);
        const CString line = change.Mid(at + separator.GetLength(),
                                        (next < 0 ? change.GetLength() : next) - at - separator.GetLength());
        at = next;
        const int was = line.Find(_T(": was "));
        const int nowAt = line.Find(_T(" now "));
        ASSERT_TRUE(was > 0 && nowAt > was) << line.ToUtf8();
        EXPECT_NE(line.Mid(was + 6, nowAt - was - 6), line.Mid(nowAt + 5))
            << "a line of no change: " << line.ToUtf8();
        found = found || (line.Left(was) == row.label && line.Mid(nowAt + 5) == now);
    }
    EXPECT_TRUE(found) << change.ToUtf8();
}

TEST_P(ConfigDialogsEndToEndTest, EachDialogStoresAChangedFieldThatTheDeviceGivesBackAndAudits) {
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kLongWait);
        ASSERT_NE(main, nullptr);
        // The device's power-up activities end first: the dialogs' guards ask.
        ASSERT_TRUE(panel.WaitUntil(
            [] { return StatusSinceLogin() && CActivityController::GetInstance()->GetActivityMask() == 0; },
            kLongWait));
        // The factory's audit policy is active: every operation at the level
        // that lists the changes, without comments; the device restored it
        // without a warning.
        EXPECT_FALSE(RunLogHas(panel, _T("[W.01.0395] Unable to Restore Active Local Audit Settings")));
        ASSERT_TRUE(panel.WaitUntil([] { return GetAuditLevel() == 2; }, kLongWait)) << GetAuditLevel();
        EXPECT_EQ(GetAuditOperationMask(), 0x3FFFFFFu);
        EXPECT_EQ(GetDeviceOxidationMode(), GetParam());
        std::vector<std::pair<CString, CString>> trail;
        ASSERT_TRUE(AuditTrail(panel, trail));
        for (const DialogRow& row : Rows(GetParam())) {
            SCOPED_TRACE(row.name);
            platform::ui::ClearMessageBoxLog();
            const size_t entriesBefore = trail.size();
            CWnd* dialog = OpenDialog(panel, *main, row);
            ASSERT_NE(dialog, nullptr);
            // The factory laid out every page: none opens with a box.
            EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
            const CString before = Shown(panel, dialog, row);
            CString expected = row.text;
            CString now = row.now;
            if (row.text.IsEmpty()) {
                // A tap on a check box turns it over, then tells the dialog.
                expected = before == _T("1") ? _T("0") : _T("1");
                now = expected == _T("1") ? _T("True") : _T("False");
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
            ASSERT_TRUE(AuditTrail(panel, trail));
            ASSERT_EQ(trail.size(), entriesBefore + 1) << "one entry per store";
            EXPECT_EQ(trail.back().first, CString(_T("admin")));
            ExpectStoreEntry(trail.back().second, row, now);

            platform::ui::ClearMessageBoxLog();
            dialog = OpenDialog(panel, *main, row);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Shown(panel, dialog, row), expected);
            EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
            panel.Click(dialog, IDCANCEL);
            ASSERT_TRUE(Closed(panel, row));
            ASSERT_TRUE(AuditTrail(panel, trail));
            EXPECT_EQ(trail.size(), entriesBefore + 1) << "a dialog closed without storing audits nothing";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(OxidationModes, ConfigDialogsEndToEndTest,
                         ::testing::Values(OXIDATION_MODE_WET_CHEMISTRY, OXIDATION_MODE_COMBUSTION),
                         [](const ::testing::TestParamInfo<TOCOxidationMode>& mode) {
                             return mode.param == OXIDATION_MODE_COMBUSTION ? std::string("Combustion")
                                                                            : std::string("WetChemistry");
                         });

} // namespace
