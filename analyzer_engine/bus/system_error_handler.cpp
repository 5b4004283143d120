#include "analyzer_engine/bus/system_error_handler.h"

#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/output_relays_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/enums.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kAbortFailedText = 2792;
constexpr UINT kLedOffFailedText = 2966;
constexpr UINT kLedOnFailedText = 2970;
constexpr DWORD kGasAndBankBGroup = 0x40000 | 0x80000 | 0x100000 | 0x800000;

std::atomic<std::uint64_t> g_systemMask{0};
// The extended codes 0x8001 and 0x8002 are whole values: each keeps a bit of
// its own above the 32 bits of the mask, so neither hides nor clears 0x1,
// 0x2 or 0x8000.
std::atomic<std::uint64_t> g_extendedMask{0};

CCriticalSection& HandlerLock() {
    static CCriticalSection lock;
    return lock;
}

struct HookSlot {
    std::mutex lock;
    SystemErrorHooks hooks;
};

HookSlot& Hooks() {
    static HookSlot slot;
    return slot;
}

SystemErrorHooks CurrentHooks() {
    std::lock_guard lock(Hooks().lock);
    return Hooks().hooks;
}

std::uint64_t ExtendedBits(DWORD value) {
    switch (value) {
    case CSystemErrorHandler::kDetectorTypeChanged:
        return std::uint64_t{1} << 32;
    case CSystemErrorHandler::kThreadException:
        return std::uint64_t{1} << 33;
    default:
        return value;
    }
}

// Sets the bits unless any of them is set already, in one step; bits 0
// never latch, so such an error acts every time.
bool Latch(std::atomic<std::uint64_t>& mask, std::uint64_t bits) {
    if (bits == 0) {
        return true;
    }
    std::uint64_t old = mask.load();
    do {
        if ((old & bits) != 0) {
            return false;
        }
    } while (!mask.compare_exchange_weak(old, old | bits));
    return true;
}

// Clears the bits; true when any of them was set.
bool Unlatch(std::atomic<std::uint64_t>& mask, std::uint64_t bits) {
    return (mask.fetch_and(~bits) & bits) != 0;
}

void Publish(const CString& operatorMessage) {
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetLastSysErrMsg(operatorMessage);
    status->UpdateSysErrChangeCtr(0);
}

int SwitchAlarmRelays() {
    CString text;
    int action = 0;
    const int result = COutputRelaysHandler::HandlePurpose(RELAY_SYSTEM_ERROR, 0.0F, action, text);
    if (result != 0) {
        CCoreInterface::AddLog(text, RUNLOG_ERROR, 0);
        return -1;
    }
    return 0;
}

// Sounds the alarm, publishes and aborts the run; the abort's result.
int AbortRun(const SystemErrorHooks& hooks, const CString& message, const CString& operatorMessage) {
    CHardware::GetInstance()->SetSpeakerState(SPEAKER_BLEEP_5SEC);
    Publish(operatorMessage);
    CString user;
    CTOCHardwareResource::GetCoreUserID(user);
    CString text;
    const int result = hooks.abortStateMachine ? hooks.abortStateMachine(user, message, text) : -1;
    if (result != 0) {
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kAbortFailedText) + text, RUNLOG_ERROR, 0);
    }
    return result;
}

// Steps shared by both masks up to the run-state query; false when the raise
// ends here (already latched).
bool Announce(std::atomic<std::uint64_t>& mask, std::uint64_t bits, const CString& message,
              const CString& operatorMessage, RunLogType type) {
    if (!Latch(mask, bits)) {
        return false;
    }
    CCoreInterface::AddLog(message, type, 0);
    CSystemErrorHandler::UpdateErrorLED();
    CCoreInterface::WriteToDebugFile(operatorMessage + _T("\n"));
    return true;
}

bool Complete(const SystemErrorHooks& hooks) {
    return static_cast<bool>(hooks.isStateMachineRunning);
}

} // namespace

