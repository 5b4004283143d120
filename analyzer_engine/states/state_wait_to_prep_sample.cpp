// The Wait Spl state: takes the machine's next replicate from the cursor
// both machines share, waits until the other machine is clear of the steps
// that may not run in parallel, takes the pre-processing and syringe locks,
// checks the carrier gas and marks the exclusive evaluations the replicate
// will need. When the sequence is exhausted it ends the machine's part of
// the run: the pseudo Standby while the other machine still works, else End
// Seq or Wait Seq.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/sequence_end.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

namespace {

// Feeds replicates to a machine and decides when its part of the run is over. Prepare pauses the
// machine and polls until the other one is clear of the shared steps. Run draws a replicate, takes
// its locks and, on the first and last replicate of a row, claims evaluations in
// RunFlags::sharedStepOwners, where 0 means free and another value is the owner's machine id.
// GoToNextState then starts the other machine and moves on, or leaves the run when ActivateNext
// found no more rows.
constexpr STATES_ENUM kWaitingId{2};
constexpr STATES_ENUM kClearId{3};
constexpr DWORD kClearPollMs = 500;

// LastReplicate uses this to spare the reagent-blank-first pass of these four modes the
// multiplexing lock and the claim on the blank evaluation.
bool IsReagentBlankFirstPassException(int mode, int flowPath) {
    return (mode == 25 || mode == 28 || mode == 47 || mode == 48) && flowPath == SM_FLOW_PATH_RGNT_BLANK_FIRST;
}

class CStateWaitToPrepSample final : public CSchedulingState {
public:
    CStateWaitToPrepSample() : CSchedulingState(kRowWaitToPrepSample) {}

