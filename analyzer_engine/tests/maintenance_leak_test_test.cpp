// The leak test's dialogue on the simulated instrument, with leak rates per
// section, and its pressure-drop arithmetic.
#include "analyzer_engine/maintenance/leak_test_handler.h"
#include "analyzer_engine/tests/maintenance_test_support.h"
#include "shared_types/status/activity_controller.h"

namespace engine_test {
namespace {

// Checks the leak test's percentage arithmetic, then walks its dialogue as a screen would. The
// handler is a singleton whose block holds the message, the phase and the next request to send, so
// the tests mostly send back what the block asks for. A section test runs on a thread of its own
// and must end before the next request. The simulated board's leak rates decide which sections
// lose pressure, and the message texts tell the outcome.
TEST(LeakTestArithmetic, DropIsTruncatedAndNeedsABaselineAboveZero) {
    struct Case {
        float baseline;
        float system;
        int drop;
    };
    // 2.75 % truncates to 2 (no leak); 3 % is a leak; a rise is below 0; no
    // percentage exists of a baseline of 0 psi or less.
    const Case cases[] = {
        {20.0F, 19.45F, 2}, {20.0F, 19.4F, 3}, {20.0F, 20.0F, 0}, {0.0F, 0.0F, -1}, {-1.0F, -2.0F, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.drop, CLeakTestHandler::PressureDropPercent(c.baseline, c.system))
            << c.baseline << " " << c.system;
    }
    // (20.0 - 20.5) / 20.0 is -2.5 %; only the sign is checked, since a rise must not count as a
    // drop.
    EXPECT_LT(CLeakTestHandler::PressureDropPercent(20.0F, 20.5F), 0);
}

class LeakTestDialogue : public MaintenanceTest {
protected:
    void TearDown() override {
        // The section thread has to end before the reset. The reset passes 0 as its last number
        // where the tests pass 1, because a reset with 1 leaves a test in progress as it is.
        ASSERT_TRUE(Handler().WaitForSectionTest(60000));
        CString error;
        Handler().PerformLeakTest(_T("tester"), LEAK_TEST_RESET, 0, 0, 0, error);
        MaintenanceTest::TearDown();
    }
    static CLeakTestHandler& Handler() { return *CLeakTestHandler::GetInstance(); }
    static CLeakTestHandler::Block Block() { return Handler().GetBlock(); }
    // Sends what the block asks for next.
    static int Next(int section = 0) {
        // Request type and argument come from one copy of the block, so they belong together even
        // if the handler updates the block meanwhile.
        const CLeakTestHandler::Block block = Block();
        CString error;
        return Handler().PerformLeakTest(_T("tester"), static_cast<LEAK_TEST_STATE>(block.nNextRequestType),
                                         block.nNextRequestArg, section, 0, error);
    }
    // One section test to its outcome, skipping the minute of equilibration.
    bool RunSection(int section) {
        if (Next(section) != 0) {
            return false;
        }
        const CString equilibrating = Text(2747);
        // Time is skipped only while the message is the equilibration text. Once it changes, the
        // predicate is false and the pressure measurement gets its full time.
        return RunUntil([] { return Handler().WaitForSectionTest(0); },
                        [&] { return Block().strMessage == equilibrating; }, 5000);
    }
    static bool LeakActivity() {
        return CActivityController::GetInstance()->IsExecutingActivity(CActivityController::LEAK_TEST) != 0;
    }
};

TEST_F(LeakTestDialogue, AnUncalibratedEPCEndsAtTheFirstStepWithExit) {
    // Clears status bit 0x02 and keeps the other healthy bits, so the EPC's calibration is the one
    // thing the first step can object to.
    m_sim->SetRegister(sim::MainBoard::kAddress, 156, sim::MainBoard::kHealthyStatus & ~0x02);
    CString error;
    ASSERT_EQ(0, Handler().PerformLeakTest(_T("tester"), LEAK_TEST_RESET, 0, 0, 1, error));
    ASSERT_EQ(0, Handler().PerformLeakTest(_T("tester"), LEAK_TEST_PREPARE, 0, 0, 0, error));
    const CLeakTestHandler::Block block = Block();
    EXPECT_EQ(Text(2155), block.strMessage);
    EXPECT_EQ(4, block.nButton2Mode) << "Exit";
    EXPECT_EQ(0, block.nPhase);
    // The refused start must not leave the leak test registered as the running activity.
    EXPECT_FALSE(LeakActivity());
    EXPECT_EQ(Text(2155), Status().GetLeakTestStatusStruct().strInstruction) << "published";
}

TEST_F(LeakTestDialogue, ALeakingSystemIsFollowedSectionBySectionToTheLeak) {
    HangGuard guard(120000);
    // Only the chamber 1 flow path leaks.
    Board().SetLeakRates({0.0, 3.0, 0.0});
    CString error;
    ASSERT_EQ(0, Handler().PerformLeakTest(_T("tester"), LEAK_TEST_RESET, 0, 0, 1, error));
    // Four requests lead from the opening to the choice of a section, and the phase stays 1
    // through all of them.
    for (int step = 0; step < 4; ++step) {
        ASSERT_EQ(0, Next()) << step;
        ASSERT_EQ(1, Block().nPhase) << Block().strMessage.ToUtf8();
    }
    EXPECT_TRUE(LeakActivity());
    ASSERT_EQ(1, Block().bShowSectionChoice);
    const UINT expected[] = {2731, 2668, 2733};
    for (const UINT text : expected) {
        // The section argument stays 0 for all three runs; the request stored in the block moves
        // the search on from the whole system to the leaking part.
        ASSERT_TRUE(RunSection(0));
        EXPECT_EQ(Text(text), Block().strMessage) << text;
    }
    EXPECT_EQ(LEAK_TEST_FINISH, Block().nNextRequestType);
    ASSERT_EQ(0, Next());
    EXPECT_EQ(Text(2584), Block().strMessage);
    ASSERT_EQ(0, Next());
    EXPECT_EQ(Text(2725), Block().strMessage);
    EXPECT_EQ(4, Block().nButton2Mode);
    EXPECT_FALSE(LeakActivity());
}

TEST_F(LeakTestDialogue, ASingleTightSectionPasses) {
    HangGuard guard(60000);
    // The leak lies in the third flow path, which section 2 does not include, so the verdict must
    // come from the chosen section alone.
    Board().SetLeakRates({0.0, 0.0, 5.0});
    CString error;
    ASSERT_EQ(0, Handler().PerformLeakTest(_T("tester"), LEAK_TEST_RESET, 0, 0, 1, error));
    for (int step = 0; step < 4; ++step) {
        ASSERT_EQ(0, Next());
    }
    ASSERT_TRUE(RunSection(2));
    EXPECT_EQ(Text(2664), Block().strMessage);
    EXPECT_EQ(LEAK_TEST_FINISH, Block().nNextRequestType);
    // Reopening the screen while a test is on changes nothing.
    ASSERT_EQ(0, Handler().PerformLeakTest(_T("tester"), LEAK_TEST_RESET, 0, 0, 1, error));
    EXPECT_EQ(Text(2664), Block().strMessage);
}

} // namespace
} // namespace engine_test
