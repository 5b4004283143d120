// Waking up from gas saver mode on the caller's thread: heaters, gas and
// valves back, the EPC settled, the purge wait, the syringe primes and the
// cleanup run; and what the Standby state forgets of it all.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/state_machine/controller_gas_saver.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "platform/os/clock.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/status/status_struct.h"

using controller_support::Log;
using controller_support::Text;

namespace {

// RestoreSystemFromGasSaverMode blocks its caller through the whole wake-up, which can take many
// minutes. If the entering thread is still at work, AbortEntering first asks it to stop and waits
// for the flags to change. The hardware is then restored step by step, each failure with a
// negative code, and StartWakeupCleanupRun may hand over to a run on the state machine's own
// thread. RunFlags::gasSaverLeaving stays up from the first change of the panel's texts to the end
// and keeps out a second wake-up or a new entry. WakeUpRun carries the method and replicate count
// to the cleanup run.
constexpr UINT kAlreadyWakingText = 2304;
constexpr UINT kShutdownAbortFailedText = 3162;
constexpr UINT kInternalErrorText = 2144;
constexpr UINT kRunInProgressText = 286;
constexpr UINT kEFCStatusText = 3109;
constexpr UINT kRestoringText = 2530;
constexpr UINT kWakingStarText = 1916;
constexpr UINT kWakingText = 1917;
constexpr UINT kPreparingWakeText = 2567;
constexpr UINT kPurgeWaitText = 1923;
constexpr UINT kPrimingText = 2597;
constexpr UINT kStandbyModeText = 2425;
constexpr UINT kStandbyDetailText = 2303;
constexpr UINT kPrimeFailedText = 2883;
constexpr UINT kAcidFailedText = 2793;
constexpr UINT kPersulfateFailedText = 2794;
constexpr UINT kNoWakeMethodText = 2814;
constexpr UINT kShuttingDownText = 2223;
constexpr UINT kPreRunChecksText = 2798;
constexpr UINT kNotRespondingText = 2225;
constexpr UINT kCleanupStartedText = 2494;
constexpr DWORD kShutdownAbortWaitMs = 600000;
constexpr DWORD kSolidsDoorWaitMs = 3000;
constexpr DWORD kCleanupStartWaitMs = 30000;
constexpr int kWetChemistry = 1;

const CString kNeitherText =
    _T("Unable to restore system to Standby State since it is neither in the \\\"Gas Saving\\\" ")
    _T("mode, nor is it transitioning to the \\\"Gas Saving\\\" mode.");

void EndActivity(int activity) {
    CString ignored;
    CCoreInterface::ResetActivityToController(activity, ignored);
}

// Counterpart of stopping the scheduler at the start of the wake-up: the endings that do not hand
// over to a cleanup run come through here.
void RescheduleAfterGasSaver() {
    CString ignored;
    CCoreInterface::ScheduleStartupShutdown(ignored);
    CTOCAutoStartupScheduler::GetInstance()->SetShutdownMode(0);
}

// Waits until the entering thread is gone or finished; false after the
// limit.
bool AbortEntering() {
    Log(_T("[RestoreSystemFromGasSaverMode] System is performing Shutdown activity. We will need to abort ")
        _T("the ")
        _T("shutdown..\n"));
    RunFlags::gasSaverTransitionAbort.store(true);
    const DWORD start = platform::Clock::GetTickCount();
    // The wait ends when the mode was reached after all, when the abort path has lowered the
    // flags, or when the thread ended before touching anything. It watches the flags and not the
    // thread handle. After ten minutes it gives up with the request still raised.
    while (!RunFlags::gasSaverActive.load() && RunFlags::gasSaverTransitionAbort.load() &&
           RunFlags::gasSaverEntering.load()) {
        if (platform::Clock::GetTickCount() - start >= kShutdownAbortWaitMs) {
            return false;
        }
        Log(_T("[RestoreSystemFromGasSaverMode] Waiting for Shutdown activity to finish...\n"));
        platform::Clock::Sleep(1000);
    }
    return true;
}

} // namespace

