// The solids module's screens against DeviceHost and the simulated instrument
// as processes, at a high time scale: an output switched on screen comes
// back in the module's status over the life line, a macro that the module
// cannot finish (its loader never arrives) shows its failure once the device
// has ended the macro's activity, the CRDS screen follows the analyser and
// the Solids-EFC module while it is open (and the device stops polling them
// once it closes), and its set points and macros run on the module and the
// analyser, their failures told once.
#include "operator_panel/maintenance/crds/maint_solids_crds_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/maintenance/solids/maint_solids_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "operator_panel/maintenance/tests/maintenance_e2e_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/status/activity_controller.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
// The CRDS screen's set points and macros, and the activities it and its settings run under.
constexpr UINT kSplitSetPoint = 1281, kFlowSetPoint = 1283, kCrdsSetNow = 1276, kCrdsMacroList = 1303,
               kCrdsMacroGo = 1304;
constexpr int kPulseEntry = 1, kCrdsSettingsActivity = 59, kCrdsActivity = 60;
// The Solids-EFC module: its address, the split and flow set points and its valves (valve 0 the
// lowest bit).
constexpr int kEfcModule = 18, kSplitRegister = 5, kFlowRegister = 7, kValveRegister = 3, kValve0 = 1;
// The solids module and its error word's register.
constexpr int kSolidsModule = 19, kSolidsErrorRegister = 5;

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

    // A number in the simulator's answer to a control request; -1 without it.
    long long ControlNumber(const std::string& request, const std::string& key) const {
        const std::string reply = m_run->Control(request);
        const std::size_t at = reply.find("\"" + key + "\":");
        return at == std::string::npos ? -1 : std::strtoll(reply.c_str() + at + key.size() + 3, nullptr, 10);
    }
    bool Control(const std::string& request) const {
        return m_run->Control(request).find(R"("ok":true)") != std::string::npos;
    }
    // Waits until the device allows the activity, judged on a packet the device sent after the
    // screen's last action: while a screen's request is out the panel holds its messages back,
    // the packets that showed the action's activity among them, so its status may still show the
    // device as it was before the action until they are taken in. A mark, then the module's own
    // word (none) again: the action that follows finds the module as it was.
    bool ActivityFreeAfterAPoll(PanelDriver& panel, int activity) const {
        return ModuleErrorShown(panel, kErrorMarks[0]) && ModuleErrorShown(panel, 0) &&
               ActivityFree(panel, activity);
    }
    // The bytes the device has sent on the analyser's line so far.
    long long CrdsLineBytes() const { return ControlNumber(R"({"command":"status"})", "com2_bytes"); }
    long long Register(int address, int reg) const {
        return ControlNumber(R"({"command":"get_register","address":)" + std::to_string(address) +
                                 R"(,"register":)" + std::to_string(reg) + "}",
                             "value");
    }
    // Waits until an error word written to the solids module reaches the panel's status: the
    // device has polled the module since, and the panel has taken in the packet that says so.
    bool ModuleErrorShown(PanelDriver& panel, WORD word) const {
        return Control(R"({"command":"set_register","address":)" + std::to_string(kSolidsModule) +
                       R"(,"register":)" + std::to_string(kSolidsErrorRegister) + R"(,"value":)" +
                       std::to_string(word) + "}") &&
               panel.WaitUntil([word] { return GetGlobalStatus().GetSolidsModuleErrorMask() == word; },
                               120000);
    }
    // Waits until the device has polled the solids module again: a new error word written to it
    // reaches the panel. The device polls the Solids-EFC module and the analyser right after the
    // solids module in the same cycle, so when a poll is seen the cycle of the one before has ended.
    bool ModulePolledAgain(PanelDriver& panel) {
        m_errorMark = m_errorMark == kErrorMarks[0] ? kErrorMarks[1] : kErrorMarks[0];
        return ModuleErrorShown(panel, m_errorMark);
    }
    // The bytes sent on the analyser's line over two whole poll cycles of the device.
    long long CrdsBytesOverTwoPollCycles(PanelDriver& panel) {
        if (!ModulePolledAgain(panel))
            return -1;
        const long long before = CrdsLineBytes();
        if (!ModulePolledAgain(panel) || !ModulePolledAgain(panel))
            return -1;
        return CrdsLineBytes() - before;
    }

    // Where a macro that showed too little stands, for a failure's text.
    std::string MacroState(PanelDriver& panel) const {
        bool waiting = false;
        panel.OnGui([&] { waiting = IsBusyDialogShown() != FALSE; });
        std::ostringstream state;
        const std::vector<CString> boxes = BoxTexts();
        state << boxes.size() << " boxes (";
        for (const CString& box : boxes)
            state << "\"" << box.ToUtf8() << "\" ";
        state << "), the screen's request " << (waiting ? "unanswered" : "answered") << ", the device "
              << (Executing(kCrdsActivity) ? "still at" : "no longer at") << " the macro, " << CrdsLineBytes()
              << " bytes sent to the analyser";
        return state.str();
    }

    // The scenario is written before the fixture's root exists.
    platform::testing::ScopedTempRoot m_scenarioFolder{"qxctoc-scenario"};
    // Error words of the solids module that mark its polls (neither is the open door).
    static constexpr WORD kErrorMarks[] = {0x0100, 0x0200};
    WORD m_errorMark = 0;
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
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kSolidsActivity));
        Tap(panel, &solids, kTic);
        ASSERT_TRUE(panel.WaitUntil([&] { return Checked(panel, &solids, kLoaderBusy); }, 120000))
            << (BoxTexts().empty() ? "no box" : BoxTexts()[0].ToUtf8());
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }, 120000));
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kSolidsActivity));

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

