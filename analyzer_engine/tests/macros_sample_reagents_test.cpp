// One replicate's load of rinse water, acid, persulfate and sample, its
// injection, the portion-wise alternative and the closed-vial pressure, on
// the simulated pump and main board. Expected steps are worked out here from
// the syringe geometry: 48000 steps hold the syringe, so a 2500 uL syringe
// takes 19.2 steps per uL and a 1000 uL syringe 48.
#include <gtest/gtest.h>

#include <algorithm>

#include "analyzer_engine/tests/macros_test_support.h"

namespace {

using engine_test::MacroTest;
using HR = CTOCHardwareResource;

// The air bubble of a 2500 uL syringe: 192 steps of a 25000 uL one, i.e.
// 100 uL = 1920 steps; drawn at the sparge port with its valve open.
constexpr const char* kBubbleFromWaste2500 = "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
                                             "syringe  /1 ...\n"
                                             "syringe  /1o1V8000P1920R\n"
                                             "syringe  /1 ...\n"
                                             "bank B   -  [-Smpl_Sprg]\n";

class SampleReagentsTest : public MacroTest {
protected:
    // The XYZ needle in vial 1 of the scenario.
    static sim::Scenario WithVial() {
        sim::Scenario scenario;
        scenario.vials[1] = sim::Vial{1, 20000.0, sim::Composition{.toc = 10.0}};
        return scenario;
    }

    DWORD TimeOf(sim::TimelineDevice device, const std::string& what, int nth = 0) const {
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            if (entry.device == device && entry.what == what && nth-- == 0) {
                return entry.time;
            }
        }
        ADD_FAILURE() << "no " << what;
        return 0;
    }
};

TEST_F(SampleReagentsTest, LoadSplitsTheAcidAroundTheSampleAndTheInjectionLeavesHalfTheBubble) {
    UseSyringe(2500, WithVial());
    m_sim->SetInput("sampler.vial", 1);
    CString error;
    // rinse 100 uL = 1920 steps; acid 25 uL split 12 + 13: 12 x 19.2 = 230.4
    // and 13 x 19.2 = 249.6 steps, truncated; persulfate 200 uL = 3840;
    // sample 500 uL = 9600. Reagents at 30 %, the sample at 80 %, 2 s delays.
    ASSERT_EQ(0, HR::AspirateSampleWithReagents(1, 500, 200, 25, 100, 0, 0, error));
    EXPECT_EQ(std::string("syringe  /1?8\n") + kBubbleFromWaste2500 +
                  "syringe  /1o-8V3000P1920M2000o-5V3000P230M2000o-4V3000P3840M2000R\n"
                  "syringe  /1 ...\n"
                  "syringe  /1o6V8000P9600M2000R\n"
                  "syringe  /1 ...\n"
                  "syringe  /1o-5V3000P249M2000R\n"
                  "syringe  /1 ...\n",
              Table());
    const int loaded = 1920 + 1920 + 230 + 3840 + 9600 + 249;
    EXPECT_EQ(loaded, Pump().Position());
    EXPECT_EQ(1u, TracesWith("SYRINGE MACRO - AspirateSampleWithReagents - ENDS").size());

    // Sample and persulfate 700 uL = 13440 steps, acid 25 uL = 480 steps at
    // full speed, then half the bubble: 960 steps.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::InjectSampleWithReagents(0, 2, 500, 200, 25, 0, SM_FIRST, error, 0));
    EXPECT_EQ("syringe  /1 ...\n"
              "syringe  /1o2V10000D13440M1000D480D960R\n"
              "syringe  /1 ...\n",
              Table());
    EXPECT_EQ(loaded - 13440 - 480 - 960, Pump().Position());
    EXPECT_EQ(1, HR::ms_nPersulfateInjectedChambers.load());
    EXPECT_EQ(1u, TracesWith("InjectSampleWithReagents: Persulfate 200 ul in Chamber1").size());
}

