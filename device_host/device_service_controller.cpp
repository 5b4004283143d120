/*
 * Brings the analyzer core and the four listeners up and down in two passes: the first only asks
 * each part to start or stop, the second waits for them one after another, so they work in
 * parallel while one budget runs. The flags of each listener and of the core carry what was asked
 * and what was confirmed from Start over to Stop, which leaves alone what was never asked to
 * start. Failures do not end the waiting pass: their texts pile up in the error string, and the
 * last one to be noticed sets the result code.
 */
#include "device_host/device_service_controller.h"

#include <memory>
#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/analyzer_engine_starter.h"
#include "device_host/device_windows.h"
#include "device_host/listeners.h"
#include "device_host/texts.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// The least waits hold even when the budget is used up, so a call can outlast it. A start whose
// core took the whole budget may still wait 50 + 200 + 200 + 200 = 650 ms for its listeners.
constexpr DWORD kLeastHostWaitMs = 50;
constexpr DWORD kLeastHostCommandWaitMs = 200;
constexpr DWORD kLeastPcWaitMs = 200;
constexpr DWORD kLeastStopWaitMs = 50;

std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold InstanceLock while they use the reference.
std::unique_ptr<CDeviceServiceController>& Instance() {
    static std::unique_ptr<CDeviceServiceController> instance;
    return instance;
}

DWORD Now() {
    return platform::Clock::GetTickCount();
}

// What is left of the budget since `start`, at least `least`.
DWORD Remaining(DWORD budget, DWORD start, DWORD least) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    const DWORD spent = Now() - start;
    // The first test keeps the subtraction from going below zero and turning into a huge wait.
    // With a budget of 1000 and a least of 50, 300 ms spent leaves 700, while 980 or 1200 spent
    // gives 50.
    return spent >= budget || budget - spent < least ? least : budget - spent;
}

} // namespace

CDeviceServiceController* CDeviceServiceController::GetInstance() {
    std::lock_guard held(InstanceLock());
    if (!Instance()) {
        Instance().reset(new CDeviceServiceController);
    }
    return Instance().get();
}

// Pointers handed out earlier are dead after this; the next GetInstance builds a new controller
// with all flags clear.
void CDeviceServiceController::Release() {
    std::lock_guard held(InstanceLock());
    Instance().reset();
}

// Only asks for the start; AwaitStart finds out whether it came. The first failure sets a flag
// shared by the four calls, so the listeners after it are not tried and the code of the first
// failure is kept.
void CDeviceServiceController::StartListener(CServerSocketListener& listener, ListenerState& state,
                                             int failureCode, int& result, CString& error) {
    if (state.running || m_bListenerStartFailed) {
        return;
    }
    if (listener.Start() < 0) {
        error += listener.GetLastErrorText() + _T("\n");
        result = failureCode;
        m_bListenerStartFailed = true;
        return;
    }
    state.startRequested = true;
}

bool CDeviceServiceController::AwaitStart(CServerSocketListener& listener, ListenerState& state, DWORD waitMs,
                                          CString& error) {
    // A listener that was not asked, because it runs already or a start failed, counts as fine
    // here, so it adds no second error and does not replace the code that StartListener set.
    if (!state.startRequested) {
        return true;
    }
    if (listener.WaitTillStarted(waitMs)) {
        state.running = true;
        return true;
    }
    // The request stays set after a failed wait, so that Stop still stops a listener that may come
    // up late.
    error += listener.GetLastErrorText() + _T("\n\r");
    return false;
}

bool CDeviceServiceController::AwaitStop(CServerSocketListener& listener, ListenerState& state, DWORD waitMs,
                                         CString& error) {
    if (!state.stopRequested) {
        return true;
    }
    if (listener.WaitTillStopped(waitMs)) {
        // Stopped for good: a later Stop has nothing of this start to wait for.
        state.running = false;
        state.startRequested = false;
        return true;
    }
    // The flags stay as they were, so a later Stop asks this listener again.
    error += listener.GetLastErrorText() + _T("\n\r");
    return false;
}

