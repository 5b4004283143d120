// The states' hardware operations against the simulated instrument: which
// valves and heaters a machine's chamber drives, the shared furnace and
// reactor, the gas set points and the flow check.
#include <gtest/gtest.h>

#include <algorithm>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/records/module_settings.h"

namespace {

using engine_test::BoardTest;
using engine_test::StateTestOn;

// Runs the operations of a machine's current state against a simulated board and compares their
// return codes with what reached the board. The path runs from the configuration or a machine's
// chamber, through a CState1 call, to registers and write requests, which are read back through
// Register and To. Changes to m_config are followed by ApplyConfig before the operation under
// test, and the transcript is cleared just before the writes that get counted. The system error
// bits and the run log show how refused and failed operations are reported.
constexpr std::uint8_t kMainBoard = 0x05;
constexpr int kBankA = 1;
constexpr int kBankB = 155;
// First of a row of set point registers: chamber 1 is at +0, chamber 2 at +1, the POC reactor at
// +2 and the TC furnace at +4.
constexpr int kSetpoints = 0x10;
constexpr int kEfcSetpoint = 160;
constexpr int kEpcSetpoint = 161;

// Brings up the simulated board for a test and hands out machine states that are ready to operate
// it.
class StateHardwareTest : public StateTestOn<BoardTest> {
protected:
    void SetUp() override {
        StateTestOn<BoardTest>::SetUp();
        Board();
        // The error bits are reached through static calls and so outlive a machine. A bit left
        // over from another test would upset the IsSystemErrorSet expectations, hence the clearing
        // both here and in TearDown.
        CSystemErrorHandler::ClearAllSystemErrors();
    }

    void TearDown() override {
        CSystemErrorHandler::ClearAllSystemErrors();
        StateTestOn<BoardTest>::TearDown();
    }

    // Asks the simulator itself and not the driver, so the value is what the board really holds
    // after an operation.
    std::uint16_t Register(int reg) const { return m_sim->GetRegister(kMainBoard, static_cast<std::uint16_t>(reg)); }

    // A state of a machine that uses the chamber.
    static CState1& StateOf(CStateMachine1& machine, int chamber, int row = kRowCRDSSniff) {
        // The operations take their chamber from the machine, so it is set before the state is
        // handed out. A second call for the same machine replaces both its chamber and its current
        // state. The reference belongs to the machine's states and must not be used after the
        // machine is gone.
        machine.SetChamberID(chamber);
        machine.SetCurrentState(machine.GetStateByRow(row));
        return *machine.GetCurrentState();
    }
};

TEST_F(StateHardwareTest, EachChamberDrivesItsOwnValves) {
    CStateMachine1 first(SM_FIRST);
    CStateMachine1 second(SM_SECOND);
    CState1& chamber1 = StateOf(first, 1);
    CState1& chamber2 = StateOf(second, 2);

    // The three arguments go to three neighbouring bits, starting at bit 0 for chamber 1 and at
    // bit 3 for chamber 2. (1, 1, 1) gives 0x07; (1, 0, 1) for chamber 2 gives 0x08 + 0x20 = 0x28.
    // Together they read 0x2F, which also proves that the second write keeps the first chamber's
    // bits.
    EXPECT_EQ(0, chamber1.SetValveA(1, 1, 1));
    EXPECT_EQ(0x07, Register(kBankA) & 0x3F) << "A0-A2";
    EXPECT_EQ(0, chamber2.SetValveA(1, 0, 1));
    EXPECT_EQ(0x2F, Register(kBankA) & 0x3F) << "A3 and A5 added";

    // The first argument drives bit 0, whichever chamber asks, and the second drives the chamber's
    // own carrier bit. (0, 1) for chamber 1 gives 0x02; (1, 1) for chamber 2 adds 0x01 and 0x04,
    // which makes 0x07.
    EXPECT_EQ(0, chamber1.SetValveB(0, 1));
    EXPECT_EQ(0x02, Register(kBankB) & 0x07) << "carrier of chamber 1 is B1";
    EXPECT_EQ(0, chamber2.SetValveB(1, 1));
    EXPECT_EQ(0x07, Register(kBankB) & 0x07) << "sparge B0, carrier of chamber 2 is B2";
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x1 | 0x800000));
}

