// One wet-chemistry replicate on the simulated instrument, with the plant
// running on the platform clock: the load of rinse water, acid, persulfate
// and sample goes whole into chamber 1, the acid-chased drain takes it out
// and clears the chamber's persulfate mark, and a rinse leaves the syringe
// empty.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/macros_test_support.h"

namespace {

using engine_test::MacroTest;
using HR = CTOCHardwareResource;

class WetReplicateTest : public MacroTest {
protected:
    void TearDown() override {
        m_sim->RunPlant(false);
        MacroTest::TearDown();
    }
};

TEST_F(WetReplicateTest, ReplicateGoesIntoChamberOneAndTheDrainAndRinseTakeItAway) {
    sim::Scenario scenario;
    // 10 mg/L of organic carbon: 10 ug per mL of sample.
    scenario.vials[1] = sim::Vial{1, 20000.0, sim::Composition{.toc = 10.0}};
    UseSyringe(2500, scenario);
    UseFullSpeeds();
    // Not a golden of timings: drains and rinses pass twice as fast.
    sim::testing::SimulatedInstrument::ScaleClock(2 * kClockScale);
    m_sim->SetInput("sampler.vial", 1);
    SettleEpc(20.0);
    m_sim->RunPlant(true);

    CString error;
    ASSERT_EQ(0, HR::AspirateSampleWithReagents(1, 500, 200, 25, 100, 0, 0, error));
    ASSERT_EQ(0, HR::InjectSampleWithReagents(0, HR::kPortChamber1, 500, 200, 25, 0, SM_FIRST, error, 1));

    // At 19.2 steps per uL the syringe drew rinse 1920, acid 230 + 249,
    // persulfate 3840 and sample 9600 steps; all of it went in.
    const nlohmann::json liquid = m_sim->DumpPlant()["chamber1"]["liquid"];
    EXPECT_NEAR((1920 + 230 + 249 + 3840 + 9600) / 19.2, liquid["liquidUl"].get<double>(), 1e-6);
    EXPECT_NEAR((230 + 249) / 19.2, liquid["acidUl"].get<double>(), 1e-6);
    EXPECT_NEAR(200.0, liquid["persulfateUl"].get<double>(), 1e-6);
    EXPECT_NEAR(5.0, m_sim->Output("chamber1.carbon"), 1e-6);
    EXPECT_EQ(0.0, m_sim->Output("chamber2.volume"));
    EXPECT_EQ(1, HR::ms_nPersulfateInjectedChambers.load());
    EXPECT_EQ(0, Pump().Position());

    const double drainedBefore = m_sim->Output("drained.volume");
    ASSERT_EQ(0, HR::ChamberDrainProc(1, true, 0, false, true));
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());
    // The replicate left through the drain, chased by the acid.
    EXPECT_GE(m_sim->Output("drained.volume") - drainedBefore, (1920 + 230 + 249 + 3840 + 9600) / 19.2);

    ASSERT_EQ(0, HR::C1Rinse(1, 1000, 0, SM_FIRST, error));
    EXPECT_EQ(0, Pump().Position());
    EXPECT_EQ(0, HR::ms_nPersulfateInjectedChambers.load());
    EXPECT_LT(m_sim->Output("chamber1.volume"), 1.0);
}

} // namespace
