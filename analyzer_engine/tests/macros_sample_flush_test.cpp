// Acid flushes of the needle sleeve and the sample line on the simulated
// pump: strokes behind air bubbles that stay in the syringe, the rinse water
// of the sleeve, and the INI volumes that leave nothing to flush.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/macros_test_support.h"

namespace {

using engine_test::MacroTest;
using HR = CTOCHardwareResource;

class SampleFlushTest : public MacroTest {};

TEST_F(SampleFlushTest, NeedleSleeveWithTheDefaultsPushesOnlyRinseWater) {
    UseSyringe(2500);
    CString error;
    // No acid; 50 uL of rinse water = 960 steps in and out through the
    // sparge port, in one command without a bubble.
    ASSERT_EQ(0, HR::NeedleSleeveFlushWithAcid(SM_FIRST, error));
    EXPECT_EQ("syringe  /1 ...\n"
              "syringe  /1o-8V3000P960M2000o1V4000D960M2000R\n"
              "syringe  /1 ...\n",
              Table());
    EXPECT_EQ(0, Pump().Position());
}

TEST_F(SampleFlushTest, NeedleSleeveAcidGoesOutThroughTheSpargeBeforeTheRinse) {
    UseSyringe(2500);
    Settings().AcidVolForNeedleSleeveFlushUL = 100;
    CString error;
    ASSERT_EQ(0, HR::NeedleSleeveFlushWithAcid(SM_FIRST, error));
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R", "/1o5V3000P1920M2000o1V4000D1920M2000R",
                                        "/1o-8V3000P960M2000o1V4000D960M2000R"}),
              SyringeCommands());
    // The bubble stays in the syringe.
    EXPECT_EQ(1920, Pump().Position());
}

TEST_F(SampleFlushTest, NothingToFlushSendsNothing) {
    UseSyringe(2500);
    Settings().FlushNeedleSleeveRinseVolUL = 0;
    CString error;
    EXPECT_EQ(0, HR::NeedleSleeveFlushWithAcid(SM_FIRST, error));
    EXPECT_EQ(0, HR::SampleFlushWithAcid(0, SM_FIRST, error));
    EXPECT_TRUE(m_sim->Timeline().empty());
    EXPECT_EQ(1u, TracesWith("SYRINGE MACRO - NeedleSleeveFlushWithAcid - ENDS").size());
    EXPECT_EQ(1u, TracesWith("SYRINGE MACRO - SampleFlushWithAcid - ENDS").size());
}

TEST_F(SampleFlushTest, SampleLineStrokesShrinkByTheBubblesLeftBehind) {
    // A 500 uL syringe: 96 steps per uL, a 100 uL bubble, 1 s delays, and
    // full speeds. Free after each bubble: 400, then 300, then 200 uL: 900 uL
    // in three strokes.
    UseSyringe(500);
    UseFullSpeeds();
    CString error;
    ASSERT_EQ(0, HR::SampleFlushWithAcid(900, SM_FIRST, error));
    EXPECT_EQ((std::vector<std::string>{"/1o1V10000P9600R", "/1o5V10000P38400M1000o6V10000D38400M1000R",
                                        "/1o1V10000P9600R", "/1o5V10000P28800M1000o6V10000D28800M1000R",
                                        "/1o1V10000P9600R", "/1o5V10000P19200M1000o6V10000D19200M1000R"}),
              SyringeCommands());
    EXPECT_EQ(3 * 9600, Pump().Position());
}

TEST_F(SampleFlushTest, SampleLineFlushEndsWhenTheBubblesFillTheSyringe) {
    // Five bubbles fill a 500 uL syringe: the flush cannot go on and says so
    // instead of turning for ever.
    UseSyringe(500);
    UseFullSpeeds();
    CString error;
    EXPECT_EQ(-1, HR::SampleFlushWithAcid(100000, SM_FIRST, error));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_TRUE(TracesWith("SampleFlushWithAcid - ENDS").empty());
}

TEST_F(SampleFlushTest, AbortedFlushSendsNothing) {
    UseSyringe(2500);
    RunFlags::systemAbort.store(true);
    CString error;
    EXPECT_EQ(0, HR::SampleFlushWithAcid(100, SM_FIRST, error));
    Settings().AcidVolForNeedleSleeveFlushUL = 100;
    EXPECT_EQ(0, HR::NeedleSleeveFlushWithAcid(SM_FIRST, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(TracesWith("- ENDS").empty());
}

} // namespace
