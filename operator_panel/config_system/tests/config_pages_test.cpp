// The Config tab's Sample Intro, Advanced and System pages on the fake
// device: every button (picture and label) behind the page's right, the
// templates that the oxidation mode chooses, the access code before the
// administrative settings, the running check of Power Save, the keys that
// never end a page, and each page's picture.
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
#include "operator_panel/config_dialogs/solids_dlg.h"
#include "operator_panel/config_dialogs/solids_ringdown_dlg.h"
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"
#include "operator_panel/config_dialogs/tnb_module_dlg.h"
#include "operator_panel/config_dialogs/xyz_as_dlg.h"
#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"
#include "operator_panel/config_system/dialogs/date_time_dlg.h"
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"
#include "operator_panel/config_system/dialogs/network_settings_dlg.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/records/enums.h"

#include <QImage>

#include <functional>
#include <vector>

namespace {

using panel_testing::PanelDriver;

// What a button opens: a dialog found by its class (and, where the
// oxidation mode chooses the template, by a control that only that template
// has).
struct Opens {
    // Returns null while no such window is open, so it serves to wait for the opening as well as
    // for the closing.
    std::function<CWnd*()> find;
    // Asked only of a window that find() has returned.
    std::function<bool(CWnd&)> isTemplate;
};

// With ownControl 0 either template passes. Otherwise the control's presence has to equal hasIt:
// with 1119 and false, a heated zones dialog without that control gives false == false and passes,
// while the combustion template gives true == false and fails.
template <class Dialog> Opens Real(UINT ownControl = 0, bool hasIt = true) {
    Opens opens;
    // Searches anew on each call, so an entry built before the panel starts still finds a window
    // that opens much later.
    opens.find = [] { return ui_testing::FindWindowOf<Dialog>(); };
    // Captured by value, because the function outlives this call inside the tables below.
    opens.isTemplate = [ownControl, hasIt](CWnd& dialog) {
        return ownControl == 0 || (dialog.GetDlgItem(static_cast<int>(ownControl)) != nullptr) == hasIt;
    };
    return opens;
}

// The TC furnace's offset: only the combustion template of the heated zones has it.
constexpr UINT kFurnaceOffset = 1119;
// The TC/TNb peak start: only the combustion template of the peak settings has it.
constexpr UINT kTcPeakStart = 1067;

// A button: its picture and label ids and what it opens.
struct Button {
    // The picture and the label are two controls with the same effect, so each is clicked on its
    // own.
    UINT picture;
    UINT label;
    Opens opens;
};

const std::vector<Button> kSampleIntroButtons{
    {1039, 1045, Real<CCnfgSIRotaryASDlg>()},       {1014, 1015, Real<CCnfgSIXYZASDlg>()},
    {1041, 1042, Real<CCnfgSISipperDlg>()},         {1043, 1048, Real<CCnfgSIManualSyringeDlg>()},
    {1044, 1049, Real<CCnfgSIAtLineASDlg>()},       {1046, 1050, Real<CCnfgSISolidsDlg>()},
    {1047, 1051, Real<CCnfgSISolidsRingdownDlg>()},
};
// Ids count only within their own window: 1119 is a label on this page and also the furnace offset
// inside the heated zones dialog. The TNb button, 1022, is left out because wet chemistry hides
// it; the combustion test opens it.
const std::vector<Button> kAdvancedWetButtons{
    {1020, 1021, Real<CCnfgAdvSyringePumpDlg>()},
    {1054, 1053, Real<CCnfgAdvCO2DetectorDlg>()},
    {1059, 1060, Real<CCnfgAdvHeatedZonesDlg>(kFurnaceOffset, false)},
    {6025, 6026, Real<CCnfgAdvPeakSettingsDlg>(kTcPeakStart, false)},
    {1098, 1097, Real<CCnfgAdvDrainSettingsDlg>()},
    {1118, 1119, Real<CCnfgAdvRWRBSettingsDlg>()},
    {1024, 1025, Real<CCnfgAdvCO2TrapDlg>()},
    {1018, 1019, Real<CCnfgAdvPOCModuleDlg>()},
    {1207, 1062, Real<CCnfgAdvEPCEFCModuleDlg>()},
};
// clang-format off
const std::vector<Button> kSystemButtons{
    {1041, 1047, Real<CCnfgSysLIMSSettingsDlg>()},
    {1044, 1050, Real<CCnfgSysNetworkSettingsDlg>()},
    {1042, 1048, Real<CCnfgSysDateTimeDlg>()},
    {1057, 1058, Real<CCnfgSysDtsSettingsDlg>()},
    {1061, 1062, Real<CCnfgSysCSVSettingsDlg>()},
};
// clang-format on

constexpr DWORD kSampleIntroRight = 0x80000;
// The page rights are single bits, so one can be taken away while the others stay.
constexpr DWORD kAdvancedRight = 0x100000;
constexpr DWORD kSystemRight = 0x200000;

// The pages exist once the panel is logged in and are found by class. Two kinds of click are used:
// ExpectOpens() clicks and then waits for a dialog, while ClickAndSettle() runs the handler to its
// end, for clicks that should bring at most a box. Anything the pages are built from, such as the
// oxidation mode or the solids module, is set on the device before RunLoggedIn().
class ConfigPagesTest : public panel_testing::PanelFixture {
protected:
    // A click of the control, handled before this returns (only for what
    // opens no dialog; boxes are answered at once).
    static void ClickAndSettle(PanelDriver& panel, CWnd* page, UINT id) {
        // SendMessage returns only when the page has handled the command, so the box log can be
        // read straight afterwards. A handler that opened a modal dialog would hold this call
        // until the dialog closed.
        panel.OnGui([&] {
            CWnd* control = page->GetDlgItem(static_cast<int>(id));
            // The same message that a static control sends its parent when clicked. With an id the
            // page does not have, it is still sent, with a null window handle.
            page->SendMessage(
                WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                reinterpret_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : nullptr));
        });
    }
    // Changes the rights of the logged-in user in place, without a new login. They stay as set
    // until the next call, so a caller that needs full rights has to put them back.
    static void SetRights(PanelDriver& panel, DWORD rights) {
        panel.OnGui([rights] { SetCurrentUserRights(rights); });
    }
    // A click of the control with the right: its dialog opens (with the
    // template expected) and is cancelled.
    static void ExpectOpens(PanelDriver& panel, CWnd* page, UINT id, const Opens& opens) {
        panel.Click(page, id);
        CWnd* dialog = nullptr;
        // The window exists before it is shown, so both are waited for; a click sent too early
        // could reach a dialog that is not ready. The pointer found here is used by the steps
        // below, hence the assertion.
        ASSERT_TRUE(panel.WaitUntil([&] {
            dialog = opens.find();
            return dialog != nullptr && dialog->IsWindowVisible();
        })) << id;
        bool isTemplate = false;
        // The dialog's controls are looked up on the GUI thread, which owns them.
        panel.OnGui([&] { isTemplate = opens.isTemplate(*dialog); });
        EXPECT_TRUE(isTemplate) << id;
        panel.Click(dialog, IDCANCEL);
        // Waits until the dialog is gone. Otherwise the next search for the same class, for the
        // label after the picture, could find the old window and pass without a new one.
        EXPECT_TRUE(panel.WaitUntil([&] { return opens.find() == nullptr; })) << id;
    }
    // Each button, by picture and by label, opens its dialog with the right;
    // without it the refusal names the verb and nothing opens.
    static void ExpectButtons(PanelDriver& panel, CWnd* page, const std::vector<Button>& buttons, DWORD right,
                              const CString& refusal) {
        for (const Button& button : buttons) {
            for (const UINT id : {button.picture, button.label}) {
                // Full rights are restored each time round, because the previous pass ended with
                // the page's right removed.
                SetRights(panel, ~0u);
                ExpectOpens(panel, page, id, button.opens);
                // Cleared after the dialog has opened and closed, so that the log holds only what
                // the refused click brings.
                platform::ui::ClearMessageBoxLog();
                // Only this page's bit is cleared, so the refusal has to come from that right and
                // not from another. For the System page, 0x200000 is removed and all other bits
                // stay set.
                SetRights(panel, ~right);
                ClickAndSettle(panel, page, id);
                CWnd* opened = nullptr;
                panel.OnGui([&] { opened = button.opens.find(); });
                EXPECT_EQ(opened, nullptr) << id << " without the right";
                // The whole log is compared with a single text: a second box or a different
                // wording fails as well, and trailing blanks count.
                EXPECT_EQ(BoxTexts(), std::vector<CString>{refusal}) << id;
            }
        }
    }
    // Reads the control's own style instead of IsWindowVisible, which is also false while a parent
    // is hidden. The answer therefore does not depend on which tab is in front. A control that the
    // template lacks counts as not shown.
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
    // The tab number has to belong to the page passed in: 1 for Sample Intro, 2 for Advanced, 3
    // for System. The page is brought to the front in one GUI call and grabbed in a later one, so
    // the picture is taken after the selection has finished.
    void ExpectGolden(PanelDriver& panel, COperatorPanelDlg& main, CDialog* page, int tab, const char* name) {
        panel.Click(&main, 1009);
        panel.OnGui([&] { main.GetConfigTabs().SelectPage(tab); });
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(*page); });
        // The comparison needs no window, so it runs outside the GUI call on the picture already
        // taken.
        ui_testing::GoldenFolder(CONFIG_GOLDEN_DIR).ExpectPng(name, picture);
    }
};

