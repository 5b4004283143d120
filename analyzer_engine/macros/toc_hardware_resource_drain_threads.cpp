// Drains on threads of their own: scheduling, the thread body with its
// exception guard, the drained events and their waits, and the self-closing
// of a drain that was left open.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_drain_valves.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

platform::Event CTOCHardwareResource::ms_eventChamber1Drained(false, false);
platform::Event CTOCHardwareResource::ms_eventChamber2Drained(false, false);

namespace {

constexpr LPCTSTR kDrainProcName = _T("CTOCHardwareResource::ChamberDrainThreadProc");
constexpr LPCTSTR kDrainFileBase = _T("ChamberDrainThreadException");
// Windows CE priority 2: one above normal.
constexpr int kDrainThreadPriority = 2;
constexpr DWORD kAutoCloseStepMs = 500;

// The result of the drain that CallDrainThreadProc ran on this thread; the
// thread tells its waiter whether the drain failed.
thread_local int t_drainResult = 0;

// Whether the drain that last signalled each event (chamber 1, chamber 2)
// failed; written before the event is set, read by the waiter it releases.
std::array<std::atomic<bool>, 2> g_drainFailed{};

// Drain and closer threads started and not yet ended: counted before a
// thread is made, so that a wait for their end never misses one starting.
std::mutex g_runningLock;
std::condition_variable g_runningEnded;
int g_running = 0;

void CountStarting() {
    const std::lock_guard lock(g_runningLock);
    ++g_running;
}

void CountEnded() {
    const std::lock_guard lock(g_runningLock);
    if (--g_running == 0) {
        g_runningEnded.notify_all();
    }
}

// Ends the count of the thread it is made on when the thread's body ends.
struct EndsCount {
    ~EndsCount() { CountEnded(); }
};

int EventSlot(int chamber) {
    return chamber == 2 ? 1 : 0;
}

platform::Event& DrainedEvent(int chamber) {
    return chamber == 2 ? CTOCHardwareResource::ms_eventChamber2Drained
                        : CTOCHardwareResource::ms_eventChamber1Drained;
}

LPCTSTR ChamberWords(int chamber) {
    return chamber == 1 ? _T("Chamber1") : chamber == 2 ? _T("Chamber2") : _T("Chamber1 and Chamber2");
}

// One arming per chamber (1, 2, 3): a closer acts only while the arming it
// was started for is the latest. The lock keeps a closer's check and its
// valve step together against a new drain or a stop, and a stop out of the
// opening of a drain left open and its arming.
std::array<std::atomic<unsigned>, 4> g_autoCloseArming{};
std::mutex g_autoCloseLock;

void Bump(int chamber) {
    g_autoCloseArming[static_cast<std::size_t>(chamber)].fetch_add(1);
}

bool IsLatest(int chamber, unsigned arming) {
    return g_autoCloseArming[static_cast<std::size_t>(chamber)].load() == arming;
}

} // namespace

namespace drain_valves {

namespace {

void DisarmLocked(int chamber) {
    if (chamber < 1 || chamber > CTOCHardwareResource::kBothChambers) {
        return;
    }
    if (chamber == CTOCHardwareResource::kBothChambers) {
        Bump(1);
        Bump(2);
    } else {
        Bump(chamber);
    }
    Bump(CTOCHardwareResource::kBothChambers);
}

} // namespace

void DisarmAutoClose(int chamber) {
    const std::lock_guard lock(g_autoCloseLock);
    DisarmLocked(chamber);
}

int StopAndDisarm(int chamber) {
    const std::lock_guard lock(g_autoCloseLock);
    DisarmLocked(chamber);
    return StopDrainValves(chamber);
}

std::optional<int> OpenAndArmAutoClose(int chamber, DWORD afterMs, const std::function<std::optional<int>()>& open) {
    unsigned arming = 0;
    {
        const std::lock_guard lock(g_autoCloseLock);
        if (const auto end = open()) {
            return end;
        }
        if (chamber < 1 || chamber > CTOCHardwareResource::kBothChambers) {
            return std::nullopt;
        }
        arming = g_autoCloseArming[static_cast<std::size_t>(chamber)].fetch_add(1) + 1;
    }
    CountStarting();
    const platform::Thread closer("ChamberDrainAutoClose", [chamber, arming, afterMs]() -> DWORD {
        const EndsCount ends;
        CTOCHardwareResource::RunGuarded(kDrainProcName, kDrainFileBase, [&] {
            const DWORD start = platform::Clock::GetTickCount();
            for (DWORD elapsed = 0; elapsed < afterMs; elapsed = platform::Clock::GetTickCount() - start) {
                if (!IsLatest(chamber, arming)) {
                    return;
                }
                platform::Clock::Sleep(std::min(kAutoCloseStepMs, afterMs - elapsed));
            }
            const std::lock_guard lock(g_autoCloseLock);
            if (IsLatest(chamber, arming)) {
                Log(_T("[WARNING] Drain left open past its time: closing it\n"));
                StopDrainValves(chamber);
            }
        });
        return 0;
    });
    if (!closer.IsValid()) {
        CountEnded();
        Log(_T("[ERROR] Failed to start the closing of an open drain\n"));
    }
    return std::nullopt;
}

} // namespace drain_valves

