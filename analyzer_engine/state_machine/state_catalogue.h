#pragma once

// The catalogue of the fifty-one analysis states: for each row of a state
// machine's table its class name, state id, state kind, initial message,
// base time and pausable flag, and the factory that builds its object. A row
// builds its analysis state class unless a class was registered in its place
// (the engine tests script states this way).
#include <functional>
#include <memory>

#include "platform/os/wintypes.h"
#include "shared_types/status/status_enums.h"

class CState1;

// State ids (values of STATES_ENUM). End TC and End POC share 42; 3, 13, 21,
// 22 and 41 belong to no state.
namespace state_id {
inline constexpr STATES_ENUM kStandby{1};
inline constexpr STATES_ENUM kWaitToPrepSample{2};
inline constexpr STATES_ENUM kWaitToAutoRepeatSequence{4};
inline constexpr STATES_ENUM kRepeatSequence{5};
inline constexpr STATES_ENUM kEndOfSequence{6};
inline constexpr STATES_ENUM kEndSample{7};
inline constexpr STATES_ENUM kEndReplicate{8};
inline constexpr STATES_ENUM kWaitForCommonResource{9};
inline constexpr STATES_ENUM kRinse{10};
inline constexpr STATES_ENUM kDrain{11};
inline constexpr STATES_ENUM kDrainTC{12};
inline constexpr STATES_ENUM kPrepareSample{14};
inline constexpr STATES_ENUM kWaitToPrepRep{15};
inline constexpr STATES_ENUM kAspirateSample{16};
inline constexpr STATES_ENUM kAspirateSampleAndReagents{17};
inline constexpr STATES_ENUM kWaitToStartRep{18};
inline constexpr STATES_ENUM kPromptInjectSample{19};
inline constexpr STATES_ENUM kInjectSampleAndReagents{20};
inline constexpr STATES_ENUM kAspiratePersulfate{23};
inline constexpr STATES_ENUM kInjectAcid{24};
inline constexpr STATES_ENUM kInjectPersulfate{25};
inline constexpr STATES_ENUM kAspirateAndInjectSampleWithReagents{26};
inline constexpr STATES_ENUM kTCReclaimSample{27};
inline constexpr STATES_ENUM kTCInjectSample{28};
inline constexpr STATES_ENUM kWaitForTCTemp{29};
inline constexpr STATES_ENUM kWaitForPOCTemp{30};
inline constexpr STATES_ENUM kReactTC{31};
inline constexpr STATES_ENUM kReactTIC{32};
inline constexpr STATES_ENUM kReactTOC{33};
inline constexpr STATES_ENUM kTICRemoval{34};
inline constexpr STATES_ENUM kWaitForDetector{35};
inline constexpr STATES_ENUM kDetectPOC{36};
inline constexpr STATES_ENUM kDetectTC{37};
inline constexpr STATES_ENUM kDetectTIC{38};
inline constexpr STATES_ENUM kDetectTNb{39};
inline constexpr STATES_ENUM kDetectTOC{40};
inline constexpr STATES_ENUM kEndTCOrPOC{42};
inline constexpr STATES_ENUM kEndTIC{43};
inline constexpr STATES_ENUM kEndTNb{44};
inline constexpr STATES_ENUM kEndTOC{45};
inline constexpr STATES_ENUM kCalculateData{46};
inline constexpr STATES_ENUM kCalculateSampleStats{47};
inline constexpr STATES_ENUM kAbortVesselDrain{48};
inline constexpr STATES_ENUM kPowerUp{49};
inline constexpr STATES_ENUM kStartUp{50};
inline constexpr STATES_ENUM kPrimeSample{51};
inline constexpr STATES_ENUM kCRDSSniff{52};
inline constexpr STATES_ENUM kCRDSPulse{53};
inline constexpr STATES_ENUM kCRDSPulseResponse{54};
inline constexpr STATES_ENUM kCRDSBaselineReturn{55};
} // namespace state_id

// Kinds of state (values of StateType): the higher kind leads the display.
namespace state_type {
inline constexpr StateType kStandby{0};
inline constexpr StateType kSequence{1};
inline constexpr StateType kSampleHandling{2};
inline constexpr StateType kPrepare{3};
inline constexpr StateType kAspirate{4};
inline constexpr StateType kReact{5};
inline constexpr StateType kDetect{6};
inline constexpr StateType kAbort{7};
} // namespace state_type

// The rows of a machine's state table, in member order (1 to 51).
enum StateRow : int {
    kRowAbortVesselDrain = 1,
    kRowDetectTNb,
    kRowEndSample,
    kRowEndTNb,
    kRowStandby,
    kRowTCInjectSample,
    kRowPowerUp,
    kRowStartUp,
    kRowWaitToPrepSample,
    kRowPrepareSample,
    kRowWaitToPrepRep,
    kRowAspirateSample,
    kRowWaitToStartRep,
    kRowInjectAcid,
    kRowReactTIC,
    kRowDetectTIC,
    kRowEndTIC,
    kRowDrain,
    kRowRinse,
    kRowCalculateData,
    kRowCalculateSampleStats,
    kRowPromptInjectSample,
    kRowAspiratePersulfate,
    kRowInjectPersulfate,
    kRowReactTC,
    kRowReactTOC,
    kRowDetectTC,
    kRowDetectTOC,
    kRowDetectPOC,
    kRowEndTOC,
    kRowEndTC,
    kRowEndPOC,
    kRowTCReclaimSample,
    kRowDrainTC,
    kRowTICRemoval,
    kRowWaitForTCTemp,
    kRowWaitForPOCTemp,
    kRowEndReplicate,
    kRowWaitToAutoRepeatSequence,
    kRowRepeatSequence,
    kRowEndOfSequence,
    kRowAspirateSampleAndReagents,
    kRowInjectSampleAndReagents,
    kRowWaitForDetector,
    kRowWaitForCommonResource,
    kRowAspirateAndInjectSampleWithReagents,
    kRowPrimeSample,
    kRowCRDSSniff,
    kRowCRDSPulse,
    kRowCRDSPulseResponse,
    kRowCRDSBaselineReturn,
};

struct StateCatalogueEntry {
    const char* className;
    STATES_ENUM id;
    StateType type;
    // Device text of the initial message; 0 when the message is the literal.
    UINT messageId;
    const char* literalMessage;
    // -1: the drain settings' pressurise time x 1000 + 25000 (Abort).
    int baseTimeMs;
    bool pausable;
};

class CStateCatalogue {
public:
    static constexpr int kStateCount = 51;
    static constexpr int kDrainDependentBaseTime = -1;

    // Builds the state object of one row. The object's constructor sets its
    // id and kind; the machine initialises message, base time and pausable
    // flag from the row afterwards.
    using Factory = std::function<std::unique_ptr<CState1>()>;

    // The row's values; rows outside 1..51 are a programming error and give
    // the Standby row.
    static const StateCatalogueEntry& Entry(int row);
    // The first row whose state carries the id, or 0.
    static int RowOf(STATES_ENUM id);

    // Registers (or, with an empty factory, removes) a class built in place
    // of the row's analysis state. Machines built afterwards use it; built
    // machines keep their objects.
    static void Register(int row, Factory factory);
    // Removes every registration.
    static void Clear();
    // The registered class of the row, or its analysis state.
    static std::unique_ptr<CState1> Create(int row);
};
