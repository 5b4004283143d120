// The solids module's screens against DeviceHost and the simulated instrument
// as processes, at a high time scale: an output switched on screen comes
// back in the module's status over the life line, a macro that the module
// cannot finish (its loader never arrives) shows its failure once the device
// has ended the macro's activity, and the CRDS screen follows the analyser
// and the Solids-EFC module while it is open.
#include "operator_panel/maintenance/crds/maint_solids_crds_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/maintenance/solids/maint_solids_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "operator_panel/maintenance/tests/maintenance_e2e_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/activity_controller.h"

#include <fstream>
#include <sstream>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::PanelDriver;

constexpr UINT kSolidsCaption = 1198, kTic = 1175, kLoaderBusy = 1205, kMacroList = 1195, kGo = 1196;
constexpr int kPowerUpActivity = 6, kActivateActivity = 7, kSolidsActivity = 46;
// Output #1: its pair of radios and its bit in the module's status.
constexpr UINT kOutput1On = 1187, kOutput1Off = 1182;
constexpr WORD kOutput1Bit = 0x0100;
// The CRDS screen: status indicators, commands and their answer.
constexpr UINT kCrdsCaption = 1199, kReady = 1294, kMeasuring = 1295, kGasFlowing = 1299,
               kPressureLocked = 1300, kErrorEntries = 1296, kCommandList = 1291, kCommandGo = 1292,
               kResponse = 1293, kErrorWord = 1290;
// The macro list's third entry, "Go to Standby": it waits for the loader to stop.
constexpr int kStandbyEntry = 2;

class SolidsEndToEndTest : public maint_testing::MaintenanceDeviceFixture {
protected:
    void SetUp() override {
        // The shipped scenario with a loader whose moves take an hour: a move started on
        // screen is still under way when a macro waits for the loader (30 s at most).
        std::ifstream shipped(QXCTOC_SHIPPED_SCENARIO);
        std::stringstream text;
        text << shipped.rdbuf();
        std::string scenario = text.str();
        const std::size_t open = scenario.find('{');
        ASSERT_NE(open, std::string::npos);
        scenario.insert(open + 1, R"( "solids": { "loaderMoveTime": 3600 },)");
        ASSERT_TRUE(m_scenarioFolder.Ok());
        const std::string path = (m_scenarioFolder.Path() / "stuck_loader.json").string();
        std::ofstream(path) << scenario;
        m_scenario = path;
        MaintenanceDeviceFixture::SetUp();
    }
    // Logged in as the administrator with a configuration active that makes the module the
    // sample introduction (and, `withCrds`, its gas go to the CRDS analyser): the device polls
    // the module (and the analyser) only then.
    void Run(bool withCrds, const std::function<void(PanelDriver&, COperatorPanelDlg&)>& script) {
        MaintenanceDeviceFixture::Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
            ASSERT_TRUE(ActivityFree(panel, kPowerUpActivity));
            TOCConfigStruct config;
            config.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
            config.strName = _T("Solids intro");
            config.siActvIntroDevice = SI_SOLIDS;
            config.bWithSolidsCRDS = withCrds ? 1 : 0;
            MaintAnswer answer;
            panel.OnGui([&] { answer = SendMaintRequest(_T("CreateConfig"), {}, TOC_DT_CONFIG, &config); });
            ASSERT_FALSE(answer.Failed()) << answer.error.ToUtf8();
            // The power-up may be marked only after the panel first found the device free: a
            // refused activation is made again once it has ended.
            for (int attempt = 0; attempt < 5; ++attempt) {
                ASSERT_TRUE(ActivityFree(panel, kActivateActivity));
                panel.OnGui([&] {
                    answer = SendMaintRequest(_T("SetActiveConfig"), {config.strName, {}, {}, {}, {}});
                });
                if (!answer.Failed())
                    break;
                panel.WaitUntil([] { return false; }, 2000);
            }
            ASSERT_FALSE(answer.Failed()) << answer.error.ToUtf8();
            platform::ui::ClearMessageBoxLog();
            script(panel, main);
        });
    }
    void RunSolids(const std::function<void(PanelDriver&, CMaintSolidsDlg&)>& script) {
        Run(false, [&](PanelDriver& panel, COperatorPanelDlg& main) {
            auto* solids = maint_testing::OpenScreen<CMaintSolidsDlg>(panel, main, kSolidsCaption, 120000);
            ASSERT_NE(solids, nullptr);
            // The module's status has come over the life line (it always shows the loader's place
            // or its move).
            ASSERT_TRUE(panel.WaitUntil([] { return ModuleStatus() != 0; }, 120000));
            script(panel, *solids);
        });
    }
    static WORD ModuleStatus() { return GetGlobalStatus().GetSolidsModuleStatusMAsk(); }

    // The scenario is written before the fixture's root exists.
    platform::testing::ScopedTempRoot m_scenarioFolder{"qxctoc-scenario"};
};

