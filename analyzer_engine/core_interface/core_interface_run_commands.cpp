// Run control: start, pause and resume, abort, gas saver, shut-down and the
// alarm reset, as thin entries into the state-machine controller with the
// active user as the acting one.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/credentials/builtin_ids.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kResetAlarmText = 306;
constexpr UINT kNoControllerText = 2748;

// A run command that cannot reach the controller must not look done.
int NoController(CString& error) {
    error = TOCGenUtil::LoadStringW(kNoControllerText);
    return -1;
}

// The user the controller acts as: the system's own when none is given.
CString GasSaverUser(const CString& user) {
    return user.IsEmpty() ? builtin_ids::EngineId() : user;
}

} // namespace

// Any nonzero withChecks asks for the checks. The run starts in the name of the active user, and
// the controller's own result is passed on.
int CCoreInterface::StartRun(CString& error, int withChecks) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        return NoController(error);
    }
    return controller->StartStateMachine(GetActiveUserID(), error, CString(), withChecks != 0);
}

int CCoreInterface::PauseRun(bool pause, CString& error) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    // A paused run is resumed whatever the pause argument says; the argument reaches the
    // controller only when the run is not paused.
    if (controller->IsPaused() == TRUE) {
        return controller->ResumeStateMachine(GetActiveUserID(), error, CString());
    }
    return controller->PauseStateMachine(GetActiveUserID(), pause, error, CString());
}

int CCoreInterface::AbortRun(CString& error) {
    // The other overload takes the reason by non-const reference, so an empty string needs a name
    // here and cannot be passed as a temporary.
    CString noReason;
    return AbortRun(noReason, error);
}

int CCoreInterface::AbortRun(CString& reason, CString& error) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        return NoController(error);
    }
    return controller->AbortStateMachine(GetActiveUserID(), error, reason);
}

// The answer is not a boolean: 0 means running and -1 means not running. The controller's states 1
// and 2 count as running, so a state of 0 or 3 gives -1. core_run_guard::Query tests the same two
// values, and both places have to change together.
int CCoreInterface::IsSMRunning(CString /*user*/, CString& /*error*/) {
    const int running = CStateMachineController1::IsStateMachineRunning();
    return running == 1 || running == 2 ? 0 : -1;
}

int CCoreInterface::ShutdownDevice(CString user, CString& error) {
    return CStateMachineController1::GetInstance()->ShutdownDevice(user, error);
}

bool CCoreInterface::IsDeviceShuttingDown() {
    return CStateMachineController1::IsDeviceShuttingDown();
}

// An empty user is replaced by the engine's own id before the controller sees it. Without a
// controller the error text is emptied, where StartRun and AbortRun set one, so callers have to go
// by the -1.
int CCoreInterface::SMStartup(CString user, bool flag, CString& error) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        error.Empty();
        return -1;
    }
    return controller->RestoreSystemFromGasSaverMode(GasSaverUser(user), flag, error);
}

// The counterpart of SMStartup: it puts the system into gas saver mode and does not switch the
// device off, which goes through ShutdownDevice.
int CCoreInterface::SMShutdown(CString user, bool flag, CString& error) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        error.Empty();
        return -1;
    }
    return controller->EnterGasSaverMode(GasSaverUser(user), flag, error);
}

int CCoreInterface::WaitTillStateMachineStopped(CString /*user*/, DWORD timeoutMs, CString& error) {
    return CStateMachineController1::WaitTillStateMachineStopped(timeoutMs, error);
}

// Turns the controller's number into the enumeration: 0 is normal, -1 abnormal, and any other
// number, 1 for example, unknown. GetLastRunTerminationStatus gives the raw number instead.
RunTerminationStatus CCoreInterface::LastRunTerminationStatus() {
    switch (CStateMachineController1::GetLastRunTerminationStatus()) {
    case 0:
        return RUN_TERMINATION_NORMAL;
    case -1:
        return RUN_TERMINATION_ABNORMAL;
    default:
        return RUN_TERMINATION_UNKNOWN;
    }
}

// The result is that of the relay reset alone. The later steps run even when the relays failed, so
// that the board, the panel's messages and the pump are reset as far as possible.
int CCoreInterface::ResetAlarms(CString user, CString& error) {
    CSystemErrorHandler::ClearAllSystemErrors();
    const int result = COutputRelaysHandler::GetInstance()->ResetAllOutputRelay(user, error);
    // The audit entry knows only success and failure: 0 stays 0, and any other relay result is
    // recorded as -1, while the caller still gets the original number.
    AuditCommand(result == 0 ? 0 : -1, TOCQ750_AUDIT_MONITOR_RESET_ALARMS,
                 TOCGenUtil::LoadStringW(kResetAlarmText));
    CHardware* board = CHardware::GetInstance();
    // The board writes its messages into a string of its own, so that they cannot replace the
    // relay error the caller is to see.
    CString boardError;
    board->ClearEPCEFCError(boardError);
    board->ResetHeaterStatusMasks(boardError);
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    // Empty texts take the last alarm message off the status record, both the short and the
    // detailed one.
    status->SetStatusMsg(CString(), MSG_TYPE_TEXT);
    status->SetDtldStatusMsg(CString());
    // Only a pump that exists can hold an alarm; creating one here would
    // start its initialisation.
    if (CSyringe* pump = SingleInstance<CSyringe>::Peek(); pump != nullptr) {
        pump->Reset();
    }
    return result;
}

int CCoreInterface::StartWaterBlanks(int firstCount, int secondCount, CString& error) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        return -1;
    }
    // Blanks started by the core itself run as the core's own user.
    return controller->StartWaterBlanks(CTOCHardwareResource::GetCoreUserID(), firstCount, secondCount,
                                        error);
}

// There is nothing to release here; the call leaves the error text alone and reports success.
int CCoreInterface::ReleaseSM(CString& /*error*/) {
    return 0;
}

int CCoreInterface::Shutdown(CString& error) {
    const int result = TOCGenUtil::Shutdown(error, 0);
    if (result == 0) {
        return 0;
    }
    // A reason given by TOCGenUtil::Shutdown is kept. Only when there is none is a general text
    // made, and it carries the original code, before the mapping below.
    if (error.IsEmpty()) {
        error.Format(_T("System could not shotdown. Reason(0): Last Error Code = %d"), result);
    }
    // A positive code becomes -1, so that callers testing for a negative result see the failure: 5
    // gives -1, while -3 stays -3.
    return result < 0 ? result : -1;
}

int CCoreInterface::StartStopMaintDataPolling(int request, CString& error) {
    return CLifeLineDataHandler::GetInstance()->StartStopMaintDataPolling(request, error);
}
