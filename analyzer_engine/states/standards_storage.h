#pragma once

// The calibration rules of the sample statistics for standard rows: each
// standard's statistics and, on the last standard of an analysis, the
// calibration's pass/fail check; at the end of a calibration the pass/fail
// result, a new major calibration version of the active method and the
// calibration date for the RSX PC; and afterwards the calibration report and
// the run's method copies rebuilt from the stored method.
#include "platform/core/cstring.h"

class CStateMachine1;
class CTOCActiveSequenceRow;
class CTOCSmplResultsHeader;
class TOCMethodStruct;

namespace standards {

// The calibration analysis of a standard row's analysis mode; 0 for none.
int StandardKindOfMode(int analysisMode);

// A standard row's statistics into its calibration analysis of `method`,
// and the pass/fail check on the last standard of that analysis.
void ApplyStandardStatistics(CStateMachine1& machine, TOCMethodStruct& method,
                             const CTOCActiveSequenceRow& row, CTOCSmplResultsHeader& header);

// Whether the row ends a whole calibration.
bool EndsCalibration(const CTOCActiveSequenceRow& row);

// The end of a calibration: the pass/fail result into the run's results, a
// new major version of the method (under the method's own name), the
// counters and the calibration date queued for the RSX PC. A failed store
// or queueing writes a run-log error; the run goes on.
void CompleteCalibration(TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                         const CString& resultName);

// After the outputs of a calibration-ending, QC Blank or stand-alone
// Reagent Blank row: the calibration report (unless `quiet`), the run's
// method copies rebuilt from the stored method, and the calibration owner
// cleared. A Reagent Blank of a calibration only clears the owner.
void FinishCalibrationRow(CStateMachine1& machine, TOCMethodStruct* method, const CTOCActiveSequenceRow& row,
                          bool quiet);

} // namespace standards
