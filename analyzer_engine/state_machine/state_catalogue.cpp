// The state table's rows and the registry of classes built in place of a
// row's analysis state.
#include "analyzer_engine/state_machine/state_catalogue.h"

#include <array>
#include <mutex>

#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

using namespace state_id;
using namespace state_type;

// The value is a marker, not a duration: whoever reads baseTimeMs must replace -1 with the
// drain-dependent time before using it as milliseconds.
constexpr int kDrainBased = CStateCatalogue::kDrainDependentBaseTime;

// A row's position is its identity: row n sits at index n - 1, so the order must match StateRow.
// kRowStandby is 5 and finds its values at kRows[4]; a row inserted here without its enumerator
// shifts each row after it. The array size rejects extra rows, but a missing one would compile and
// leave an entry of zeros and null pointers at the end.
const std::array<StateCatalogueEntry, CStateCatalogue::kStateCount> kRows{{
    {"CStateAbortVesselDrain", kAbortVesselDrain, kAbort, 264, "", kDrainBased, true},
    {"CStateDetectTNb", kDetectTNb, kDetect, 405, "", 10000, false},
    {"CStateEndSample", kEndSample, kSampleHandling, 49, "", 1000, true},
    {"CStateEndTNb", kEndTNb, kDetect, 406, "", 5000, false},
    {"CStateStandby", state_id::kStandby, state_type::kStandby, 46, "", 0, false},
    {"CStateTCInjectSample", kTCInjectSample, kReact, 215, "", 1000, true},
    {"CStatePowerUp", kPowerUp, kSequence, 2578, "", 30000, true},
    {"CStateStartUp", kStartUp, kSequence, 2421, "", 30000, true},
    {"CStateWaitToPrepSample", kWaitToPrepSample, kSequence, 1940, "", 0, true},
    {"CStatePrepareSample", kPrepareSample, state_type::kPrepare, 2575, "", 10000, true},
    {"CStateWaitToPrepRep", kWaitToPrepRep, kSequence, 1942, "", 0, true},
    {"CStateAspirateSample", kAspirateSample, kAspirate, 2080, "", 5000, true},
    {"CStateWaitToStartRep", kWaitToStartRep, kAspirate, 1936, "", 0, true},
    {"CStateInjectAcid", kInjectAcid, kReact, 2835, "", 5000, true},
    {"CStateReactTIC", kReactTIC, kReact, 2551, "", 0, false},
    {"CStateDetectTIC", kDetectTIC, kDetect, 2381, "", 5000, false},
    {"CStateEndTIC", kEndTIC, kDetect, 31, "", 1000, false},
    {"CStateDrain", state_id::kDrain, kSampleHandling, 2397, "", 0, true},
    {"CStateRinse", kRinse, kSampleHandling, 2524, "", 0, true},
    {"CStateCalculateData", kCalculateData, kDetect, 3047, "", 1000, true},
    {"CStateCalculateSampleStats", kCalculateSampleStats, kDetect, 3048, "", 1000, true},
    {"CStatePromptInjectSample", kPromptInjectSample, kReact, 2563, "", 0, true},
    {"CStateAspiratePersulfate", kAspiratePersulfate, kReact, 3053, "", 5000, true},
    {"CStateInjectPersulfate", kInjectPersulfate, kReact, 2831, "", 5000, true},
    {"CStateReactTC", kReactTC, kReact, 2552, "", 5000, false},
    {"CStateReactTOC", kReactTOC, kReact, 2548, "", 5000, false},
    {"CStateDetectTC", kDetectTC, kDetect, 3052, "", 5000, false},
    {"CStateDetectTOC", kDetectTOC, kDetect, 3049, "", 5000, false},
    {"CStateDetectPOC", kDetectPOC, kDetect, 0, "", 5000, false},
    {"CStateEndTOC", kEndTOC, kDetect, 3051, "", 1000, false},
    {"CStateEndTC", kEndTCOrPOC, kDetect, 3050, "", 1000, false},
    {"CStateEndPOC", kEndTCOrPOC, kDetect, 0, "", 0, true},
    {"CStateTCReclaimSample", kTCReclaimSample, kReact, 2338, "", 5000, true},
    {"CStateDrainTC", kDrainTC, kSampleHandling, 2341, "", 0, true},
    {"CStateTICRemoval", kTICRemoval, kReact, 2208, "", 5000, false},
    {"CStateWaitForTCTemp", kWaitForTCTemp, kReact, 1944, "", 60000, true},
    {"CStateWaitForPOCTemp", kWaitForPOCTemp, kReact, 0, "", 900000, true},
    {"CStateEndReplicate", kEndReplicate, kSampleHandling, 197, "", 0, true},
    {"CStateWaitToAutoRepeatSequence", kWaitToAutoRepeatSequence, kSequence, 1919, "", 0, true},
    {"CStateRepeatSequence", kRepeatSequence, kSequence, 2538, "", 0, false},
    {"CStateEndOfSequence", kEndOfSequence, kSampleHandling, 2480, "", 0, true},
    {"CStateAspirateSampleAndReagents", kAspirateSampleAndReagents, kAspirate, 2074, "", 30, true},
    {"CStateInjectSampleAndReagents", kInjectSampleAndReagents, kReact, 2837, "", 20, true},
    {"CStateWaitForDetector", kWaitForDetector, kReact, 3145, "", 0, false},
    {"CStateWaitForCommonResource", kWaitForCommonResource, kSampleHandling, 3146, "", 0, true},
    {"CStateAspirateAndInjectSampleWithReagents", kAspirateAndInjectSampleWithReagents, kReact, 3144, "", 0, true},
    {"CStatePrimeSample", kPrimeSample, kSampleHandling, 4092, "", 10, true},
    {"CStateCRDSSniff", kCRDSSniff, kDetect, 0, "CRDS Sniff", 1000, false},
    {"CStateCRDSPulse", kCRDSPulse, kDetect, 0, "CRDS Pulse", 1000, false},
    {"CStateCRDSPulseResponse", kCRDSPulseResponse, kDetect, 0, "CRDS Pulse Response", 1000, false},
    {"CStateCRDSBaselineReturn", kCRDSBaselineReturn, kDetect, 0, "CRDS Baseline Return", 1000, false},
}};

