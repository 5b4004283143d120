// A result relay whose action is Prompt, met by a running machine: the
// machine is held with the prompt and the speaker sounding until the
// operator presses "Run", then goes on with its own messages back.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "board_test_support.h"
#include "controller_test_support.h"

namespace engine_test {
namespace {

using scripted::Script;

constexpr int kModule = CExtIOModule::kSlave;
constexpr int kRelays = CExtIOModule::kRelayRegister;
// The speaker's pattern in the control register.
constexpr WORD kSpeakerField = 0x380;
constexpr UINT kPausedInternallyText = 469;

class RelayPromptTest : public ControllerFixture<BoardTest> {
protected:
    void SetUp() override {
        ControllerFixture<BoardTest>::SetUp();
        CExtIOModule::SetLocalModbus(&Bus());
    }

    void TearDown() override {
        ControllerFixture<BoardTest>::TearDown();
        COutputRelaysHandler::Release();
        CExtIOModule::Release();
        CExtIOModule::SetLocalModbus(nullptr);
    }

    // The speaker's changes from the first bleep on (the run start and the
    // lamps write the control register too).
    std::vector<int> SpeakerWrites() const {
        std::vector<int> patterns;
        for (const Request& request : To(kWrite, 0)) {
            const int pattern = (request.value & kSpeakerField) >> 7;
            if ((patterns.empty() && pattern != SPEAKER_OFF) || (!patterns.empty() && patterns.back() != pattern)) {
                patterns.push_back(pattern);
            }
        }
        return patterns;
    }
};

TEST_F(RelayPromptTest, APromptHoldsTheRunningMachineUntilRun) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
    config.bExpansionOutputExternalRelay3 = TRUE;
    config.ExpansionOutputExternalRelay3Purpose = RELAY_CONC_TC;
    config.dExpansionOutputExternalRelay3Low = 0.0;
    config.dExpansionOutputExternalRelay3High = 10.0;
    config.ExpansionOutputExternalRelay3Action = ACTION_PROMPT;
    config.outputFrequencyOutput = OUTPUT_ONCE_PER_SAMPLE;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    m_sim->SetRegister(kMainBoard, 0, 0);
    m_sim->SetRegister(kModule, kRelays, 0);
    Board();

    Script startUp;
    startUp.runMs = 1000;
    States().Set(1, kRowStartUp, startUp);
    std::atomic<int> result{99};
    Script waitSpl;
    waitSpl.onRun = [&result](CState1& state) {
        state.SetStateMessage(_T("Own"), MSG_TYPE_WARNING);
        state.SetDetailedStateMessage(_T("own detail"));
        result = CTOCHardwareResource::HandleRelayPurpose(SM_FIRST, RELAY_CONC_TC, 12.5F,
                                                          CString(_T("TC above its limit")));
    };
    States().Set(1, kRowWaitToPrepSample, waitSpl);
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    m_sim->ClearTranscript();
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();

    // Held with the prompt, the relay on and the speaker sounding.
    ASSERT_TRUE(WaitFor([] { return Records().LogHas(Text(kPausedInternallyText)); }, 600000));
    EXPECT_EQ(SM_PAUSED, Machine(1).GetRunStatus());
    CState1* state = Machine(1).GetCurrentState();
    EXPECT_EQ("TC above its limit", state->GetDetailedStateMessage().ToUtf8());
    EXPECT_EQ(0x1, m_sim->GetRegister(kModule, kRelays));
    EXPECT_EQ(std::vector<int>{SPEAKER_BLEEP_5SEC}, SpeakerWrites());
    EXPECT_EQ(99, result.load());

    // "Run" lets it go on: the speaker stops and the state's texts are back.
    ASSERT_EQ(0, Controller().StartStateMachine(_T("bob"), error, CString(), false)) << error.ToUtf8();
    ASSERT_TRUE(WaitFor([] { return !RunFlags::machineThreadActive[1].load(); }, 600000));
    EXPECT_EQ(0, result.load());
    EXPECT_EQ((std::vector<int>{SPEAKER_BLEEP_5SEC, SPEAKER_OFF}), SpeakerWrites());
    EXPECT_EQ("Own", state->GetStateMessage().ToUtf8());
    EXPECT_EQ("own detail", state->GetDetailedStateMessage().ToUtf8());
}

} // namespace
} // namespace engine_test
