// The next-state rules of the replicate states, from the aspiration to the
// end of the sample, by analysis mode, flow path, row kind and settings.
#include <gtest/gtest.h>

#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace engine_test {
namespace {

namespace wfd = wait_for_detector;

// Stands for "no next state": the test turns it into a null pointer. It shares the `next` field
// with the row numbers and is tested first, so a row numbered 0 could not be expected by this
// table.
constexpr int kNone = 0;
// Stands for the machine's standby state, which the test gets from the machine itself and not by a
// row number. It must stay different from every row used as a `next`.
constexpr int kStandby = -1;
// The two sample types are kept as plain ints so that they fit the table's int field; Apply casts
// them back to SmplType.
constexpr int kSample = SMPL_TYPE_SAMPLE;
constexpr int kBlank = SMPL_TYPE_REAGENT_BLANK;

// What a case changes from a wet NPOC sample on its first of three
// replicates.
enum Setting : unsigned {
    // The values are single bits, so a case can join several with |. For example, kLastReplicate |
    // kOutlierPending is 32 + 64 = 96, and Apply tests each bit by itself. A new setting needs the
    // next free bit, 128.
    kPlain = 0,
    // Without this bit the case runs with the XYZ autosampler.
    kManualSyringe = 1,
    kExternalSparge = 2,
    // Set on the machine, not in the configuration or the method. In mode 29 it makes Wait for TC
    // Temp skip the prompt that a manual syringe otherwise brings.
    kCleanUp = 4,
    kSolids = 8,
    kRinses = 16,
    // Makes the current replicate 3 of 3 instead of 1 of 3.
    kLastReplicate = 32,
    // Matters at the end of the last replicate: in mode 28 the sample then goes back to Wait to
    // Prep Sample instead of on to End Sample.
    kOutlierPending = 64,
};

// One row of the table: the state asked, the conditions it is asked under and the answer expected.
// The fields are filled by position, so a new field belongs at the end with a default, or every
// row must change.
struct Case {
    int state;
    int mode;
    int flowPath;
    int sampleType;
    // Unsigned and not Setting, because joining two enumerators with | gives an unsigned value
    // that does not convert back without a cast.
    unsigned settings;
    int next;                   // a row, kNone or kStandby
    // Compared only when `next` is kRowWaitForDetector. A row that leads there and leaves this out
    // expects that no detection was told.
    int detection = wfd::kNone; // what Wait for Detector is told
};

// Neighbouring rows often differ in one condition, to show what decides. In mode 28, Inject Sample
// and Reagents leads to TIC Removal with internal sparging but to Aspirate Persulfate with
// kExternalSparge. Rows expecting kNone pin down combinations for which the state has no
// successor.
const Case kCases[] = {
    // Aspiration.
    {kRowAspirateSampleAndReagents, 28, 4, kSample, kPlain, kRowWaitToStartRep},
    {kRowAspirateSampleAndReagents, 39, 4, kSample, kSolids, kRowInjectSampleAndReagents},
    {kRowAspirateAndInjectSampleWithReagents, 33, 4, kSample, kPlain, kRowTICRemoval},
    {kRowAspiratePersulfate, 28, 4, kSample, kExternalSparge, kRowInjectPersulfate},
    {kRowAspiratePersulfate, 25, 4, kSample, kPlain, kNone},
    {kRowAspirateSample, 28, 4, kSample, kPlain, kRowWaitToStartRep},
    // Injection.
    {kRowInjectSampleAndReagents, 28, 4, kSample, kPlain, kRowTICRemoval},
    {kRowInjectSampleAndReagents, 28, 4, kSample, kExternalSparge, kRowAspiratePersulfate},
    {kRowInjectSampleAndReagents, 33, 4, kSample, kPlain, kRowTICRemoval},
    {kRowInjectSampleAndReagents, 33, 4, kSample, kExternalSparge, kRowWaitForTCTemp},
    {kRowInjectSampleAndReagents, 8, 0, kSample, kPlain, kRowReactTIC},
    {kRowInjectSampleAndReagents, 8, 1, kSample, kPlain, kRowReactTC},
    {kRowInjectSampleAndReagents, 8, 2, kSample, kPlain, kNone},
    {kRowInjectSampleAndReagents, 24, 0, kSample, kPlain, kRowReactTIC},
    {kRowInjectSampleAndReagents, 24, 1, kSample, kPlain, kNone},
    {kRowInjectSampleAndReagents, 25, 4, kSample, kPlain, kRowReactTC},
    {kRowInjectSampleAndReagents, 27, 4, kSample, kPlain, kRowReactTIC},
    {kRowInjectSampleAndReagents, 4, 4, kSample, kPlain, kRowWaitForDetector, wfd::kPOC},
    {kRowInjectSampleAndReagents, 25, 2, kBlank, kPlain, kRowReactTC},
    {kRowInjectSampleAndReagents, 28, 3, kBlank, kPlain, kRowReactTOC},
    {kRowInjectSampleAndReagents, 27, 4, kBlank, kPlain, kNone},
    {kRowInjectSampleAndReagents, 39, 4, kSample, kPlain, kNone},
    {kRowInjectSampleAndReagents, 38, 4, kSample, kSolids, kRowWaitForDetector, wfd::kTC},
    {kRowInjectSampleAndReagents, 39, 4, kSample, kSolids, kRowWaitForDetector, wfd::kTOC},
    {kRowInjectAcid, 4, 4, kSample, kPlain, kRowReactTIC},
    {kRowInjectAcid, 28, 4, kSample, kPlain, kNone},
    {kRowInjectPersulfate, 28, 4, kSample, kPlain, kRowReactTOC},
    {kRowInjectPersulfate, 25, 4, kSample, kPlain, kNone},
    {kRowPromptInjectSample, 4, 4, kSample, kManualSyringe, kRowWaitForDetector, wfd::kPOC},
    {kRowPromptInjectSample, 4, 4, kSample, kPlain, kRowInjectSampleAndReagents},
    {kRowPromptInjectSample, 23, 1, kSample, kManualSyringe, kRowTCInjectSample},
    {kRowPromptInjectSample, 23, 0, kSample, kManualSyringe, kRowInjectSampleAndReagents},
    {kRowPromptInjectSample, 23, 2, kSample, kManualSyringe, kNone},
    {kRowPromptInjectSample, 29, 4, kSample, kManualSyringe, kRowTCInjectSample},
    {kRowPromptInjectSample, 28, 4, kSample, kManualSyringe, kRowInjectSampleAndReagents},
    {kRowPromptInjectSample, 2, 4, kSample, kManualSyringe, kNone},
    // Reaction.
    {kRowReactTC, 25, 4, kSample, kPlain, kRowWaitForDetector, wfd::kTC},
    {kRowReactTIC, 27, 4, kSample, kPlain, kRowWaitForDetector, wfd::kTIC},
    {kRowReactTOC, 28, 4, kSample, kPlain, kRowWaitForDetector, wfd::kTOC},
    {kRowTICRemoval, 28, 4, kSample, kPlain, kRowEndTIC},
    {kRowTICRemoval, 33, 4, kSample, kPlain, kRowEndTIC},
    {kRowTICRemoval, 25, 4, kSample, kPlain, kNone},
    // Combustion injection, reclaim and waits.
    {kRowTCInjectSample, 29, 4, kSample, kPlain, kRowWaitForDetector, wfd::kTC},
    {kRowTCInjectSample, 37, 4, kSample, kPlain, kRowWaitForDetector, wfd::kTNb},
    {kRowTCReclaimSample, 33, 4, kSample, kPlain, kRowWaitForTCTemp},
    {kRowWaitForTCTemp, 29, 4, kSample, kPlain, kRowTCInjectSample},
    {kRowWaitForTCTemp, 29, 4, kSample, kManualSyringe, kRowPromptInjectSample},
    {kRowWaitForTCTemp, 29, 4, kBlank, kManualSyringe, kRowTCInjectSample},
    {kRowWaitForTCTemp, 29, 4, kSample, kManualSyringe | kCleanUp, kRowTCInjectSample},
    {kRowWaitForTCTemp, 24, 1, kSample, kPlain, kRowTCInjectSample},
    {kRowWaitForTCTemp, 24, 0, kSample, kPlain, kNone},
    {kRowWaitForTCTemp, 33, 4, kSample, kManualSyringe, kRowTCInjectSample},
    {kRowWaitForTCTemp, 28, 4, kSample, kPlain, kNone},
    {kRowWaitForPOCTemp, 4, 4, kSample, kPlain, kRowInjectSampleAndReagents},
    {kRowWaitForPOCTemp, 4, 4, kSample, kManualSyringe, kRowPromptInjectSample},
    {kRowWaitForPOCTemp, 28, 4, kSample, kCleanUp, kRowInjectSampleAndReagents},
    {kRowWaitForPOCTemp, 28, 4, kSample, kPlain, kNone},
    {kRowWaitForDetector, 28, 4, kSample, kPlain, kStandby},
    // Cleanup and the end of the replicate and sample.
    {kRowWaitForCommonResource, 28, 4, kSample, kPlain, kRowDrain},
    {kRowWaitForCommonResource, 24, 0, kSample, kPlain, kRowDrain},
    {kRowWaitForCommonResource, 24, 1, kSample, kPlain, kNone},
    {kRowWaitForCommonResource, 33, 4, kSample, kPlain, kNone},
    {kRowDrain, 28, 4, kSample, kRinses, kRowRinse},
    {kRowDrain, 28, 4, kSample, kPlain, kRowEndReplicate},
    {kRowDrain, 39, 4, kSample, kRinses, kRowEndSample},
    {kRowRinse, 28, 4, kSample, kRinses, kRowEndReplicate},
    {kRowDrainTC, 33, 4, kSample, kPlain, kRowEndReplicate},
    {kRowDrainTC, 28, 4, kSample, kPlain, kNone},
    {kRowEndReplicate, 28, 4, kSample, kPlain, kRowWaitToPrepSample},
    {kRowEndReplicate, 28, 4, kSample, kLastReplicate, kRowEndSample},
    {kRowEndReplicate, 28, 4, kSample, kLastReplicate | kOutlierPending, kRowWaitToPrepSample},
    {kRowEndReplicate, 24, 0, kSample, kLastReplicate, kRowEndSample},
    {kRowEndReplicate, 24, 1, kSample, kLastReplicate, kRowWaitToPrepSample},
    {kRowEndReplicate, 24, 4, kSample, kLastReplicate, kNone},
    {kRowEndReplicate, 39, 4, kSample, kLastReplicate | kSolids, kRowDrain},
    {kRowEndReplicate, 39, 4, kSample, kLastReplicate, kNone},
    {kRowEndReplicate, 28, 2, kBlank, kPlain, kRowWaitToPrepSample},
    {kRowEndReplicate, 28, 3, kBlank, kLastReplicate, kRowWaitToPrepSample},
    {kRowEndReplicate, 28, 2, kBlank, kLastReplicate, kRowEndSample},
    {kRowEndReplicate, 29, 4, kBlank, kLastReplicate, kRowEndSample},
    {kRowEndReplicate, 26, 4, kBlank, kLastReplicate, kNone},
    {kRowEndSample, 28, 4, kSample, kLastReplicate, kRowWaitToPrepSample},
};

// Sets up the conditions of one case at a time, so that a single test can walk through the whole
// table on one fixture.
class StatesReplicateNextStateTest : public ReplicateStatesTest {
protected:
    // The outlier flag lives in RunFlags and outlasts the fixture, so it goes back to 1, the value
    // for nothing pending, before the base class tears down.
    void TearDown() override {
        RunFlags::outlierProcessingFlag.store(1);
        ReplicateStatesTest::TearDown();
    }

