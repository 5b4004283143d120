// Run control against the simulated instrument in process: a valve bank
// that never applies raises system error 0x1, whose abort reaches both
// machines, failed pre-run checks sound the speaker, and a run that starts
// leaves the system-error stamp at rest.
#include <gtest/gtest.h>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "board_test_support.h"
#include "controller_test_support.h"

namespace engine_test {
namespace {

using scripted::Script;

class ControllerSimTest : public ControllerFixture<BoardTest> {
protected:
    void SetUp() override {
        ControllerFixture<BoardTest>::SetUp();
        Board();
    }

    void TearDown() override {
        CCoreUtil::SetPreRunSanityCheck(nullptr);
        CSystemErrorHandler::ClearAllSystemErrors();
        ControllerFixture<BoardTest>::TearDown();
    }
};

TEST_F(ControllerSimTest, AValveBankThatNeverAppliesAbortsBothMachines) {
    HangGuard guard(30000);
    guard.Watch({&Machine(1), &Machine(2)});
    SimBoard().SetValvesNeverApply(true);
    Script startUp;
    startUp.runMs = 1000;
    States().Set(1, kRowStartUp, startUp);
    std::atomic<int> valveResult{99};
    Script first;
    first.runMs = 600000;
    first.onRun = [this, &valveResult](CState1& state) {
        CString error;
        EXPECT_EQ(0, Controller().StartOtherStateMachine(1, error)) << error.ToUtf8();
        ASSERT_TRUE(WaitFor([] { return RunFlags::machineThreadActive[2].load(); }));
        valveResult = state.SetValveA(1, -1, -1);
    };
    States().Set(1, kRowWaitToPrepSample, first);
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    Script second;
    second.runMs = 600000;
    States().Set(2, kRowWaitToPrepSample, second);
    // Abort drains the vessels for a while, long enough for the other
    // machine's next abort check.
    Script abort;
    abort.onRun = [](CState1&) { platform::Clock::Sleep(3000); };
    States().Set(1, kRowAbortVesselDrain, abort);
    States().Set(2, kRowAbortVesselDrain, abort);

    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(-1, valveResult.load());
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(0x1));
    EXPECT_EQ(1, States().Visits(1, kRowAbortVesselDrain) + States().Visits(2, kRowAbortVesselDrain));
    for (int id = 1; id <= 2; ++id) {
        EXPECT_EQ(SM_IDLE, Machine(id).GetRunStatus());
        EXPECT_EQ(state_id::kStandby, Machine(id).GetCurrentState()->GetStateID());
    }
    EXPECT_EQ(1, Records().CounterCount(6)) << "one automatic abort, as the core's user";
    EXPECT_EQ("qxctoc-core", CStateMachineController1::GetActingUser().ToUtf8());
}

TEST_F(ControllerSimTest, FailedPreRunChecksSoundTheSpeakerAndPassingOnesSilenceIt) {
    HangGuard guard;
    constexpr WORD kSpeakerField = 0x380;
    CCoreUtil::SetPreRunSanityCheck([](CString& checks) {
        checks = _T("CO2");
        return -52;
    });
    CString error;
    EXPECT_EQ(-52, Controller().StartStateMachine(_T("alice"), error, CString(), true));
    EXPECT_EQ(3 << 7, m_sim->GetRegister(kMainBoard, 0) & kSpeakerField);

    CCoreUtil::SetPreRunSanityCheck([](CString&) { return 0; });
    Script startUp;
    startUp.runMs = 1000;
    States().Set(1, kRowStartUp, startUp);
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), true)) << error.ToUtf8();
    EXPECT_EQ(0, m_sim->GetRegister(kMainBoard, 0) & kSpeakerField);
    // A run that starts raises no system error: the panel, which shows the
    // last error's text whenever the stamp is renewed, has none to show.
    EXPECT_EQ(0, CTOCHardwareResource::GetStatusStruct()->GetSysErrChangeCtr());
    ASSERT_TRUE(WaitForRunEnd());
}

} // namespace
} // namespace engine_test
