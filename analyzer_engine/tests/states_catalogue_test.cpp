// The analysis state classes: each row of a machine's table is built as its
// own class with its identity and texts, states whose work is not there yet
// end a visit without a next state, and the pure rules of the run-start and
// scheduling states.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>

#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/marker_file.h"
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/states/start_up_base_time.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

using engine_test::StateTest;

// Checks the state table and the rules around it without running a machine's thread. The first two
// tests build a machine on the stack and ask it for its states by row; the others call free
// functions with tables of inputs and expected values. The marker file test also writes real files
// under the test's root, and the bag flush test sets one of the process-wide run flags. Apart from
// that flag, the tests share only what the StateTest fixture sets up and releases.
class StatesCatalogueTest : public StateTest {};

TEST_F(StatesCatalogueTest, EveryRowIsItsOwnAnalysisStateWithTheRowsIdentity) {
    CStateMachine1 machine(SM_FIRST);
    for (int row = 1; row <= CStateCatalogue::kStateCount; ++row) {
        SCOPED_TRACE(row);
        // The cast gives null for a row built as a plain CState1, and the ASSERT then stops the
        // test before the pointer is used.
        auto* state = dynamic_cast<CAnalysisState*>(machine.GetStateByRow(row));
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(row, state->Row());
        EXPECT_EQ(CStateCatalogue::Entry(row).id, state->GetStateID());
        EXPECT_EQ(CStateCatalogue::Entry(row).type, state->GetStateType());
        // Comparing with the earlier rows only is enough to cover each pair once. typeid on a
        // dereferenced polymorphic object gives its actual class, so two rows sharing one class
        // would fail here.
        for (int other = 1; other < row; ++other) {
            const CState1& earlier = *machine.GetStateByRow(other);
            EXPECT_NE(typeid(*state), typeid(earlier)) << "row " << other;
        }
    }
}

TEST_F(StatesCatalogueTest, PreparingAndRunningTextsFollowTheTable) {
    struct Row {
        int row;
        const char* preparing;
        const char* running;
    };
    // Device texts, fixed texts and Repeat Seq without a running text of
    // its own.
    const Row rows[] = {
        {kRowAbortVesselDrain, "Abort*", "Abort"},   {kRowStandby, "Standby*", "Standby"},
        {kRowWaitToPrepSample, "Wait Spl*", "Wait Spl"}, {kRowWaitToStartRep, "Wait Rep*", "Wait Rep*"},
        {kRowInjectPersulfate, "Inject Pers*", "Inject Pers"}, {kRowEndTOC, "End TOC*", "End TOC"},
        {kRowRepeatSequence, "Repeat Seq*", "Repeat Seq*"}, {kRowCRDSPulseResponse, "CRDS Pulse Response*",
                                                              "CRDS Pulse Response"},
        {kRowPrimeSample, "Prime Sample*", "Prime Sample"}, {kRowInjectSampleAndReagents, "Inject Spl*", "Inject Spl"},
    };
    CStateMachine1 machine(SM_FIRST);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        auto* state = dynamic_cast<CAnalysisState*>(machine.GetStateByRow(row.row));
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(row.preparing, state->PreparingText().ToUtf8());
        state->SetStateMessage(state->PreparingText(), MSG_TYPE_TEXT);
        if (row.row == kRowCRDSPulseResponse) {
            EXPECT_EQ(row.running, state->RunningText().ToUtf8());
        }
    }
}

