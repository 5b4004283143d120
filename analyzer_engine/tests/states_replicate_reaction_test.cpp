// The temperature monitor of the TOC/TC reactions against the simulated
// main board: it switches the valves once the chamber is within the
// variance (9 % off with a variance of 10, not 10 %), and it has ended
// before the reaction's Run returns, also after an abort.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/states/state_thread.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace engine_test {
namespace {

const std::string kEnded = "CStateReactTC - SM 1 - ThreadProcTempMonitor came out of wait. Cause = [";

class StatesReplicateReactionTest : public ReplicateStatesTestOn<BoardTest> {
protected:
    void SetUp() override {
        ReplicateStatesTestOn<BoardTest>::SetUp();
        Settings().AbortOnSystemError = false;
        Settings().EnableWetTOCTCReactTempReachedValveSettingsChange = true;
        Settings().EndOfReactCh1Ch2VariancePct = 10;
        m_method.ctspTOCTCReactTm = CTimeSpanExt(0, 0, 20);
        // Mode 28 keeps the reaction to its wait: no syringe work.
        Activate(28, 4);
        CString error;
        ASSERT_EQ(0, Board().SetHeaterSetpoint(0, 100, -1, error)) << error.ToUtf8();
    }

    void TearDown() override {
        CSystemErrorHandler::ClearAllSystemErrors();
        ReplicateStatesTestOn<BoardTest>::TearDown();
    }

    // Chamber 1's drain, flow and select, and the carrier gas.
    void SetChamberValves(int drain, int flow, int select, int carrier) {
        CString error;
        ASSERT_EQ(0, Board().SetValveAStates(drain, flow, select, -1, -1, -1, -1, -1, error))
            << error.ToUtf8();
        ASSERT_EQ(0, Board().SetValveBStates(-1, carrier, -1, -1, -1, -1, -1, -1, error)) << error.ToUtf8();
    }
    int ValveA(int bit) { return (Board().GetValveAStates() >> bit) & 1; }
    int Carrier() { return (Board().GetValveBStates() >> 1) & 1; }
};

TEST_F(StatesReplicateReactionTest, MonitorSwitchesTheValvesNineButNotTenPercentOff) {
    struct Case {
        WORD actual;
        const char* cause;
    };
    for (const Case& c : {Case{91, "SETPOINT TEMPERATURE REACHED"}, Case{90, "END-OF-REACT"}}) {
        SCOPED_TRACE(c.actual);
        SetChamberValves(1, 1, 0, 1);
        Status().SetTmpForChamber1(c.actual);
        const std::size_t before = DebugLog().size();
        EXPECT_EQ(0, State(kRowReactTC).Run());
        // The monitor has ended by the time Run returns.
        const std::string log = DebugLog().substr(before);
        ASSERT_NE(std::string::npos, log.find(kEnded + c.cause + "]")) << log;
        EXPECT_EQ(0, state_thread::Running());
        const int* reached = Settings().VlvSettingsWetTOCTCReactTempReached;
        const bool switched = c.actual == 91;
        EXPECT_EQ(switched ? reached[0] : 1, ValveA(0));
        EXPECT_EQ(switched ? reached[1] : 1, ValveA(1));
        EXPECT_EQ(switched ? reached[2] : 0, ValveA(2));
        EXPECT_EQ(switched ? reached[3] : 1, Carrier());
    }
}

TEST_F(StatesReplicateReactionTest, AnAbortedReactionReturnsOnlyAfterItsMonitorEnded) {
    Status().SetTmpForChamber1(20);
    std::atomic<int> result{99};
    std::atomic<bool> endedFirst{false};
    std::thread reaction([&] {
        result.store(State(kRowReactTC).Run());
        endedFirst.store(DebugLog().find(kEnded) != std::string::npos && state_thread::Running() == 0);
    });
    const DWORD start = platform::Clock::GetTickCount();
    while (DebugLog().find("ThreadProcTempMonitor - Waiting for temperature to stabilize") ==
               std::string::npos &&
           platform::Clock::GetTickCount() - start < 60000) {
        platform::Clock::Sleep(20);
    }
    RunFlags::systemAbort.store(true);
    reaction.join();
    EXPECT_EQ(-1, result.load());
    EXPECT_TRUE(endedFirst.load());
}

} // namespace
} // namespace engine_test