TEST_F(SampleReagentsTest, SplitOfOneMicrolitreStillTurnsToTheAcidAndOnlySampleSendsOneCommand) {
    UseSyringe(2500, WithVial());
    m_sim->SetInput("sampler.vial", 1);
    CString error;
    ASSERT_EQ(0, HR::AspirateSampleWithReagents(1, 100, 0, 1, 0, 0, 0, error));
    // The first part is 0 steps, yet the valve goes to the acid; the whole
    // 1 uL (19.2 steps, truncated) follows the sample.
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R", "/1o5V3000P0M2000R", "/1o6V8000P1920M2000R",
                                        "/1o-5V3000P19M2000R"}),
              SyringeCommands());

    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::AspirateSampleWithReagents(0, 100, 0, 0, 0, 1, 0, error));
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R", "/1o-8V8000P1920M2000R"}), SyringeCommands());
}

TEST_F(SampleReagentsTest, ClosedVialWaitsForTheVolumeItIsAskedToConsider) {
    UseSyringe(2500, WithVial());
    m_sim->SetInput("sampler.vial", 1);
    UseClosedVials();
    SettleEpc(10.0);
    CString error;
    // (5000 - 2 x 1000) x 0.001 x (20 / 10 psi) x 0.5 x 1000 = 3000 ms.
    ASSERT_EQ(0, HR::AspirateSampleWithReagents(0, 500, 0, 0, 0, 0, 0, error, 5000));
    EXPECT_EQ(1u, TracesWith("Sample Vol Aspirated = 500UL but to pressurize closed vial 5000UL is considered").size());
    EXPECT_EQ(1u, TracesWith("System is waiting for 3000 MS to pressurize closed vial").size());
    EXPECT_EQ(std::string("syringe  /1?8\n") + kBubbleFromWaste2500 +
                  "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
                  "bank B   -  [-Smpl_Sprg]\n"
                  "syringe  /1o-6V8000P9600M2000R\n"
                  "syringe  /1 ...\n"
                  "bank B   -\n",
              Table());
    const DWORD on = TimeOf(sim::TimelineDevice::ValveBankB, "Smpl_Sprg", 1);
    const DWORD off = TimeOf(sim::TimelineDevice::ValveBankB, "-", 1);
    EXPECT_GE(off - on, 3000u);
}

TEST_F(SampleReagentsTest, ClosedVialAtOrBelowTheMinimumReadsThePressureButOnlyClosesTheSparge) {
    UseSyringe(2500, WithVial());
    m_sim->SetInput("sampler.vial", 1);
    UseClosedVials();
    SettleEpc(10.0);
    CString error;
    ASSERT_EQ(0, HR::AspirateSampleWithReagents(0, 500, 0, 0, 0, 0, 0, error, 2000));
    EXPECT_TRUE(TracesWith("to pressurize closed vial").size() == 1u);
    EXPECT_TRUE(TracesWith("System is waiting").empty());
    EXPECT_EQ(std::string("syringe  /1?8\n") + kBubbleFromWaste2500 +
                  "syringe  /1o-6V8000P9600M2000R\n"
                  "syringe  /1 ...\n"
                  "bank B   -\n",
              Table());
}

TEST_F(SampleReagentsTest, ClosedVialWithoutPressureOrSpargeDrawsNoSample) {
    UseSyringe(2500, WithVial());
    UseClosedVials();
    CString error;
    // The EPC of a fresh plant is at 0 psi: no wait can be worked out.
    EXPECT_EQ(-1, HR::AspirateSampleWithReagents(0, 500, 0, 0, 0, 0, 0, error, 5000));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kPressureReadErrorBit));
    const std::vector<std::string> log = RunLog();
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(), [](const std::string& line) {
                  return line.rfind(engine_test::Text(2221), 0) == 0;
              }));
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R"}), SyringeCommands());

    // A sparge valve that does not follow its write.
    SettleEpc(10.0);
    SimBoard().SetValvesNeverApply(true);
    m_sim->ClearTimeline();
    EXPECT_EQ(-1, HR::AspirateSampleWithReagents(0, 500, 0, 0, 0, 0, 0, error, 5000));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kValveBankBErrorBit));
    // The bubble's own sparge failed before it drew anything.
    EXPECT_TRUE(SyringeCommands().empty());
}

