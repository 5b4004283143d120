// The start of a run: the refusals, the pre-run checks, the run-wide data of
// a new run and the start of machine 1's run thread at Start Up.
#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/controller_result_header.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/credentials/builtin_ids.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/result.h"
#include "shared_types/status/status_struct.h"

using controller_support::Log;
using controller_support::Text;

namespace {

// Claimed before a run starts and given back when the start is refused or times out. The thread
// code keeps its own constant with the same value for the late release, so the two must stay
// equal.
constexpr int kRunActivity = 0;
constexpr int kRunsStartedCounter = 3;
constexpr int kAuditRunStarted = 1;
constexpr int kSpeakerBleep = 3;
// Thirty seconds for machine 1 to answer after its thread is launched. When they run out, the
// start counts as failed and the machine is told to abort.
constexpr DWORD kRunStartWaitMs = 30000;
constexpr UINT kNoInstrumentIdText = 3161;
constexpr UINT kShuttingDownText = 2223;
constexpr UINT kAlreadyRunningText = 53;
constexpr UINT kAbortingText = 2250;
constexpr UINT kPreRunChecksFailedText = 244;
constexpr UINT kNoPreferencesText = 2139;
constexpr UINT kPreRunFailedText = 2796;
constexpr UINT kPreRunFailedDetailsText = 2797;
constexpr UINT kNotRespondingText = 2225;
constexpr UINT kRunStartedText = 411;
constexpr UINT kSequenceStartedText = 2485;

// The pre-run checks' own codes reach the caller; any other is -1001.
int PreRunCheckResult(int code) {
    // Both ends of the range belong to it: -50, -52 and -54 come back unchanged, as does -15,
    // while -49, -55 or a positive code becomes -1001. The caller tests for 0 first, as 0 would
    // also turn into -1001.
    return code == -15 || (code <= -50 && code >= -54) ? code : -1001;
}

// Gives an empty name when the handler or the sequence is missing, so the start message can still
// be formatted after the run has begun.
CString ActiveSequenceName() {
    CActiveSeqHandler* handler = CActiveSeqHandler::GetInstance();
    const CTOCActiveSequence* sequence = handler != nullptr ? handler->GetActiveSequence() : nullptr;
    return sequence != nullptr ? sequence->strSeqNm : CString();
}

// Reads the preferences under the engine's own id and clears the run log
// when they ask for it at the start of a sequence.
void ApplyStartPreferences() {
    CString reason;
    CTOCCnfgPreferences preferences;
    CCnfgPreferencesService* service = CCnfgPreferencesService::GetInstance();
    // A missing service or a failed read only leaves a warning: the run goes on and the log is
    // kept. The null test comes first and skips the read, in which case the warning carries an
    // empty reason.
    if (service == nullptr ||
        service->GetCnfgPreferences(builtin_ids::EngineId(), &preferences, reason) != 0) {
        CString text;
        text.Format(Text(kNoPreferencesText), reason);
        CCoreInterface::AddLog(text, RUNLOG_WARNING, 0);
        return;
    }
    if (preferences.bClearLogAtStartOfSequence) {
        CCoreInterface::ClearLog();
    }
}

// Empties both the short and the detailed message, so nothing from before stays on show. It runs
// while the run data is prepared and again once machine 1 has answered.
void ClearStatusMessages() {
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetStatusMsg(CString(), MSG_TYPE_TEXT);
    status->SetDtldStatusMsg(CString());
}

} // namespace

