/*
 * Gives the catalogue one entry point that turns a row number into a new state object, and
 * declares the builder behind each row. CreateAnalysisState checks the row and calls the matching
 * builder through a table in its source file; each builder returns an object the caller owns.
 * Because only builders are declared, the concrete classes can stay in the unnamed namespaces of
 * their own source files. A new state needs a builder here, an entry at its row in the table and a
 * matching state count.
 */
#pragma once

// The builders of the analysis state classes, one per row of the state
// table, and the one the catalogue calls.
#include <memory>

// A forward declaration is enough to declare the builders, but code that destroys a returned
// pointer needs the full class.
class CState1;

// The state class of a row (1 to 51); null outside.
std::unique_ptr<CState1> CreateAnalysisState(int row);

// The builders stand in row order, from row 1 here to row 51 at the end. That order is for the
// reader only; the table in the source file decides which row gets which builder.
std::unique_ptr<CState1> MakeStateAbortVesselDrain();
std::unique_ptr<CState1> MakeStateDetectTNb();
std::unique_ptr<CState1> MakeStateEndSample();
std::unique_ptr<CState1> MakeStateEndTNb();
std::unique_ptr<CState1> MakeStateStandby();
std::unique_ptr<CState1> MakeStateTCInjectSample();
std::unique_ptr<CState1> MakeStatePowerUp();
std::unique_ptr<CState1> MakeStateStartUp();
std::unique_ptr<CState1> MakeStateWaitToPrepSample();
std::unique_ptr<CState1> MakeStatePrepareSample();
std::unique_ptr<CState1> MakeStateWaitToPrepRep();
std::unique_ptr<CState1> MakeStateAspirateSample();
std::unique_ptr<CState1> MakeStateWaitToStartRep();
std::unique_ptr<CState1> MakeStateInjectAcid();
std::unique_ptr<CState1> MakeStateReactTIC();
std::unique_ptr<CState1> MakeStateDetectTIC();
std::unique_ptr<CState1> MakeStateEndTIC();
std::unique_ptr<CState1> MakeStateDrain();
std::unique_ptr<CState1> MakeStateRinse();
std::unique_ptr<CState1> MakeStateCalculateData();
std::unique_ptr<CState1> MakeStateCalculateSampleStats();
std::unique_ptr<CState1> MakeStatePromptInjectSample();
std::unique_ptr<CState1> MakeStateAspiratePersulfate();
std::unique_ptr<CState1> MakeStateInjectPersulfate();
std::unique_ptr<CState1> MakeStateReactTC();
std::unique_ptr<CState1> MakeStateReactTOC();
std::unique_ptr<CState1> MakeStateDetectTC();
std::unique_ptr<CState1> MakeStateDetectTOC();
std::unique_ptr<CState1> MakeStateDetectPOC();
std::unique_ptr<CState1> MakeStateEndTOC();
std::unique_ptr<CState1> MakeStateEndTC();
std::unique_ptr<CState1> MakeStateEndPOC();
std::unique_ptr<CState1> MakeStateTCReclaimSample();
std::unique_ptr<CState1> MakeStateDrainTC();
std::unique_ptr<CState1> MakeStateTICRemoval();
std::unique_ptr<CState1> MakeStateWaitForTCTemp();
std::unique_ptr<CState1> MakeStateWaitForPOCTemp();
std::unique_ptr<CState1> MakeStateEndReplicate();
std::unique_ptr<CState1> MakeStateWaitToAutoRepeatSequence();
std::unique_ptr<CState1> MakeStateRepeatSequence();
std::unique_ptr<CState1> MakeStateEndOfSequence();
std::unique_ptr<CState1> MakeStateAspirateSampleAndReagents();
std::unique_ptr<CState1> MakeStateInjectSampleAndReagents();
std::unique_ptr<CState1> MakeStateWaitForDetector();
std::unique_ptr<CState1> MakeStateWaitForCommonResource();
std::unique_ptr<CState1> MakeStateAspirateAndInjectSampleWithReagents();
std::unique_ptr<CState1> MakeStatePrimeSample();
std::unique_ptr<CState1> MakeStateCRDSSniff();
std::unique_ptr<CState1> MakeStateCRDSPulse();
std::unique_ptr<CState1> MakeStateCRDSPulseResponse();
std::unique_ptr<CState1> MakeStateCRDSBaselineReturn();
