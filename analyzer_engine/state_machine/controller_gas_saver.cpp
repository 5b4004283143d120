// Entering gas saver mode: the refusals, then a thread that switches the
// heaters off, waits, turns the gas down and closes the valves. Whatever
// ends the thread early after the hardware was touched takes the way back
// to normal operation.
#include "analyzer_engine/state_machine/controller_gas_saver.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "platform/os/clock.h"

using controller_support::Log;
using controller_support::Text;

namespace {

// EnterGasSaverMode refuses a request or starts one thread, and the caller has its answer long
// before the hardware reaches the mode. GasSaverTransition works in steps with AbortIfAsked
// between them, and most failed steps end in the same AbortTransition that an abort request
// causes. ThreadProcGasSaverMode catches it and runs GasSaverAbortPath with the texts saved at the
// start. The atomics in RunFlags carry the state between callers, this thread and the wake-up,
// while m_threadsLock guards the thread handle.
constexpr UINT kWakingUpText = 2224;
constexpr UINT kAlreadyInGasSaverText = 2305;
constexpr UINT kRunInProgressText = 286;
constexpr UINT kShuttingDownDeviceText = 2435;
constexpr UINT kInternalErrorText = 2122;
constexpr UINT kLowResourceText = 2121;
constexpr UINT kGasSaverStateText = 2948;
constexpr UINT kGasSaverModeText = 2949;
constexpr UINT kPreparingText = 2574;
constexpr UINT kHeatersOffText = 2406;
constexpr UINT kHeaterWaitText = 1935;
constexpr UINT kSettingGasText = 2446;
constexpr UINT kValvesText = 2408;
constexpr UINT kInGasSaverText = 2302;
constexpr DWORD kHeaterWaitMs = 300000;

// An early end of the thread that must take the way back.
struct AbortTransition {};

// Steps that fail raise the same flag and then call this, so a failure and a request share one way
// out. Call it only beneath the try block in ThreadProcGasSaverMode, which is what catches
// AbortTransition.
void AbortIfAsked() {
    if (RunFlags::gasSaverTransitionAbort.load()) {
        throw AbortTransition{};
    }
}

void EndActivity(int activity) {
    CString ignored;
    CCoreInterface::ResetActivityToController(activity, ignored);
}

} // namespace

int CStateMachineController1::EnterGasSaverMode(CString user, bool /*unused*/, CString& error) {
    if (RunFlags::gasSaverLeaving.load()) {
        error = Text(kWakingUpText);
        return -1;
    }
    // A second request while the thread still enters is as good as done.
    if (RunFlags::gasSaverActive.load() || RunFlags::gasSaverEntering.load()) {
        error = Text(kAlreadyInGasSaverText);
        return -1;
    }
    const int running = IsStateMachineRunning();
    if (running == 1 || running == 2) {
        error = Text(kRunInProgressText);
        return -1;
    }
    CCoreInterface::AddLog(Text(kShuttingDownDeviceText), RUNLOG_INFO, 0);
    CString ignored;
    CHardware::GetInstance()->SetEPCEnabled(TRUE, ignored);
    CHardware::GetInstance()->SetEFCAutoMode(TRUE, ignored);
    // A request left over from an earlier attempt would make the new thread give up at its first
    // AbortIfAsked.
    RunFlags::gasSaverTransitionAbort.store(false);
    CTOCCnfgAutoStartup settings;
    // This read shows that the settings can be had and supplies the return value; the thread reads
    // them again for itself.
    const int read = gas_saver::ReadAutoStartup(user, settings);
    if (read < 0) {
        error = Text(kInternalErrorText);
        RunFlags::gasSaverLeaving.store(false);
        return -1;
    }
    // The lock covers both the check and the replacement of the handle, so two callers cannot both
    // start a thread. Wait(0) only asks whether the previous thread has ended.
    std::lock_guard threads(m_threadsLock);
    if (m_gasSaverThread.IsValid() && !m_gasSaverThread.Wait(0)) {
        error = Text(kAlreadyInGasSaverText);
        return -1;
    }
    // Raised before the thread starts, because the thread lowers it at its end; raising it
    // afterwards could leave it up with no thread behind it.
    RunFlags::gasSaverEntering.store(true);
    m_gasSaverThread = platform::Thread(
        "CStateMachineController1::ThreadProcGasSaverMode", [this] { return ThreadProcGasSaverMode(); },
        platform::ThreadStart::Running, 2);
    if (!m_gasSaverThread.IsValid()) {
        RunFlags::gasSaverEntering.store(false);
        error = Text(kLowResourceText);
        RunFlags::gasSaverLeaving.store(false);
        return -1;
    }
    return read;
}

// The handle is copied under the lock and waited on outside it, so a long wait does not hold up
// EnterGasSaverMode. If no thread was ever started the answer is true at once.
bool CStateMachineController1::WaitForGasSaverThread(DWORD ms) {
    platform::Thread thread;
    {
        std::lock_guard threads(m_threadsLock);
        thread = m_gasSaverThread;
    }
    return !thread.IsValid() || thread.Wait(ms);
}

DWORD CStateMachineController1::ThreadProcGasSaverMode() {
    // Declared outside the try block so that the texts saved by the transition are still there for
    // the abort path.
    gas_saver::ShownState shown;
    try {
        GasSaverTransition(shown);
    } catch (const AbortTransition&) {
        GasSaverAbortPath(shown);
    } catch (...) {
        WriteThreadExceptionFile(_T("CStateMachineController1::ThreadProcGasSaverMode"),
                                 _T("GasSaverModeThreadException"), CString());
        GasSaverAbortPath(shown);
    }
    // Whatever ended the thread, it no longer enters.
    RunFlags::gasSaverEntering.store(false);
    return 1;
}