TEST_F(SolidsEndToEndTest, TheCrdsScreenFollowsTheAnalyserWhileItIsOpenAndItsLineGoesQuietOnceClosed) {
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

        // The device polls the analyser while the screen is open; its polling ends with the
        // screen (its count of starts and stops is back to 0): no more bytes reach the analyser.
        EXPECT_GT(CrdsBytesOverTwoPollCycles(panel), 0);
        panel.Click(crds, IDCANCEL);
        ASSERT_TRUE(Closed(panel, crds));
        EXPECT_EQ(CrdsBytesOverTwoPollCycles(panel), 0);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
    });
}

// The screen's set points reach the Solids-EFC module, and its failure there is told once; the
// sniff runs on the device at the configured split and stores its results without a word on the
// screen; a pulse whose analyser answers every command with an error shows the device's reason.
TEST_F(SolidsEndToEndTest, TheCrdsScreensSetPointsAndMacrosRunOnTheModuleAndTheAnalyser) {
    ASSERT_TRUE(Control(R"({"command":"set_com2_peer","peer":"crds"})"));
    Run(true, [&](PanelDriver& panel, COperatorPanelDlg& main) {
        // Short sniff and pulse times (platform time), and an initial split of its own.
        CTOCCnfgSolidsRingdown ringdown;
        ringdown.nInitialSplitFraction = 7;
        ringdown.ctsSniffDetectTime = CTimeSpanExt::ParseMS(_T("00:20"));
        ringdown.ctsPulseDetectTime = CTimeSpanExt::ParseMS(_T("00:10"));
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kCrdsSettingsActivity));
        MaintAnswer answer;
        panel.OnGui([&] {
            answer =
                SendMaintRequest(_T("SetSolidsRingdownCnfg"), {}, TOC_DT_CNFG_SOLIDS_RINGDOWN, &ringdown);
        });
        ASSERT_FALSE(answer.Failed()) << answer.error.ToUtf8();
        auto* crds = maint_testing::OpenScreen<CMaintSolidsCRDSDlg>(panel, main, kCrdsCaption, 120000);
        ASSERT_NE(crds, nullptr);
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kCrdsActivity));
        platform::ui::ClearMessageBoxLog();

        // The set points in hundredths of a percent in the module's registers.
        panel.Type(crds, kSplitSetPoint, _T("45.5"));
        panel.Type(crds, kFlowSetPoint, _T("20"));
        Tap(panel, crds, kCrdsSetNow);
        EXPECT_TRUE(panel.WaitUntil(
            [&] {
                return Register(kEfcModule, kSplitRegister) == 4550 &&
                       Register(kEfcModule, kFlowRegister) == 2000;
            },
            120000))
            << Register(kEfcModule, kSplitRegister) << " " << Register(kEfcModule, kFlowRegister);

        // The module answers every request with an exception.
        ASSERT_TRUE(Control(R"({"command":"set_faults","device":)" + std::to_string(kEfcModule) +
                            R"(,"exception":4})"));
        Tap(panel, crds, kCrdsSetNow);
        ASSERT_TRUE(panel.WaitUntil([] { return !BoxTexts().empty(); }, 120000));
        ASSERT_TRUE(Control(R"({"command":"clear_faults"})"));
        const CString refused = _T("[E.02.0013] Unable to update Solids Ringdown.\n\rReason(s):\n\r");
        EXPECT_EQ(BoxTexts()[0].Find(refused), 0) << BoxTexts()[0].ToUtf8();
        EXPECT_GT(BoxTexts()[0].GetLength(), refused.GetLength()) << "the module's failure follows";

        // The sniff: the screen's request returns when the device has run it, and the device then
        // holds its results, read at the configured split.
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kCrdsActivity));
        Tap(panel, crds, kCrdsMacroGo);
        CRingdownSniffResultsData sniff;
        ASSERT_TRUE(panel.WaitUntil(
            [&] {
                sniff.CleanUp();
                sniff.strTimeStamp.Empty();
                const MaintAnswer results =
                    SendMaintRequest(_T("GetSniffResultsData"), {}, 0, nullptr, &sniff);
                return !results.Failed() && !sniff.strTimeStamp.IsEmpty();
            },
            120000));
        EXPECT_EQ(sniff.dInitialSplitFraction, 7.0);
        EXPECT_EQ(sniff.dTargetConc, 5000.0);
        EXPECT_FALSE(sniff.lstConcentrations.IsEmpty());
        EXPECT_EQ(Register(kEfcModule, kSplitRegister), 700) << "the sniff's split";
        EXPECT_EQ(Register(kEfcModule, kValveRegister) & kValve0, 0) << "valve 0 closed at the sniff's end";
        ASSERT_EQ(BoxTexts().size(), 1U)
            << "the set points' failure once, nothing for the sniff: " << BoxTexts().back().ToUtf8();

        // The pulse, with the analyser answering "General system error" to everything.
        ASSERT_TRUE(Control(R"({"command":"set_crds_faults","error_code":2000})"));
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kCrdsActivity));
        panel.OnGui(
            [&] { static_cast<CComboBox*>(crds->GetDlgItem(kCrdsMacroList))->SetCurSel(kPulseEntry); });
        Tap(panel, crds, kCrdsMacroGo);
        ASSERT_TRUE(panel.WaitUntil([] { return BoxTexts().size() >= 3; }, 120000)) << MacroState(panel);
        ASSERT_TRUE(Control(R"({"command":"clear_faults"})"));
        // Anything shown after the pulse's boxes would show before the page takes this tap.
        ASSERT_TRUE(ActivityFreeAfterAPoll(panel, kCrdsActivity));
        Tap(panel, crds, kCommandGo);
        EXPECT_TRUE(panel.WaitUntil([&] { return !TextOf(panel, crds, kResponse).IsEmpty(); }, 120000));
        const std::vector<CString> boxes = BoxTexts();
        ASSERT_EQ(boxes.size(), 3U) << boxes.back().ToUtf8();
        const CString reason = _T("Solids-CRDS _Pulse_GetBufferFirst command failed.");
        EXPECT_EQ(boxes[1], reason);
        EXPECT_EQ(boxes[2], _T("Unable to send Macro.\n\rReason(s):\n\r") + reason);
    });
}

} // namespace
