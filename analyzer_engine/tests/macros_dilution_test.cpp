// Dilutions on the simulated pump and XYZ autosampler: the volumes carried
// and added for a sample dilution and a standards step, the strokes when the
// loop volume is above the free capacity, an empty transfer, refusals, and
// what the autosampler does around them. Steps are 1.92 per uL on the 25000
// uL syringe (a 2500 uL one where the loop matters: 19.2 per uL).
#include <gtest/gtest.h>

#include "analyzer_engine/tests/macros_dilution_test_support.h"

namespace {

using engine_test::SamplerMacroTest;
using HR = CTOCHardwareResource;

constexpr const char* kBubble = "/1V10000P192o7A0R";

std::string Water(int steps) {
    return "/1o8V10000P" + std::to_string(steps) + "M3000o-6V10000A0M3000R";
}

class DilutionTest : public SamplerMacroTest {
protected:
    bool Ended() { return TracesWith("\t\tCTOCHardwareResource::DiluteSample - ENDS\n\n").size() == 1; }
};

TEST_F(DilutionTest, SampleDilutionsMakeFortyMillilitres) {
    struct Case {
        int factor;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        // 4000 uL carried (7680 steps), 36000 uL of water in 25000 + 11000.
        {10, {"/1o-6R", "/1V10000P7680M3000R", "/1V10000D7680M3000R", Water(48000), Water(21120), kBubble}},
        // 13333 uL carried (25599 steps), 26667 uL of water in 25000 + 1667.
        {3, {"/1o-6R", "/1V10000P25599M3000R", "/1V10000D25599M3000R", Water(48000), Water(3200), kBubble}},
    };
    for (const Case& c : cases) {
        m_method.usPreProcDF = static_cast<unsigned short>(c.factor);
        UseMethod();
        ResetPump();
        CString error;
        EXPECT_EQ(0, HR::DiluteSample(1, 1, 2, &m_method, SM_FIRST, error)) << c.factor;
        EXPECT_EQ(c.commands, SyringeCommands()) << c.factor;
        // To the target vial for the dispense, then out of it and back in
        // for the diluted sample.
        EXPECT_EQ((std::vector<std::string>{"UP", "TUBE-0-1-80", "UP", "DOWN=80"}), XyzMoves()) << c.factor;
        EXPECT_TRUE(Ended()) << c.factor;
        EXPECT_EQ(0, Pump().Position());
    }
}

TEST_F(DilutionTest, StandardsStepDilutesByTheFactorAndLeavesTheNeedle) {
    // N = 5, W = 2000 uL: 2000 uL carried (3840 steps), 8000 uL of water.
    ResetPump();
    CString error;
    EXPECT_EQ(0, HR::DiluteSample(0, 4, 3, &m_method, SM_FIRST, error));
    EXPECT_EQ(
        (std::vector<std::string>{"/1o-6R", "/1V10000P3840M3000R", "/1V10000D3840M3000R", Water(15360)}),
        SyringeCommands());
    EXPECT_EQ((std::vector<std::string>{"UP", "TUBE-0-2-80"}), XyzMoves());
    EXPECT_TRUE(Ended());

    // W = 0: the transfer still runs once, empty, with the move to the target.
    m_method.dDilutionVol = 0.0;
    ResetPump();
    EXPECT_EQ(0, HR::DiluteSample(0, 4, 3, &m_method, SM_FIRST, error));
    EXPECT_EQ((std::vector<std::string>{"/1o-6R", "/1V10000P0M3000R", "/1V10000D0M3000R", Water(0)}),
              SyringeCommands());
    EXPECT_EQ((std::vector<std::string>{"UP", "TUBE-0-2-80"}), XyzMoves());
}

TEST_F(DilutionTest, LoopAboveTheFreeCapacityCarriesFreeCapacityPortions) {
    UseSyringe(2500);
    UseFullSpeeds();
    Sampler();
    ResetPump();
    // Loop 3500 uL, free 2500 uL: 4000 uL in 2500 (48000 steps) and 1500
    // (28800), back to the source vial between them; later portions turn
    // the valve clockwise. The water goes in 2500 uL strokes; delays 2 s.
    CString error;
    EXPECT_EQ(0, HR::DiluteSample(1, 1, 2, &m_method, SM_FIRST, error));
    std::vector<std::string> expected = {"/1o-6R", "/1V10000P48000M2000R", "/1V10000D48000M2000R",
                                         "/1o6R",  "/1V10000P28800M2000R", "/1V10000D28800M2000R"};
    for (int stroke = 0; stroke < 14; ++stroke) {
        expected.push_back("/1o8V10000P48000M2000o-6V10000A0M2000R");
    }
    expected.push_back("/1o8V10000P19200M2000o-6V10000A0M2000R"); // 1000 uL
    expected.push_back("/1V10000P1920o7A0R");
    EXPECT_EQ(expected, SyringeCommands());
    EXPECT_EQ((std::vector<std::string>{"UP", "TUBE-0-1-80", "UP", "TUBE-0-0-80", "UP", "TUBE-0-1-80", "UP",
                                        "DOWN=80"}),
              XyzMoves());
}

TEST_F(DilutionTest, RotarySampleDilutionStirsOnlyWhenSetUp) {
    UseRotary();
    auto& rotary = Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS);
    rotary.sSmplNeedleDpthpct = 60;
    for (const BOOL stirring : {FALSE, TRUE}) {
        rotary.SampleStirringInAS = stirring;
        ResetPump();
        m_sim->ClearTranscript();
        CString error;
        EXPECT_EQ(0, HR::DiluteSample(1, 1, 2, &m_method, SM_FIRST, error)) << stirring;
        // To the target vial once; the needle down there for the dispense
        // and again for the diluted sample.
        EXPECT_EQ(std::vector<int>{2}, RotaryWrites(CRotarySampler::kGoToVialRegister)) << stirring;
        EXPECT_EQ((std::vector<int>{60, 60}), RotaryWrites(CRotarySampler::kDepthSetPointRegister))
            << stirring;
        const std::vector<int> stirrer = RotaryWrites(CRotarySampler::kStirrerRegister);
        ASSERT_FALSE(stirrer.empty()) << stirring;
        EXPECT_EQ(stirring != FALSE ? 1 : 0, stirrer.back()) << stirring;
        EXPECT_EQ(kBubble, SyringeCommands().back());
        EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(HR::kRotarySamplerErrorBit));
    }
}