// An empty function in a slot means that the row builds its analysis state. The mutex must be held
// for each access to the slots.
struct Registry {
    std::mutex lock;
    std::array<CStateCatalogue::Factory, CStateCatalogue::kStateCount> factories;
};

// The local static is built on the first call, and the language makes that construction
// thread-safe, so a registration made during static initialisation also finds a ready registry.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Rows count from 1, which leaves 0 free as the "not found" answer of RowOf.
bool IsRow(int row) {
    return row >= 1 && row <= CStateCatalogue::kStateCount;
}

} // namespace

const StateCatalogueEntry& CStateCatalogue::Entry(int row) {
    // Row 0 or 52 reads kRows[4], the Standby row, instead of reaching outside the array. The
    // reference points into constant data and stays valid for the whole run.
    return kRows[IsRow(row) ? row - 1 : kRowStandby - 1];
}

int CStateCatalogue::RowOf(STATES_ENUM id) {
    // The scan goes in row order, so an id that two rows share gives the lower one: kEndTCOrPOC
    // gives row 31 (End TC), and row 32 (End POC) can't be found through its id.
    for (int row = 1; row <= kStateCount; ++row) {
        if (kRows[row - 1].id == id) {
            return row;
        }
    }
    // Entry and Create turn 0 into Standby, so a caller that must notice an unknown id has to test
    // for 0 itself.
    return 0;
}

void CStateCatalogue::Register(int row, Factory factory) {
    // A bad row is dropped silently here, with no fallback to Standby: otherwise a wrong number
    // would replace the Standby class.
    if (!IsRow(row)) {
        return;
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    // Overwrites an earlier registration of the row; an empty factory puts the slot back to its
    // initial state.
    registry.factories[row - 1] = std::move(factory);
}

void CStateCatalogue::Clear() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    // Assigning nullptr empties each std::function, so Create falls back to the analysis states.
    registry.factories.fill(nullptr);
}

std::unique_ptr<CState1> CStateCatalogue::Create(int row) {
    // The factory is copied under the lock and called after its release. A factory that itself
    // calls Register or Create would otherwise block on the non-recursive mutex, and a Clear on
    // another thread could not destroy the callable while it runs.
    Factory factory;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.lock);
        if (IsRow(row)) {
            factory = registry.factories[row - 1];
        }
    }
    // A registered factory may return null; the row then gets its analysis state, just as if
    // nothing were registered.
    std::unique_ptr<CState1> state = factory ? factory() : nullptr;
    // A row out of range has skipped the registry, so it gets the analysis Standby state even when
    // a class is registered for row 5.
    return state ? std::move(state) : CreateAnalysisState(IsRow(row) ? row : kRowStandby);
}