TEST_F(SolidsEndToEndTest, AnOutputSwitchedOnScreenComesBackInTheModulesStatus) {
    RunSolids([&](PanelDriver& panel, CMaintSolidsDlg& solids) {
        const bool wasOn = (ModuleStatus() & kOutput1Bit) != 0;
        const UINT turnTo = wasOn ? kOutput1Off : kOutput1On;
        const auto switched = [&] { return ((ModuleStatus() & kOutput1Bit) != 0) != wasOn; };
        // A change the device refused while a start-up activity still ran is made again once it ended.
        for (int attempt = 0; attempt < 3 && !switched(); ++attempt) {
            ASSERT_TRUE(ActivityFree(panel, kSolidsActivity));
            platform::ui::ClearMessageBoxLog();
            TapRadio(panel, &solids, turnTo);
            panel.WaitUntil([&] { return switched() || !BoxTexts().empty(); }, 30000);
        }
        ASSERT_TRUE(switched()) << "status " << ModuleStatus() << ", "
                                << (BoxTexts().empty() ? "no box" : BoxTexts()[0].ToUtf8());
        EXPECT_TRUE(panel.WaitUntil([&] { return Checked(panel, &solids, turnTo); }));
        EXPECT_FALSE(Checked(panel, &solids, turnTo == kOutput1On ? kOutput1Off : kOutput1On));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
    });
}

TEST_F(SolidsEndToEndTest, AMacroTheModuleCannotFinishShowsItsFailureOnceTheActivityEnds) {
    RunSolids([&](PanelDriver& panel, CMaintSolidsDlg& solids) {
        ASSERT_TRUE(ActivityFree(panel, kSolidsActivity));
        Tap(panel, &solids, kTic);
        ASSERT_TRUE(panel.WaitUntil([&] { return Checked(panel, &solids, kLoaderBusy); }, 120000))
            << (BoxTexts().empty() ? "no box" : BoxTexts()[0].ToUtf8());
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }, 120000));
        ASSERT_TRUE(ActivityFree(panel, kSolidsActivity));

        panel.OnGui(
            [&] { static_cast<CComboBox*>(solids.GetDlgItem(kMacroList))->SetCurSel(kStandbyEntry); });
        Tap(panel, &solids, kGo);
        ASSERT_TRUE(panel.WaitUntil([&] { return solids.MacroRunning(); }, 30000));
        // The loader's time-out ends the macro on the device; its reason reaches the screen.
        ASSERT_TRUE(panel.WaitUntil([] { return !BoxTexts().empty(); }, 120000));
        const std::vector<CString> boxes = BoxTexts();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].Find(_T("[E.03.0504] Unable to Run Macro.\n\rReason(s):")), 0)
            << boxes[0].ToUtf8();
        EXPECT_NE(boxes[0].Find(_T("Loader")), -1) << boxes[0].ToUtf8();
        EXPECT_TRUE(panel.WaitUntil([&] { return !solids.MacroRunning(); }));
        CString reason;
        EXPECT_EQ(CanPerformActivity(kSolidsActivity, reason), 0) << reason.ToUtf8();
        bool goEnabled = false;
        EXPECT_TRUE(panel.WaitUntil([&] {
            panel.OnGui([&] { goEnabled = solids.GetDlgItem(kGo)->IsWindowEnabled() != FALSE; });
            return goEnabled;
        }));
    });
}

TEST_F(SolidsEndToEndTest, TheCrdsScreenFollowsTheAnalyserWhileItIsOpen) {
    // The secondary line's peer is the analyser before the configuration takes the line for it.
    ASSERT_NE(m_run->Control(R"({"command":"set_com2_peer","peer":"crds"})").find(R"("ok":true)"),
              std::string::npos);
    Run(true, [&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* crds = maint_testing::OpenScreen<CMaintSolidsCRDSDlg>(panel, main, kCrdsCaption, 120000);
        ASSERT_NE(crds, nullptr);
        // The analyser runs: ready, measuring, gas flowing and pressure locked, no error.
        for (const UINT on : {kReady, kMeasuring, kGasFlowing, kPressureLocked})
            EXPECT_TRUE(panel.WaitUntil([&] { return Checked(panel, crds, on); }, 120000)) << on;
        EXPECT_FALSE(Checked(panel, crds, kErrorEntries));
        // An error word set in the Solids-EFC module shows in hex on the next polls.
        ASSERT_NE(m_run->Control(R"({"command":"set_register","address":18,"register":4,"value":42})")
                      .find(R"("ok":true)"),
                  std::string::npos);
        EXPECT_TRUE(
            panel.WaitUntil([&] { return TextOf(panel, crds, kErrorWord) == CString(_T("0x2a")); }, 120000))
            << TextOf(panel, crds, kErrorWord).ToUtf8();
        // "_Instr_GetStatus" answers the analyser's status word (ready, measuring, data, gas
        // flowing, pressure locked: 0xe3), its closing CR shown as a mark.
        panel.OnGui([&] {
            auto* list = static_cast<CComboBox*>(crds->GetDlgItem(kCommandList));
            list->SetCurSel(list->FindStringExact(-1, _T("16: _Instr_GetStatus")));
        });
        Tap(panel, crds, kCommandGo);
        EXPECT_TRUE(panel.WaitUntil([&] { return !TextOf(panel, crds, kResponse).IsEmpty(); }, 120000));
        EXPECT_EQ(TextOf(panel, crds, kResponse), CString(_T("227<CR>")));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
    });
}

} // namespace
