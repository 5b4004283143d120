// The macros that fill the syringe with one liquid (sample, sample behind
// rinse water, acid, persulfate between acid plugs) and the reclaim of a
// prepared sample for the TC furnace, on the simulated pump and main board.
// A 2500 uL syringe takes 19.2 steps per uL; its air bubble is 1920 steps.
#include <gtest/gtest.h>

#include <thread>

#include "analyzer_engine/tests/macros_test_support.h"
#include "platform/os/clock.h"

namespace {

using engine_test::MacroTest;
using HR = CTOCHardwareResource;

constexpr const char* kBubble = "/1o1V8000P1920R";

class SampleAspirateTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        sim::Scenario scenario;
        scenario.vials[1] = sim::Vial{1, 20000.0, sim::Composition{.toc = 10.0}};
        UseSyringe(2500, scenario);
        m_sim->SetInput("sampler.vial", 1);
    }

    DWORD SpargeOpenMs() const {
        DWORD on = 0;
        DWORD longest = 0;
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            if (entry.device != sim::TimelineDevice::ValveBankB) {
                continue;
            }
            if ((entry.value & 1) != 0 && (entry.previous & 1) == 0) {
                on = entry.time;
            } else if ((entry.value & 1) == 0 && (entry.previous & 1) != 0) {
                longest = std::max(longest, entry.time - on);
            }
        }
        return longest;
    }
};

TEST_F(SampleAspirateTest, OpenVialDrawsInOneCommandFromTheSparge) {
    CString error;
    ASSERT_EQ(0, HR::AspirateSample(500, error));
    // 500 uL = 9600 steps at 80 %, the valve from the sparge port (1) to the
    // sample (6) counterclockwise.
    EXPECT_EQ((std::vector<std::string>{kBubble, "/1o-6V8000P9600M2000R"}), SyringeCommands());
    EXPECT_NEAR(500.0, m_sim->Output("syringe.volume") - 100.0, 1e-6);
}

TEST_F(SampleAspirateTest, ClosedVialTurnsPressurisesDrawsAndGoesToWaste) {
    UseClosedVials();
    CString error;
    ASSERT_EQ(0, HR::AspirateSample(500, error));
    EXPECT_EQ("syringe  /1?8\n"
              "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
              "syringe  /1 ...\n"
              "syringe  /1o1V8000P1920R\n"
              "syringe  /1 ...\n"
              "bank B   -  [-Smpl_Sprg]\n"
              "syringe  /1?8\n"
              "syringe  /1 ...\n"
              "syringe  /1o-6R\n"
              "syringe  /1 ...\n"
              "bank B   Smpl_Sprg  [+Smpl_Sprg]\n"
              "syringe  /1V8000P9600M2000R\n"
              "syringe  /1 ...\n"
              "bank B   -  [-Smpl_Sprg]\n"
              "syringe  /1o7M1000R\n"
              "syringe  /1 ...\n",
              Table());
    // The vial stays under pressure 5 s before the draw and during it.
    EXPECT_GE(SpargeOpenMs(), 5000u);
    EXPECT_EQ(7, Pump().Port());
    EXPECT_EQ(1920 + 9600, Pump().Position());
}

TEST_F(SampleAspirateTest, ChaseGoesFirstAndTheSampleFollowsTheBubble) {
    CString error;
    ASSERT_EQ(0, HR::AspirateSampleWithChase(200, 500, error));
    // 200 uL of rinse water = 3840 steps at 30 %.
    EXPECT_EQ((std::vector<std::string>{"/1o8V3000P3840M2000R", kBubble, "/1o-6V8000P9600M2000R"}),
              SyringeCommands());

    // Without a chase there is no first command; the valve still turns from
    // the sparge port.
    m_sim->ClearTimeline();
    ASSERT_EQ(0, HR::AspirateSampleWithChase(0, 100, error));
    EXPECT_EQ((std::vector<std::string>{"/1o1V8000P1920R", "/1o-6V8000P1920M2000R"}), SyringeCommands());
}

TEST_F(SampleAspirateTest, AcidAndPersulfate) {
    CString error;
    ASSERT_EQ(0, HR::AspirateAcid(100, error));
    // Persulfate 500 uL between 100 uL and 50 uL of acid: 1920, 9600 and 960
    // steps, all at the reagent speed.
    ASSERT_EQ(0, HR::AspiratePersulfate(500, error));
    EXPECT_EQ((std::vector<std::string>{kBubble, "/1o5V3000P1920M2000R", "/1o1V8000P1920R",
                                        "/1o5V3000P1920M2000o-4P9600M2000o5P960M2000R"}),
              SyringeCommands());
    EXPECT_EQ(1920 + 1920 + 1920 + 1920 + 9600 + 960, Pump().Position());
}

