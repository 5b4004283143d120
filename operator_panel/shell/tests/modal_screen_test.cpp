// The panel's modal dialogs hold the screen as the operator meets them, the
// taps given as the touch screen gives them (on a display server through
// the server): with a dialog of the Advanced configuration up, taps on
// another of the page's buttons and on a page button reach nothing; a box
// opened from Switch User holds that dialog likewise; and with a
// Maintenance dialog up the Config page cannot be switched to, so that once
// it is, no dialog of Maintenance is left on the screen.
#include "operator_panel/config_dialogs/co2_detector_dlg.h"
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"
#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/screen.h"

#include <atomic>
#include <memory>

namespace {

using panel_testing::PanelDriver;

constexpr UINT kConfigButton = 1009;
constexpr UINT kMaintButton = 1010;
constexpr UINT kSwitchUserButton = 1012;
// The Advanced page's CO2 Detector and Syringe Pump pictures.
constexpr UINT kCO2Detector = 1054;
constexpr UINT kSyringePump = 1020;
// The Maintenance page's Diagnostic Tests picture.
constexpr UINT kDiagnosticTests = 1032;

class ModalScreenTest : public panel_testing::PanelFixture {
protected:
    // A touch at the middle of a control, through the screen.
    static void Touch(PanelDriver& panel, CWnd& window, UINT id) {
        CRect place;
        panel.OnGui([&] { window.GetDlgItem(static_cast<int>(id))->GetWindowRect(&place); });
        ui_testing::TouchScreen(place.CenterPoint());
    }
    static bool Enabled(PanelDriver& panel, CWnd& window) {
        bool enabled = false;
        panel.OnGui([&] { enabled = window.IsWindowEnabled() != FALSE; });
        return enabled;
    }
    template <class Dialog> static bool Gone(PanelDriver& panel) {
        return panel.WaitUntil([] { return ui_testing::FindWindowOf<Dialog>() == nullptr; });
    }
    template <class Dialog> static bool Exists(PanelDriver& panel) {
        bool exists = false;
        panel.OnGui([&] { exists = ui_testing::FindWindowOf<Dialog>() != nullptr; });
        return exists;
    }
    static int PageOf(PanelDriver& panel, COperatorPanelDlg& main) {
        int page = -1;
        panel.OnGui([&] { page = main.GetSelectedPage(); });
        return page;
    }
    static void AnswerBoxes() {
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
    }
};

TEST_F(ModalScreenTest, ADialogAndItsBoxHoldThePanelAndNoDialogOutlivesItsPage) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // Config, Advanced, CO2 Detector.
        Touch(panel, main, kConfigButton);
        ASSERT_TRUE(panel.WaitUntil([&] { return main.GetSelectedPage() == COperatorPanelDlg::kConfig; }));
        CConfigAdvancedPage* advanced = nullptr;
        panel.OnGui([&] {
            CPageTabCtrl& tabs = main.GetConfigTabs();
            for (int i = 0; i < tabs.GetPageCount() && advanced == nullptr; ++i) {
                advanced = dynamic_cast<CConfigAdvancedPage*>(tabs.GetPage(i));
                if (advanced != nullptr)
                    tabs.SelectPage(i);
            }
        });
        ASSERT_NE(advanced, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return advanced->IsWindowVisible() != FALSE; }));
        Touch(panel, *advanced, kCO2Detector);
        auto* detector = panel.WaitForWindow<CCnfgAdvCO2DetectorDlg>();
        ASSERT_NE(detector, nullptr);
        EXPECT_FALSE(Enabled(panel, main));
        // The Syringe Pump and the Maintenance page behind the dialog take
        // nothing; the dialog's Cancel, tapped after them, ends it.
        Touch(panel, *advanced, kSyringePump);
        Touch(panel, main, kMaintButton);
        Touch(panel, *detector, IDCANCEL);
        ASSERT_TRUE(Gone<CCnfgAdvCO2DetectorDlg>(panel));
        EXPECT_FALSE(Exists<CCnfgAdvSyringePumpDlg>(panel));
        EXPECT_EQ(PageOf(panel, main), COperatorPanelDlg::kConfig);
        EXPECT_TRUE(Enabled(panel, main));

        // Switch User, and the box of its refused login held open: the
        // dialog's Cancel takes nothing until the box has gone.
        const auto boxUp = std::make_shared<std::atomic<bool>>(false);
        platform::ui::SetMessageBoxScript([boxUp](const platform::ui::MessageBoxRecord&) {
            *boxUp = true;
            return std::optional<int>();
        });
        Touch(panel, main, kSwitchUserButton);
        auto* switchUser = panel.WaitForWindow<CSwitchUserDlg>();
        ASSERT_NE(switchUser, nullptr);
        Touch(panel, *switchUser, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return boxUp->load(); }));
        EXPECT_FALSE(Enabled(panel, *switchUser));
        Touch(panel, *switchUser, IDCANCEL);
        POINT boxButton{};
        panel.OnGui([&] { boxButton = ui_testing::FirstButtonOf(ui_testing::ShownMessageBox()); });
        ui_testing::TouchScreen(boxButton);
        ASSERT_TRUE(panel.WaitUntil([&] { return switchUser->IsWindowEnabled() != FALSE; }));
        EXPECT_TRUE(Exists<CSwitchUserDlg>(panel)) << "the Cancel under the box reached it";
        AnswerBoxes();
        Touch(panel, *switchUser, IDCANCEL);
        ASSERT_TRUE(Gone<CSwitchUserDlg>(panel));

        // Maintenance, Diagnostic Tests: Config cannot be switched to while
        // it is up; after its Close, Config shows and nothing of Maintenance.
        Touch(panel, main, kMaintButton);
        ASSERT_TRUE(panel.WaitUntil([&] { return main.GetSelectedPage() == COperatorPanelDlg::kMaint; }));
        CMaintPage* maint = nullptr;
        panel.OnGui([&] { maint = ui_testing::FindWindowOf<CMaintPage>(); });
        ASSERT_NE(maint, nullptr);
        Touch(panel, *maint, kDiagnosticTests);
        auto* diagnostics = panel.WaitForWindow<CMaintDiagTestsDlg>();
        ASSERT_NE(diagnostics, nullptr);
        Touch(panel, main, kConfigButton);
        Touch(panel, *diagnostics, IDOK);
        ASSERT_TRUE(Gone<CMaintDiagTestsDlg>(panel));
        EXPECT_EQ(PageOf(panel, main), COperatorPanelDlg::kMaint);
        Touch(panel, main, kConfigButton);
        ASSERT_TRUE(panel.WaitUntil([&] { return main.GetSelectedPage() == COperatorPanelDlg::kConfig; }));
        EXPECT_FALSE(Exists<CMaintDiagTestsDlg>(panel));
    });
}

} // namespace
