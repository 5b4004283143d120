// The Config tab's Sample Intro, Advanced and System pages on the fake
// device: every button (picture and label) behind the page's right, the
// templates that the oxidation mode chooses, the access code before the
// administrative settings, the running check of Power Save, the keys that
// never end a page, and each page's picture.
#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/stand_in_calls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/records/enums.h"

#include <QImage>

#include <string>
#include <vector>

namespace {

using panel_testing::PanelDriver;

// A button: its picture and label ids and what it opens (empty: nothing).
struct Button {
    UINT picture;
    UINT label;
    const char* opens;
};

const std::vector<Button> kSampleIntroButtons{
    {1039, 1045, "CCnfgSIRotaryASDlg::DoModal 316"},
    {1014, 1015, "CCnfgSIXYZASDlg::DoModal 314"},
    {1041, 1042, "CCnfgSISipperDlg::DoModal 315"},
    {1043, 1048, "CCnfgSIManualSyringeDlg::DoModal 317"},
    {1044, 1049, "CCnfgSIAtLineASDlg::DoModal 145"},
    {1046, 1050, "CCnfgSISolidsDlg::DoModal 227"},
    {1047, 1051, "CCnfgSISolidsRingdownDlg::DoModal 239"},
};
const std::vector<Button> kAdvancedWetButtons{
    {1020, 1021, "CCnfgAdvSyringePumpDlg::DoModal 309"},
    {1054, 1053, "CCnfgAdvCO2DetectorDlg::DoModal 313"},
    {1059, 1060, "CCnfgAdvHeatedZonesDlg::DoModal 352"},
    {6025, 6026, "CCnfgAdvPeakSettingsDlg::DoModal 169"},
    {1098, 1097, "CCnfgAdvDrainSettingsDlg::DoModal 171"},
    {1118, 1119, "CCnfgAdvRWRBSettingsDlg::DoModal 192"},
    {1024, 1025, "CCnfgAdvCO2TrapDlg::DoModal 312"},
    {1018, 1019, "CCnfgAdvPOCModuleDlg::DoModal 310"},
    {1207, 1062, "CCnfgAdvEPCEFCModuleDlg::DoModal 346"},
};
const std::vector<Button> kSystemButtons{
    {1041, 1047, "CCnfgSysLIMSSettingsDlg::DoModal 153"},
    {1044, 1050, "CCnfgSysNetworkSettingsDlg::DoModal 149"},
    {1042, 1048, "CCnfgSysDateTimeDlg::DoModal 249"},
    {1057, 1058, "CCnfgSysDtsSettingsDlg::DoModal 6000"},
    {1061, 1062, "CCnfgSysCSVSettingsDlg::DoModal 222"},
};

constexpr DWORD kSampleIntroRight = 0x80000;
constexpr DWORD kAdvancedRight = 0x100000;
constexpr DWORD kSystemRight = 0x200000;

class ConfigPagesTest : public panel_testing::PanelFixture {
protected:
    // A click of the control, handled before this returns (what it opens
    // here only records itself; boxes are answered at once).
    static void ClickAndSettle(PanelDriver& panel, CWnd* page, UINT id) {
        panel.OnGui([&] {
            CWnd* control = page->GetDlgItem(static_cast<int>(id));
            page->SendMessage(
                WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                reinterpret_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : nullptr));
        });
    }
    // The dialogs opened so far.
    static std::vector<std::string> Opened() {
        std::vector<std::string> opened;
        for (const std::string& call : stand_in::CallsOf("CCnfg")) {
            if (call.find("::DoModal ") != std::string::npos) {
                opened.push_back(call);
            }
        }
        return opened;
    }
    static void SetRights(PanelDriver& panel, DWORD rights) {
        panel.OnGui([rights] { SetCurrentUserRights(rights); });
    }
    // Each button, by picture and by label, opens its dialog with the right;
    // without it the refusal names the verb and nothing opens.
    static void ExpectButtons(PanelDriver& panel, CWnd* page, const std::vector<Button>& buttons, DWORD right,
                              const CString& refusal) {
        for (const Button& button : buttons) {
            for (const UINT id : {button.picture, button.label}) {
                stand_in::ClearCalls();
                SetRights(panel, ~0u);
                ClickAndSettle(panel, page, id);
                EXPECT_EQ(Opened(), std::vector<std::string>{button.opens}) << id;
                platform::ui::ClearMessageBoxLog();
                SetRights(panel, ~right);
                ClickAndSettle(panel, page, id);
                EXPECT_EQ(Opened(), std::vector<std::string>{button.opens}) << id << " without the right";
                EXPECT_EQ(BoxTexts(), std::vector<CString>{refusal}) << id;
            }
        }
    }
    static bool Shown(PanelDriver& panel, CWnd* page, UINT id) {
        bool shown = false;
        panel.OnGui([&] {
            CWnd* control = page->GetDlgItem(static_cast<int>(id));
            shown = control != nullptr && (control->GetStyle() & WS_VISIBLE) != 0;
        });
        return shown;
    }
    // The Solids button and label, shown only with the module.
    void ExpectSolidsButton(bool installed);
    void ExpectGolden(PanelDriver& panel, COperatorPanelDlg& main, CDialog* page, int tab, const char* name) {
        panel.Click(&main, 1009);
        panel.OnGui([&] { main.GetConfigTabs().SelectPage(tab); });
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(*page); });
        ui_testing::GoldenFolder(CONFIG_GOLDEN_DIR).ExpectPng(name, picture);
    }
};

