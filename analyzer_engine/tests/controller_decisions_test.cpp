// The controller's choices: the chamber for a starting machine, the status
// screen's buttons, and whether a machine may let the other one process in
// parallel in combustion mode.
#include <gtest/gtest.h>

#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/controller_gui.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "controller_test_support.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/status/status_struct.h"

namespace engine_test {
namespace {

using Controller = CStateMachineController1;

// The tests store methods and replicate numbers in the run-parameter singleton, so it is released
// after each test, ahead of the base clean-up, to keep them from reaching the next one.
class ControllerDecisionsTest : public ControllerTest {
protected:
    void TearDown() override {
        CTOCActiveRunParamsHandler::Release();
        ControllerTest::TearDown();
    }
};

// No machine is started here: the choice is made from the oxidation mode, the enabled chambers,
// and the thread flag and chamber of each machine, all of which the test sets directly.
TEST_F(ControllerDecisionsTest, ChamberForAStartingMachine) {
    struct Case {
        int oxidationMode;
        bool enabled1, enabled2;
        bool active1, active2;
        int chamber1, chamber2; // chambers of the running machines
        int expected;
    };
    // In mode 1 with no machine running, the first enabled chamber is chosen. With one running,
    // the other chamber is chosen if enabled, else the running machine's own: chamber 1 in use
    // gives 2, or 1 again when 2 is disabled. The answer is 0 when no chamber is enabled, when
    // both machines run, or when the running machine has chamber 0. Mode 2 gives 1 even with both
    // chambers disabled, and mode 3 gives 0.
    const Case cases[] = {
        {1, true, true, false, false, 0, 0, 1},   {1, false, true, false, false, 0, 0, 2},
        {1, false, false, false, false, 0, 0, 0}, {1, true, true, true, false, 1, 0, 2},
        {1, true, false, true, false, 1, 0, 1},   {1, true, true, true, false, 2, 0, 1},
        {1, false, true, true, false, 2, 0, 2},   {1, true, true, false, true, 0, 1, 2},
        {1, true, true, true, false, 0, 0, 0},    {1, true, true, true, true, 1, 2, 0},
        {2, false, false, true, true, 1, 1, 1},   {3, true, true, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << c.oxidationMode << " enabled " << c.enabled1 << c.enabled2 << " active "
                     << c.active1 << c.active2 << " chambers " << c.chamber1 << c.chamber2);
        // Each input is written on every pass, so no row depends on what the one before it left
        // behind.
        SetOxidationMode(c.oxidationMode);
        EnableChambers(c.enabled1, c.enabled2);
        Machine(1).SetChamberID(c.chamber1);
        Machine(2).SetChamberID(c.chamber2);
        RunFlags::machineThreadActive[1].store(c.active1);
        RunFlags::machineThreadActive[2].store(c.active2);
        EXPECT_EQ(c.expected, Controller::GetChamberIDToUseBySM());
    }
    // The thread flags are shared by the whole program and no thread is there to clear them, so
    // the test does it.
    RunFlags::machineThreadActive[1].store(false);
    RunFlags::machineThreadActive[2].store(false);
    // The last row left mode 3, which also answers 0. Going back to mode 1 first makes the missing
    // configuration the reason for the 0 below.
    SetOxidationMode(1);
    CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
    EXPECT_EQ(0, Controller::GetChamberIDToUseBySM()) << "no active configuration";
}

// Assign works on its inputs alone, so no fixture is needed. A machine in state 48 takes both
// buttons and becomes primary. With two chambers in use, each button gets the machine in its
// chamber: chambers 2 and 1 give machines 2 and 1. With one chamber, button 1 has code 0 and gets
// the preparing machine, button 2 the other: states 31 and 14 give machines 2 and 1. If both
// machines prepare or neither does, both buttons get 0.
TEST(ControllerGuiTest, StatusScreenButtons) {
    // The primary machine follows the states too. In the single-chamber rows a machine past
    // preparation wins over a preparing one (31 and 14 give 1), but a preparing one wins over a
    // waiting one (2 and 14 give 2).
    struct Case {
        const char* what;
        controller_gui::Inputs in;
        controller_gui::Assignment expected; // codes b1, b2, machines m1, m2, primary
    };
    using In = controller_gui::Inputs;
    // Inputs: s1, s2, c1, c2, A1, A2, oxidation mode, dual, enabled 1, enabled 2, run active.
    const Case cases[] = {
        {"Abort on machine 1", In{48, 1, 1, 0, false, false, 1, true, true, true, true}, {1, 2, 1, 1, 1}},
        {"Abort on machine 2", In{37, 48, 1, 2, false, true, 1, true, true, true, true}, {1, 2, 2, 2, 2}},
        {"Power Up", In{49, 1, 1, 0, true, false, 1, true, true, true, true}, {1, 2, 1, 1, 1}},
        {"wet, no run", In{1, 1, 0, 0, false, false, 1, false, true, false, false}, {0, 1, 1, 1, 1}},
        {"dual 1-2", In{31, 14, 1, 2, true, true, 1, true, true, true, true}, {1, 2, 1, 2, 1}},
        {"dual 2-1", In{31, 14, 2, 1, true, true, 1, true, true, true, true}, {1, 2, 2, 1, 1}},
        {"dual, only 1 in 2", In{31, 1, 2, 0, true, false, 1, true, true, true, true}, {1, 2, 0, 2, 1}},
        {"single, prep-other", In{2, 37, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 1, 2, 2}},
        {"single, other-prep", In{31, 14, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 2, 1, 1}},
        {"single, neither prep", In{31, 37, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 0, 0, 2}},
        {"single, wait-wait", In{2, 3, 1, 1, true, true, 1, false, false, true, true}, {0, 2, 1, 2, 2}},
        {"single, wait-prep", In{2, 14, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 2, 1, 2}},
        {"single, prep-wait", In{14, 2, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 1, 2, 1}},
        {"single, prep-prep", In{14, 15, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 0, 0, 2}},
        {"single, only 1 prep", In{14, 1, 1, 0, true, false, 1, false, true, false, true}, {0, 1, 1, 2, 1}},
        {"single, only 1 other", In{31, 1, 1, 0, true, false, 1, false, true, false, true}, {0, 1, 2, 1, 1}},
        {"single, only 2 prep", In{1, 14, 0, 1, false, true, 1, false, true, false, true}, {0, 1, 2, 1, 2}},
        {"same state, both run", In{31, 31, 1, 1, true, true, 1, false, true, false, true}, {0, 1, 0, 0, 2}},
        {"combustion 1-1", In{2, 37, 1, 1, true, true, 2, false, false, false, true}, {0, 1, 1, 2, 2}},
        {"combustion 2-2", In{37, 14, 2, 2, true, true, 2, false, false, false, true}, {0, 3, 2, 1, 1}},
        {"combustion 2-1", In{37, 14, 2, 1, true, true, 2, false, false, false, true}, {1, 3, 2, 1, 1}},
        {"combustion 1-2", In{37, 14, 1, 2, true, true, 2, false, false, false, true}, {1, 3, 1, 2, 1}},
        {"combustion only 2 in 1",
         In{1, 37, 0, 1, false, true, 2, false, false, false, true},
         {1, 3, 2, 1, 2}},
        {"combustion, no run", In{1, 1, 1, 0, false, false, 2, false, false, false, false}, {1, 3, 1, 1, 1}},
        {"solids", In{31, 1, 1, 0, true, false, 3, false, false, false, true}, {1, 2, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fields are compared one at a time so that a failure names the one that differs.
        const controller_gui::Assignment out = controller_gui::Assign(c.in);
        EXPECT_EQ(c.expected.button1Code, out.button1Code);
        EXPECT_EQ(c.expected.button2Code, out.button2Code);
        EXPECT_EQ(c.expected.button1Machine, out.button1Machine);
        EXPECT_EQ(c.expected.button2Machine, out.button2Machine);
        EXPECT_EQ(c.expected.primary, out.primary);
    }
}

// Takes the assignment the whole way, from the live machine objects through UpdateGUISMInformation
// into the status record that the getters read.
TEST_F(ControllerDecisionsTest, StatusScreenAssignmentIsWrittenIntoTheStatusRecord) {
    Machine(1).JumpToState(state_id::kReactTC);
    Machine(1).SetChamberID(1);
    Machine(1).SetRunStatus(SM_RUNNING);
    // Machine 1 has no real thread, so state, chamber, run status and this flag are set by hand to
    // make it look like a running one.
    RunFlags::machineThreadActive[1].store(true);
    Controller::UpdateGUISMInformation();
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    // Dual chamber, machine 1 alone in chamber 1.
    EXPECT_EQ(GUI_BUTTON_CHAMBER1, status->GetGUIStatusScreenButton1());
    EXPECT_EQ(GUI_BUTTON_CHAMBER2, status->GetGUIStatusScreenButton2());
    EXPECT_EQ(SM_FIRST, status->GetGUIButton1SM());
    // Machine 2 is idle but still gets the button of the free chamber.
    EXPECT_EQ(SM_SECOND, status->GetGUIButton2SM());
    EXPECT_EQ(SM_FIRST, status->GetGUIPrimarySM());
    // The flag and the run status are put back by hand, as no run ends here to do it.
    RunFlags::machineThreadActive[1].store(false);
    Machine(1).SetRunStatus(SM_IDLE);
}

// Machine 1 asks and machine 2 is the other one throughout. The answer depends on the caller's
// state, chamber, mode and replicate as well as on the other machine's mode, flow path and sparge
// type.
TEST_F(ControllerDecisionsTest, ParallelProcessingInCombustionMode) {
    struct Case {
        const char* what;
        int chamber;       // of the caller, machine 1
        STATES_ENUM state; // of the caller
        int ownMode;
        int otherMode;
        int otherFlowPath;
        bool externalSparge; // the other machine's method
        bool lastReplicate;  // of the caller
        int expected;
    };
    // The sparge type works in opposite directions: in TC detect with other mode 33, internal
    // gives 0 and external -2, while in TIC detect with modes 20 and 34, external gives 0 and
    // internal -1. In TC detect the last replicate turns both the -1 of mode 17 and the 0 of
    // internal sparging into -2.
    const Case cases[] = {
        {"TC detect, 17", 2, state_id::kDetectTC, 5, 17, 4, false, false, -1},
        {"TC detect, 17, last", 2, state_id::kDetectTC, 5, 17, 4, false, true, -2},
        {"TC detect, 33 internal", 2, state_id::kDetectTC, 5, 33, 4, false, false, 0},
        {"TC detect, 33 internal, last", 2, state_id::kDetectTC, 5, 34, 4, false, true, -2},
        {"TC detect, 33 external", 2, state_id::kDetectTC, 5, 33, 4, true, false, -2},
        {"TC detect, 29", 2, state_id::kDetectTC, 5, 29, 4, false, false, -2},
        {"TC detect, other mode", 2, state_id::kDetectTC, 5, 5, 4, false, false, -1},
        {"TIC detect 31, 23 flow 1", 1, state_id::kDetectTIC, 31, 23, 1, false, false, 0},
        {"TIC detect 31, 24 flow 0", 1, state_id::kDetectTIC, 31, 24, 0, false, false, -1},
        {"POC detect 19, 30", 1, state_id::kDetectPOC, 19, 30, 4, false, false, 0},
        {"TIC detect 20, 34 external", 1, state_id::kDetectTIC, 20, 34, 4, true, false, 0},
        {"TIC detect 20, 34 internal", 1, state_id::kDetectTIC, 20, 34, 4, false, false, -1},
        {"TIC detect 20, other mode", 1, state_id::kDetectTIC, 20, 5, 4, false, false, -1},
        {"POC detect with mode 20", 1, state_id::kDetectPOC, 20, 29, 4, false, false, -1},
        {"TC detect in chamber 1", 1, state_id::kDetectTC, 31, 29, 4, false, false, -1},
    };
    SetOxidationMode(2);
    CTOCActiveRunParamsHandler* runParams = CTOCActiveRunParamsHandler::GetInstance();
    ASSERT_NE(nullptr, runParams);
    // Without this flag the other machine counts as idle and the answer would be -1 whatever the
    // row holds.
    RunFlags::machineThreadActive[2].store(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine(1).SetChamberID(c.chamber);
        Machine(1).JumpToState(c.state);
        Machine(1).SetAnalysisMode(c.ownMode);
        Machine(2).SetAnalysisMode(c.otherMode);
        Machine(2).SetFlowPath(c.otherFlowPath);
        TOCMethodStruct method;
        method.spgType = c.externalSparge ? SPARGE_EXTERNAL : SPARGE_INTERNAL;
        // The method is stored for machine 2 because its sparge type is the one looked at; the
        // replicate numbers below are machine 1's.
        runParams->SetActiveMethodForStateMc(method, SM_SECOND);
        runParams->SetTotalReplById(SM_FIRST, 3);
        // Of 3 replicates, number 3 is the last and number 2 is not.
        runParams->SetCurrReplById(SM_FIRST, c.lastReplicate ? 3 : 2);
        EXPECT_EQ(c.expected, Controller::AllowParallelProcessingInCombustionMode(1));
    }
    // On the last replicate outlier processing may still ask for more.
    RunFlags::outlierProcessingFlag.store(0);
    // Chamber, state and other mode are those of the row "TC detect, 17, last", which gave -2.
    // With the outlier flag at 0 the answer is -1, as for an earlier replicate.
    runParams->SetCurrReplById(SM_FIRST, 3);
    Machine(1).SetChamberID(2);
    Machine(1).JumpToState(state_id::kDetectTC);
    Machine(2).SetAnalysisMode(17);
    EXPECT_EQ(-1, Controller::AllowParallelProcessingInCombustionMode(1));

    // There is no machine 3. Machine 2 is still flagged active here, so the -1 comes from the
    // number itself.
    EXPECT_EQ(-1, Controller::AllowParallelProcessingInCombustionMode(3));
    RunFlags::machineThreadActive[2].store(false);
    EXPECT_EQ(-1, Controller::AllowParallelProcessingInCombustionMode(1)) << "the other machine is idle";
    SetOxidationMode(1);
    // Machine 2 is idle by now, yet the answer is 1 and not -1: the oxidation mode is looked at
    // before the other machine's activity.
    EXPECT_EQ(1, Controller::AllowParallelProcessingInCombustionMode(1)) << "wet chemistry";
}

// The two reaction times differ so that the result shows which was picked: 2 min 30 s is 150000 ms
// and 4 min is 240000 ms.
TEST_F(ControllerDecisionsTest, OtherMachinesMethodTime) {
    CTOCActiveRunParamsHandler* runParams = CTOCActiveRunParamsHandler::GetInstance();
    TOCMethodStruct method;
    method.ctspTICReactTm = CTimeSpanExt(0, 2, 30);
    method.ctspTOCTCReactTm = CTimeSpanExt(0, 4, 0);
    method.spgType = SPARGE_INTERNAL;
    runParams->SetActiveMethodForStateMc(method, SM_SECOND);
    // 77 is no possible result, so the 0 expected after the refused call shows that the output is
    // cleared even on failure.
    DWORD ms = 77;
    SetOxidationMode(2);
    EXPECT_EQ(-1, Controller::GetOtherSMMethodTimeWet(1, ms));
    EXPECT_EQ(0u, ms);
    SetOxidationMode(1);
    EXPECT_EQ(-2, Controller::GetOtherSMMethodTimeWet(1, ms)) << "the other machine is not running";
    EXPECT_EQ(-1, Controller::GetOtherSMMethodTimeWet(3, ms));
    RunFlags::machineThreadActive[2].store(true);
    struct Case {
        bool wet;
        int mode;
        int flowPath;
        DWORD expected;
    };
    // The flow path can decide within one mode: wet mode 8 gives the TIC time on path 0 and the
    // TOC/TC time on path 1. A mode without a time, such as wet 12, still returns 0 and reports 0
    // ms. Mode 26 has a time in wet mode but none in combustion.
    const Case cases[] = {
        {true, 26, 4, 150000}, {true, 8, 0, 150000},   {true, 8, 1, 240000},   {true, 47, 4, 240000},
        {true, 12, 4, 0},      {false, 31, 4, 150000}, {false, 11, 4, 150000}, {false, 23, 0, 150000},
        {false, 24, 1, 0},     {false, 26, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.wet ? "wet " : "combustion ") << c.mode << " flow " << c.flowPath);
        // The mode has to fit the function called below, as the wet one returns -1 in mode 2.
        SetOxidationMode(c.wet ? 1 : 2);
        Machine(2).SetAnalysisMode(c.mode);
        Machine(2).SetFlowPath(c.flowPath);
        ms = 77;
        EXPECT_EQ(0, c.wet ? Controller::GetOtherSMMethodTimeWet(1, ms)
                           : Controller::GetOtherSMMethodTimeCombustion(1, ms));
        EXPECT_EQ(c.expected, ms);
    }
    RunFlags::machineThreadActive[2].store(false);
}

// The answer is 1 unless the first entry for the method's own analysis mode has its flag off. A
// null method, an empty list and a list without a matching entry all give 1.
TEST(ControllerCalibEntryTest, SelectedCalibrationOfAQualityControlRow) {
    auto analysis = [](PrimaryAnalysisMode mode, BOOL enabled) {
        auto* entry = new TOCMthCalibAnaStruct;
        entry->amaMode = mode;
        entry->bEnableCalibPassFail = enabled;
        return entry;
    };
    EXPECT_EQ(1, Controller::IsMethodCalibEntryUsable(nullptr));
    TOCMethodStruct method;
    method.pamAnaMode = static_cast<PrimaryAnalysisMode>(2);
    EXPECT_EQ(1, Controller::IsMethodCalibEntryUsable(&method)) << "no calibration kept";
    method.lstCalibAna.AddTail(analysis(static_cast<PrimaryAnalysisMode>(1), FALSE));
    EXPECT_EQ(1, Controller::IsMethodCalibEntryUsable(&method)) << "none of the selected analysis";
    // The pointer is kept so that the entry's flag can be changed while it is in the list.
    TOCMthCalibAnaStruct* selected = analysis(static_cast<PrimaryAnalysisMode>(2), FALSE);
    method.lstCalibAna.AddTail(selected);
    method.lstCalibAna.AddTail(analysis(static_cast<PrimaryAnalysisMode>(2), TRUE));
    // The matching entries stand in the order FALSE, TRUE, so a search that went on past the first
    // would give 1.
    EXPECT_EQ(0, Controller::IsMethodCalibEntryUsable(&method)) << "the first match decides";
    selected->bEnableCalibPassFail = TRUE;
    EXPECT_EQ(1, Controller::IsMethodCalibEntryUsable(&method));
}

} // namespace
} // namespace engine_test
