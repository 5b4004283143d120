// What a machine takes from its method: the method times of the timed
// states and the rinses after a replicate.
#include <gtest/gtest.h>

#include <climits>

#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using engine_test::StateTest;

// Checks how a method's time spans become the millisecond times of a machine's states, and how
// many rinses follow a replicate. A test fills a TOCMethodStruct and passes it to
// SetStateTimesFromMethod, or stores it with UseMethod for GetRinseCount. The results also depend
// on the analysis mode, the replicate numbers, the ringdown settings and the enabled chambers.
// These are set beforehand, partly in shared handlers that are addressed by machine id. Times
// already taken do not follow a later change until SetStateTimesFromMethod is called again.
CTimeSpanExt Minutes(int minutes, int seconds = 0) {
    return CTimeSpanExt(0, minutes, seconds);
}

class MethodTimesTest : public StateTest {
protected:
    // The state is dereferenced without a check, so the id has to be one that the machine has.
    int MethodTime(const CStateMachine1& machine, int state) const {
        return machine.GetState(static_cast<STATES_ENUM>(state))->GetMethodTime();
    }

    static void SetReplicate(StateMachineID id, int current, int total) {
        // Replicate numbers are kept per machine id in the run parameters and not in the machine,
        // so the id must be that of the machine under test.
        CTOCActiveRunParamsHandler::GetInstance()->SetCurrReplById(id, current);
        CTOCActiveRunParamsHandler::GetInstance()->SetTotalReplById(id, total);
    }

    static void InstallRingdown(int sniffSeconds, int pulseSeconds, int baselineSeconds, BOOL firstSniffForAll) {
        // Fills one settings record and stores it for all machines. A machine takes the new values
        // at its next SetStateTimesFromMethod.
        CTOCCnfgSolidsRingdown ringdown;
        ringdown.ctsSniffDetectTime = CTimeSpanExt(0, 0, sniffSeconds);
        ringdown.ctsPulseDetectTime = CTimeSpanExt(0, 0, pulseSeconds);
        ringdown.ctsBaselineReturnDelay = CTimeSpanExt(0, 0, baselineSeconds);
        ringdown.bUseFirstSniffForAll = firstSniffForAll;
        CString error;
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &ringdown, UCT_CnfgSolidsRingdown, error));
    }

    // Makes a copy of the method the machine's method.
    static void UseMethod(StateMachineID id, const TOCMethodStruct& method) {
        ASSERT_EQ(0, CTOCActiveRunParamsHandler::GetInstance()->SetActiveMethodForStateMc(method, id));
    }
};

TEST_F(MethodTimesTest, CombustionTNbModesTakeTheLongerDetection) {
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    CStateMachine1 machine(SM_FIRST);
    // In this mode carbon and nitrogen detection share the longer of the two spans: of 4 and 5
    // minutes, 5 x 60000 = 300000 ms goes to all three detecting states.
    machine.SetAnalysisMode(36);
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_COMBUSTION);
    method.ctspMaxTCDetectTm = Minutes(4);
    method.ctspMaxTNbDetectTm = Minutes(5);
    method.ctspTOCTCReactTm = Minutes(2);
    method.ctspMaxPOCDetectTm = Minutes(1, 30);
    method.ctspSmplSpgTm = Minutes(3);
    machine.SetStateTimesFromMethod(&method);
    EXPECT_EQ(300000, MethodTime(machine, state_id::kDetectTC));
    EXPECT_EQ(300000, MethodTime(machine, state_id::kDetectTOC));
    EXPECT_EQ(300000, MethodTime(machine, state_id::kDetectTNb));
    EXPECT_EQ(120000, MethodTime(machine, state_id::kReactTC));
    EXPECT_EQ(90000, MethodTime(machine, state_id::kDetectPOC));
    EXPECT_EQ(180000, MethodTime(machine, state_id::kTICRemoval));

    // Mode 29 (TC alone) keeps the TC detection.
    machine.SetAnalysisMode(29);
    machine.SetStateTimesFromMethod(&method);
    // The 5 minutes for TNb are still in the method but no longer count, so the result is 4 x
    // 60000 = 240000 ms.
    EXPECT_EQ(240000, MethodTime(machine, state_id::kDetectTC));
    EXPECT_EQ(240000, MethodTime(machine, state_id::kDetectTOC));
}