// Resets flags, the wake-up run's data and the activity, but sends nothing to the hardware and
// does not wait for the gas saver thread. Passing a null method lets go of the one stored for the
// cleanup run.
void CStateMachineController1::ClearGasSaverState() {
    RunFlags::gasSaverActive.store(false);
    RunFlags::gasSaverEntering.store(false);
    RunFlags::gasSaverLeaving.store(false);
    RunFlags::gasSaverTransitionAbort.store(false);
    RunFlags::cleanUpRun.store(false);
    WakeUpRun::bWakeUpRunActive.store(0);
    WakeUpRun::nWakeUpTotalRepl.store(0);
    WakeUpRun::SetWakeUpMethod(nullptr);
    EndActivity(gas_saver::kGasSaverModeActivity);
}

// Refusals return -1, or -5 when the EFC cannot be queried, before the panel or scheduler is
// touched. Later codes are -2 to -5 for the heaters, -6 for the EPC, -7 for the EFC, -9 for a stop
// or a failed syringe or acid prime, and -10 for the persulfate prime. A cleanup run that does not
// start is no failure of the wake-up: its reason is left in the error text, while the result is
// that of the final activity reset.
int CStateMachineController1::RestoreSystemFromGasSaverMode(CString user, bool skipPurgeWait,
                                                            CString& error) {
    Log(_T("[RestoreSystemFromGasSaverMode] Begins ...\n"));
    if (RunFlags::gasSaverLeaving.load()) {
        error = Text(kAlreadyWakingText);
        return -1;
    }
    if (!RunFlags::gasSaverActive.load() && !RunFlags::gasSaverEntering.load()) {
        error = kNeitherText;
        return -1;
    }
    // After a successful abort the whole wake-up below still follows, although the abort path has
    // already sent the standby set points.
    if (RunFlags::gasSaverEntering.load() && !AbortEntering()) {
        error = Text(kShutdownAbortFailedText);
        return -1;
    }
    CTOCCnfgAutoStartup settings;
    if (gas_saver::ReadAutoStartup(user, settings) < 0) {
        error = Text(kInternalErrorText);
        RunFlags::gasSaverLeaving.store(false);
        return -1;
    }
    const int running = IsStateMachineRunning();
    if (running == 1 || running == 2) {
        error = Text(kRunInProgressText);
        RunFlags::gasSaverLeaving.store(false);
        return -1;
    }
    Log(_T("Checking whether EFC is enabled or not...\n"));
    CHardware* board = CHardware::GetInstance();
    BOOL efc = FALSE;
    CString details;
    if (board->IsEFCAttached(efc, details) != 0) {
        error = Text(kEFCStatusText);
        return -5;
    }
    board->SetEPCEnabled(TRUE, details);
    if (efc != FALSE) {
        board->SetEFCAutoMode(TRUE, details);
    }

    // The abort flag is lowered as well, because the wake-up uses it from here on as its own stop
    // request.
    RunFlags::gasSaverLeaving.store(true);
    RunFlags::gasSaverTransitionAbort.store(false);
    CCoreInterface::AddLog(Text(kRestoringText), RUNLOG_INFO, 0);
    gas_saver::ShownState shown;
    shown.Save();
    shown.Show(kWakingStarText, kPreparingWakeText);
    // From here on a failure gives the panel its texts back and leaves the
    // wake-up.
    const auto fail = [&](int code) {
        shown.PutBack();
        RunFlags::gasSaverLeaving.store(false);
        RescheduleAfterGasSaver();
        return code;
    };
    // For a stop after the hardware is back in normal operation: the panel gets the Standby texts
    // instead of the ones it showed before.
    const auto standbyEnd = [&](int code) {
        shown.Show(kStandbyModeText, kStandbyDetailText);
        RunFlags::gasSaverLeaving.store(false);
        RescheduleAfterGasSaver();
        return code;
    };
    CString ignored;
    CCoreInterface::StopAutoStartScheduler(ignored);
    CTOCAutoStartupScheduler::GetInstance()->SetShutdownMode(0);

    TOCConfigStruct config;
    CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
    const int mode = CTOCHardwareResource::GetOxidationMode();
    if (gas_saver::UsesSolidsModule(config)) {
        // The door requirement holds just for the status check, the three seconds after it and the
        // standby command, and is taken back afterwards.
        if (CState1* state = shown.State()) {
            state->SetDoorClosedRequired(true);
        }
        EnsureSolidDoorStatusIsChecked();
        platform::Clock::Sleep(kSolidsDoorWaitMs);
        CTOCHardwareResource::SOLIDSGoToStandBy(ignored, true);
        if (CState1* state = shown.State()) {
            state->SetDoorClosedRequired(false);
        }
    }
    // SetHeaters numbers the heaters from 1, so chamber 2 failing gives 2 and the code -3. The
    // heaters after the first failure are not tried.
    if (const int heater = gas_saver::SetHeaters(config, mode, false, true, error); heater != 0) {
        return fail(-(heater + 1));
    }
    if (gas_saver::SetEPC(config.m_fStandBySystemPressure, error) != 0) {
        return fail(-6);
    }
    Log(_T("RestoreSystemFromGasSaverMode:: Restored the EPC Setpoint...\n"));
    // The start time is taken after the set point was accepted, so the 30 seconds do not include
    // the heater and solids steps.
    if (gas_saver::WaitForEPCToSettle(config.m_fStandBySystemPressure, platform::Clock::GetTickCount()) !=
        0) {
        return fail(-6);
    }
    CSystemErrorHandler::ClearSystemError(gas_saver::kEPCBit);
    if (efc != FALSE && gas_saver::SetEFC(config.m_fStandbyFlowrate, error) != 0) {
        return fail(-7);
    }
    // S is 1 only when solids is the active introduction device; a configuration that merely has
    // bWithSolidsCRDS set gets 0, although UsesSolidsModule can be true for it.
    gas_saver::SetNormalValves(config, mode, config.siActvIntroDevice == SI_SOLIDS ? 1 : 0);
    // Both mode flags drop once gas and valves are back. EnterGasSaverMode still refuses during
    // the purge and the primes, because gasSaverLeaving remains up.
    RunFlags::gasSaverActive.store(false);
    EndActivity(gas_saver::kGasSaverModeActivity);
    RunFlags::gasSaverEntering.store(false);

    const auto stopped = [] { return IsDeviceShuttingDown() || RunFlags::gasSaverTransitionAbort.load(); };
    if (!skipPurgeWait) {
        shown.Save();
        shown.Show(kWakingText, kPurgeWaitText);
        // The setting is in minutes: 15 gives 900000 ms and 0 skips the loop. Even 65535 minutes,
        // 3932100000 ms, fits the unsigned 32-bit value.
        const DWORD wait = static_cast<DWORD>(settings.wReagentPurgeTime) * 60000U;
        const DWORD start = platform::Clock::GetTickCount();
        while (platform::Clock::GetTickCount() - start < wait) {
            if (stopped()) {
                return standbyEnd(-9);
            }
            platform::Clock::Sleep(1000);
        }
    }
    shown.Show(kWakingText, kPrimingText);
    CString macroText;
    const int primed = CTOCHardwareResource::SyringePrime(1, macroText);
    // The stop is tested before the macro's result, here and after the other primes, so a prime
    // that fails while a stop is pending ends as a stop and not as a prime failure.
    if (stopped()) {
        return standbyEnd(-9);
    }
    if (primed != 0) {
        error = Text(kPrimeFailedText) + macroText;
        return fail(-9);
    }
    if (settings.bPrimeReagents) {
        macroText.Empty();
        const int acid = CTOCHardwareResource::AcidPrimeSyringe(macroText);
        if (stopped()) {
            return standbyEnd(-9);
        }
        if (acid != 0) {
            error = Text(kAcidFailedText) + macroText;
            return fail(-9);
        }
        // Acid is primed in either mode, persulfate in wet chemistry only.
        if (mode == kWetChemistry) {
            macroText.Empty();
            const int persulfate = CTOCHardwareResource::PersulfatePrimeSyringe(macroText);
            if (stopped()) {
                return standbyEnd(-9);
            }
            if (persulfate != 0) {
                error = Text(kPersulfateFailedText) + macroText;
                return fail(-10);
            }
        }
    }
    bool cleanupStarted = false;
    if (settings.bRunCleanUpReplicates) {
        // Shared ownership, because the cleanup run goes on in another thread after this function
        // has returned.
        auto method = std::make_shared<TOCMethodStruct>();
        CString reason;
        CMethodService* methods = CMethodService::GetInstance();
        if (methods == nullptr ||
            methods->FindMethodByName(settings.strMethodName.GetString(), method.get(), reason) != 0) {
            error = Text(kNoWakeMethodText);
        } else {
            WakeUpRun::SetWakeUpMethod(method);
            // Three replicates per chamber give 6 with both chambers enabled and 3 with one;
            // outside wet chemistry the setting is used as it is. The count and the method must be
            // stored before the run is started.
            int count = settings.wRepsPerChamber;
            if (mode == kWetChemistry) {
                count *= (config.m_bEnableChamber1 ? 1 : 0) + (config.m_bEnableChamber2 ? 1 : 0);
            }
            WakeUpRun::nWakeUpTotalRepl.store(count);
            cleanupStarted = StartWakeupCleanupRun(user, error) == 0;
        }
    }
    // Once a cleanup run has started, rescheduling is not done here; without one the scheduler
    // stopped above must be set going again.
    if (!cleanupStarted) {
        RescheduleAfterGasSaver();
    }
    shown.Show(kStandbyModeText, kStandbyDetailText);
    RunFlags::gasSaverLeaving.store(false);
    RunFlags::gasSaverActive.store(false);
    return CCoreInterface::ResetActivityToController(gas_saver::kGasSaverModeActivity, ignored);
}