    // Writes each setting both ways, on or off, so a case inherits nothing from the one before and
    // the order of the table does not matter. The detection is cleared last, so a value left by an
    // earlier case cannot satisfy a later check.
    void Apply(const Case& c) {
        const unsigned s = c.settings;
        m_config.m_bEnableChamber1 = TRUE;
        m_config.m_bEnableChamber2 = FALSE;
        m_config.siActvIntroDevice = (s & kManualSyringe) != 0 ? SI_MANUAL_SYRINGE : SI_XYZ_AS;
        // Has to follow the m_config changes above, which it puts into effect.
        ApplyConfig();
        Settings().SolidsModulePresent = (s & kSolids) != 0;
        m_method.spgType = (s & kExternalSparge) != 0 ? SPARGE_EXTERNAL : SPARGE_INTERNAL;
        m_method.dRinseVolume = (s & kRinses) != 0 ? 1000.0 : 0.0;
        // The rinse count is 1 in all cases, so the volume alone decides whether Drain in mode 28
        // leads to Rinse (1000.0) or to End Replicate (0.0).
        m_method.usRinsesPerRepl = 1;
        m_row.smplType = static_cast<SmplType>(c.sampleType);
        // The flag is inverted against the setting: 0 means outlier processing is still pending, 1
        // that it is not.
        RunFlags::outlierProcessingFlag.store((s & kOutlierPending) != 0 ? 0 : 1);
        Activate(c.mode, c.flowPath, (s & kLastReplicate) != 0 ? 3 : 1, 3);
        Machine().SetCleanUp((s & kCleanUp) != 0);
        // Only the state before Wait for Detector tells it a detection.
        wfd::WithNextDetection(Machine(), wfd::kNone);
    }
};

// Asks each state directly for its successor without running it, so no case depends on instrument
// work. The checks are EXPECTs, so one wrong row does not hide the results of those after it.
TEST_F(StatesReplicateNextStateTest, EachStateChoosesItsNextStateByModePathRowAndSettings) {
    for (const Case& c : kCases) {
        // Names the failing case, as all rows share the same check. Settings print as the sum of
        // their bits: 96 means kLastReplicate with kOutlierPending.
        SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.mode << " path " << c.flowPath
                                        << " type " << c.sampleType << " settings " << c.settings);
        Apply(c);
        CState1* next = State(c.state).GetNextState();
        // The states are compared as pointers, so the machine must hand back its own state object,
        // not merely one of the same kind. The two special values are sorted out before `next` is
        // used as a row number.
        CState1* expected = c.next == kNone      ? nullptr
                            : c.next == kStandby ? Machine().GetStandbyState()
                                                 : &State(c.next);
        EXPECT_EQ(expected, next);
        // The detection is told as a side effect of the GetNextState call above, so it can only be
        // read after it. Inject Sample and Reagents in mode 4, for example, must have told kPOC.
        if (c.next == kRowWaitForDetector) {
            EXPECT_EQ(c.detection, wfd::NextDetection(Machine()));
        }
    }
}

} // namespace
} // namespace engine_test
