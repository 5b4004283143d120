// The table from rows to the builders of the state classes.
#include "analyzer_engine/states/state_factories.h"

#include <array>

#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"

namespace {

using Maker = std::unique_ptr<CState1> (*)();

// In the order of the rows.
constexpr std::array<Maker, CStateCatalogue::kStateCount> kMakers{{
    &MakeStateAbortVesselDrain,
    &MakeStateDetectTNb,
    &MakeStateEndSample,
    &MakeStateEndTNb,
    &MakeStateStandby,
    &MakeStateTCInjectSample,
    &MakeStatePowerUp,
    &MakeStateStartUp,
    &MakeStateWaitToPrepSample,
    &MakeStatePrepareSample,
    &MakeStateWaitToPrepRep,
    &MakeStateAspirateSample,
    &MakeStateWaitToStartRep,
    &MakeStateInjectAcid,
    &MakeStateReactTIC,
    &MakeStateDetectTIC,
    &MakeStateEndTIC,
    &MakeStateDrain,
    &MakeStateRinse,
    &MakeStateCalculateData,
    &MakeStateCalculateSampleStats,
    &MakeStatePromptInjectSample,
    &MakeStateAspiratePersulfate,
    &MakeStateInjectPersulfate,
    &MakeStateReactTC,
    &MakeStateReactTOC,
    &MakeStateDetectTC,
    &MakeStateDetectTOC,
    &MakeStateDetectPOC,
    &MakeStateEndTOC,
    &MakeStateEndTC,
    &MakeStateEndPOC,
    &MakeStateTCReclaimSample,
    &MakeStateDrainTC,
    &MakeStateTICRemoval,
    &MakeStateWaitForTCTemp,
    &MakeStateWaitForPOCTemp,
    &MakeStateEndReplicate,
    &MakeStateWaitToAutoRepeatSequence,
    &MakeStateRepeatSequence,
    &MakeStateEndOfSequence,
    &MakeStateAspirateSampleAndReagents,
    &MakeStateInjectSampleAndReagents,
    &MakeStateWaitForDetector,
    &MakeStateWaitForCommonResource,
    &MakeStateAspirateAndInjectSampleWithReagents,
    &MakeStatePrimeSample,
    &MakeStateCRDSSniff,
    &MakeStateCRDSPulse,
    &MakeStateCRDSPulseResponse,
    &MakeStateCRDSBaselineReturn,
}};

} // namespace

// Builds a fresh state object for a row and hands its ownership to the caller. Rows count from 1
// and the table from 0, so row 17 reads entry 16, the End TIC builder, and row 51 reads entry 50,
// the last one.
std::unique_ptr<CState1> CreateAnalysisState(int row) {
    // Row 0, a negative row or one past the count gives null instead of a read outside the table.
    if (row < 1 || row > CStateCatalogue::kStateCount) {
        return nullptr;
    }
    // The position in the table is the only link between row and class, so an entry moved there
    // builds the wrong state. A list shorter than the count still compiles and leaves null
    // pointers at its end.
    return kMakers[row - 1]();
}