TEST_F(ConfigPagesTest, InWetChemistryEveryButtonOpensItsDialogOnlyWithThePagesRight) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        // The refusal is compared character by character, including the blank at its end, and each
        // page names its own settings in it.
        ExpectButtons(panel, ui_testing::FindWindowOf<CConfigSampleIntroPage>(), kSampleIntroButtons,
                      kSampleIntroRight,
                      _T("[E.02.0180] You are not authorized to modify sample-intro device configuartion. "));
        auto* advanced = ui_testing::FindWindowOf<CConfigAdvancedPage>();
        // The Advanced page has a template for each oxidation mode: 305 here, 307 in combustion.
        EXPECT_EQ(advanced->GetTemplateId(), 305u);
        EXPECT_FALSE(Shown(panel, advanced, 1022)) << "no TNb module in wet chemistry";
        ExpectButtons(panel, advanced, kAdvancedWetButtons, kAdvancedRight,
                      _T("[E.02.0180] You are not authorized to modify config-advanced settings. "));
        ExpectButtons(panel, ui_testing::FindWindowOf<CConfigSystemPage>(), kSystemButtons, kSystemRight,
                      _T("[E.02.0180] You are not authorized to modify config-system settings. "));
    });
}

TEST_F(ConfigPagesTest, InCombustionTheAdvancedPageOpensTheCombustionTemplates) {
    // Set before the login, because the Advanced page takes its template from the mode when it is
    // created.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* advanced = ui_testing::FindWindowOf<CConfigAdvancedPage>();
        EXPECT_EQ(advanced->GetTemplateId(), 307u);
        // Only the buttons whose result depends on the mode: the TNb module, shown here, and the
        // two dialogs that must now contain the control they lack in wet chemistry. The rights are
        // those of the login, as ExpectOpens() does not set them.
        for (const auto& [id, opens] :
             std::vector<std::pair<UINT, Opens>>{{1022, Real<CCnfgAdvTnbModuleDlg>()},
                                                 {1059, Real<CCnfgAdvHeatedZonesDlg>(kFurnaceOffset, true)},
                                                 {6026, Real<CCnfgAdvPeakSettingsDlg>(kTcPeakStart, true)}})
            ExpectOpens(panel, advanced, id, opens);
        // A System page button opens its usual dialog in this mode too.
        ExpectOpens(panel, ui_testing::FindWindowOf<CConfigSystemPage>(), 1050,
                    Real<CCnfgSysNetworkSettingsDlg>());
    });
}