    int Prepare() override {
        SetStateID(kWaitingId);
        CStateMachineController1::UpdateGUISMInformation();
        SetDefaultStateImage();
        CStateMachineController1* controller = CStateMachineController1::GetInstance();
        controller->SetStateMachineRunStatus(Id(), SM_PAUSED);
        SetExtraTime(0);
        // Cleared on each visit, since GoToNextState would otherwise act on an end of sequence
        // found by an earlier one.
        m_bNoMoreRows.store(false);
        if (!PreparingCheckpoint(2870)) {
            return -1;
        }
        LogWithId("SM %d attempting to verify whether it can continue processing\n");
        Mark(true);
        // Zero means the other machine is still in a step that may not overlap. The loop has no
        // time limit: it ends when that machine is clear or an abort is requested.
        while (controller->IsOtherSMClearOfSharedSteps(Id()) == 0) {
            if (IsAbortRequested()) {
                Mark(false);
                return -1;
            }
            // The run status can change while this loop sleeps, so the pause is put back whenever
            // it has been lost.
            if (Machine().GetRunStatus() != SM_PAUSED) {
                controller->SetStateMachineRunStatus(Id(), SM_PAUSED);
            }
            platform::Clock::Sleep(kClearPollMs);
        }
        Mark(false);
        LogWithId("SM %d - OK to Continue Processing\n");
        // The state ID goes from 2 to 3 before the display update, so that the end of the wait
        // shows there.
        SetStateID(kClearId);
        PausePoint();
        CStateMachineController1::UpdateGUISMInformation();
        return 0;
    }

    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(1922);
        const TOCConfigStruct config = ActiveConfig();
        CString error;
        if (config.siActvIntroDevice == SI_SOLIDS) {
            CHardware::GetInstance()->SetValveAStates(-1, -1, 1, -1, -1, -1, -1, -1, error);
        }
        // The shared cursor moves only while no machine owns a pass/fail rerun or the extra
        // outlier replicates. With an owner set, the rest of Run works on the row and replicate
        // that are already current.
        if (RunFlags::sharedStepOwners[RunFlags::kPassFailRerunOwner].load() == 0 &&
            RunFlags::sharedStepOwners[RunFlags::kOutlierReplicateOwner].load() == 0) {
            const int activated = ActivateNext();
            if (activated != 0) {
                // An exhausted sequence is a normal end, so 1 becomes success. Run leaves before
                // taking the pre-processing or common lock, and GoToNextState sees the flag.
                return activated == 1 ? 0 : -1;
            }
        }
        PausePoint();
        // A row mode without a code is refused, never run under the code of
        // the row before it.
        if (CTOCHardwareResource::GetAnalysisModeCode(&Machine()) < 0 ||
            !scheduling_rules::IsRunnableMode(AnalysisMode())) {
            CCoreInterface::AddLog(Text(2324), RUNLOG_WARNING, 0);
            return -1;
        }
        PausePoint();
        TOCMethodStruct* method = Method();
        if (method == nullptr) {
            CCoreInterface::AddLog(Text(2900), RUNLOG_ERROR, 0);
            return -1;
        }
        Mark(true);
        // Both machines pass through this code and so take pre-processing first and the common
        // resource second. Reversing the order in one place could leave each machine holding the
        // lock the other waits for.
        const int preProcessing = CStateMachineController1::WaitAndAcquireLockForPreProcessing(Id());
        Mark(false);
        if (preProcessing < 0) {
            return -1;
        }
        PausePoint();
        Mark(true);
        const int common = CStateMachineController1::WaitAndAcquireLockForCommonResource(Id());
        Mark(false);
        if (common < 0) {
            return -1;
        }
        PausePoint();
        // Undoes the pause set in Prepare, now that both locks are held; a run status other than
        // paused is left as it is.
        if (Machine().GetRunStatus() == SM_PAUSED) {
            Machine().SetRunStatus(SM_RUNNING);
        }
        CTOCActiveSequenceRow& row = *Row();
        const int replicate = CurrentReplicate();
        if (replicate == 1) {
            FirstReplicate(row, *method, config);
        }
        // Not an else branch: with usReps at 1, replicate 1 is both the first and the last, and
        // both sets of claims are needed.
        if (replicate == row.usReps) {
            LastReplicate(row, *method, config);
        }
        Machine().SetStateTimesFromMethod(method);
        ChooseCombustionChamber();
        PausePoint();
        // A failed gas check alone does not stop the replicate; it ends Run here only together
        // with an abort.
        if (CheckCarrierGas("[CStateWaitToPrepSample]") < 0 && IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        ShowReplicateImage(7, 7);
        if (!Checkpoint()) {
            return -1;
        }
        int owner = Id();
        // With 3 replicates and 2 additional ones, LastReplicate claims the outlier step at
        // replicate 3 and the claim is dropped at replicate 5. The exchange frees it only if this
        // machine is the owner, so a claim by the other machine survives. It works on a local copy
        // because a failed exchange overwrites its first argument.
        if (replicate == row.usReps + method->usORCAddlRepl) {
            RunFlags::sharedStepOwners[RunFlags::kOutlierReplicateOwner].compare_exchange_strong(owner, 0);
        }
        return 0;
    }

    int GoToNextState() override {
        if (!Checkpoint()) {
            return -1;
        }
        if (!m_bNoMoreRows.load()) {
            CString error;
            // The other machine is started only once this one has drawn its replicate and finished
            // Run, so the two do not set off on the shared cursor together.
            CStateMachineController1::GetInstance()->StartOtherStateMachine(Id(), error);
            return GoShapeC();
        }
        // The stage locks are given back before the choice between stepping aside and ending the
        // run, so that a machine still at work is not blocked by one that has finished.
        ReleaseOwnStageLocks();
        if (sequence_end::StepAside(Id())) {
            LogWithId("SM %d - Since the other SM is still running go to Pseudo Standby\n");
            return EnterPseudoStandbyQuietly();
        }
        LogWithId("SM %d - Initiating to move to Standby State since no more rows to process\n");
        const TOCConfigStruct config = ActiveConfig();
        // The device range and the repeat flag must match the test in the Wait Seq state's Run,
        // which fails if they are not met. A clean-up run goes to End Seq even with auto-repeat
        // enabled.
        const bool repeat = IsInRange(config.siActvIntroDevice, SI_MANUAL_SYRINGE, SI_ATLINE_AS) &&
                            config.bEnableAutoRepeatOfSeq && !RunFlags::cleanUpRun.load();
        return ChangeState(StateOfRow(repeat ? kRowWaitToAutoRepeatSequence : kRowEndOfSequence));
    }