TEST_F(MethodTimesTest, WetChemistryTimesAndTheCrdsPartOfTheLastReplicate) {
    // This limit is already in milliseconds and arrives unchanged as 45000, whereas the ringdown
    // spans below are given in seconds.
    CTOCQ750IniConfig::GetInstance()->PULSE_MAX_TIMEOUT = 45000;
    InstallRingdown(60, 40, 90, FALSE);
    CStateMachine1 machine(SM_SECOND);
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.ctspTICReactTm = Minutes(1, 30);
    method.ctspMaxTICDetectTm = Minutes(3);
    method.ctspTOCTCReactTm = Minutes(2);
    method.ctspMaxTOCTCDetectTm = Minutes(6);
    // Has no effect in mode 28, where the TC detection takes the 6 minutes set above; it comes
    // into play with mode 42.
    method.ctspMaxSolidsDetectTm = Minutes(2);

    machine.SetAnalysisMode(28);
    machine.SetStateTimesFromMethod(&method);
    EXPECT_EQ(90000, MethodTime(machine, state_id::kReactTIC));
    EXPECT_EQ(180000, MethodTime(machine, state_id::kDetectTIC));
    EXPECT_EQ(120000, MethodTime(machine, state_id::kReactTOC));
    // TC and TOC share one reaction span of the method, hence the same 120000 ms.
    EXPECT_EQ(120000, MethodTime(machine, state_id::kReactTC));
    EXPECT_EQ(360000, MethodTime(machine, state_id::kDetectTC));
    EXPECT_EQ(360000, MethodTime(machine, state_id::kDetectTOC));
    EXPECT_EQ(60000, MethodTime(machine, state_id::kCRDSSniff));
    EXPECT_EQ(40000, MethodTime(machine, state_id::kCRDSPulse));
    EXPECT_EQ(90000, MethodTime(machine, state_id::kCRDSBaselineReturn));
    EXPECT_EQ(45000, MethodTime(machine, state_id::kCRDSPulseResponse));

    // Solids with CRDS: the solids detection, and on the last replicate at
    // least the sniff with its return to the baseline (60 + 90 s).
    machine.SetAnalysisMode(42);
    // On replicate 1 of 2 the CRDS part is not counted, which leaves the 2 minutes of solids
    // detection.
    SetReplicate(SM_SECOND, 1, 2);
    machine.SetStateTimesFromMethod(&method);
    EXPECT_EQ(120000, MethodTime(machine, state_id::kDetectTC));
    SetReplicate(SM_SECOND, 2, 2);
    machine.SetStateTimesFromMethod(&method);
    // The larger value wins: 60 + 90 = 150 s against 120 s gives 150000 ms.
    EXPECT_EQ(150000, MethodTime(machine, state_id::kDetectTC));
    EXPECT_EQ(150000, MethodTime(machine, state_id::kDetectTOC));

    // When the first sniff, already taken, serves every sample only the
    // pulse counts: 40 s, less than the solids detection.
    InstallRingdown(60, 40, 90, TRUE);
    // The setting alone is not enough; the flag says that the first sniff has been taken. The
    // replicate is still the last one, so the comparison is now 40 s against 120 s, and 120000 ms
    // remains.
    RunFlags::firstSniffTaken.store(true);
    machine.SetStateTimesFromMethod(&method);
    EXPECT_EQ(120000, MethodTime(machine, state_id::kDetectTC));
}

TEST_F(MethodTimesTest, StoredSpansOutOfRangeAreClampedWithALogLine) {
    CStateMachine1 machine(SM_FIRST);
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    // Built from plain seconds, which allows a negative span; it is raised to 0 ms.
    method.ctspMaxTICDetectTm = CTimeSpanExt(CTimeSpan(-30));
    method.ctspTICReactTm = CTimeSpanExt(CTimeSpan(3000000)); // over INT_MAX ms
    machine.SetStateTimesFromMethod(&method);
    // Out-of-range spans are limited at both ends. 3000000 s would be 3000000000 ms, more than the
    // 2147483647 an int can hold, so INT_MAX stands in for it.
    EXPECT_EQ(0, MethodTime(machine, state_id::kDetectTIC));
    EXPECT_EQ(INT_MAX, MethodTime(machine, state_id::kReactTIC));
    const std::string log = DebugLog();
    // The line names the machine, the field and the stored seconds, so the bad entry can be found
    // in the method.
    EXPECT_NE(std::string::npos, log.find("SM 1 - ctspMaxTICDetectTm of -30 seconds is out of range; 0 ms is used"));
    EXPECT_NE(std::string::npos, log.find("SM 1 - ctspTICReactTm of 3000000 seconds is out of range"));

    // No method: nothing changes.
    machine.SetStateTimesFromMethod(nullptr);
    // The earlier value survives, which shows that a null method is ignored and does not reset the
    // times.
    EXPECT_EQ(INT_MAX, MethodTime(machine, state_id::kReactTIC));
}