TEST_F(ConfigPagesTest, InWetChemistryEveryButtonOpensItsDialogOnlyWithThePagesRight) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        ExpectButtons(panel, ui_testing::FindWindowOf<CConfigSampleIntroPage>(), kSampleIntroButtons,
                      kSampleIntroRight,
                      _T("[E.02.0180] You are not authorized to modify sample-intro device configuartion. "));
        auto* advanced = ui_testing::FindWindowOf<CConfigAdvancedPage>();
        EXPECT_EQ(advanced->GetTemplateId(), 305u);
        EXPECT_FALSE(Shown(panel, advanced, 1022)) << "no TNb module in wet chemistry";
        ExpectButtons(panel, advanced, kAdvancedWetButtons, kAdvancedRight,
                      _T("[E.02.0180] You are not authorized to modify config-advanced settings. "));
        ExpectButtons(panel, ui_testing::FindWindowOf<CConfigSystemPage>(), kSystemButtons, kSystemRight,
                      _T("[E.02.0180] You are not authorized to modify config-system settings. "));
    });
}

TEST_F(ConfigPagesTest, InCombustionTheAdvancedPageOpensTheCombustionTemplates) {
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* advanced = ui_testing::FindWindowOf<CConfigAdvancedPage>();
        EXPECT_EQ(advanced->GetTemplateId(), 307u);
        for (const auto& [id, opens] :
             std::vector<std::pair<UINT, std::string>>{{1022, "CCnfgAdvTnbModuleDlg::DoModal 308"},
                                                       {1059, "CCnfgAdvHeatedZonesDlg::DoModal 201"},
                                                       {6026, "CCnfgAdvPeakSettingsDlg::DoModal 217"}}) {
            stand_in::ClearCalls();
            ClickAndSettle(panel, advanced, id);
            EXPECT_EQ(Opened(), std::vector<std::string>{opens});
        }
        stand_in::ClearCalls();
        ClickAndSettle(panel, ui_testing::FindWindowOf<CConfigSystemPage>(), 1050);
        EXPECT_EQ(Opened(), std::vector<std::string>{"CCnfgSysNetworkSettingsDlg::DoModal 149"});
    });
}

void ConfigPagesTest::ExpectSolidsButton(bool installed) {
    Device().SetSolidsModule(installed);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* page = ui_testing::FindWindowOf<CConfigSampleIntroPage>();
        EXPECT_EQ(Shown(panel, page, 1046), installed);
        EXPECT_EQ(Shown(panel, page, 1050), installed);
        EXPECT_TRUE(Shown(panel, page, 1047)) << "Solids/CRDS always";
        EXPECT_TRUE(Shown(panel, page, 1051));
    });
}

TEST_F(ConfigPagesTest, WithoutASolidsModuleTheSolidsButtonIsHidden) {
    ExpectSolidsButton(false);
}

TEST_F(ConfigPagesTest, WithASolidsModuleTheSolidsButtonShows) {
    ExpectSolidsButton(true);
}

TEST_F(ConfigPagesTest, TheAdministrativeSettingsOpenOnlyAfterTheAccessCode) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* system = ui_testing::FindWindowOf<CConfigSystemPage>();
        stand_in::ClearCalls();
        panel.Click(system, 1059);
        auto* access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Click(access, IDCANCEL);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(access); }));
        EXPECT_TRUE(Opened().empty());
        panel.Click(system, 1060);
        access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Type(access, 6019, kAdminCode);
        panel.Click(access, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return !stand_in::CallsOf("CCnfgSysQXAdminSettingsDlg").empty(); }));
        EXPECT_EQ(Opened(), std::vector<std::string>{"CCnfgSysQXAdminSettingsDlg::DoModal 6002"});
    });
}

TEST_F(ConfigPagesTest, PowerSaveIsRefusedWhileASequenceRunsAndStylusNever) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* system = ui_testing::FindWindowOf<CConfigSystemPage>();
        ClickAndSettle(panel, system, 1051);
        ClickAndSettle(panel, system, 1053);
        EXPECT_TRUE(BoxTexts().empty()) << "an applet that cannot start shows nothing";
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetOperationalMode(1); });
        ASSERT_TRUE(panel.WaitUntil([] { return GetGlobalStatus().GetOperationalMode() == 1; }));
        ClickAndSettle(panel, system, 1052);
        ClickAndSettle(panel, system, 1054);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{
                      _T("[E.02.0167] Unable to change Configuration since device is running a Sequence.")});
    });
}

TEST_F(ConfigPagesTest, EnterAndEscapeLeaveThePagesAlone) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        panel.Click(&main, 1009);
        for (CWnd* page : std::vector<CWnd*>{ui_testing::FindWindowOf<CConfigSampleIntroPage>(),
                                             ui_testing::FindWindowOf<CConfigAdvancedPage>(),
                                             ui_testing::FindWindowOf<CConfigSystemPage>()}) {
            for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
                BOOL consumed = FALSE;
                panel.OnGui([&] {
                    MSG msg{};
                    msg.hwnd = page->GetSafeHwnd();
                    msg.message = WM_KEYDOWN;
                    msg.wParam = key;
                    consumed = page->PreTranslateMessage(&msg);
                    page->SendMessage(WM_COMMAND, key == VK_RETURN ? IDOK : IDCANCEL, 0);
                });
                EXPECT_TRUE(consumed);
                EXPECT_TRUE(panel.Exists(page));
            }
        }
        EXPECT_TRUE(Opened().empty());
    });
}

TEST_F(ConfigPagesTest, ThePagesLookAsTheirGoldens) {
    Device().SetSolidsModule(true);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigSampleIntroPage>(), 1,
                     "sample_intro_page.png");
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigAdvancedPage>(), 2,
                     "advanced_page_wet.png");
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigSystemPage>(), 3, "system_page.png");
    });
}

TEST_F(ConfigPagesTest, TheCombustionAdvancedPageLooksAsItsGolden) {
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigAdvancedPage>(), 2,
                     "advanced_page_combustion.png");
    });
}

} // namespace