TEST_F(StateHardwareTest, MachineWithoutChamberWritesNoValveOrHeater) {
    CStateMachine1 machine(SM_FIRST);
    CState1& state = StateOf(machine, 0);
    // Drops the requests made so far, so that the empty lists below speak for the three refused
    // operations alone.
    m_sim->ClearTranscript();
    EXPECT_EQ(-1, state.SetValveA(1, 1, 1));
    EXPECT_EQ(-1, state.SetValveB(1, 1));
    EXPECT_EQ(-1, state.SetChamberTemperature(-1.0, 0));
    EXPECT_TRUE(To(kWrite, kBankA).empty());
    EXPECT_TRUE(To(kWrite, kBankB).empty());
    EXPECT_TRUE(To(kWrite, kSetpoints).empty());
    EXPECT_TRUE(To(kWrite, kSetpoints + 1).empty());
    // A refusal is logged as well as returned: three calls, three entries of text 2102.
    const std::vector<std::string> log = RunLog();
    EXPECT_EQ(3, std::count(log.begin(), log.end(), engine_test::Text(2102)));
}

TEST_F(StateHardwareTest, ChamberHeaterTakesTheStandbyTemperatureOfItsChamber) {
    // The two chambers get different temperatures, so a mix-up of the chambers would show in the
    // registers.
    m_config.wTICStandbyTemp = 75;
    m_config.wTOCTCStandbyTemp = 85;
    ApplyConfig();
    CStateMachine1 first(SM_FIRST);
    CStateMachine1 second(SM_SECOND);
    // The board holds the set points without the heated-zones offsets.
    EXPECT_EQ(0, StateOf(first, 1).SetChamberTemperature(-1.0, 1));
    // Passing -1.0 selects the configured standby temperature. With 1 as the second argument the
    // expected value is one degree lower, 75 - 1 = 74; with 0, as for chamber 2 below, it is the
    // full 85.
    EXPECT_EQ(74 - HeatedZones().m_sOffsetTempChamber1, Register(kSetpoints + 0));
    EXPECT_EQ(0, StateOf(second, 2).SetChamberTemperature(-1.0, 0));
    EXPECT_EQ(85 - HeatedZones().m_sOffsetTempChamber2, Register(kSetpoints + 1));

    // In combustion the second chamber's heater is not the machine's.
    SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    m_sim->ClearTranscript();
    // Leaving the heater alone counts as success here and returns 0, unlike the -1 of a machine
    // without a chamber.
    EXPECT_EQ(0, StateOf(second, 2).SetChamberTemperature(-1.0, 0));
    EXPECT_TRUE(To(kWrite, kSetpoints + 1).empty());
}

TEST_F(StateHardwareTest, SharedFurnaceAndReactorRules) {
    m_config.wPOCReactorTemp = 180;
    ApplyConfig();
    // The controller's own machines are used because the reactor rule depends on what the other
    // machine is doing, which a machine local to the test could not show.
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    CStateMachine1& first = *controller->GetStateMachine(1);
    CStateMachine1& second = *controller->GetStateMachine(2);
    CState1& state = StateOf(first, 1);
    m_sim->ClearTranscript();

    // The TC furnace exists only in combustion.
    EXPECT_EQ(0, state.SetTCFurnaceTemperature());
    EXPECT_TRUE(To(kWrite, kSetpoints + 4).empty());

    // The reactor's set point stays while the other running machine detects
    // POC with it.
    StateOf(second, 2, kRowDetectPOC);
    // Marks machine 2 as running without starting a thread. The detecting state alone does not
    // hold the reactor back: once the flag is cleared below, the set point is written although
    // machine 2 is still in that state.
    RunFlags::machineThreadActive[2].store(true);
    // A result of 1 means that the set point was held back, which is neither the 0 of success nor
    // an error.
    EXPECT_EQ(1, state.SetPOCTemperature());
    EXPECT_TRUE(To(kWrite, kSetpoints + 2).empty());
    RunFlags::machineThreadActive[2].store(false);
    EXPECT_EQ(0, state.SetPOCTemperature());
    EXPECT_EQ(180 - HeatedZones().m_sOffsetTempPOCReactor, Register(kSetpoints + 2));
}

