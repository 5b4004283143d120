// Priming and line flushing on the simulated pump and main board: the stroke
// loops (at least one stroke, each no bigger than the free volume), the
// reagent primes behind their air bubbles, the sample line, the closed-vial
// pressure wait and the manual prime dispatch. Expected steps come from the
// syringe geometry (48000 steps per syringe); speeds are sent as percent x
// 100.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_engine/tests/macros_test_support.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using engine_test::MacroTest;
using engine_test::Text;
using HR = CTOCHardwareResource;

class PrimeMacroTest : public MacroTest {
protected:
    // Faster plunger moves and no settling delays keep long primes short.
    void UseFastSyringe(int size) {
        UseSyringe(size);
        CTOCCnfgSyringePump& pump = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
        pump.sReagentAspirateSpeedpct = 100;
        pump.sWasteFlushSpeedpct = 100;
        pump.sDelayAfterAspDisp = 0;
        ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    }

    bool Ended(const std::string& macro) {
        return TracesWith("SYRINGE MACRO - " + macro + " - ENDS").size() == 1;
    }
};

TEST_F(PrimeMacroTest, SyringePrimeMovesTheLoopVolumePlusAMillilitreInStrokesThatFit) {
    UseFastSyringe(5000);
    // 11000 uL of loop + 1000 = 12000 uL: 5000, 5000 and 2000 uL at 9.6
    // steps per uL; the first command empties the syringe first (the valve
    // is already at waste).
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).dSyringeLoopVol = 11000.0;
    CString error;
    ASSERT_EQ(0, HR::SyringePrime(0, error));
    EXPECT_EQ((std::vector<std::string>{"/1V10000A0M0o8V10000P48000M0o-7V10000A0M0R",
                                        "/1o8V10000P48000M0o-7V10000A0M0R", "/1o8V10000P19200M0o-7V10000A0M0R"}),
              SyringeCommands());
    EXPECT_TRUE(Ended("SyringePrime"));
    EXPECT_EQ(0, Pump().Position());
    EXPECT_EQ(7, Pump().Port());
}

TEST_F(PrimeMacroTest, BackfillOfNothingStillEmptiesAndMakesOneStroke) {
    UseSyringe(2500);
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).dSyringeFlushVol = 0.0;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    FillSyringe(48000);
    CString error;
    // A full syringe: the first stroke is sized before the emptying.
    ASSERT_EQ(0, HR::ReadyAndBackfillSyringe(1, error));
    EXPECT_EQ(std::vector<std::string>{"/1V4000A0M2000o8V3000P0M2000o-7V4000A0M2000R"}, SyringeCommands());
    EXPECT_TRUE(Ended("ReadyAndBackfillSyringe"));
}

TEST_F(PrimeMacroTest, ReagentPrimesDrawBehindABubbleThenBackfill) {
    UseSyringe(2500);
    CTOCCnfgSyringePump& pump = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
    pump.dVolToAcidBottle = 200.0;
    pump.dVolToPsulfBottle = 50.0;
    pump.dSyringeFlushVol = 100.0;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    struct Case {
        const char* macro;
        int (*run)(CString&);
        std::vector<std::string> commands;
    };
    // Bubble 1920 steps at the sparge port; 200 uL acid = 3840 steps, 50 uL
    // persulfate = 960; then 100 uL of rinse water (1920) through the syringe.
    const std::vector<Case> cases = {
        {"AcidPrimeSyringe", &HR::AcidPrimeSyringe,
         {"/1o1V8000P1920R", "/1o5V3000P3840M2000o7V4000A0M2000R", "/1V4000A0M2000o8V3000P1920M2000o-7V4000A0M2000R"}},
        {"PersulfatePrimeSyringe", &HR::PersulfatePrimeSyringe,
         {"/1o1V8000P1920R", "/1o4V3000P960M2000o7V4000A0M2000R", "/1V4000A0M2000o8V3000P1920M2000o-7V4000A0M2000R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        m_sim->ClearTimeline();
        CString error;
        ASSERT_EQ(0, c.run(error));
        EXPECT_EQ(c.commands, SyringeCommands());
        EXPECT_TRUE(Ended(c.macro));
    }
    // The mini-prime: 100 uL of sample after the bubble, emptied at the
    // sample speed, then the backfill.
    m_sim->ClearTimeline();
    CString error;
    ASSERT_EQ(0, HR::MiniPrime(error));
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R", "/1o-6V8000P1920M1000o7A0R",
                                        "/1V4000A0M2000o8V3000P1920M2000o-7V4000A0M2000R"}),
              SyringeCommands());
    EXPECT_TRUE(Ended("MiniPrime"));
}

TEST_F(PrimeMacroTest, SampleLineFlushedBackwardsAndCleared) {
    UseSyringe(2500);
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).dSyringeFlushVol = 100.0;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    CString error;
    // 500 uL = 9600 steps out through the sample port; the plunger ends where
    // it started.
    ASSERT_EQ(0, HR::SampleFlushWithWater(500, SM_FIRST, error));
    EXPECT_EQ(std::vector<std::string>{"/1o8V3000P9600M2000o-6V4000D9600M2000R"}, SyringeCommands());
    EXPECT_EQ(0, Pump().Position());
    EXPECT_TRUE(Ended("SampleFlushWithWater"));
    m_sim->ClearTimeline();
    EXPECT_EQ(0, HR::SampleFlushWithWater(0, SM_FIRST, error));
    EXPECT_TRUE(SyringeCommands().empty());

    // The manual syringe has no inlet volume: one stroke of 0 uL behind its
    // bubble, then the backfill.
    TOCConfigStruct config = *HR::GetActiveConfig();
    config.siActvIntroDevice = static_cast<SampleIntro>(3);
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::ClearSampleLine(SM_FIRST, error));
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R", "/1o-6V8000P0M2000o7V10000A0M2000R",
                                        "/1V4000A0M2000o8V3000P1920M2000o-7V4000A0M2000R"}),
              SyringeCommands());
    EXPECT_EQ(1u, TracesWith("SYRINGE MACRO - ClearSampleLine - Using 0 ul of total 0 ul\n\n").size());

    // No intro device: refused with text 1829, also as a system error.
    config.siActvIntroDevice = static_cast<SampleIntro>(0);
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    m_sim->ClearTimeline();
    EXPECT_EQ(-1, HR::SamplePrimeSyringe(SM_FIRST, error));
    EXPECT_EQ(Text(1829), error.ToUtf8());
    EXPECT_EQ(1u, RunLogCount(Text(1829)));
    EXPECT_TRUE(SyringeCommands().empty());
}

