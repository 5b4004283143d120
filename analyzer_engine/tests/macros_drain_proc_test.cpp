// The chamber drain in the calling thread on the simulated main board and
// pump: the valve states of each step per chamber and oxidation mode, the
// drain times, the acid chase, the persulfate marker and the failures.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/macros_drain_test_support.h"

namespace {

using engine_test::DrainTest;
using engine_test::Lines;
using engine_test::Text;
using engine_test::Traces;
using HR = CTOCHardwareResource;

struct DrainCase {
    int chamber;
    int mode;
    int introDevice;
    const char* valves; // the valves on after each bank write
};

// Worked out from the valve tables, all valves off at the start: pressurise
// (bank A, bank B), open the drain (A, B), put the valves back (A, B).
const DrainCase kDrainCases[] = {
    {1, 1, 2,
     "bank A   -\nbank B   C1_Carrier\nbank A   C1_Drain\nbank B   C1_Carrier\n"
     "bank A   C1_Flow\nbank B   C1_Carrier\n"},
    {1, 1, 6,
     "bank A   -\nbank B   C1_Carrier\nbank A   C1_Drain\nbank B   C1_Carrier\n"
     "bank A   C1_Flow C1_Select\nbank B   C1_Carrier\n"},
    {1, 2, 2,
     "bank A   C2_Flow C2_Select\nbank B   C1_Carrier\nbank A   C1_Drain C2_Flow C2_Select\nbank B   C1_Carrier\n"
     "bank A   C1_Flow C2_Flow C2_Select\nbank B   -\n"},
    {2, 1, 2,
     "bank A   -\nbank B   C2_Carrier\nbank A   C2_Drain\nbank B   C2_Carrier\n"
     "bank A   C2_Flow\nbank B   C2_Carrier\n"},
    {2, 1, 6,
     "bank A   -\nbank B   C2_Carrier\nbank A   C2_Drain\nbank B   C2_Carrier\n"
     "bank A   C2_Flow C2_Select\nbank B   C2_Carrier\n"},
    {2, 2, 2,
     "bank A   -\nbank B   C2_Carrier\nbank A   C2_Drain\nbank B   C2_Carrier\n"
     "bank A   C2_Flow C2_Select\nbank B   C2_Carrier\n"},
    {3, 1, 2,
     "bank A   -\nbank B   C1_Carrier C2_Carrier\nbank A   C1_Drain C2_Drain\nbank B   C1_Carrier C2_Carrier\n"
     "bank A   C1_Flow C2_Flow\nbank B   C1_Carrier C2_Carrier\n"},
    {3, 2, 2,
     "bank A   -\nbank B   C1_Carrier C2_Carrier\nbank A   C1_Drain C2_Drain\nbank B   C1_Carrier C2_Carrier\n"
     "bank A   C1_Flow C2_Flow C2_Select\nbank B   C2_Carrier Fan\n"},
    // Neither wet chemistry nor combustion: the drains are closed and
    // nothing else is restored.
    {2, 3, 2, "bank A   -\nbank B   C2_Carrier\nbank A   C2_Drain\nbank B   C2_Carrier\nbank A   -\n"},
    {3, 3, 2,
     "bank A   -\nbank B   C1_Carrier C2_Carrier\nbank A   C1_Drain C2_Drain\nbank B   C1_Carrier C2_Carrier\n"
     "bank A   -\n"},
};

TEST_F(DrainTest, ValveStepsPerChamberAndOxidationMode) {
    UseDrain();
    for (const DrainCase& c : kDrainCases) {
        SCOPED_TRACE(testing::Message() << "chamber " << c.chamber << " mode " << c.mode << " intro " << c.introDevice);
        HR::SetOxidationMode(c.mode);
        UseIntroDevice(c.introDevice);
        AllValvesOff();
        EXPECT_EQ(0, HR::ChamberDrainProc(c.chamber, false, 0, false, true));
        EXPECT_EQ(c.valves, Valves());
    }
}

TEST_F(DrainTest, WaitsPressurizeAndDrainTimesAndLogsItsSteps) {
    UseDrain();
    EXPECT_EQ(0, HR::ChamberDrainProc(1, false, 2000, false, true));
    ASSERT_EQ(6U, Lines(Valves()).size());
    // Pressurised 5 s before the drain opens; open for the drain time plus
    // the extra time.
    EXPECT_GE(TimeOfEntry(sim::TimelineDevice::ValveBankA, 1) - TimeOfEntry(sim::TimelineDevice::ValveBankB, 0),
              5000U);
    EXPECT_GE(TimeOfEntry(sim::TimelineDevice::ValveBankA, 2) - TimeOfEntry(sim::TimelineDevice::ValveBankB, 1),
              kDrainSeconds * 1000U + 2000U);
    EXPECT_EQ((std::vector<std::string>{"Chamber1 Drain Starts ...\n",
                                        "Waiting in Drain with the valves set to Pressurize the Chamber\n",
                                        "Waiting to Drain the Chamber(s)\n", "Drain Complete\n"}),
              TracesWith("Drain"));
    EXPECT_TRUE(SyringeCommands().empty());
}

TEST_F(DrainTest, NoWaitReturnsWithTheDrainOpenAndChamberZeroDoesNothing) {
    UseDrain();
    EXPECT_EQ(-1, HR::ChamberDrainProc(0, false, 0, false, true));
    EXPECT_TRUE(m_sim->Timeline().empty());
    EXPECT_TRUE(Traces().empty());

    EXPECT_EQ(0, HR::ChamberDrainProc(2, false, 0, true, true));
    EXPECT_EQ("bank A   -\nbank B   C2_Carrier\nbank A   C2_Drain\nbank B   C2_Carrier\n", Valves());
    EXPECT_EQ(0, HR::StopChamberDrain(2));
}

TEST_F(DrainTest, AbortFlagEndsAnAbortableDrainOnly) {
    UseDrain();
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(0, HR::ChamberDrainProc(1, false, 0, false, true));
    // The first bank write is made, then the abort test ends the drain.
    EXPECT_EQ("bank A   -\n", Valves());

    m_sim->ClearTimeline();
    EXPECT_EQ(0, HR::ChamberDrainProc(1, false, 0, false, false));
    EXPECT_EQ(6U, Lines(Valves()).size());
}

TEST_F(DrainTest, ChaseOfBothChambersDrawsTwiceAndPushesHalfIntoEach) {
    UseDrain(2500, 400.0);
    HR::ms_nPersulfateInjectedChambers.store(3);
    EXPECT_EQ(0, HR::ChamberDrainProc(3, true, 0, false, true));
    // 400 uL is 7680 steps of a 2500 uL syringe (19.2 per uL): 800 uL drawn
    // from the acid port at the reagent speed, 400 uL into each chamber at
    // the waste speed.
    const std::vector<std::string> commands = SyringeCommands();
    const auto draw = std::find(commands.begin(), commands.end(), "/1o-5V3000P15360R");
    ASSERT_NE(commands.end(), draw);
    ASSERT_NE(commands.end(), draw + 1);
    EXPECT_EQ("/1o2V4000D7680o3D7680R", *(draw + 1));
    // The syringe also holds the bubble: both chambers get the same share.
    EXPECT_GT(m_sim->Output("chamber1.volume"), 300.0);
    EXPECT_DOUBLE_EQ(m_sim->Output("chamber1.volume"), m_sim->Output("chamber2.volume"));
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());
    const std::vector<std::string> rows = Lines(Valves());
    EXPECT_EQ("bank A   C1_Flow C2_Flow\nbank B   C1_Carrier C2_Carrier\n",
              rows[rows.size() - 2] + "\n" + rows.back() + "\n");
}