int CTOCHardwareResource::ScheduleChamberDrain(int chamber, bool chase, UINT extraDrainMs, bool noWait,
                                               bool abortable) {
    if (chamber == 0) {
        return -1;
    }
    if (chamber > kBothChambers) {
        return 0;
    }
    auto* request = new ChamberDrainRequest;
    request->nChamber = chamber;
    request->bChase = chase;
    request->nExtraDrainMs = static_cast<int>(extraDrainMs);
    request->bNoWait = noWait;
    request->bAbortable = abortable;
    CString line;
    line.Format(_T("Requesting to Start %s Drain ...\n"), ChamberWords(chamber));
    WriteDebugLine(line);
    CountStarting();
    platform::Thread thread(
        "ChamberDrainThreadProc",
        [request]() -> DWORD {
            const EndsCount ends;
            return ChamberDrainThreadProc(request);
        },
        platform::ThreadStart::Suspended, kDrainThreadPriority);
    if (!thread.IsValid()) {
        CountEnded();
        delete request;
        line.Format(_T("[ERROR] Failed to Start %s Drain Thread ...\n"), ChamberWords(chamber));
        WriteDebugLine(line);
        return -2;
    }
    line.Format(_T("%s Drain successfully scheduled...\n"), ChamberWords(chamber));
    WriteDebugLine(line);
    DrainedEvent(chamber).Reset();
    thread.Resume();
    return 0;
}

int CTOCHardwareResource::ChamberDrainThreadProc(void* argument) {
    auto* request = static_cast<ChamberDrainRequest*>(argument);
    // Stays failed when the body throws.
    bool failed = true;
    RunGuarded(kDrainProcName, kDrainFileBase, [&] {
        t_drainResult = 0;
        CallDrainThreadProc(request);
        failed = t_drainResult < 0;
    });
    if (request != nullptr && request->nChamber >= 1 && request->nChamber <= kBothChambers) {
        g_drainFailed[static_cast<std::size_t>(EventSlot(request->nChamber))].store(failed);
        DrainedEvent(request->nChamber).Set();
    }
    delete request;
    return 0;
}

int CTOCHardwareResource::CallDrainThreadProc(ChamberDrainRequest* request) {
    CString line;
    line.Format(_T("[THREAD] CTOCHardwareResource::ChamberDrainThreadProc\t{ThreadID - [%08x]}\n"),
                platform::CurrentThreadId());
    WriteDebugLine(line);
    if (request != nullptr) {
        t_drainResult = ChamberDrainProc(request->nChamber, request->bChase,
                                         static_cast<UINT>(request->nExtraDrainMs), request->bNoWait,
                                         request->bAbortable);
    }
    return 0;
}

void CTOCHardwareResource::LogChamberDrainThreadException() {
    CCoreInterface::LogExceptionFileGenerate(CString(kDrainProcName), CString(kDrainFileBase), 0, 0, 0);
}

bool CTOCHardwareResource::WaitForDrainThreadsToEnd(DWORD hostMs) {
    for (int chamber = 1; chamber <= kBothChambers; ++chamber) {
        Bump(chamber);
    }
    std::unique_lock lock(g_runningLock);
    return g_runningEnded.wait_for(lock, std::chrono::milliseconds(hostMs), [] { return g_running == 0; });
}

int CTOCHardwareResource::WaitTillChamberDrained(int chamber, DWORD timeoutMs) {
    if (chamber == 0) {
        return -1;
    }
    if (chamber > kBothChambers) {
        return 0;
    }
    const bool both = chamber == kBothChambers;
    if (!DrainedEvent(chamber).Wait(timeoutMs)) {
        WriteDebugLine(both ? CString(_T("WaitTillChamberDrained timed out for  CHAMBER 1 and CHAMBER 2 when waiting for "
                                         "BOTH\n"))
                            : CString(chamber == 1 ? _T("WaitTillChamberDrained timed out for CHAMBER 1\n")
                                                   : _T("WaitTillChamberDrained timed out for CHAMBER 2\n")));
        return -1;
    }
    if (g_drainFailed[static_cast<std::size_t>(EventSlot(chamber))].load()) {
        CString line;
        line.Format(_T("WaitTillChamberDrained - %s drain FAILED\n"), ChamberWords(chamber));
        WriteDebugLine(line);
        return -4;
    }
    WriteDebugLine(both ? CString(_T("WaitTillChamberDrained - CHAMBER 1 and CHAMBER 2 Signalled successfully when "
                                     "waiting for BOTH\n"))
                        : CString(chamber == 1 ? _T("WaitTillChamberDrained - CHAMBER 1 Signalled successfully\n")
                                               : _T("WaitTillChamberDrained - CHAMBER 2 Signalled successfully\n")));
    return 0;
}
