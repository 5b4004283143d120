// The valve operations around a drain: closing a drain per chamber and
// oxidation mode, the idle states of both chambers and the short drain, on
// the simulated main board.
#include <gtest/gtest.h>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/macros_drain_test_support.h"

namespace {

using engine_test::DrainTest;
using engine_test::Lines;
using engine_test::Text;
using engine_test::Traces;
using HR = CTOCHardwareResource;

// Every row starts with all valves off, so its text is the full set that the stop turns on. In
// mode 1, device 6 adds the chamber's select valve; in mode 2, stopping chamber 1 turns on
// C2_Flow, C2_Select and C2_Carrier and leaves C1_Carrier off.
TEST_F(DrainTest, StopSetsEachChambersIdleStates) {
    UseDrain();
    struct {
        int chamber;
        int mode;
        int introDevice;
        const char* valves;
    } const cases[] = {
        {1, 2, 2, "bank A   C1_Flow C2_Flow C2_Select\nbank B   C2_Carrier\n"},
        {1, 1, 2, "bank A   C1_Flow\nbank B   C1_Carrier\n"},
        {1, 1, 6, "bank A   C1_Flow C1_Select\nbank B   C1_Carrier\n"},
        {2, 2, 2, "bank A   C2_Flow\nbank B   C2_Carrier\n"},
        {2, 1, 6, "bank A   C2_Flow C2_Select\nbank B   C2_Carrier\n"},
        {3, 2, 2, "bank A   C1_Flow C2_Flow\nbank B   C2_Carrier\n"},
        {3, 1, 2, "bank A   C1_Flow C2_Flow\nbank B   C1_Carrier C2_Carrier\n"},
        {4, 1, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chamber " << c.chamber << " mode " << c.mode << " intro " << c.introDevice);
        HR::SetOxidationMode(c.mode);
        UseIntroDevice(c.introDevice);
        // Also empties the timeline; otherwise valves and rows of the previous case would show up
        // in this one's text.
        AllValvesOff();
        EXPECT_EQ(0, HR::StopChamberDrain(c.chamber));
        EXPECT_EQ(c.valves, Valves());
    }
    // Chamber 0 is refused with -1, while chamber 4 in the table returns 0 and writes nothing.
    EXPECT_EQ(-1, HR::StopChamberDrain(0));
}

// With the abort flag set, the stop still returns 0, but the bank B row that gives C1_Carrier is
// missing.
TEST_F(DrainTest, StopDuringAnAbortSetsBankAOnlyAndAFailureIsRaised) {
    UseDrain();
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(0, HR::StopChamberDrain(1));
    EXPECT_EQ("bank A   C1_Flow\n", Valves());
    RunFlags::systemAbort.store(false);

    SimBoard().SetValvesNeverApply(true);
    EXPECT_EQ(-1, HR::StopChamberDrain(2));
    SimBoard().SetValvesNeverApply(false);
    EXPECT_EQ(1U, RunLogCount(Text(2924)));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankAErrorBit));
}

TEST_F(DrainTest, DefaultStatesOfBothChambersReportABankAFailureByText) {
    UseDrain();
    UseIntroDevice(6);
    CString error;
    // Device 6 turns on C1_Select only, whereas stopping chamber 2 alone with that device also
    // turns on C2_Select.
    EXPECT_EQ(0, HR::SetDefaultValveStates(error));
    EXPECT_EQ("bank A   C1_Flow C1_Select C2_Flow\nbank B   C1_Carrier C2_Carrier\n", Valves());

    m_sim->ClearTimeline();
    m_sim->ReplyException(kMainBoard, 4);
    EXPECT_NE(0, HR::SetDefaultValveStates(error));
    m_sim->ClearFaults();
    // Unlike a failed stop, this failure reaches the caller only through the return value and the
    // text: no run log entry, no error bit.
    EXPECT_EQ(Text(2133), error.ToUtf8());
    EXPECT_TRUE(RunLog().empty());
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankAErrorBit));
}

TEST_F(DrainTest, ShortDrainOpensTheMachinesOwnDrainForASecond) {
    UseDrain();
    CStateMachine1 machine(SM_SECOND);
    machine.SetChamberID(2);
    machine.SetCurrentState(machine.GetStateByRow(kRowStandby));
    CString text;
    // Chamber 2's flow starts on, so the first expected row, with no valve on, shows it being
    // shut.
    ASSERT_EQ(0, Board().SetValveAStates(-1, -1, -1, -1, 1, -1, -1, -1, text));
    m_sim->ClearTimeline();

    CString error;
    EXPECT_EQ(0, HR::ShortDrain(&machine, error));
    // Flow off, 2 s later the drain open, 1 s later the drain shut and the
    // flow on again; chamber 1's valves untouched.
    EXPECT_EQ("bank A   -\nbank A   C2_Drain\nbank A   C2_Flow\n", Valves());
    // Entries 0, 1 and 2 are the three rows above; only lower bounds are checked, since a slow
    // host can stretch the gaps.
    EXPECT_GE(TimeOfEntry(sim::TimelineDevice::ValveBankA, 1) - TimeOfEntry(sim::TimelineDevice::ValveBankA, 0),
              2000U);
    EXPECT_GE(TimeOfEntry(sim::TimelineDevice::ValveBankA, 2) - TimeOfEntry(sim::TimelineDevice::ValveBankA, 1),
              1000U);

    // An abort asked for while the flow is off leaves the drain shut.
    AllValvesOff();
    // The flag is up before the call, yet the flow-off write still goes out; the drain then ends
    // with -1 and does not turn the flow back on.
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(-1, HR::ShortDrain(&machine, error));
    RunFlags::systemAbort.store(false);
    EXPECT_EQ("bank A   -\n", Valves());
}

TEST_F(DrainTest, ShortDrainWithoutAStateTouchesNoValve) {
    UseDrain();
    CString error;
    // A null machine is refused before anything reaches the device timeline.
    EXPECT_EQ(-1, HR::ShortDrain(nullptr, error));
    EXPECT_EQ(Text(3190), error.ToUtf8());
    EXPECT_TRUE(m_sim->Timeline().empty());
}

} // namespace