TEST_F(DrainTest, FractionalChaseDispensesWhatItDrew) {
    UseDrain(1000, 10.9);
    EXPECT_EQ(0, HR::ChamberDrainProc(2, true, 0, false, true));
    // 10 uL of a 1000 uL syringe: 480 steps, drawn and pushed into port 3.
    const std::vector<std::string> commands = SyringeCommands();
    const auto draw = std::find(commands.begin(), commands.end(), "/1o-5V3000P480R");
    ASSERT_NE(commands.end(), draw);
    ASSERT_NE(commands.end(), draw + 1);
    EXPECT_EQ("/1o3V4000D480R", *(draw + 1));
}

TEST_F(DrainTest, ChamberAboveThreeSetsNoValveButItsChaseGoesTowardsChamberOne) {
    UseDrain(1000, 10.0);
    HR::ms_nPersulfateInjectedChambers.store(3);
    EXPECT_EQ(0, HR::ChamberDrainProc(4, true, 0, false, true));
    // No chamber valve moves: only the chase's air bubble opens the sparge.
    EXPECT_EQ("bank B   Smpl_Sprg\nbank B   -\n", Valves());
    // One chamber's 10 uL (480 steps) drawn and pushed out at port 2.
    const std::vector<std::string> commands = SyringeCommands();
    const auto draw = std::find(commands.begin(), commands.end(), "/1o-5V3000P480R");
    ASSERT_NE(commands.end(), draw);
    ASSERT_NE(commands.end(), draw + 1);
    EXPECT_EQ("/1o2V4000D480R", *(draw + 1));
    EXPECT_EQ(3, HR::ms_nPersulfateInjectedChambers.load());
}