TEST_F(StateHardwareTest, NegativePressureLeavesTheEpcAndZeroFlowIsStillWritten) {
    // The two limits differ: a negative pressure suppresses the EPC write altogether, while a flow
    // of zero is sent as a real set point of 0.
    m_config.m_fStandBySystemPressure = -1.0f;
    m_config.m_fStandbyFlowrate = 0.0f;
    ApplyConfig();
    CStateMachine1 machine(SM_FIRST);
    CState1& state = StateOf(machine, 1);
    m_sim->ClearTranscript();
    EXPECT_EQ(0, state.SetEPCAndEFCSetpoints());
    EXPECT_TRUE(To(kWrite, kEpcSetpoint).empty());
    const std::vector<engine_test::Request> efc = To(kWrite, kEfcSetpoint);
    // Stops the test if there is no request, since the next line reads the first element.
    ASSERT_EQ(1u, efc.size());
    EXPECT_EQ(0, efc[0].value);
    EXPECT_NE(std::string::npos, DebugLog().find("EFC Not Required: EFC setpoint is specified as zero."));

    m_config.m_fStandBySystemPressure = 20.0f;
    m_config.m_fStandbyFlowrate = 30.0f;
    ApplyConfig();
    m_sim->ClearTranscript();
    EXPECT_EQ(0, state.SetEPCAndEFCSetpoints());
    ASSERT_EQ(1u, To(kWrite, kEpcSetpoint).size());
    // The registers hold scaled whole numbers: pressure times 100, so 20.0 becomes 2000, and flow
    // times 10, so 30.0 becomes 300.
    EXPECT_EQ(2000, To(kWrite, kEpcSetpoint)[0].value);
    EXPECT_EQ(300, To(kWrite, kEfcSetpoint)[0].value);
}

TEST_F(StateHardwareTest, FlowCheckCountsTheDifferenceInWholeUnits) {
    // At a set point of 200 one whole unit is 0.5 %, so a 1 % limit is met at a counted difference
    // of 2.
    m_config.m_fStandbyFlowrate = 200.0f;
    ApplyConfig();
    CTOCCnfgEPCEFCSettings criteria;
    criteria.EPCEFCAcceptanceCriteriaInPct = 1;
    // Lies below both flows tried first, so that the percentage alone decides those two checks.
    criteria.fMinEFCHighErrorLimit = 150.0f;
    CString error;
    ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(&criteria,
                                                                                        UCT_CnfgEPCEFCSettings, error));
    CStateMachine1 machine(SM_FIRST);
    CState1& state = StateOf(machine, 1);
    // The flow controller needs carrier pressure.
    m_sim->SetInput("epc.setpoint", 20.0);
    // Sets a flow and lets simulated time pass until the output has settled. The tolerance of 0.01
    // keeps the flow well away from the next whole unit of difference.
    auto flowAt = [&](double flow) {
        m_sim->SetInput("efc.setpoint", flow);
        m_sim->Step(120.0);
        ASSERT_NEAR(flow, m_sim->Output("efc.flow"), 0.01);
    };

    // 1.4 counts as 1: 0.5 % passes a 1 % limit.
    flowAt(198.6);
    EXPECT_TRUE(state.CheckEFCInRange());
    // 2.8 counts as 2: 1.0 % does not pass.
    flowAt(197.2);
    // A difference equal to the limit already fails, so the limit itself is outside the accepted
    // range.
    EXPECT_FALSE(state.CheckEFCInRange());
    // Unless the flow is at or below the minimum high error limit.
    criteria.fMinEFCHighErrorLimit = 197.5f;
    ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(&criteria,
                                                                                        UCT_CnfgEPCEFCSettings, error));
    // The flow is still 197.2 and still 1.0 % off; it passes now because it is not above 197.5.
    EXPECT_TRUE(state.CheckEFCInRange());

    // A set point of 0 is not checked.
    m_config.m_fStandbyFlowrate = 0.0f;
    ApplyConfig();
    EXPECT_TRUE(state.CheckEFCInRange());
}

