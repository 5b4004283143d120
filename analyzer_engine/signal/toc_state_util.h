#pragma once

// The result arithmetic of the analysis states: static members only. The
// module-wide values below describe the sample being calculated (its
// replicate results, the blank sums, the alternate-method state, the
// pass/fail, SST and outlier bookkeeping and the detector snapshots); they
// live from instrument start to instrument stop. They carry no lock of their
// own: only the two state machines touch them, in steps that the
// controller's shared-step locks keep apart.
#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "analyzer_engine/state_machine/run_flags.h"
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/analysis_mode.h"

class CStateMachine1;
class CTOCActiveSequenceRow;
class CTOCOutlierCombination;
class CTOCSmplReplDetails;
class CTOCSmplReplResults;
class CTOCSmplResultsDetail;
class CTOCSmplResultsHeader;
class TOCMethodStruct;
class TOCMthCalibAnaStruct;

class CTOCStateUtil {
public:
    // Per-kind members are indexed in this order: TIC, TOC, TC, POC, TNb.
    static constexpr int kKindCount = 5;
    // The index of a primary analysis bit; -1 for any other value.
    static int KindIndex(int primaryAnalysis);
    // The fit keeps at most this many standards of this many replicates.
    static constexpr int kMaxCalibStandards = 16;
    static constexpr int kMaxCalibReplicates = 20;
    static constexpr int kCalibSlots = kMaxCalibStandards * kMaxCalibReplicates;

    // ---- replicate and sample bookkeeping ----

    // Creates the current replicate-details record (kept when it exists)
    // and returns it.
    static CTOCSmplReplDetails* CreateSampleResults();
    // Empties and deletes it (nothing when there is none).
    static void ReleaseSampleResults();
    // Whether the record exists.
    static bool HasSampleResults();
    // The record; null only before creation or after release.
    static CTOCSmplReplDetails* GetCurSmplReplDetail();
    // Every value of the bookkeeping to its start value, except the record,
    // the pass/fail attempt and the detector snapshots. Returns 0.
    static int ResetRunState();

    // Detector status at detection start and end: 0, or the first negative
    // read (its message in `error`); without a solid-state detector all zero.
    static int CaptureDetectorStatusAtDetectStart(CString& error);
    static int CaptureDetectorStatusAtDetectEnd(CString& error);
    // Both snapshots into the newest result of the TIC, TOC, TC and POC lists.
    static void StoreDetectorStatusInReplicate();
    // The averaged TC QC-blank area into every TC calibration of the
    // machine's method after a QC Blank of mode 12: 0 done, 1 not
    // applicable, -1 no active method.
    static int UpdateMethodCalibEntries(int stateMachineID, int analysisMode, int sampleType);

    // The alternate-method state of the sample in progress: 0 none chosen,
    // 1 first alternate method, 2 second, 3 out of range with no usable
    // alternate. The switch flag stays set from the switch until the
    // next-sample activation takes it; while it is set, the restarted first
    // replicate keeps the replicate details and the raw signal files. The
    // machine id names the machine whose row may switch.
    static inline std::atomic<int> nAltMethodState{0};
    static inline std::atomic<int> bAltMethodSwitchPending{0};
    static inline std::atomic<int> nAltMethodSM{0};
    // The sample-wait state's marks: the machine whose row names an
    // alternate method, and the machine whose outlier check is pending. They
    // are the engine's shared-step owner slots, which the other machine's
    // sample wait tests.
    static inline std::atomic<int>& nAltMethodPendingSM =
        RunFlags::sharedStepOwners[RunFlags::kPassFailRerunOwner];
    static inline std::atomic<int>& nOutlierPendingSM = RunFlags::sharedStepOwners[RunFlags::kOutlierReplicateOwner];

    // Blank sums of the sample in progress, each with the number of included
    // replicates in it: the combustion reagent blank, the further
    // reagent-blank sums by flow path (entries 1, 2 and 6 used) and the QC
    // blank by kind.
    static inline double ms_dReagentBlankArea = 0.0;
    static inline int ms_nReagentBlankCount = 0;
    static inline std::array<double, 7> ms_adReagentBlankWork{};
    static inline std::array<int, 7> ms_anReagentBlankWorkCount{};
    static inline std::array<double, kKindCount> ms_adQCBlankArea{};
    static inline std::array<int, kKindCount> ms_anQCBlankCount{};

    // Pass/fail bookkeeping. Status notes by kind: 0 no failure, else the
    // note of the failure (9 "Fail-R2" also for a fit without a slope).
    static inline std::array<int, kKindCount> ms_anCalibStatusNotes{};
    static inline int ms_nPassFailCount = -1;
    static inline int ms_bPassFailRerun = 0;
    static inline int ms_nPassFailRerunState = 0;
    static inline int ms_nPassFailAttempt = 0;
    static inline int ms_nSSTFailCount = -1;
    static inline int ms_bSSTRerun = 0;
    static inline int ms_nSSTRerunState = 0;