TEST_F(DilutionTest, RefusedMethodsMoveNothing) {
    CString error;
    EXPECT_EQ(-1, HR::DiluteSample(1, 1, 2, nullptr, SM_FIRST, error));
    m_method.usPreProcDF = 0;
    EXPECT_EQ(-1, HR::DiluteSample(1, 1, 2, &m_method, SM_FIRST, error));
    for (const double volume :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -5.0, 1.0e12}) {
        m_method.dDilutionVol = volume;
        EXPECT_EQ(-1, HR::DiluteSample(0, 4, 3, &m_method, SM_FIRST, error)) << volume;
    }
    m_method.dDilutionVol = 2000.0;
    m_method.sDilutionFactor = 0;
    EXPECT_EQ(-1, HR::DiluteSample(0, 4, 3, &m_method, SM_FIRST, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(XyzMoves().empty());
    EXPECT_EQ(7u, TracesWith("DiluteSample - BEGINS").size());
    EXPECT_TRUE(TracesWith("DiluteSample - ENDS").empty());
}

TEST_F(DilutionTest, AClosedVialIsPressurisedWhileItIsDrawn) {
    UseClosedVials();
    m_method.sDilutionFactor = 2;
    ResetPump();
    CString error;
    EXPECT_EQ(0, HR::DiluteSample(0, 4, 3, &m_method, SM_FIRST, error));
    // The port and the free volume read, the valve, the draw under gas, the
    // move to the target vial, the dispense and the water.
    EXPECT_EQ("syringe  /1?8\n"
              "syringe  /1?\n"
              "syringe  /1 ...\n"
              "syringe  /1o-6R\n"
              "syringe  /1 ...\n"
              "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
              "syringe  /1V10000P3840M3000R\n"
              "syringe  /1 ...\n"
              "bank B   -  [-Smpl_Sprg]\n"
              "xyz      ^1STATUS ...\n"
              "xyz      ^1UP\n"
              "xyz      ^1STATUS ...\n"
              "xyz      ^1TUBE-0-2-80\n"
              "xyz      ^1STATUS ...\n"
              "syringe  /1V10000D3840M3000R\n"
              "syringe  /1 ...\n"
              "syringe  /1?\n"
              "syringe  /1 ...\n"
              "syringe  /1o8V10000P3840M3000o-6V10000A0M3000R\n"
              "syringe  /1 ...\n",
              Table());
    // A sparge valve that cannot be switched ends the dilution before the draw.
    ResetPump();
    engine_test::ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    EXPECT_EQ(-1, HR::DiluteSample(0, 4, 3, &m_method, SM_FIRST, error));
    EXPECT_EQ(std::vector<std::string>{"/1o-6R"}, SyringeCommands());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankBErrorBit));
}

TEST_F(DilutionTest, AnAbortStopsAtTheNextTest) {
    ResetPump();
    RunFlags::systemAbort.store(true);
    CString error;
    EXPECT_EQ(0, HR::DiluteSample(1, 1, 2, &m_method, SM_FIRST, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_FALSE(Ended());
}

} // namespace
