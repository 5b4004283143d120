#pragma once

// What the end of a sample shares between its steps: the sample being
// completed, the kinds of an analysis mode and the publication steps.
#include <memory>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/result.h"
#include "shared_types/status/status_enums.h"

class CStateMachine1;
class CTOCActiveRunParamsHandler;
class CTOCStatusStruct;

namespace end_of_sample {

// Texts of the end of a sample; a failed publication step goes to the run
// log as an error with its reason.
inline constexpr UINT kOutOfRange = 2297;
inline constexpr UINT kSSTSampleName = 2429;
inline constexpr UINT kUnitPPM = 486;
inline constexpr UINT kUnitPPB = 487;
inline constexpr UINT kUnitMgC = 9360;
inline constexpr UINT kRerunNotice = 9350;
inline constexpr UINT kSampleNotQueued = 9351;
inline constexpr UINT kCalibrationNotStored = 9352;
inline constexpr UINT kActiveMethodNotStored = 9353;
inline constexpr UINT kNotPrinted = 9354;
inline constexpr UINT kNotExported = 9355;
inline constexpr UINT kCalibUpdateNotQueued = 9356;
inline constexpr UINT kResultHeaderNotQueued = 9357;
inline constexpr UINT kReportRequestNotQueued = 9358;
inline constexpr UINT kAuditNotRecorded = 9359;

// The sample being completed and what it is completed with.
struct Sample {
    CStateMachine1* machine = nullptr;
    StateMachineID id = SM_NONE;
    CTOCActiveRunParamsHandler* params = nullptr;
    // The machine's method; points at `noMethod` when the machine has none,
    // and is null once the machine's method copy was released.
    TOCMethodStruct* method = nullptr;
    TOCMethodStruct noMethod;
    // The row the replicate calculation took last.
    CTOCActiveSequenceRow row;
    // The row the machine runs; the copy above when it has none.
    CTOCActiveSequenceRow* activeRow = nullptr;
    CString resultName;
    // The conditioning samples after gas-saver mode are built, never published.
    bool internal = false;
    bool SuppressReport() const;
};

// The kinds a mode calculates, in order, and those whose outputs are driven.
struct ModeKinds {
    std::vector<int> calculated;
    std::vector<int> outputs;
};
ModeKinds KindsOfMode(int analysisMode, int primaryAnalysis);
// The calibration kind of a Standard row's mode; 0 for a mode without one.
int StandardKindOfMode(int analysisMode);
// The kind whose standard gets the placeholders of unrun replicates.
int CalibrationKindOfMode(int analysisMode);

// The live status record.
CTOCStatusStruct* StatusRecord();
// Releases the multiplexing lock when the machine holds it.
void ReleaseMultiplexingLockOf(StateMachineID id);

// Builds the header of the sample with its details and drives the outputs.
std::unique_ptr<CTOCSmplResultsHeader> BuildSampleResult(Sample& sample);
// Publishes the header (which it takes), stores a finished calibration and
// decides the end of the run.
void PublishSample(Sample& sample, std::unique_ptr<CTOCSmplResultsHeader> header);
// The response-efficiency result of an SST group, once its sucrose sample ended.
void PublishSSTResult(const Sample& sample);
// Stores the calibration that the Standard row ends into its method.
void StoreCalibration(Sample& sample);
// Goes on to the next sample, or ends the run after the last one.
void DecideEndOfRun(const Sample& sample, bool lastSample);

} // namespace end_of_sample