TEST_F(StateHardwareTest, DriverFailureRaisesTheOperationsErrorAndSuccessClearsIt) {
    CStateMachine1 machine(SM_FIRST);
    CState1& state = StateOf(machine, 1);
    // The board keeps answering with the exception until ClearFaults, so the SetValveB call
    // further down fails as well.
    m_sim->ReplyException(kMainBoard, 4);
    EXPECT_EQ(0, state.SetValveA(1, 0, 0)) << "no abort requested: the run decides through the system error";
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x1));
    const std::vector<std::string> log = RunLog();
    // Searches inside the entries, as an entry may hold more than the bare text.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& entry) {
        return entry.find(engine_test::Text(1956)) != std::string::npos;
    })) << testing::PrintToString(log);
    EXPECT_EQ(0, state.SetValveB(1, 0));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x800000));

    m_sim->ClearFaults();
    EXPECT_EQ(0, state.SetValveA(1, 0, 0));
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(0x1));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x800000)) << "each operation clears only its own bit";
}

TEST_F(StateHardwareTest, ChamberHeaterSwitchesBackWhenDue) {
    CStateMachine1 machine(SM_FIRST);
    CState1& state = StateOf(machine, 1);
    machine.SetAnalysisMode(28);
    // Taken once and passed to all three calls as the tick from which the due time is reckoned.
    const DWORD now = platform::Clock::GetTickCount();
    int done = 0;
    m_sim->ClearTranscript();

    // Not due (30 s from now) and no wait: nothing.
    EXPECT_EQ(0, state.SetChamberTemperatureWhenDue(-1.0, &done, 0, now, 0, false));
    EXPECT_EQ(0, done);
    EXPECT_TRUE(To(kWrite, kSetpoints).empty());

    // 10 ms left on the second interval: a wait of at least 50 ms, then set.
    CLifeLineDataHandler::GetInstance()->IgnoreHeaterStatusMask(TRUE, CCoreDatatypes::CHAMBER_1);
    const DWORD before = platform::Clock::GetTickCount();
    EXPECT_EQ(0, state.SetChamberTemperatureWhenDue(-1.0, &done, before - 990, now, 1000, true));
    // Unsigned subtraction gives the right span even if the tick counter wraps during the wait.
    EXPECT_GE(platform::Clock::GetTickCount() - before, 50u);
    // The operation itself sets the flag through the pointer, which turns it into a one-time
    // action for later calls.
    EXPECT_EQ(1, done);
    EXPECT_EQ(1u, To(kWrite, kSetpoints).size());
    // The mask was set for chamber 1 before the call, so a 0 here shows that switching back also
    // ends the ignoring of the heater status.
    EXPECT_EQ(0, CLifeLineDataHandler::GetInstance()->GetIgnoreHeaterStatus());

    // Done: nothing more.
    EXPECT_EQ(0, state.SetChamberTemperatureWhenDue(-1.0, &done, 0, now - 60000, 0, false));
    // The last call lay 60 s back and was thus 30 s overdue, so it was the done flag that
    // prevented a second write.
    EXPECT_EQ(1u, To(kWrite, kSetpoints).size());
}

TEST_F(StateHardwareTest, DefaultImageShowsTheInstalledModules) {
    CStateMachine1 machine(SM_SECOND);
    EXPECT_EQ(0, StateOf(machine, 2).SetDefaultStateImage());
    // Read from the status object and not from the machine, so the test also covers the publishing
    // of the image.
    const CStateImage image = Status().GetStateImageForStateMacine(SM_SECOND);
    EXPECT_EQ(CStateImage::INTRO_BLANK, image.GetImageIntro());
    EXPECT_EQ(CStateImage::SYRINGE_DISPENSED_NO_FLOW, image.GetImageSyringe());
    EXPECT_EQ(CStateImage::FURNACE_NOT_PRESENT, image.GetImageFurnace());
    EXPECT_EQ(CStateImage::EFC_PRESENT, image.GetImageEFC());
    // Follows the configuration flag, so the expectation holds whichever way the module is
    // configured.
    EXPECT_EQ(m_config.bUseTNbModule ? CStateImage::TNB_PRESENT : CStateImage::TNB_NOT_PRESENT,
              image.GetImageTNb());
}

} // namespace