    CState1* GetNextState() override {
        const CTOCActiveSequenceRow* row = Row();
        const TOCMethodStruct* method = Method();
        if (row == nullptr || method == nullptr) {
            return nullptr;
        }
        const int mode = AnalysisMode();
        const int replicate = CurrentReplicate();
        const bool crds = IsIn(mode, sm_mode::kCRDS);
        CState1* prepareSample = StateOfRow(kRowPrepareSample);
        CState1* waitRep = StateOfRow(kRowWaitToPrepRep);
        if (Machine().IsCleanUp()) {
            return waitRep;
        }
        // Rows of type 16 are settled before the test for an already prepared row: they go to
        // preparation only in a CRDS mode and on replicate 1.
        if (row->smplType == 16) {
            return crds && replicate == 1 ? prepareSample : waitRep;
        }
        // A sample is prepared once per row, so later replicates, and a row already recorded in
        // lastSamplePrepared, go straight to the replicate wait.
        if (replicate != 1 || row->nSeqRowID == RunFlags::lastSamplePrepared.load()) {
            return waitRep;
        }
        if (scheduling_rules::IsAutoGeneratedWaterStandard(*row, *method) ||
            ActiveConfig().siActvIntroDevice == SI_MANUAL_SYRINGE) {
            return crds ? prepareSample : waitRep;
        }
        // FirstReplicate tests the same modes and flow path as secondDiffPass, so a change to one
        // list needs the same change in the other.
        if ((mode == 8 || mode == 23 || mode == 24) && Machine().GetFlowPath() == SM_FLOW_PATH_DIFF_SECOND) {
            return waitRep;
        }
        return prepareSample;
    }

private:
    // 0 activated, 1 nothing left (the machine leaves the run), -1 failed.
    int ActivateNext() {
        // A counter left at 2 is set to -1 before the next draw; other values stay as they are.
        for (int* state : {&CTOCStateUtil::ms_nPassFailCount, &CTOCStateUtil::ms_nSSTFailCount}) {
            if (*state == 2) {
                *state = -1;
            }
        }
        // Works on a local copy that is written back only after a successful draw, so an exhausted
        // or failed one leaves the machine's flow path alone.
        SMFlowPath flowPath = static_cast<SMFlowPath>(Machine().GetFlowPath());
        const int result = CTOCActiveRunParamsHandler::GetInstance()->ActivateNextSample(MachineID(), flowPath);
        if (result == -2) {
            // Run returns early in this case and does not reach its own change from paused to
            // running, so the pause set in Prepare is lifted here.
            Machine().SetRunStatus(SM_RUNNING);
            m_bNoMoreRows.store(true);
            return 1;
        }
        if (result < 0) {
            return -1;
        }
        Machine().SetFlowPath(flowPath);
        return 0;
    }

    void FirstReplicate(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method,
                        const TOCConfigStruct& config) {
        const int rerunState = CTOCStateUtil::ms_nPassFailRerunState;
        // Rerun states other than 0 and 3 skip the remote start, the method activation and the
        // change marker.
        if (rerunState == 0 || rerunState == 3) {
            WaitForRemoteStarts(config, INPUT_FREQ_ONCE_PER_SAMPLE);
            PausePoint();
            // Type 17 rows do not set the active method, and type 16 rows do so only when
            // usRgntBlankSource is 2. The change marker and the counter below are updated in
            // either case.
            const bool ownBlankMethod = row.smplType == 16 && row.usRgntBlankSource == 2;
            if (row.smplType != 17 && (row.smplType != 16 || ownBlankMethod)) {
                CString error;
                CTOCActiveRunParamsHandler::GetInstance()->SetCurrActiveMethod(method.strName, MachineID(), error);
            }
            Machine().SetChangeMarker(CStateMachine1::kActiveMethodChanged, true);
            CTOCHardwareResource::GetStatusStruct()->UpdateActvMthChangeCnt();
        }
        const int mode = AnalysisMode();
        const bool secondDiffPass =
            (mode == 8 || mode == 23 || mode == 24) && Machine().GetFlowPath() == SM_FLOW_PATH_DIFF_SECOND;
        // Naming either alternate method is enough to claim the rerun. While the claim stands, Run
        // draws no new row for either machine. The second differential pass and a row already
        // prepared make no claim.
        if (row.smplType == 0 && !secondDiffPass && row.nSeqRowID != RunFlags::lastSamplePrepared.load() &&
            (!row.strAltMthNm1.IsEmpty() || !row.strAltMthNm2.IsEmpty())) {
            RunFlags::sharedStepOwners[RunFlags::kPassFailRerunOwner].store(Id());
            RunFlags::passFailRerunSourceSM.store(Id());
        }
        // Output frequency 2 takes the multiplexing lock here, on the first replicate; frequency 1
        // takes it in LastReplicate.
        if (config.outputFrequencyOutput == 2 && scheduling_rules::IsAnyExpansionRelayActionActive(config)) {
            CStateMachineController1::AcquireMultiplexingLock(Id());
        }
    }