void CStateMachineController1::GasSaverTransition(gas_saver::ShownState& shown) {
    Log(_T("[ThreadProcGasSaverMode] Starting to transition to Gas Saver Mode ....\n"));
    const CString user = CTOCHardwareResource::GetCoreUserID();
    shown.Save();
    shown.Show(kGasSaverStateText, kPreparingText);
    CString error;
    if (CCoreInterface::SetActivityToController(gas_saver::kShutdownActivity, error) != 0) {
        // Nothing was touched yet: the thread just ends.
        return;
    }
    TOCConfigStruct config;
    CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
    const int mode = CTOCHardwareResource::GetOxidationMode();
    AbortIfAsked();
    CTOCCnfgAutoStartup settings;
    // A failed read, a failed stop of the scheduler and a pending request all end here. The flag
    // stays up until the abort path lowers it.
    if (gas_saver::ReadAutoStartup(user, settings) < 0 || CCoreInterface::StopAutoStartScheduler(error) < 0 ||
        RunFlags::gasSaverTransitionAbort.load()) {
        RunFlags::gasSaverTransitionAbort.store(true);
        RunFlags::gasSaverLeaving.store(false);
        throw AbortTransition{};
    }
    if (gas_saver::UsesSolidsModule(config)) {
        CTOCHardwareResource::SOLIDSGoToGasSaver(error);
    }
    shown.Show(kGasSaverStateText, kHeatersOffText);
    // The heaters go to 0 and the first failure stops the rest. The raised flag makes the next
    // AbortIfAsked throw, and the abort path then sets the heaters in use back to their standby
    // temperatures.
    if (gas_saver::SetHeaters(config, mode, true, true, error) != 0) {
        RunFlags::gasSaverTransitionAbort.store(true);
    }
    AbortIfAsked();
    shown.Show(kGasSaverStateText, kHeaterWaitText);
    const DWORD start = platform::Clock::GetTickCount();
    // Five minutes in steps of one second, so an abort request is noticed after about a second.
    // The unsigned difference stays right when the tick count wraps: start 0xFFFFFF00 and now
    // 0x100 give 0x200, which is 512 ms.
    while (platform::Clock::GetTickCount() - start < kHeaterWaitMs) {
        AbortIfAsked();
        platform::Clock::Sleep(1000);
    }
    AbortIfAsked();
    shown.Show(kGasSaverStateText, kSettingGasText);
    if (gas_saver::SetEPC(settings.fShutdownPressure, error) != 0) {
        RunFlags::gasSaverTransitionAbort.store(true);
    }
    AbortIfAsked();
    BOOL attached = FALSE;
    if (CHardware::GetInstance()->IsEFCAttached(attached, error) != 0) {
        // The gas was already turned down: back to normal operation.
        throw AbortTransition{};
    }
    if (attached != FALSE && gas_saver::SetEFC(settings.fShutdownFlowRate, error) != 0) {
        RunFlags::gasSaverTransitionAbort.store(true);
    }
    AbortIfAsked();
    shown.Show(kGasSaverStateText, kValvesText);
    CString ignored;
    CHardware::GetInstance()->SetValveAStates(0, 0, 0, 0, 0, 0, -1, -1, ignored);
    CHardware::GetInstance()->SetValveBStates(0, 0, 0, -1, -1, -1, -1, 0, ignored);
    AbortIfAsked();
    CTOCAutoStartupScheduler::GetInstance()->SetShutdownMode(1);
    CCoreInterface::ScheduleStartupShutdown(ignored);
    shown.Show(kGasSaverModeText, kInGasSaverText, MSG_TYPE_WARNING);
    // Active goes up before entering goes down, so the two are not both down while the mode is
    // being reached. A request raised after the last AbortIfAsked is dropped here, and
    // AbortEntering then finds the mode active.
    RunFlags::gasSaverActive.store(true);
    RunFlags::gasSaverEntering.store(false);
    RunFlags::gasSaverTransitionAbort.store(false);
    CCoreInterface::SetActivityToController(gas_saver::kGasSaverModeActivity, ignored);
    EndActivity(gas_saver::kShutdownActivity);
}

// Runs on the gas saver thread and goes through all the restore steps whatever the earlier ones
// returned, because it is not told how far the transition got.
void CStateMachineController1::GasSaverAbortPath(gas_saver::ShownState& shown) {
    Log(_T("[ThreadProcGasSaverMode] Transition aborted, restoring normal operation ....\n"));
    CString error;
    CCoreInterface::ScheduleStartupShutdown(error);
    CTOCAutoStartupScheduler::GetInstance()->SetShutdownMode(0);
    shown.PutBack();
    TOCConfigStruct config;
    CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
    const int mode = CTOCHardwareResource::GetOxidationMode();
    // Each set point is tried; each failure raises its own error.
    gas_saver::SetHeaters(config, mode, false, false, error);
    gas_saver::SetEPC(config.m_fStandBySystemPressure, error);
    BOOL attached = FALSE;
    if (CHardware::GetInstance()->IsEFCAttached(attached, error) == 0 && attached != FALSE) {
        gas_saver::SetEFC(config.m_fStandbyFlowrate, error);
    }
    gas_saver::SetNormalValves(config, mode, 0);
    // AbortEntering polls these flags and lets the wake-up go on once they drop, so they come
    // after the set points and valves. Lowered earlier, both threads would be sending set points
    // at the same time.
    RunFlags::gasSaverActive.store(false);
    RunFlags::gasSaverEntering.store(false);
    RunFlags::gasSaverTransitionAbort.store(false);
    EndActivity(gas_saver::kGasSaverModeActivity);
    EndActivity(gas_saver::kShutdownActivity);
}