TEST_F(SampleAspirateTest, ZeroReagentVolumesMoveNothing) {
    CString error;
    // The acid's refusal is not latched: each call logs it again.
    EXPECT_EQ(0, HR::AspirateAcid(0, error));
    EXPECT_EQ(0, HR::AspirateAcid(0, error));
    EXPECT_EQ(0, HR::AspiratePersulfate(0, error));
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_EQ(2u, RunLogCount(engine_test::Text(2045)));
    EXPECT_EQ(1u, RunLogCount(engine_test::Text(2077)));
    EXPECT_EQ(2u, TracesWith("SYRINGE MACRO - AspirateAcid - ENDS").size());
}

TEST_F(SampleAspirateTest, VolumesBeyondAStrokeAreRefusedBeforeAnythingMoves) {
    CString error;
    // 2501 uL do not fit a 2500 uL syringe in one stroke.
    EXPECT_EQ(-1, HR::AspirateSample(2501, error));
    EXPECT_EQ(-1, HR::AspirateAcid(2147483647, error));
    EXPECT_EQ(-1, HR::AspirateSampleWithReagents(0, 100, 0, 0, 2600, 0, 0, error));
    EXPECT_TRUE(m_sim->Timeline().empty());
}

TEST_F(SampleAspirateTest, ReclaimShutsChamberOneFlushesTheLineAndDrawsTheSample) {
    HR::SetOxidationMode(2);
    CString error;
    // Prime 50 uL and sample 30 uL at the 2500 uL reclaim speed (2 %): 960
    // and 576 steps; chase 100 uL = 1920 steps.
    ASSERT_EQ(0, HR::TCReclaimSampleWithChase(30, 100, 50, SM_FIRST, error));
    EXPECT_EQ("bank A   C2_Flow  [+C2_Flow]\n"
              "bank B   C2_Carrier  [+C2_Carrier]\n"
              "syringe  /1?8\n"
              "bank A   C2_Flow C2_Select  [+C2_Select]\n"
              "syringe  /1 ...\n"
              "syringe  /1o2V200P960M2000o-7V4000A0M2000o8V3000P1920M2000R\n"
              "syringe  /1 ...\n"
              "syringe  /1?8\n"
              "bank B   Smpl_Sprg C2_Carrier  [+Smpl_Sprg]\n"
              "syringe  /1 ...\n"
              "syringe  /1o1V8000P1920R\n"
              "syringe  /1 ...\n"
              "bank B   C2_Carrier  [-Smpl_Sprg]\n"
              "syringe  /1o2V200P576M2000R\n"
              "syringe  /1 ...\n"
              "bank A   C2_Flow C2_Select\n"
              "bank B   C2_Carrier\n",
              Table());
    EXPECT_FALSE(RunFlags::waitingSection[SM_FIRST].load());
}

TEST_F(SampleAspirateTest, ReclaimAbortedWhilePressurisingStillFlushesTheLineThenEnds) {
    HR::SetOxidationMode(2);
    // The abort comes once the machine's pressurising wait is marked pausable.
    std::thread abort([] {
        const DWORD start = platform::Clock::GetTickCount();
        while (!RunFlags::waitingSection[SM_FIRST].load() && platform::Clock::GetTickCount() - start < 60000) {
            platform::Clock::Sleep(50);
        }
        RunFlags::systemAbort.store(true);
    });
    CString error;
    const int result = HR::TCReclaimSampleWithChase(30, 100, 50, SM_FIRST, error);
    abort.join();
    EXPECT_EQ(0, result);
    EXPECT_FALSE(RunFlags::waitingSection[SM_FIRST].load());
    // Chamber 2's select still went on and the line's flush still went out;
    // no bubble, no sample and no ENDS line followed.
    EXPECT_EQ("bank A   C2_Flow  [+C2_Flow]\n"
              "bank B   C2_Carrier  [+C2_Carrier]\n"
              "syringe  /1?8\n"
              "bank A   C2_Flow C2_Select  [+C2_Select]\n"
              "syringe  /1 ...\n"
              "syringe  /1o2V200P960M2000o-7V4000A0M2000o8V3000P1920M2000R\n",
              Table());
    EXPECT_TRUE(TracesWith("TCReclaimSampleWithChase - ENDS").empty());
}

TEST_F(SampleAspirateTest, ReclaimEndsWhenAValveBankDoesNotFollow) {
    SimBoard().SetValvesNeverApply(true);
    CString error;
    EXPECT_EQ(-2, HR::TCReclaimSampleWithChase(30, 100, 50, SM_FIRST, error));
    EXPECT_EQ(engine_test::Text(2954), error.ToUtf8());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x1));
    EXPECT_EQ(1u, RunLogCount(engine_test::Text(2926)));
    EXPECT_TRUE(SyringeCommands().empty());
}

} // namespace