// The module is set before the login, so each state needs a panel of its own; that is why two
// tests call this with opposite values. The Solids picture and label have to follow the module,
// while the Solids/CRDS pair shows in both cases.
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

// The button is tried twice, through its picture, 1059, and through its label, 1060. The first
// time the access dialog is cancelled and the settings must not appear; the second time the code
// is entered and they must.
TEST_F(ConfigPagesTest, TheAdministrativeSettingsOpenOnlyAfterTheAccessCode) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* system = ui_testing::FindWindowOf<CConfigSystemPage>();
        panel.Click(system, 1059);
        auto* access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Click(access, IDCANCEL);
        // The access dialog has to be gone before the search below, or a missing settings window
        // would prove nothing.
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(access); }));
        CWnd* settings = nullptr;
        // A plain look, not a wait: no settings window may exist at this point.
        panel.OnGui([&] { settings = ui_testing::FindWindowOf<CCnfgSysQXAdminSettingsDlg>(); });
        EXPECT_EQ(settings, nullptr);
        panel.Click(system, 1060);
        // A new access dialog is expected, since the cancelled one has been destroyed; the old
        // pointer must not be used again.
        access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Type(access, 6019, kAdminCode);
        panel.Click(access, IDOK);
        // The settings open as a result of the accepted code, some time after the click, so they
        // are waited for.
        settings = panel.WaitForWindow<CCnfgSysQXAdminSettingsDlg>();
        ASSERT_NE(settings, nullptr);
        panel.Click(settings, IDCANCEL);
        EXPECT_TRUE(panel.WaitUntil([&] { return !panel.Exists(settings); }));
    });
}

