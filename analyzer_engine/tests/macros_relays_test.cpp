// Run events on the output relays against the simulated main board and
// external I/O module: which purpose a result or an event switches, the
// frequency filter, the actions of the relays that switched, and the reset
// moments of the two relay groups.
#include <gtest/gtest.h>

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "shared_types/records/active_sequence.h"

namespace engine_test {
namespace {

using HR = CTOCHardwareResource;

constexpr int kModule = CExtIOModule::kSlave;
constexpr int kRelays = CExtIOModule::kRelayRegister;
constexpr WORD kBuiltIn1 = 0x10;
constexpr WORD kBuiltIn2 = 0x20;
// The speaker's pattern in the control register (bits 8 to 10).
constexpr WORD kSpeakerField = 0x380;
constexpr UINT kPausedInternallyText = 469;

class RelayMacroTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        Board();
        CExtIOModule::SetLocalModbus(&Bus());
        RunFlags::systemAbort.store(false);
    }

    void TearDown() override {
        CStateMachineController1::Release();
        COutputRelaysHandler::Release();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CExtIOModule::Release();
        CExtIOModule::SetLocalModbus(nullptr);
        RunFlags::systemAbort.store(false);
        BoardTest::TearDown();
    }

    // Expansion relay 3 with `purpose` and `action`, limits 0 to 10; built-in
    // relay 1 with `builtInPurpose` (0: disabled).
    void Configure(RelayPurpose purpose, RelayAction action,
                   RelayPurpose builtInPurpose = RELAY_NOT_SELECTED) {
        m_config.bExpansionOutputExternalRelay3 = TRUE;
        m_config.ExpansionOutputExternalRelay3Purpose = purpose;
        m_config.dExpansionOutputExternalRelay3Low = 0.0;
        m_config.dExpansionOutputExternalRelay3High = 10.0;
        m_config.ExpansionOutputExternalRelay3Action = action;
        m_config.bBuiltInOutputInternalRelay1 = builtInPurpose != RELAY_NOT_SELECTED;
        m_config.BuiltInOutputInternalRelay1Purpose = builtInPurpose;
        m_config.outputFrequencyOutput = OUTPUT_ONCE_PER_SAMPLE;
        Activate();
    }

    void Activate() {
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&m_config);
        m_sim->SetRegister(kMainBoard, 0, 0);
        m_sim->SetRegister(kModule, kRelays, 0);
        CHardware::Release();
        Board();
        m_sim->ClearTranscript();
    }

    int Relays() const { return m_sim->GetRegister(kModule, kRelays); }
    WORD Control() const { return m_sim->GetRegister(kMainBoard, 0); }

    // The speaker patterns written to the control register, in order.
    std::vector<int> SpeakerWrites() const {
        std::vector<int> patterns;
        for (const Request& request : To(kWrite, 0)) {
            patterns.push_back((request.value & kSpeakerField) >> 7);
        }
        return patterns;
    }

    TOCConfigStruct m_config;
};