// The lock is held until the return, which includes the wait of up to 30 seconds for the state
// machine. Anyone else who needs it waits that long too.
int CStateMachineController1::StartWakeupCleanupRun(CString user, CString& error) {
    CSingleLock lock(&m_lock, TRUE);
    if (IsDeviceShuttingDown()) {
        error = Text(kShuttingDownText);
        return -1;
    }
    // Set before the thread is started, so the run finds itself marked as a cleanup run from its
    // first step.
    WakeUpRun::bWakeUpRunActive.store(1);
    RunFlags::cleanUpRun.store(true);
    RunFlags::gasSaverTransitionAbort.store(false);
    CString details;
    // A negative result is passed on unchanged, but its details are replaced by the general text
    // about the pre-run checks.
    if (const int prepared = InitializeRunData(details, false); prepared < 0) {
        error = Text(kPreRunChecksText);
        return prepared;
    }
    if (StartStateMachine1Thread(user, false, error) != 0) {
        return -1;
    }
    if (WaitForStateMachineToRun(m_machine1.get(), kCleanupStartWaitMs) != 0) {
        error = Text(kNotRespondingText);
        return -1;
    }
    // The old status texts are cleared only once the machine is known to run, so a failed start
    // leaves them in place.
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetStatusMsg(CString(), MSG_TYPE_TEXT);
    status->SetDtldStatusMsg(CString());
    CCoreInterface::AddLog(Text(kCleanupStartedText), RUNLOG_INFO, 0);
    return 0;
}