TEST_F(PrimeMacroTest, AClosedVialIsPressurisedForItsVolumeBeforeTheStroke) {
    // A 10000 uL syringe (4.8 steps per uL, sample and waste at 40 %, rinse
    // at 30 %, 3 s delays) takes
    // the 5000 uL inlet volume in one stroke after its 100 uL bubble. With
    // 2 mL at no pressure, a scalar of 0.5 and 10 psi: (5000 - 2000) x 0.001
    // x 20 / 10 x 0.5 x 1000 = 3000 ms.
    UseSyringe(10000);
    UseClosedVials();
    Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS).dSmplInletVol = 5000.0;
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).dSyringeFlushVol = 100.0;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    SettleEpc(10.0);
    m_sim->ClearTimeline();
    CString error;
    ASSERT_EQ(0, HR::SamplePrimeSyringe(SM_FIRST, error));
    std::vector<sim::TimelineEntry> valves;
    for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
        if (entry.device == sim::TimelineDevice::ValveBankB) {
            valves.push_back(entry);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"/1o1V4000P480R", "/1o-6R", "/1V4000P24000M3000o7V4000A0M3000R",
                                        "/1V4000A0M3000o8V3000P480M3000o-7V4000A0M3000R"}),
              SyringeCommands());
    // Bubble on and off, then the vial's pressure on and off 3000 ms apart.
    ASSERT_EQ(4u, valves.size());
    const DWORD pressurised = valves[3].time - valves[2].time;
    EXPECT_GE(pressurised, 3000u);
    EXPECT_LT(pressurised, 3600u);
    EXPECT_TRUE(Ended("SamplePrimeSyringe"));

    // At or below the minimum volume the valve step goes alone and the
    // pressure is read, but the vial is not pressurised.
    Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS).dSmplInletVol = 2000.0;
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::SamplePrimeSyringe(SM_FIRST, error));
    int spargeWrites = 0;
    for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
        spargeWrites += entry.device == sim::TimelineDevice::ValveBankB ? 1 : 0;
    }
    EXPECT_EQ(2, spargeWrites) << "only the bubble's";
    EXPECT_EQ((std::vector<std::string>{"/1o1V4000P480R", "/1o-6R", "/1V4000P9600M3000o7V4000A0M3000R",
                                        "/1V4000A0M3000o8V3000P480M3000o-7V4000A0M3000R"}),
              SyringeCommands());
}

TEST_F(PrimeMacroTest, AStrokeLoopEndsWhenThePlungerCannotBeRead) {
    UseSyringe(2500);
    sim::TextFaults faults;
    faults.errorLetter = 'I';
    SetTextFaults(sim::kSyringeDevice, faults);
    CString error;
    EXPECT_EQ(-1, HR::SyringePrime(0, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(1u, RunLogCount(Text(2774)));
}

// A pump that stays busy takes no command: the prime reports the failure
// with its run-log text, goes through its strokes and skips the backfill.
TEST_F(PrimeMacroTest, APrimeWhosePumpStaysBusyFailsWithoutTheBackfill) {
    UseSyringe(2500);
    Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump).dVolToAcidBottle = 200.0;
    ASSERT_EQ(0, HR::UpdateSyringeConfigs());
    sim::TextFaults busy;
    busy.busyForever = true;
    SetTextFaults(sim::kSyringeDevice, busy);
    CString error;
    EXPECT_EQ(-1, HR::AcidPrimeSyringe(error));
    EXPECT_EQ(Text(2774), error.ToUtf8());
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(1u, RunLogCount(Text(2774))) << "raised once while the bit stays set";
    EXPECT_TRUE(Ended("AcidPrimeSyringe"));
    EXPECT_TRUE(TracesWith("SYRINGE MACRO - ReadyAndBackfillSyringe - BEGINS").empty());
}

TEST_F(PrimeMacroTest, ManualPrimeRunsThePrimeOfItsType) {
    UseSyringe(2500);
    // Under the abort flag each prime writes its BEGINS line and stops.
    RunFlags::systemAbort.store(true);
    struct Case {
        int type;
        const char* macro; // null: refused
    };
    for (const Case& c : {Case{0, "AcidPrimeSyringe"}, Case{1, "PersulfatePrimeSyringe"}, Case{2, nullptr},
                          Case{3, "SyringePrime"}, Case{4, "SamplePrimeSyringe"}, Case{5, nullptr}}) {
        SCOPED_TRACE(c.type);
        engine_test::ClearTraces();
        CString error;
        EXPECT_EQ(c.macro == nullptr ? -1 : 0, HR::PerformManualPrime(c.type, error));
        if (c.macro == nullptr) {
            EXPECT_TRUE(TracesWith("BEGINS").empty());
        } else {
            EXPECT_EQ(1u, TracesWith(std::string("SYRINGE MACRO - ") + c.macro + " - BEGINS").size());
        }
    }
}

} // namespace