// The lock is held until the return, the wait for machine 1 included, and StartStateMachine1Thread
// takes it again on this same thread, so it has to be re-entrant. The order matters: refusals that
// need no clean-up come first, then the resume of a paused run, and only then is the run activity
// claimed, the run data reset and the thread launched. It returns 0 for a started run, the
// resume's own result for a paused one, and a negative value for a refusal.
int CStateMachineController1::StartStateMachine(CString user, CString& error, CString /*unused*/,
                                                bool preRunChecks) {
    Log(_T("[CStateMachineController1::StartStateMachine] - Start\n"));
    CSingleLock lock(&m_lock, TRUE);
    if (CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId().IsEmpty()) {
        error = Text(kNoInstrumentIdText);
        return -1;
    }
    Log(_T("[CStateMachineController1::StartStateMachine] - Before SM Shutdown check\n"));
    if (IsDeviceShuttingDown()) {
        error = Text(kShuttingDownText);
        return -1;
    }
    // "Run" on a paused run resumes it.
    if (m_bPaused.load()) {
        // A resume skips everything below: no activity is claimed here, no checks run and the data
        // of the run under way is not reset.
        return ResumeStateMachine(user, error, CString());
    }
    // Both statuses are read before either machine is resumed, so that resuming machine 1 cannot
    // change the decision about machine 2.
    const bool paused1 = m_machine1->GetRunStatus() == SM_PAUSED;
    const bool paused2 = m_machine2->GetRunStatus() == SM_PAUSED;
    if (paused1 || paused2) {
        int result = 0;
        if (paused1) {
            result = ResumeStateMachineByID(1, error);
        }
        Log(_T("[CStateMachineController1::StartStateMachine] - System Not paused\n"));
        if (paused2) {
            result = ResumeStateMachineByID(2, error);
        }
        return result;
    }

    // A failed claim returns directly and not through the release below, since nothing was taken
    // that could be given back.
    if (CCoreInterface::SetActivityToController(kRunActivity, error) != 0) {
        return -1;
    }
    // Every refusal from here on gives the run activity back.
    CString ignored;
    // The release writes its message to `ignored`, so the reason already put in `error` reaches
    // the caller. Two later exits do without this helper: failed checks release the activity
    // themselves because they also sound the speaker, and the start timeout may have to leave the
    // release to the run thread.
    const auto refuse = [&](int result) {
        CCoreInterface::ResetActivityToController(kRunActivity, ignored);
        Log(_T("[CStateMachineController1::StartStateMachine] - End\n"));
        return result;
    };
    const int status = m_machine1->GetRunStatus();
    if (status == SM_RUNNING || status == SM_ABORTING) {
        error = Text(status == SM_RUNNING ? kAlreadyRunningText : kAbortingText);
        return refuse(-1);
    }
    if (preRunChecks) {
        // Both settings are sent before the sanity check looks at the instrument. Their own
        // failures are dropped, so only the check's code decides whether the start goes on.
        CHardware::GetInstance()->SetEPCEnabled(TRUE, ignored);
        CHardware::GetInstance()->SetEFCAutoMode(TRUE, ignored);
        CString checks;
        const int code = CCoreUtil::CheckPreRunSanity(checks);
        Log(_T("[CStateMachineController1::StartStateMachine] - Prerun Sanity done\n"));
        if (code != 0) {
            error = Text(kPreRunChecksFailedText) + checks;
            CCoreInterface::ResetActivityToController(kRunActivity, ignored);
            CHardware::GetInstance()->SetSpeakerState(kSpeakerBleep);
            Log(_T("[CStateMachineController1::StartStateMachine] - End in BLEEP\n"));
            return PreRunCheckResult(code);
        }
    }
    CHardware::GetInstance()->SetSpeakerState(0);
    // A new run starts with no new system error: the stamp is reset, not
    // renewed, as a renewed stamp tells the panel to show the last error's
    // text, which there is none of or which was shown before.
    CTOCHardwareResource::GetStatusStruct()->UpdateSysErrChangeCtr(1);
    // Runs after the checks, so a start they refuse leaves the old log untouched, and before the
    // run data and the start message, so a clearing cannot remove the new run's lines.
    ApplyStartPreferences();

    CString details;
    // Passing false has the analog outputs reset for the new run. Only a negative result is a
    // failure.
    const int prepared = InitializeRunData(details, false);
    Log(_T("[CStateMachineController1::StartStateMachine] - Start State Machine\n"));
    if (prepared < 0) {
        error = details.IsEmpty() ? Text(kPreRunFailedText) : Text(kPreRunFailedDetailsText) + details;
        return refuse(-1);
    }

    // Raised before the launch, so machine 1 already finds it set in its first state.
    RunFlags::gasSaverTransitionAbort.store(true);
    // True sends machine 1 to Start Up; a restart in the middle of a sequence passes false and
    // begins at the wait for a sample.
    if (StartStateMachine1Thread(user, true, error) != 0) {
        return refuse(-1);
    }
    Log(_T("[CStateMachineController1::StartStateMachine] - Wait to get the statemachine started\n"));
    if (WaitForStateMachineToRun(m_machine1.get(), kRunStartWaitMs) != 0) {
        error = Text(kNotRespondingText);
        // The machine that did not answer is sent into its abort path, and
        // the run activity stays taken until its thread has ended.
        RunFlags::systemAbort.store(true);
        m_bReleaseRunActivityOnExit.store(true);
        // The mark is set first and the thread's flag read afterwards, while the ending thread
        // lowers its flag first and takes the mark afterwards. So at least one side sees the
        // other, and the exchange lets just one of them release the activity. If the thread ended
        // before the mark was set, it released nothing and this line does it.
        if (!RunFlags::machineThreadActive[1].load() && m_bReleaseRunActivityOnExit.exchange(false)) {
            CCoreInterface::ResetActivityToController(kRunActivity, ignored);
        }
        Log(_T("[CStateMachineController1::StartStateMachine] - End\n"));
        return -1;
    }
    ClearStatusMessages();
    // Counter, audit entry and log line come after machine 1 has answered, so a refused or
    // timed-out start is neither counted nor audited.
    CCoreInterface::IncrementCounter(kRunsStartedCounter, CString());
    CTOCHardwareResource::WriteAuditLog(user, kAuditRunStarted, Text(kRunStartedText));
    Log(_T("[CStateMachineController1::StartStateMachine] - Has been started\n"));
    CTOCHardwareResource::PrintRunHeader();
    CString started;
    started.Format(Text(kSequenceStartedText), ActiveSequenceName());
    CCoreInterface::AddLog(started, RUNLOG_INFO, 0);
    Log(_T("[CStateMachineController1::StartStateMachine] - End\n"));
    return 0;
}

