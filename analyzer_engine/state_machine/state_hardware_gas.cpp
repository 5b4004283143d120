// The gas operations of the states: the pressure (EPC) and flow (EFC) set
// points with their status checks, the flow check against the acceptance
// criterion, and the wait for the flow to settle.
#include <algorithm>
#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Passed as the last argument when an error is raised or a driver result is reported, so a
// pressure fault and a flow fault are kept apart; SetGasSetpoint picks the bit from its epc flag.
constexpr DWORD kEPCBit = 0x40000;
constexpr DWORD kEFCBit = 0x80000;
// Title of both errors that WaitForEFCReady raises: no EFC attached, and flow still out of range
// after the wait.
constexpr UINT kEFCNotInstalledTitle = 3110;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

void Log(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

} // namespace

// Without an active configuration the target is left untouched and the result is still 0, so
// callers preset their variable; CheckEFCInRange presets 0 and then skips its check.
int CState1::GetEFCSetpoint(float* setpoint) {
    TOCConfigStruct config;
    if (setpoint != nullptr && CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        *setpoint = config.m_fStandbyFlowrate;
    }
    return 0;
}

int CState1::GetEPCSetpoint(float* setpoint) {
    TOCConfigStruct config;
    if (setpoint != nullptr && CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        *setpoint = config.m_fStandBySystemPressure;
    }
    return 0;
}

// Checks the device's status first and sends the set point only when that passes. Returns -2 when
// the status check fails, -1 when the driver refuses the set point and 0 otherwise;
// SetEPCAndEFCSetpoints stops at once on -2.
int CState1::SetGasSetpoint(bool epc, float setpoint) {
    CHardware* board = CHardware::GetInstance();
    const DWORD bit = epc ? kEPCBit : kEFCBit;
    const CString title = Text(epc ? 2910 : 2909);
    const UINT messageText = epc ? 1852 : 1850;
    // The detailed state message is replaced while the device is busy, so both ways out must put
    // this copy back.
    const CString saved = GetDetailedStateMessage();
    SetDetailedStateMessage(Text(epc ? 2445 : 2447));
    BOOL ok = FALSE;
    CString error;
    const int checked = epc ? board->CheckEPCStatus(ok, error) : board->CheckEFCStatus(ok, error);
    // A failed call and a completed call that reports a bad status are treated alike.
    if (checked < 0 || !ok) {
        SetDetailedStateMessage(saved);
        CSystemErrorHandler::RaiseSystemError(title + error, FormatWithDetail(messageText, error), RUNLOG_ERROR, 1, bit);
        return -2;
    }
    // Drops text left by the status check, so the report below carries only what the set point
    // call wrote.
    error.Empty();
    const int result = epc ? board->SetEPCSetpoint(setpoint, error) : board->SetEFCSetpoint(setpoint, error);
    SetDetailedStateMessage(saved);
    ReportDriverResult(result, bit, title + error, FormatWithDetail(messageText, error));
    return result < 0 ? -1 : 0;
}

// Sets the pressure first, then the flow if an EFC is attached, and logs both set points beside
// the current values.
int CState1::SetEPCAndEFCSetpoints() {
    CHardware* board = CHardware::GetInstance();
    float epcSetpoint = 0.0f;
    int code = GetEPCSetpoint(&epcSetpoint);
    // A negative pressure set point leaves the EPC as it is.
    if (epcSetpoint >= 0.0f) {
        const int set = SetGasSetpoint(true, epcSetpoint);
        if (set == -2) {
            return -1;
        }
        code = set;
    }
    BOOL attached = FALSE;
    CString error;
    // Here anything but 0 is a failure, unlike the set point calls, where only negative results
    // are.
    if (board->IsEFCAttached(attached, error) != 0) {
        const CString title = Text(1683) + _T(" ") + error;
        CSystemErrorHandler::RaiseSystemError(title, title + Text(1684), RUNLOG_ERROR, 1, kEFCBit);
        return -1;
    }
    float efcSetpoint = 0.0f;
    // Without an EFC the flow part is skipped without an error, and the log line below shows a
    // flow set point of 0.
    if (attached) {
        // A water blank takes the standby flow rate straight from the active configuration instead
        // of asking GetEFCSetpoint.
        if (m_pStateMachine != nullptr && m_pStateMachine->IsWaterBlank()) {
            TOCConfigStruct config;
            if (CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
                efcSetpoint = config.m_fStandbyFlowrate;
            }
        } else {
            code = GetEFCSetpoint(&efcSetpoint);
        }
        if (code == 0) {
            // Only the log line depends on this test; the set point goes to the EFC either way.
            if (efcSetpoint <= 0.0f) {
                Log(CString(_T("EFC Not Required: EFC setpoint is specified as zero.\n")));
            }
            const int set = SetGasSetpoint(false, efcSetpoint);
            if (set == -2) {
                return -1;
            }
            code = set;
        }
    }
    const CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    CString line;
    line.Format(_T("SM %d Chamber Id %d :: EPC {Setpoint = %f, Current =%f} EFC {Setpoint = %f, Current =%f}\n"),
                static_cast<int>(MachineID()), m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0,
                epcSetpoint, status->GetEPC(), efcSetpoint, status->GetEFC());
    Log(line);
    // An abort requested in the meantime gives -1 even when the devices accepted their set points.
    return code < 0 || IsAbortRequested() ? -1 : 0;
}