    void LastReplicate(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method,
                       const TOCConfigStruct& config) {
        const int mode = AnalysisMode();
        const int flowPath = Machine().GetFlowPath();
        const bool blankException = row.smplType == 16 && IsReagentBlankFirstPassException(mode, flowPath);
        if (scheduling_rules::NeedsMultiplexingForCheckRow(row, method, config) && !blankException) {
            CStateMachineController1::AcquireMultiplexingLock(Id());
        }
        if (scheduling_rules::HasCalibCriteriaWithFailAction(row, method)) {
            RunFlags::sharedStepOwners[RunFlags::kCalibCriteriaOwner].store(Id());
        }
        // The blank exception applies to type 16 only, so the last row of a calibration and type
        // 18 rows claim the evaluation whatever the flow path.
        if (row.bLastRowOfCalib == 1 || row.smplType == 18 || (row.smplType == 16 && !blankException)) {
            RunFlags::sharedStepOwners[RunFlags::kBlankEvaluationOwner].store(Id());
        }
        const bool outlierMode =
            !IsIn(mode, sm_mode::kCRDS) && !(mode == 23 && flowPath == SM_FLOW_PATH_DIFF_SECOND);
        const bool outlierRow = method.m_bEnableOutlier == 1 || (row.smplType == 17 && row.nStdNo == 0) ||
                                row.smplType == 16;
        // The claim is made only when there are additional replicates to run; it keeps Run from
        // moving the cursor until the last of them releases it.
        if (outlierMode && outlierRow && method.usORCAddlRepl > 0) {
            RunFlags::sharedStepOwners[RunFlags::kOutlierReplicateOwner].store(Id());
        }
        if (config.outputFrequencyOutput == 1 && scheduling_rules::IsAnyExpansionRelayActionActive(config) &&
            !blankException) {
            CStateMachineController1::AcquireMultiplexingLock(Id());
        }
    }

    // The chamber ID set here also selects which chamber sensor the Wait POC state reads. Modes 23
    // and 24 use chamber 2 on the first differential pass and chamber 1 on the second, and keep
    // the current ID on another flow path. Without combustion the ID is not touched.
    void ChooseCombustionChamber() {
        if (!IsCombustion()) {
            return;
        }
        const int mode = AnalysisMode();
        const int flowPath = Machine().GetFlowPath();
        if (mode == 29 || mode == 30 || mode == 37) {
            Machine().SetChamberID(2);
        } else if (mode == 23 || mode == 24) {
            if (flowPath == SM_FLOW_PATH_DIFF_FIRST) {
                Machine().SetChamberID(2);
            } else if (flowPath == SM_FLOW_PATH_DIFF_SECOND) {
                Machine().SetChamberID(1);
            }
        } else {
            Machine().SetChamberID(1);
        }
    }

    // Set by ActivateNext during Run and read by GoToNextState, which uses it to tell a finished
    // sequence from a replicate to process, since Run returns 0 for both.
    std::atomic<bool> m_bNoMoreRows{false};
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitToPrepSample() {
    return std::make_unique<CStateWaitToPrepSample>();
}