TEST_F(DrainTest, PersulfateMarkerAfterChasedDrains) {
    UseDrain(1000, 10.0);
    struct {
        int before;
        int chamber;
        bool chase;
        int after;
    } const cases[] = {{3, 1, true, 2}, {3, 2, true, 1}, {3, 1, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " after chamber " << c.chamber);
        HR::ms_nPersulfateInjectedChambers.store(c.before);
        EXPECT_EQ(0, HR::ChamberDrainProc(c.chamber, c.chase, 0, false, true));
        EXPECT_EQ(c.after, HR::ms_nPersulfateInjectedChambers.load());
    }
}

TEST_F(DrainTest, ValveFailureRaisesTheChambersBankErrorAndEndsTheDrain) {
    UseDrain();
    m_sim->ReplyException(kMainBoard, 4);
    EXPECT_EQ(-1, HR::ChamberDrainProc(2, false, 0, false, true));
    m_sim->ClearFaults();
    EXPECT_EQ(1U, RunLogCount(Text(2924)));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankAErrorBit));

    // Bank B reads back other valves than written.
    HR::SetOxidationMode(1);
    SimBoard().SetValvesNeverApply(true);
    EXPECT_EQ(-1, HR::ChamberDrainProc(3, false, 0, false, true));
    SimBoard().SetValvesNeverApply(false);
    EXPECT_EQ(1U, RunLogCount(Text(2927)));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankBErrorBit));
    // Bank A wrote nothing but zeros, which the board read back; the bank-A
    // error of the first drain was cleared by it.
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankAErrorBit));
}

// A chased drain of chamber 1 while the pump fails as given: the failure is
// raised and the chamber's valves are put back all the same.
class ChaseFailureTest : public DrainTest {
protected:
    void RunWithPumpFault(const sim::TextFaults& faults, bool silent) {
        UseDrain(1000, 10.0);
        SetTextFaults(sim::kSyringeDevice, faults);
        m_sim->Silence(sim::kSyringeDevice, silent);
        EXPECT_EQ(0, HR::ChamberDrainProc(1, true, 0, false, true));
        const std::vector<std::string> rows = Lines(Valves());
        ASSERT_GE(rows.size(), 2U);
        EXPECT_EQ("bank A   C1_Flow\nbank B   C1_Carrier\n", rows[rows.size() - 2] + "\n" + rows.back() + "\n");
        EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
        EXPECT_LE(1U, RunLogCount(Text(2774)) + RunLogCount(Text(2405)));
        SetTextFaults(sim::kSyringeDevice, {});
        m_sim->Silence(sim::kSyringeDevice, false);
    }
};

TEST_F(ChaseFailureTest, PumpAnswersAnError) {
    RunWithPumpFault({.errorLetter = 'I'}, false);
}

TEST_F(ChaseFailureTest, PumpStaysBusy) {
    RunWithPumpFault({.busyForever = true}, false);
}

TEST_F(ChaseFailureTest, PumpIsSilent) {
    engine_test::ShortenReplyWait();
    RunWithPumpFault({}, true);
}

} // namespace