TEST_F(ConfigPagesTest, PowerSaveIsRefusedWhileASequenceRunsAndStylusNever) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* system = ui_testing::FindWindowOf<CConfigSystemPage>();
        // With no sequence running, neither click may bring a box.
        ClickAndSettle(panel, system, 1051);
        ClickAndSettle(panel, system, 1053);
        EXPECT_TRUE(BoxTexts().empty()) << "an applet that cannot start shows nothing";
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetOperationalMode(1); });
        // The device's new status reaches the panel with a delay. Clicking before the panel's own
        // copy shows mode 1 would test the idle case again.
        ASSERT_TRUE(panel.WaitUntil([] { return GetGlobalStatus().GetOperationalMode() == 1; }));
        ClickAndSettle(panel, system, 1052);
        ClickAndSettle(panel, system, 1054);
        // Two clicks, but exactly one box: one of the two buttons is refused during a sequence and
        // the other is not.
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{
                      _T("[E.02.0167] Unable to change Configuration since device is running a Sequence.")});
    });
}

TEST_F(ConfigPagesTest, EnterAndEscapeLeaveThePagesAlone) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        panel.Click(&main, 1009);
        // The three pages are checked in turn in the same session, so a page closed by one key
        // would be missed at the next check.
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
                    // Two ways to end a dialog are tried. The key goes through
                    // PreTranslateMessage, which has to report it as consumed. The command that
                    // the key would produce is then sent directly, past that filter, and must not
                    // close the page either.
                    consumed = page->PreTranslateMessage(&msg);
                    page->SendMessage(WM_COMMAND, key == VK_RETURN ? IDOK : IDCANCEL, 0);
                });
                EXPECT_TRUE(consumed);
                // Checked after each key, so a failure belongs to the key just sent.
                EXPECT_TRUE(panel.Exists(page));
            }
        }
    });
}

TEST_F(ConfigPagesTest, ThePagesLookAsTheirGoldens) {
    // With the module installed the Solids button is part of the Sample Intro picture; without it
    // the picture would differ from the golden.
    Device().SetSolidsModule(true);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigSampleIntroPage>(), 1,
                     "sample_intro_page.png");
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigAdvancedPage>(), 2,
                     "advanced_page_wet.png");
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigSystemPage>(), 3, "system_page.png");
    });
}

// A test of its own, because the mode is fixed before the login and one session shows only one of
// the two Advanced templates.
TEST_F(ConfigPagesTest, TheCombustionAdvancedPageLooksAsItsGolden) {
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        ExpectGolden(panel, main, ui_testing::FindWindowOf<CConfigAdvancedPage>(), 2,
                     "advanced_page_combustion.png");
    });
}

} // namespace