// Writes the result header, reads it back and queues that copy, then resets the run-wide state.
// The first negative result is returned at once, before an analog output or a run flag has been
// touched; positive results count as success and end as 0. It has to finish before a run thread is
// launched, because the thread works with these flags.
int CStateMachineController1::InitializeRunData(CString& error, bool keepAnalogOutputs) {
    ClearStatusMessages();
    int result = CCoreInterface::SetResultHeader(error);
    if (result < 0) {
        return result;
    }
    CTOCResultHeader header;
    result = CCoreInterface::GetResultHeader(header, error);
    if (result < 0) {
        return result;
    }
    result = controller_result_header::Queue(header, error);
    if (result < 0) {
        return result;
    }
    if (!keepAnalogOutputs) {
        CAnalogDataOutput::GetInstance()->ResetOutputs();
    }
    // A start that timed out leaves this flag raised. It is lowered here, or the next run would
    // find the abort request of the previous one.
    RunFlags::systemAbort.store(false);
    RunFlags::abortProcessingStarted.store(false);
    RunFlags::standbyInProgress.store(false);
    for (auto& owner : RunFlags::sharedStepOwners) {
        owner.store(0);
    }
    RunFlags::scheduledPausePending.store(false);
    RunFlags::lastSamplePrepared.store(-1);
    RunFlags::sequenceEndClaimed.store(false);
    m_bPauseInProgress.store(false);
    // Either handler may be missing; its reset is then skipped without an error.
    if (CTOCActiveRunParamsHandler* runParams = CTOCActiveRunParamsHandler::GetInstance()) {
        runParams->InitializeRunParameters();
    }
    if (CActiveSeqHandler* sequence = CActiveSeqHandler::GetInstance()) {
        sequence->ResetCounters();
    }
    CString ignored;
    // Automatic start-up is held off while a run is active. The run thread schedules it again when
    // it ends with its partner inactive.
    CCoreInterface::StopAutoStartScheduler(ignored);
    return 0;
}