int CSystemErrorHandler::RaiseSystemError(CString message, CString operatorMessage, RunLogType type,
                                          int /*reserved*/, DWORD bits) {
    if (!Announce(g_systemMask, bits, message, operatorMessage, type)) {
        return 0;
    }
    const SystemErrorHooks hooks = CurrentHooks();
    if (!Complete(hooks)) {
        return -1;
    }
    CSingleLock lock(&HandlerLock(), TRUE);
    const bool idle = hooks.isStateMachineRunning() == 0;
    if (bits == kPublishOnly) {
        Publish(operatorMessage);
        return 0;
    }
    if (idle && bits != kEvenWhenIdle) {
        return 0;
    }
    int result = SwitchAlarmRelays();
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    const bool gasOrBankB = bits != 0 && (bits & ~kGasAndBankBGroup) == 0;
    const bool abort = gasOrBankB ? ini.AbortOnEPCEFCVlvBError : ini.AbortOnSystemError;
    if (abort) {
        result = AbortRun(hooks, message, operatorMessage);
    }
    return result;
}

int CSystemErrorHandler::RaiseExtendedSystemError(CString message, CString operatorMessage, RunLogType type,
                                                  int /*reserved*/, DWORD bits) {
    if (!Announce(g_extendedMask, ExtendedBits(bits), message, operatorMessage, type)) {
        return 0;
    }
    const SystemErrorHooks hooks = CurrentHooks();
    if (!Complete(hooks)) {
        return -1;
    }
    CSingleLock lock(&HandlerLock(), TRUE);
    if (hooks.isStateMachineRunning() == 0) {
        return 0;
    }
    int result = SwitchAlarmRelays();
    if (CTOCQ750IniConfig::GetInstance()->AbortOnSystemError) {
        if (type == RUNLOG_ERROR) {
            result = AbortRun(hooks, message, operatorMessage);
        } else {
            // Warnings sound and show but leave the run going.
            CHardware::GetInstance()->SetSpeakerState(SPEAKER_BLEEP_5SEC);
            Publish(operatorMessage);
        }
    }
    return result;
}

int CSystemErrorHandler::ClearSystemError(DWORD bits) {
    if (Unlatch(g_systemMask, bits)) {
        UpdateErrorLED();
    }
    return 0;
}

int CSystemErrorHandler::ClearExtendedSystemError(DWORD bits) {
    if (Unlatch(g_extendedMask, ExtendedBits(bits))) {
        UpdateErrorLED();
    }
    return 0;
}

int CSystemErrorHandler::SetSystemErrorSilently(DWORD bits) {
    if (bits != 0 && Latch(g_systemMask, bits)) {
        UpdateErrorLED();
    }
    return 0;
}

int CSystemErrorHandler::ClearAllSystemErrors() {
    g_systemMask.store(0);
    g_extendedMask.store(0);
    UpdateErrorLED();
    CHardware::GetInstance()->SetSpeakerState(SPEAKER_OFF);
    return 0;
}

int CSystemErrorHandler::UpdateErrorLED() {
    // Under the handler lock, so that the LED written last matches the masks.
    CSingleLock lock(&HandlerLock(), TRUE);
    const bool on = g_systemMask.load() != 0 || g_extendedMask.load() != 0;
    // The status record's flag follows the errors themselves: a PC watching
    // it learns of an error even when the LED cannot be switched. The last
    // error's text goes with the flag, so that no reason outlives its error.
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetSystemError(on ? TRUE : FALSE);
    if (!on) {
        status->SetLastSysErrMsg(CString());
        status->UpdateSysErrChangeCtr(1);
    }
    const int result = CHardware::GetInstance()->SetErrorLED(on ? TRUE : FALSE);
    if (result != 0) {
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(on ? kLedOnFailedText : kLedOffFailedText),
                               RUNLOG_ERROR, 0);
    }
    return result;
}

bool CSystemErrorHandler::IsSystemErrorSet(DWORD bits) {
    return (g_systemMask.load() & bits) != 0;
}

bool CSystemErrorHandler::IsExtendedSystemErrorSet(DWORD bits) {
    return (g_extendedMask.load() & ExtendedBits(bits)) != 0;
}

SystemErrorHooks CSystemErrorHandler::GetHooks() {
    return CurrentHooks();
}

void CSystemErrorHandler::SetHooks(SystemErrorHooks hooks) {
    std::lock_guard lock(Hooks().lock);
    Hooks().hooks = std::move(hooks);
}