bool CState1::CheckEFCInRange() {
    CTOCCnfgEPCEFCSettings settings;
    state_settings::ReadUnnamedBlock(UCT_CnfgEPCEFCSettings, settings);
    const int limit = settings.EPCEFCAcceptanceCriteriaInPct;
    float setpoint = 0.0f;
    GetEFCSetpoint(&setpoint);
    // Also protects the division by the set point further down.
    if (setpoint <= 0.0f) {
        Log(CString(_T("[CheckEFCInRange] Skipping to verify EFC setpoint since it is set to zero.\n")));
        return true;
    }
    float current = 0.0f;
    // An unreadable flow counts as out of range, so WaitForEFCReady ends in its error.
    if (CHardware::GetInstance()->GetEFCFlowRateCurrentValue(current) < 0) {
        return false;
    }
    // The difference counts in whole mL/min, so a flow within one unit of
    // the set point always passes.
    const double difference = std::trunc(std::fabs(static_cast<double>(setpoint) - static_cast<double>(current)));
    // With a set point of 200 and a flow of 190.5, the difference 9.5 is cut to 9, which is 4.5 %
    // and passes a limit of 5. A flow of 190 gives exactly 5 % and does not, because the
    // comparison is strict.
    const float deviation = static_cast<float>(difference) * 100.0f / setpoint;
    CString line;
    if (deviation < static_cast<float>(limit)) {
        line.Format(_T("\t[EFC Check] PASSED! {Setpoint and Current EFC values are within the Variance limit of %.02f "
                       "%%.\n\t\tSetpoint EFC=%f\t\tCurrent EFC=%f}\n\n"),
                    static_cast<double>(limit), setpoint, current);
        Log(line);
        return true;
    }
    // Second chance for small flows, where a percentage is harsh: with a set point of 10, a flow
    // of 14 is 40 % off but still passes if this limit is 20.
    if (current <= settings.fMinEFCHighErrorLimit) {
        line.Format(_T("\t[EFC Check] PASSED! {EFC Variance check FAILED! But the current EFC value of %f is less than "
                       "or equal to the Minimum EFC High error Limit %f}\n\n"),
                    current, settings.fMinEFCHighErrorLimit);
        Log(line);
        return true;
    }
    line.Format(_T("\t[EFC Check] FAILED! {The setpoint and current EFC values are NOT within the Variance limit of "
                   "%.02f %%.\n\t\tSetpoint EFC=%f\t\tCurrent EFC=%f}\n\n"),
                static_cast<double>(limit), setpoint, current);
    Log(line);
    return false;
}

// Returns 0 when the flow is in range, 1 when no check was made (the method needs no EFC, or an
// abort was requested) and -1 on failure. Without an active method the requirement and attachment
// tests are skipped, but the wait and the check still run. Time already passed since startTick
// counts towards the wait.
int CState1::WaitForEFCReady(DWORD startTick, int seconds) {
    const TOCMethodStruct* method = m_pStateMachine != nullptr ? m_pStateMachine->GetActiveMethod() : nullptr;
    if (method != nullptr) {
        if (!method->DoesMethodRequireEFC()) {
            return 1;
        }
        BOOL attached = FALSE;
        CString error;
        if (CHardware::GetInstance()->IsEFCAttached(attached, error) != 0) {
            return -1;
        }
        if (!attached) {
            CString message;
            message.Format(Text(3111).GetString(), method->strName.GetString());
            CSystemErrorHandler::RaiseSystemError(Text(kEFCNotInstalledTitle), message, RUNLOG_ERROR, 1, kEFCBit);
            return -1;
        }
    }
    // The upper bound keeps the product within a DWORD: 4000000 * 1000 is 4000000000, below
    // 4294967295. A negative time becomes 0, so the check follows at once.
    const DWORD waitMs = static_cast<DWORD>(std::clamp(seconds, 0, 4000000)) * 1000;
    // Tested before the loop too, so an abort is honoured even when the wait has already run out.
    if (IsAbortRequested()) {
        return 1;
    }
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100
    // is 0x200, or 512 ms. The flow is not read during the wait, only once after it; the
    // half-second sleeps bound how late an abort is noticed.
    while (platform::Clock::GetTickCount() - startTick < waitMs) {
        platform::Clock::Sleep(500);
        if (IsAbortRequested()) {
            return 1;
        }
    }
    if (CheckEFCInRange()) {
        return 0;
    }
    CSystemErrorHandler::RaiseSystemError(Text(kEFCNotInstalledTitle), Text(3112), RUNLOG_ERROR, 1, kEFCBit);
    return -1;
}