TEST_F(SampleReagentsTest, InjectionMarksTheChamberOfThePersulfate) {
    UseSyringe(2500);
    // Each injection takes 100 uL and half a bubble: 2880 steps.
    FillSyringe(6 * 2880);
    struct Case {
        int port;
        int persulfate;
        int before;
        int after;
    };
    // Chamber 1 is 1, chamber 2 is 2, both 3; no persulfate changes nothing.
    for (const Case& c : {Case{2, 100, 0, 1}, Case{2, 100, 2, 3}, Case{3, 100, 0, 2}, Case{3, 100, 1, 3},
                          Case{3, 100, 3, 3}, Case{2, 0, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " persulfate " << c.persulfate << " from "
                                        << c.before);
        HR::ms_nPersulfateInjectedChambers.store(c.before);
        CString error;
        EXPECT_EQ(0,
                  HR::InjectSampleWithReagents(0, c.port, 100 - c.persulfate, c.persulfate, 0, 0, SM_NONE, error, 0));
        EXPECT_EQ(c.after, HR::ms_nPersulfateInjectedChambers.load());
    }
}

TEST_F(SampleReagentsTest, InjectionToAnotherPortIsRefusedWithoutMovingAnything) {
    UseSyringe(2500);
    HR::ms_nPersulfateInjectedChambers.store(0);
    CString error;
    for (int port : {1, 4, 7}) {
        EXPECT_EQ(-1, HR::InjectSampleWithReagents(0, port, 300, 100, 0, 0, SM_NONE, error, 0));
    }
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());
    // Not latched: every refusal is logged.
    EXPECT_EQ(3u, RunLogCount(engine_test::Text(2740)));
}

TEST_F(SampleReagentsTest, InjectionVariantsOfTheLastStep) {
    UseSyringe(2500);
    CString error;
    FillSyringe(1920);
    // Delayed: a second pause, then half the bubble (960 steps); all of it:
    // the plunger to 0.
    ASSERT_EQ(0, HR::InjectSampleWithReagents(1, 3, 0, 0, 0, 0, SM_NONE, error, 1));
    ASSERT_EQ(0, HR::InjectSampleWithReagents(0, 3, 0, 0, 0, 0, SM_NONE, error, 1));
    EXPECT_EQ((std::vector<std::string>{"/1o3V10000D0M1000D0M1000D960R", "/1o3V10000D0M1000D0A0R"}),
              SyringeCommands());
    EXPECT_EQ(0, Pump().Position());
}

TEST_F(SampleReagentsTest, FurnaceInjectionSpeedFollowsVolumeAndSyringe) {
    struct Case {
        int size;
        int volume;
        int speed;
    };
    // The INI defaults by band (up to 250, 251-500, 501-1000, above) and
    // syringe (sizes outside 1000-5000 taken as the nearest end).
    for (const Case& c : {Case{1000, 250, 100}, Case{1000, 251, 90}, Case{1000, 1000, 40}, Case{1000, 1001, 20},
                          Case{2500, 300, 50}, Case{2500, 100, 70}, Case{5000, 800, 10}, Case{5000, 5000, 5},
                          Case{500, 300, 90}, Case{10000, 300, 25}, Case{25000, 100, 35}}) {
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.syringeSizeActive = static_cast<SyringeSize>(c.size);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        EXPECT_EQ(c.speed, HR::GetTCTNbSmplInjSpeed(c.volume)) << c.size << " uL syringe, " << c.volume << " uL";
    }
}