TEST_F(MethodTimesTest, RinseCountByModeChamberUseAndReplicate) {
    CStateMachine1 machine(SM_FIRST);
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.strName = _T("Rinsing");
    // With one chamber in use the rinses per replicate apply after a replicate, and those per
    // sample are added after the last one: 2, then 2 + 3 = 5.
    method.usRinsesPerRepl = 2;
    method.usRinsesPerSmpl = 3;
    method.dRinseVolume = 1.5;
    method.spgType = SPARGE_INTERNAL;
    // Comes after the fields are filled, because the handler gets a copy and later edits to the
    // local method would not reach it.
    UseMethod(SM_FIRST, method);
    m_config.m_bEnableChamber1 = TRUE;
    // With a second chamber enabled the counts are no longer added, so the table below needs it
    // off.
    m_config.m_bEnableChamber2 = FALSE;
    ApplyConfig();

    // The counts expected at replicate 1 of 3 and at replicate 3 of 3. Mode 23 appears twice
    // because its flow path decides: 0 rinses and 1 does not.
    struct Case {
        int mode;
        int flowPath;
        int beforeLast;
        int onLast;
    };
    const Case cases[] = {
        {4, 4, 2, 5},  {28, 4, 2, 5}, {1, 4, 0, 0},  {23, 0, 2, 5},
        {23, 1, 0, 0}, {33, 4, 2, 5}, {40, 4, 0, 0}, {48, 4, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flow path " << c.flowPath);
        // One machine serves all cases, as GetRinseCount works from the current mode, flow path
        // and replicate and keeps nothing from the case before.
        machine.SetAnalysisMode(c.mode);
        machine.SetFlowPath(c.flowPath);
        SetReplicate(SM_FIRST, 1, 3);
        EXPECT_EQ(c.beforeLast, machine.GetRinseCount());
        SetReplicate(SM_FIRST, 3, 3);
        EXPECT_EQ(c.onLast, machine.GetRinseCount());
    }

    // Two chambers: the larger of the two counts, whatever the replicate.
    m_config.m_bEnableChamber2 = TRUE;
    ApplyConfig();
    machine.SetAnalysisMode(4);
    SetReplicate(SM_FIRST, 1, 3);
    // The larger of 2 and 3, even though replicate 1 of 3 would give 2 with a single chamber.
    EXPECT_EQ(3, machine.GetRinseCount());

    // A machine whose method slot was emptied has no rinse count.
    CTOCActiveRunParamsHandler::GetInstance()->CleanupActiveMethodForStateMC(SM_FIRST);
    // The -1 tells a missing method apart from a method that asks for no rinse, which gives 0.
    EXPECT_EQ(-1, machine.GetRinseCount());
}

TEST_F(MethodTimesTest, NoRinseBelowOneMicrolitreOrWithExternalSparge) {
    // Keeps the single-chamber rule in force, so that replicate 1 of 3 yields the 2 rinses per
    // replicate.
    m_config.m_bEnableChamber2 = FALSE;
    ApplyConfig();
    CStateMachine1 machine(SM_FIRST);
    SetReplicate(SM_FIRST, 1, 3);
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.usRinsesPerRepl = 2;
    method.usRinsesPerSmpl = 3;

    method.strName = _T("Thin");
    // Just under the smallest volume that is rinsed, so the count is 0 although the method asks
    // for 2.
    method.dRinseVolume = 0.9;
    method.spgType = SPARGE_INTERNAL;
    UseMethod(SM_FIRST, method);
    machine.SetAnalysisMode(4);
    EXPECT_EQ(0, machine.GetRinseCount());

    method.strName = _T("External");
    method.dRinseVolume = 1.0;
    method.spgType = SPARGE_EXTERNAL;
    UseMethod(SM_FIRST, method);
    // Exactly 1.0 is enough. External sparging does not stop the rinse in mode 4, so the 2 rinses
    // stay.
    EXPECT_EQ(2, machine.GetRinseCount());
    machine.SetAnalysisMode(33);
    // In mode 33 the sparge type does matter: internal sparging gave 2 in the case table, external
    // gives 0.
    EXPECT_EQ(0, machine.GetRinseCount());
}

} // namespace