    // Outlier bookkeeping: the done flag is the engine's run-wide word (1
    // unless more replicates are asked for), read by the controller.
    static inline std::atomic<int>& ms_bOutlierProcessingDone = RunFlags::outlierProcessingFlag;
    static inline int ms_nAdditionalReplCount = 0;
    // The sequence position of the row that starts the calibration being run.
    static inline int ms_nCalibFirstRowNo = 0;

    // Relative humidity (%), cell pressure (PSI), detector and gas
    // temperature (deg C), at detection start and end.
    static inline std::array<float, 4> ms_DetectStartStatus{};
    static inline std::array<float, 4> ms_DetectEndStatus{};

    // ---- per-replicate calculation ----

    // The replicate of a detection that ended: 0, -1 for a null machine.
    static int CalculateSmplInfoPerReplicateForTOC(CStateMachine1* stateMachine);
    static int CalculateSmplInfoPerReplicateForTIC(CStateMachine1* stateMachine);
    static int CalculateSmplInfoPerReplicateForPOC(CStateMachine1* stateMachine);
    static int CalculateSmplInfoPerReplicateForTNb(CStateMachine1* stateMachine);
    // The CO2 result of the TC detection and, in combustion, its TNb result.
    // -1 for a null machine or a missing collaborator (nothing changed then).
    static int CalculateSmplInfoPerReplicateForTC(CStateMachine1* stateMachine);
    // Fills the result from the detector's peak and signal block: 0, -1 for
    // a detector kind other than 0 (CO2) and 1 (TNb).
    static int ProcessBufferedSignalData(CStateMachine1* stateMachine, int detector, CTOCSmplReplResults* result,
                                         CTOCActiveSequenceRow* row, int primaryAnalysis, int replicate,
                                         int offsetArea, float responseFactor, short dilutionFactor,
                                         double sampleVolume);
    // Rounds a non-negative concentration to a whole number, half up; 0 for
    // a value that is not a finite number.
    static double RoundHalfUp(double value);

    // ---- raw signal files ----

    // Stores the detector's signal block (1 TNb, else CO2) under a new
    // unique name: 0 with the name, negative (logged, name empty) when it
    // could not be stored.
    static int StoreRawSignalDataFile(int detector, CString& fileName);
    // Queues the detector's signal block for the RSX PC under the name
    // (nothing during the gas-saver restore run). 0; a failed queueing is
    // logged and returns its negative code.
    static int SendRawSignalDataFileToRSX(int detector, CString fileName, CTOCActiveSequenceRow* row,
                                          int unused = 0);

    // ---- calibration data per replicate ----

    // 0, or -1 for a null result.
    static int CalculateCalibDataPerReplicate(int analysisMode, int primaryAnalysis, CTOCActiveSequenceRow* row,
                                              CTOCSmplReplResults* result, int replicate,
                                              CStateMachine1* stateMachine);
    static void CalculateCalibStdStatistics(TOCMthCalibAnaStruct* calib, CTOCActiveSequenceRow* row);
    static void CalculateCalibCurve(TOCMthCalibAnaStruct* calib, CTOCActiveSequenceRow* row);
    static void CalculateSolidsCalibCurve(TOCMthCalibAnaStruct* calib, CTOCActiveSequenceRow* row);
    static void SetCalibCurveWeights(int unweighted, TOCMthCalibAnaStruct* calib);
    static void FitCalibCurveThroughZero(TOCMthCalibAnaStruct* calib, double volumeFactor);
    static void FitCalibCurveLinear(TOCMthCalibAnaStruct* calib, double volumeFactor);
    // The fit's slots: standard i, replicate j at i x 20 + j.
    static inline std::array<double, kCalibSlots> ms_dCalibWeight{};
    static inline std::array<double, kCalibSlots> ms_dCalibArea{};
    static inline std::array<double, kCalibSlots> ms_dCalibAmount{};
    // Whether the slot holds a replicate that counts for the fit.
    static inline std::array<bool, kCalibSlots> ms_abCalibSlotCounts{};

    // ---- best fit and calculation parameters ----

    // Response factor, dilution factor and offset area for the row: 0; -1
    // null method, -2 null row (outputs untouched, also without a matching
    // calibration).
    static int SetCalculationParams(TOCMethodStruct* method, CTOCActiveSequenceRow* row, int primaryAnalysis,
                                    float& responseFactor, short& dilutionFactor, int& offsetArea);
    // The alternate-method decision on a sample's first replicate: -1 when
    // it does not apply, else 0.
    static int SetBestFitMethodForSample(int primaryAnalysis, CTOCActiveSequenceRow* row,
                                         CTOCSmplReplResults* result, TOCMethodStruct* method,
                                         CStateMachine1* stateMachine);
    // 0 when the result's concentration lies within the method's standards,
    // else -1.
    static int IsInCalibratedRange(const TOCMethodStruct* method, int primaryAnalysis,
                                   const CTOCSmplReplResults* result);