TEST_F(SampleReagentsTest, CombustionInjectionIntoTheFurnaceUsesTheFurnaceSpeed) {
    UseSyringe(2500);
    CString error;
    // Each takes 300 uL (5760 steps) and half a bubble (960).
    FillSyringe(2 * (5760 + 960));
    HR::SetOxidationMode(2);
    // 300 uL on a 2500 uL syringe: 50 %; in wet chemistry the dispense speed.
    ASSERT_EQ(0, HR::InjectSampleWithReagents(0, 3, 300, 0, 0, 0, SM_NONE, error, 0));
    HR::SetOxidationMode(1);
    ASSERT_EQ(0, HR::InjectSampleWithReagents(0, 3, 300, 0, 0, 0, SM_NONE, error, 0));
    EXPECT_EQ((std::vector<std::string>{"/1o3V5000D5760M1000D0D960R", "/1o3V10000D5760M1000D0D960R"}),
              SyringeCommands());
}

TEST_F(SampleReagentsTest, PortionsFitTheFreeVolumeBehindTheirOwnBubbles) {
    UseSyringe(1000, WithVial());
    UseFullSpeeds();
    m_sim->SetInput("sampler.vial", 1);
    CString error;
    // The bubble takes 100 uL of the 1000 uL syringe, so 2500 uL go as 900,
    // 900 and 700 uL (x 48 steps), each emptied into chamber 1; the acid as
    // one stroke of 50 uL. All speeds at 100 %.
    ASSERT_EQ(0, HR::AspirateAndInjectSampleWithReagents(nullptr, 0, 2500, 50, error));
    // The first bubble turns from waste (7) to the sparge port clockwise,
    // the later ones from chamber 1 (2) counterclockwise.
    EXPECT_EQ((std::vector<std::string>{
                  "/1o1V10000P4800R", "/1o-6V10000P43200M2000o2V10000A0R", "/1o-1V10000P4800R",
                  "/1o-6V10000P43200M2000o2V10000A0R", "/1o-1V10000P4800R", "/1o-6V10000P33600M2000o2V10000A0R",
                  "/1o-1V10000P4800R", "/1o5V10000P2400M2000o2V10000A0R"}),
              SyringeCommands());
    EXPECT_NEAR(2550.0, m_sim->Output("chamber1.volume"), 1e-6);
    EXPECT_EQ(0, Pump().Position());
}

TEST_F(SampleReagentsTest, PortionsEndWhenTheSyringeHasNoRoom) {
    UseSyringe(1000);
    // A syringe already full: no bubble fits, and no stroke can move; the
    // loop ends instead of turning for ever.
    FillSyringe(48000);
    CString error;
    EXPECT_EQ(-1, HR::AspirateAndInjectSampleWithReagents(nullptr, 0, 500, 0, error));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_TRUE(TracesWith("AspirateAndInjectSampleWithReagents - ENDS").empty());
    for (const std::string& command : SyringeCommands()) {
        EXPECT_EQ(std::string::npos, command.find("o2")) << command;
    }
}

TEST_F(SampleReagentsTest, AbortedMacrosSendNothingAndEndWithoutTheirEndsLine) {
    UseSyringe(2500);
    RunFlags::systemAbort.store(true);
    CString error;
    EXPECT_EQ(0, HR::AspirateSampleWithReagents(1, 500, 200, 25, 100, 0, 0, error));
    EXPECT_EQ(0, HR::InjectSampleWithReagents(0, 2, 500, 200, 25, 0, SM_NONE, error, 0));
    EXPECT_EQ(0, HR::AspirateAndInjectSampleWithReagents(nullptr, 0, 500, 50, error));
    for (const std::string& command : SyringeCommands()) {
        // Only the injection's command went out before its abort test.
        EXPECT_EQ("/1o2V10000D13440M1000D480D960R", command);
    }
    EXPECT_TRUE(TracesWith("- ENDS").empty());
}

} // namespace
