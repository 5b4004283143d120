// A sample carried by the drivers from a vial of the scenario into
// chamber 1 of the simulated instrument: the sampler puts the needle in the
// vial, the pump aspirates through the sample port and dispenses through the
// chamber 1 port.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/syringe_test_support.h"

namespace {

using engine_test::TextDeviceTest;

class SyringeTransferTest : public TextDeviceTest {
protected:
    // One command the way the macros build, send and wait for it.
    static void Run(CSyringe& pump, int targetPort, int operation, UINT steps) {
        CSingleLock builder(&CSyringeCommand::Lock(), TRUE);
        CString error;
        int port = 0;
        ASSERT_EQ(0, pump.GetValvePort(port, error));
        CSyringeCommand::ClearCommand();
        CSyringeCommand::AppendCommand(CSyringeCommand::kRotate, static_cast<UINT>(targetPort),
                                       CSyringeCommand::GetRotationDirection(port, targetPort));
        CSyringeCommand::AppendCommand(CSyringeCommand::kSpeed, 100, 0);
        CSyringeCommand::AppendCommand(operation, steps, 0);
        ASSERT_EQ(0, pump.SendCommand(CSyringeCommand::GetCommand(1)));
        const DWORD estimate = CSyringeCommand::GetApproximateSyringeExecutionTime();
        CSyringeCommand::ClearCommand();
        ASSERT_EQ(0, CTOCHardwareResource::WaitTillSyringeReady(estimate, CString()));
    }
};

TEST_F(SyringeTransferTest, AspirateFromAVialAndDispenseIntoChamberOne) {
    // A 2500 uL syringe: 48000 steps hold 2500 uL, so 500 uL are 9600 steps.
    sim::testing::SimulatedInstrumentOptions options;
    options.root = m_root.string();
    options.scenario.vials[1] = sim::Vial{1, 5000.0, sim::Composition{.toc = 10.0}};
    m_sim.reset();
    m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));

    CString error;
    ASSERT_EQ(0, Sampler().MoveToVial(1, 100, error));
    CSyringe& pump = Syringe();
    Run(pump, 6, CSyringeCommand::kAspirate, 9600);
    ASSERT_EQ(0, Sampler().NeedleUp(error));
    Run(pump, 2, CSyringeCommand::kDispense, 9600);

    EXPECT_NEAR(4500.0, m_sim->Output("vial.1.volume"), 1e-6);
    EXPECT_NEAR(500.0, m_sim->Output("chamber1.volume"), 1e-6);
    // 10 mg/L is 10 ug/mL: 0.5 mL carry 5 ug of carbon.
    EXPECT_NEAR(5.0, m_sim->Output("chamber1.carbon"), 1e-6);
    EXPECT_NEAR(0.0, m_sim->Output("syringe.volume"), 1e-9);
}

} // namespace
