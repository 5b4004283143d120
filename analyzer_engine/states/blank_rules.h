#pragma once

// The blanks of a run: the reagent blank worked out when a Reagent Blank
// row has finished its replicates (two passes in wet chemistry, one in
// combustion), the blank means of the sample statistics, the reagent
// blank's pass/fail check, and the blanks stored into the active method
// as a minor calibration version.
class CStateMachine1;
class CTOCActiveSequenceRow;
class CTOCSmplResultsHeader;
class TOCMethodStruct;

namespace blank_rules {

// Text ids of the blanks' run-log entries.
inline constexpr unsigned kNothingToDivideBy = 9370;
inline constexpr unsigned kReplicateTakenOut = 9371;
inline constexpr unsigned kBlankNotStored = 9372;

// The reagent-blank arithmetic of the replicate calculation, on the
// current replicate details and the machine's active `method` (null: the
// calibration analyses are left alone). `lastOfSet`: the pass has run its
// last replicate with none pending. Rows other than Reagent Blank are left
// alone.
void WorkOutReagentBlank(CStateMachine1& machine, TOCMethodStruct* method, const CTOCActiveSequenceRow& row,
                         bool lastOfSet);

// The blank rules of the sample statistics before the results: the
// combustion reagent blank's and the QC blank's means, the reagent blank's
// pass/fail check and, for a stand-alone Reagent Blank when no abort is
// requested, its blank stored into the TOC and TC analyses of the method
// (a minor version when the method is calibrated) and the method made
// active.
void ApplyBeforeResults(CStateMachine1& machine, TOCMethodStruct& method, const CTOCActiveSequenceRow& row,
                        CTOCSmplResultsHeader& header, bool abortRequested);

// After the outputs of a QC Blank row: a minor version of the method, which
// is then made active.
void StoreQCBlankVersion(TOCMethodStruct& method);

} // namespace blank_rules