TEST_F(RelayMacroTest, ResultsSwitchTheirPurposeOnlyAtTheConfiguredFrequency) {
    Configure(RELAY_CONC_TOC, ACTION_CONTINUE);
    CTOCActiveSequenceRow row;
    row.smplType = SMPL_TYPE_SAMPLE;
    // Once per sample: a replicate's TOC switches nothing.
    EXPECT_EQ(1, HR::HandleRelays(SM_FIRST, &row, 2, 50.0F, OUTPUT_ONCE_PER_REPLICATE, CString()));
    EXPECT_EQ(0, Relays());
    EXPECT_TRUE(Requests().empty());
    // The end of the sample does, and the relay's "Continue" gives 0.
    EXPECT_EQ(0, HR::HandleRelays(SM_FIRST, &row, 2, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(0x1, Relays());
    // A kind without a purpose; a TC result for a TOC relay switches
    // nothing, and no relay means no action (1).
    m_sim->SetRegister(kModule, kRelays, 0);
    EXPECT_EQ(-1, HR::HandleRelays(SM_FIRST, &row, 3, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(1, HR::HandleRelays(SM_FIRST, &row, 4, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(0, Relays());
}

TEST_F(RelayMacroTest, AtLineRowsUseTheirQcPurposesAndCarryOutNoAction) {
    m_config.siActvIntroDevice = SI_ATLINE_AS;
    // An abort relay on QC #3: on the at-line autosampler it only switches.
    Configure(RELAY_ATLINE_3, ACTION_ABORT);
    CTOCActiveSequenceRow row;
    row.smplType = SMPL_TYPE_SAMPLE;
    EXPECT_EQ(-1, HR::HandleRelays(SM_FIRST, &row, 2, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(-1, HR::HandleRelays(SM_FIRST, nullptr, 2, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    row.smplType = SMPL_TYPE_QC2;
    EXPECT_EQ(0, HR::HandleRelays(SM_FIRST, &row, 2, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(0, Relays());
    row.smplType = SMPL_TYPE_QC3;
    EXPECT_EQ(0, HR::HandleRelays(SM_FIRST, &row, 2, 50.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(0x1, Relays());
    EXPECT_FALSE(RunFlags::systemAbort.load());
    EXPECT_TRUE(SpeakerWrites().empty());
}

TEST_F(RelayMacroTest, EndAndFailurePurposesSwitchWithoutTheirAction) {
    for (const RelayPurpose purpose : {RELAY_END_OF_SEQUENCE, RELAY_END_OF_SAMPLE, RELAY_END_OF_REPLICATE,
                                       RELAY_FAIL_CK_STD, RELAY_FAIL_QC, RELAY_FAIL_CALIBRATION}) {
        Configure(purpose, ACTION_ABORT);
        EXPECT_EQ(0, HR::HandleRelayPurposeWithMessage(SM_FIRST, purpose, 50.0F, -1)) << purpose;
        EXPECT_EQ(0x1, Relays()) << purpose;
        EXPECT_TRUE(SpeakerWrites().empty()) << purpose;
    }
    EXPECT_FALSE(RunFlags::systemAbort.load());
    EXPECT_TRUE(RunLog().empty());
}

TEST_F(RelayMacroTest, PromptHoldsTheMachineWithTheSpeakerAround) {
    Configure(RELAY_CONC_TC, ACTION_PROMPT);
    CTOCActiveSequenceRow row;
    // No machine runs, so the pause is taken at once.
    EXPECT_EQ(0, HR::HandleRelays(SM_FIRST, &row, 4, 12.5F, OUTPUT_ONCE_PER_SAMPLE, CString(_T("check"))));
    EXPECT_EQ(0x1, Relays());
    EXPECT_EQ((std::vector<int>{SPEAKER_BLEEP_5SEC, SPEAKER_OFF}), SpeakerWrites());
    EXPECT_EQ(std::vector<std::string>{Text(kPausedInternallyText)}, RunLog());
    // Inside the limits nothing switches and no action runs.
    m_sim->SetRegister(kModule, kRelays, 0);
    m_sim->ClearTranscript();
    EXPECT_EQ(1, HR::HandleRelays(SM_FIRST, &row, 4, 5.0F, OUTPUT_ONCE_PER_SAMPLE, CString()));
    EXPECT_EQ(0, Relays());
    EXPECT_TRUE(SpeakerWrites().empty());
}

TEST_F(RelayMacroTest, AbortActionAbortsUnderTheCoreUserAndLogsARefusal) {
    Configure(RELAY_CONC_TIC, ACTION_ABORT);
    // Both machines idle: the controller refuses, and says why in the run log.
    const int result = HR::HandleRelayPurpose(SM_SECOND, RELAY_CONC_TIC, -1.0F, CString());
    EXPECT_EQ(-1, result);
    EXPECT_EQ(0x1, Relays());
    EXPECT_EQ(std::vector<int>{SPEAKER_BLEEP_5SEC}, SpeakerWrites());
    ASSERT_EQ(1u, RunLog().size());
    EXPECT_FALSE(RunLog()[0].empty());
    EXPECT_FALSE(RunFlags::systemAbort.load());
}

TEST_F(RelayMacroTest, ActionsWithoutARelayHandlerResult) {
    EXPECT_EQ(0, HR::PerformRelayAction(SM_FIRST, ACTION_CONTINUE, CString()));
    EXPECT_EQ(1, HR::PerformRelayAction(SM_FIRST, ACTION_NOT_SELECTED, CString()));
    EXPECT_EQ(1, HR::PerformRelayAction(SM_FIRST, static_cast<RelayAction>(7), CString()));
    // A handler that cannot switch (no configuration): its result and text.
    CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
    EXPECT_EQ(-1, HR::HandleRelayPurpose(SM_FIRST, RELAY_CONC_TOC, 50.0F, CString()));
    EXPECT_FALSE(RunLog().empty());
}

TEST_F(RelayMacroTest, AlarmGroupsResetOnlyAtTheirMoment) {
    struct Case {
        ResetAlarmsAfter builtIn, expansion;
        int moment;
        bool builtInReset, expansionReset;
    };
    const Case cases[] = {
        {RESET_END_OF_SAMPLE, RESET_END_OF_SAMPLE, 2, false, false},
        {RESET_END_OF_REPLICATION, RESET_END_OF_REPLICATION, 2, true, true},
        {RESET_END_OF_SAMPLE, RESET_END_OF_REPLICATION, 3, true, false},
        {RESET_USER_ACK_ONLY, RESET_USER_ACK_ONLY, 1, false, false},
        {RESET_END_OF_SAMPLE, RESET_END_OF_SAMPLE, 4, false, false},
    };
    for (const Case& c : cases) {
        m_config = TOCConfigStruct();
        m_config.ResetBuiltInAlarmsAfter = c.builtIn;
        m_config.ResetExpansionAlarmsAfter = c.expansion;
        m_config.bExpansionOutputExternalRelay3 = TRUE;
        m_config.bExpansionOutputExternalRelay4 = TRUE;
        Activate();
        CString text;
        ASSERT_EQ(0, CExtIOModule::GetInstance()->SetOutputRelays(1, 1, 1, 1, -1, -1, 1, text));
        ASSERT_EQ(kBuiltIn1 | kBuiltIn2, Control() & (kBuiltIn1 | kBuiltIn2));
        ASSERT_EQ(0x3, Relays());
        EXPECT_EQ(0, HR::ResetAlarmRelays(c.moment)) << c.moment;
        EXPECT_EQ(c.builtInReset ? 0 : (kBuiltIn1 | kBuiltIn2), Control() & (kBuiltIn1 | kBuiltIn2))
            << c.moment;
        EXPECT_EQ(c.expansionReset ? 0 : 0x3, Relays()) << c.moment;
    }
    // The expansion reset's failure is the result when both groups reset.
    m_config.ResetBuiltInAlarmsAfter = RESET_END_OF_REPLICATION;
    m_config.ResetExpansionAlarmsAfter = RESET_END_OF_REPLICATION;
    Activate();
    m_sim->Silence(kModule);
    EXPECT_GT(0, HR::ResetAlarmRelays(2));
    EXPECT_EQ(0, Control() & (kBuiltIn1 | kBuiltIn2));
}

} // namespace
} // namespace engine_test