int CDeviceServiceController::Start(DWORD budgetMs, CString& error) {
    const DWORD budget = platform::Clock::WithHostFloor(budgetMs);
    if (m_bStarted) {
        // This text replaces what the caller's string held; the other failures append to it.
        error = TOCGenUtil::LoadStringW(device_text::kAlreadyStarted);
        return -1;
    }
    int result = 0;
    CAnalyzerEngineStarter* starter = CAnalyzerEngineStarter::GetInstance();
    m_bCoreStartRequested = false;
    m_bListenerStartFailed = false;
    // A core confirmed by an earlier attempt, whose listeners failed, is left running and not
    // started twice.
    if (!m_bCoreRunning) {
        if (starter->StartCore() < 0) {
            error += starter->GetLastErrorText() + _T("\n");
            // Leaves before any listener is asked, so there is nothing to wait for.
            return -2;
        }
        m_bCoreStartRequested = true;
    }
    StartListener(*CHostLifeLineListener::GetInstance(), m_hostLifeLine, -3, result, error);
    StartListener(*CHostCommandResponseListener::GetInstance(), m_hostCommand, -4, result, error);
    StartListener(*CPCLifeLineListener::GetInstance(), m_pcLifeLine, -3, result, error);
    StartListener(*CPCCommandResponseListener::GetInstance(), m_pcCommand, -4, result, error);

    // The budget counts from here, after the requests, so the time spent making them is not
    // charged to it.
    const DWORD start = Now();
    if (m_bCoreStartRequested) {
        if (starter->WaitForStartup(budget)) {
            m_bCoreRunning = true;
        } else {
            error += starter->GetLastErrorText() + _T("\n\r");
            // No return here: the listeners were asked already, and their waits must still set the
            // running flags.
            result = -5;
        }
    }
    // The core draws on the budget first and the listeners get the rest: with 10000 ms and a core
    // that took 7000, the first listener may wait 3000, and if it took 500, the second 2500.
    DWORD wait = Remaining(budget, start, kLeastHostWaitMs);
    DWORD stepStart = Now();
    if (!AwaitStart(*CHostLifeLineListener::GetInstance(), m_hostLifeLine, wait, error)) {
        result = -8;
    }
    if (!AwaitStart(*CHostCommandResponseListener::GetInstance(), m_hostCommand,
                    Remaining(wait, stepStart, kLeastHostCommandWaitMs), error)) {
        result = -8;
    }
    // Measured against the whole budget again, so the PC pair gets what the core and the panel's
    // pair left.
    wait = Remaining(budget, start, kLeastPcWaitMs);
    stepStart = Now();
    if (!AwaitStart(*CPCLifeLineListener::GetInstance(), m_pcLifeLine, wait, error)) {
        result = -6;
    }
    if (!AwaitStart(*CPCCommandResponseListener::GetInstance(), m_pcCommand,
                    Remaining(wait, stepStart, kLeastPcWaitMs), error)) {
        result = -7;
    }
    // Every failure code is negative, so one failure is enough to leave the controller not
    // started; another Start then skips what already runs.
    if (result >= 0) {
        m_bStarted = true;
    }
    return result;
}

int CDeviceServiceController::Stop(DWORD budgetMs, CString& error) {
    int result = 0;
    m_bCoreStopRequested = false;
    // Requests left from an earlier Stop would make AwaitStop wait for listeners that this call
    // did not ask.
    for (ListenerState* state : {&m_pcLifeLine, &m_pcCommand, &m_hostLifeLine, &m_hostCommand}) {
        state->stopRequested = false;
    }
    CCoreInterface::WriteToDebugFile(_T("QXC TOC Device shutdown in progress ...\n"));
    // Shown until the stop has finished: its end waits for the window.
    const device_windows::ShutdownProgressWindow progress;
    CAnalyzerEngineStarter* starter = CAnalyzerEngineStarter::GetInstance();
    // The request counts as well as the running flag: a core whose start-up timed out may still be
    // coming up and has to be stopped.
    if (m_bCoreRunning || m_bCoreStartRequested) {
        if (starter->StopCore() < 0) {
            error += starter->GetLastErrorText() + _T("\n");
            result = -2;
        } else {
            m_bCoreStopRequested = true;
        }
    }
    const std::pair<CServerSocketListener*, ListenerState*> order[] = {
        {CPCLifeLineListener::GetInstance(), &m_pcLifeLine},
        {CPCCommandResponseListener::GetInstance(), &m_pcCommand},
        {CHostLifeLineListener::GetInstance(), &m_hostLifeLine},
        {CHostCommandResponseListener::GetInstance(), &m_hostCommand},
    };
    // All are asked before the first wait, so they wind down side by side.
    for (const auto& [listener, state] : order) {
        if (state->running || state->startRequested) {
            listener->Stop();
            state->stopRequested = true;
        }
    }
    const DWORD start = Now();
    if (m_bCoreStopRequested) {
        if (starter->WaitForShutdown(budgetMs)) {
            m_bCoreRunning = false;
            m_bCoreStartRequested = false;
        } else {
            // The core's flags stay set, so another Stop tries again.
            error += starter->GetLastErrorText() + _T("\n\r");
            result = -5;
        }
    }
    // Both pairs start from this same wait; the PC pair's time is not taken off the panel's. With
    // 5000 ms and a core that took 3000, each pair begins with 2000.
    const DWORD wait = Remaining(budgetMs, start, kLeastStopWaitMs);
    DWORD stepStart = Now();
    if (!AwaitStop(*CPCLifeLineListener::GetInstance(), m_pcLifeLine, wait, error)) {
        result = -6;
    }
    if (!AwaitStop(*CPCCommandResponseListener::GetInstance(), m_pcCommand,
                   Remaining(wait, stepStart, kLeastStopWaitMs), error)) {
        result = -7;
    }
    stepStart = Now();
    if (!AwaitStop(*CHostLifeLineListener::GetInstance(), m_hostLifeLine, wait, error)) {
        result = -6;
    }
    if (!AwaitStop(*CHostCommandResponseListener::GetInstance(), m_hostCommand,
                   Remaining(wait, stepStart, kLeastStopWaitMs), error)) {
        result = -6;
    }
    return result;
}