TEST_F(StatesCatalogueTest, StartUpBaseTimeCountsDrainAutosamplerRinseAndPriming) {
    struct Case {
        DWORD drainSeconds;
        SampleIntro intro;
        BOOL rinse;
        double rinseVolume;
        int syringe;
        BOOL priming;
        int mode;
        int expected;
    };
    // The expected times are in milliseconds, the drain in seconds. Drains of 5 s and 10 s both
    // give 50000, while 30 s gives 55000, so a short drain does not lower the base. Either
    // autosampler adds 5000. Half a syringe of rinse (500 of 1000) adds 0.5 x 30000 = 15000,
    // making 85000 in all with a 5 s drain. Priming adds 50000 in mode 1 and 30000 in mode 2.
    const Case cases[] = {
        {10, SI_SIPPER, 0, 0.0, 1000, 0, 1, 50000},
        {10, SI_XYZ_AS, 0, 0.0, 1000, 0, 1, 55000},
        {10, SI_ROTARY_AS, 0, 0.0, 1000, 0, 1, 55000},
        {30, SI_SIPPER, 0, 0.0, 1000, 0, 1, 55000},
        // Rinse: the drain again plus 15 s and 30 s per syringe volume.
        {5, SI_SIPPER, 1, 500.0, 1000, 0, 1, 50000 + 5000 + 15000 + 15000},
        // Without a syringe size the volume adds nothing.
        {5, SI_SIPPER, 1, 500.0, 0, 0, 1, 50000 + 5000 + 15000},
        {5, SI_SIPPER, 0, 0.0, 1000, 1, 1, 50000 + 50000},
        {5, SI_SIPPER, 0, 0.0, 1000, 1, 2, 50000 + 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TOCConfigStruct config;
        config.siActvIntroDevice = c.intro;
        config.bEnableRinse = c.rinse;
        config.dRinseVolumeAtStart = c.rinseVolume;
        config.bEnablePriming = c.priming;
        EXPECT_EQ(c.expected, StartUpBaseTime(config, c.mode, c.drainSeconds, c.syringe));
    }
}

TEST_F(StatesCatalogueTest, MarkerFilesAreReadBoundedWhateverTheyHold) {
    struct Case {
        std::string content;
        marker_file::Outcome outcome;
        int number;
    };
    // Number 0 appears with both outcomes, so a caller has to look at the outcome first: the text
    // "0" is a number, an empty file is not. Leading blanks are skipped and reading stops at the
    // first character that is no digit, so "12abc" gives 12. Twenty nines overflow even 64 bits
    // and count as no number, as does a megabyte of sevens.
    const Case cases[] = {
        {"", marker_file::Outcome::kNoNumber, 0},
        {"soon", marker_file::Outcome::kNoNumber, 0},
        {"  42\r\n", marker_file::Outcome::kNumber, 42},
        {"-5", marker_file::Outcome::kNumber, -5},
        {"0", marker_file::Outcome::kNumber, 0},
        {"99999999999999999999", marker_file::Outcome::kNoNumber, 0},
        {std::string(1 << 20, '7'), marker_file::Outcome::kNoNumber, 0},
        {"12abc", marker_file::Outcome::kNumber, 12},
    };
    // One file under two names: the test writes it by its host path and the reader opens it by its
    // device path.
    const std::filesystem::path host = Host(std::string(engine_test::kApplicationFolder) + "/marker.txt");
    const CString device(_T("\\NAND_FLASH\\qxctoc\\marker.txt"));
    // Has to come before the loop, which creates the file; afterwards the missing case could no
    // longer be seen.
    EXPECT_EQ(marker_file::Outcome::kMissing, marker_file::Read(device).outcome);
    for (const Case& c : cases) {
        // Cut to 20 characters so that a failure does not print the megabyte case in full.
        SCOPED_TRACE(c.content.substr(0, 20));
        // The stream is a temporary, closed and flushed at the end of this statement, so Read sees
        // the whole content. Truncating removes the previous case's text, and binary mode keeps
        // the \r\n as written.
        std::ofstream(host, std::ios::binary | std::ios::trunc) << c.content;
        const marker_file::Value value = marker_file::Read(device);
        EXPECT_EQ(c.outcome, value.outcome);
        EXPECT_EQ(c.number, value.number);
    }
}

TEST_F(StatesCatalogueTest, OnlyTheCodesWithAnAnalysisFlowAreRun) {
    // Runs past both ends of the accepted codes, and also covers the gaps among them: 18 and 22
    // are refused although their neighbours are run, and so are 49 and 50.
    for (int mode = 0; mode <= 50; ++mode) {
        const bool runnable = mode == 4 || mode == 6 || mode == 7 || mode == 8 || mode == 17 ||
                              (mode >= 19 && mode <= 21) || (mode >= 23 && mode <= 48);
        EXPECT_EQ(runnable, scheduling_rules::IsRunnableMode(mode)) << mode;
    }
}

// The checks build on each other: row, method and config keep what earlier steps set, so moving a
// step changes what the later ones test. The solids device, for one, stays in force from its check
// to the end.
TEST_F(StatesCatalogueTest, TheCRDSBagIsFlushedBeforeTheFirstReplicateOfANewRow) {
    CTOCActiveSequenceRow row;
    row.nSeqRowID = 7;
    row.smplType = SMPL_TYPE_SAMPLE;
    TOCMethodStruct method;
    TOCConfigStruct config;
    config.siActvIntroDevice = SI_MANUAL_SYRINGE;
    EXPECT_TRUE(scheduling_rules::IsCRDSBagFlushDue(45, 1, row, method, config));
    EXPECT_FALSE(scheduling_rules::IsCRDSBagFlushDue(45, 2, row, method, config));
    EXPECT_FALSE(scheduling_rules::IsCRDSBagFlushDue(41, 1, row, method, config));
    config.siActvIntroDevice = SI_SOLIDS;
    EXPECT_FALSE(scheduling_rules::IsCRDSBagFlushDue(45, 1, row, method, config));
    // With the same solids device that ruled out the flush for an ordinary sample, this sample
    // type makes it due again.
    row.smplType = static_cast<SmplType>(16);
    EXPECT_TRUE(scheduling_rules::IsCRDSBagFlushDue(45, 1, row, method, config));
    row.smplType = static_cast<SmplType>(17);
    row.nStdNo = 0;
    method.bIsAutoGenerated = 1;
    // 7 is this row's nSeqRowID, so the row counts as prepared and no flush is due; with -1 below,
    // which differs from the row's id, it is due again. ClearRunFlags does not reset this flag, so
    // the last value stored here outlives the test.
    RunFlags::lastSamplePrepared.store(7);
    EXPECT_FALSE(scheduling_rules::IsCRDSBagFlushDue(45, 1, row, method, config)) << "the row was prepared";
    RunFlags::lastSamplePrepared.store(-1);
    EXPECT_TRUE(scheduling_rules::IsCRDSBagFlushDue(45, 1, row, method, config));
}

} // namespace
