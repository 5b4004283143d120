#pragma once

// The steps that the per-replicate entry points share, in their order.
#include <initializer_list>
#include <memory>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/method.h"
#include "shared_types/status/status_enums.h"

class CStateMachine1;
class CTOCActiveRunParamsHandler;
class CTOCActiveSequenceRow;
class CTOCSmplReplResults;

namespace replicate_steps {

// The replicate being calculated and what it is calculated with.
struct Replicate {
    CStateMachine1* machine = nullptr;
    StateMachineID id = SM_NONE;
    CTOCActiveRunParamsHandler* params = nullptr;
    CTOCActiveSequenceRow* row = nullptr;
    TOCMethodStruct method; // the entry point's own copy
    int number = 0;
    bool first = false;
};

// What turns an area into a mass; the start values stand when the method
// has no calibration for the kind.
struct CalculationParams {
    float responseFactor = 0.0f;
    short dilutionFactor = 1;
    int offsetArea = 0;
};

// The machine's row, method and replicate number; a first replicate of a
// standard empties the working standard and one that starts a calibration
// notes the row. The text names what is missing: empty when nothing is.
CString Begin(CStateMachine1* machine, Replicate& replicate);
// A first replicate outside an alternate-method restart starts the sample.
bool StartsSample(const Replicate& replicate);
void EmptyDetails();
// Deletes the stored raw signal files of the detector (0 CO2, 1 TNb).
void ClearRawSignalFiles(int detector);
// The first replicate of a blank starts its sums: the reagent blank, and
// the QC blank of each given kind.
void StartBlankSums(const Replicate& replicate, std::initializer_list<int> qcBlankKinds);
CalculationParams ParamsFor(Replicate& replicate, int primaryAnalysis);
// The sample's identity into the replicate details.
void FillDetails(const Replicate& replicate);
// The volume the states drew for the row (microlitres).
double SampleVolume(const Replicate& replicate);
// Result into its kind's list, which owns it then; without the list the
// caller's pointer keeps it to the end of the calculation.
void Append(std::unique_ptr<CTOCSmplReplResults>& result);
// The analog outputs of the result.
void Outputs(const Replicate& replicate, const CTOCSmplReplResults& result);
// The result relays of the replicate, with the message of text `textId`
// for a concentration out of range.
void Relays(const Replicate& replicate, const CTOCSmplReplResults& result, UINT textId);
// Queues the result's raw signal file unless the row is a reagent blank.
void Queue(const Replicate& replicate, int detector, const CTOCSmplReplResults& result);

} // namespace replicate_steps