    // ---- outlier removal ----

    // 0; -1 for a null method or machine.
    static int ProcessOutlierRemovalCriteria(TOCMethodStruct* method, CStateMachine1* stateMachine,
                                             CTOCActiveSequenceRow* row);
    // 0 limit met, -1 not met, 1 fewer results than planned.
    static int EvaluateOutlierCombinations(CStateMachine1* stateMachine, CTOCActiveSequenceRow* row,
                                           CTOCSmplReplDetails* details, int primaryAnalysis);
    // The windows of `keep` neighbouring areas of the list, sorted by area.
    static void BuildOutlierCombinations(int keep, const OwnedList<CTOCSmplReplResults>* results);
    static void ClearOutlierCombinations();
    // Takes the combination and deletes it.
    static void ApplyOutlierCombination(CTOCSmplReplDetails* details, CTOCOutlierCombination* combination,
                                        int primaryAnalysis);
    static void UpdateQCBlankAreaAfterOutliers(CStateMachine1* stateMachine, CTOCSmplReplDetails* details,
                                               int keep, int primaryAnalysis);
    // The candidate windows: replicate positions (from 1) of neighbouring
    // areas.
    static inline std::list<std::vector<int>> ms_lstOutlierCombinations;

    // ---- pass/fail criteria ----

    // A check standard's verdict in the detail (by its number's calibration
    // standard or its area spread) with the method's action on failure.
    // Always 0.
    static int CheckCheckStdPassFailCriteria(int stateMachineID, CTOCSmplResultsDetail* detail, int checkStdNumber);
    // The same for QC #1 to #4 by their own settings: -1 on failure, else 0.
    static int CheckQCPassFailCriteria(int stateMachineID, CTOCSmplResultsDetail* detail, int qcNumber);
    // The figures of one kind's calibration (reagentBlank 0: RF, R2 and the
    // offsets; else the reagent-blank area) against the method's limits,
    // the verdict of this evaluation in the struct's status (nCalibCode).
    // -1 when a criterion aborted the run, else 0. The header is not used.
    static int CheckCalibrationPassFailCriteria(int stateMachineID, TOCMthCalibAnaStruct* calib,
                                                CTOCSmplResultsHeader* header, int kind, int reagentBlank);
    // Stores the kind's averaged QC-blank area in its calibration and, after
    // the last replicate, judges it: -1 when it aborted the run, else 0.
    static int CheckQCBlankPassFailCriteria(int kind, CStateMachine1* stateMachine, int stateMachineID,
                                            CTOCSmplResultsDetail* detail);
    // The SST response efficiency (mean concentration, percent x 1000)
    // within 100 % plus or minus the tolerance: -1 on failure, else 0.
    static int CheckSSTPassFailCriteria(int stateMachineID, CTOCSmplResultsDetail* detail);

    // ---- end of sample ----

    // Completes the machine's sample: builds its result header with one
    // detail per kind, drives the outputs, publishes the result, stores a
    // finished calibration and decides whether the run goes on. Nothing
    // when the machine was powering up or no result is pending.
    static void ProcessEndOfSample(CStateMachine1* stateMachine);
    // One kind's statistics of the current sample into `detail` (built by
    // the caller), which is appended to `header` and owned by it from then
    // on. The pass/fail check's result: -1 when the check failed or aborted
    // the run, else 0 (also when none ran).
    static int CalculateSampleStatsForKind(CStateMachine1* stateMachine, int stateMachineID, int primaryAnalysis,
                                           int sampleType, CTOCSmplResultsHeader* header,
                                           CTOCSmplResultsDetail* detail);
    // The copy of the row that the replicate calculation took last; the end
    // of a sample describes its sample from it.
    static CTOCActiveSequenceRow& LastCalculatedRow();
    static void SetLastCalculatedRow(const CTOCActiveSequenceRow& row);
    // Per machine (index 1 and 2): no report is printed for its sample, and
    // the end of the sample resets the pass/fail bookkeeping.
    static inline std::array<std::atomic<int>, 3> ms_abSuppressReport{};
    // The machine running a sample that ends a calibration, a QC Blank or a
    // Reagent Blank; 0 when none. It is the shared-step owner slot the
    // sample-wait state sets, so clearing it lets the other machine go on.
    static inline std::atomic<int>& ms_nCalibOwnerSM = RunFlags::sharedStepOwners[RunFlags::kBlankEvaluationOwner];
    // Both pass/fail bookkeepings back to no failure and no re-run.
    static void ResetPassFailBookkeeping();

    CTOCStateUtil() = delete;

private:
    static std::unique_ptr<CTOCSmplReplDetails> ms_pCurSmplReplDetails;
};
