// The rotary cover and solids door watchers: while their device is the active
// sample-introduction device they read the cover (door) every few seconds,
// pause a machine whose state needs the device when it is opened and resume
// it when it is closed again, with the machine's own texts put back.
#include <array>
#include <atomic>
#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

using controller_support::ExistingController;
using controller_support::Log;
using controller_support::OnExit;
using controller_support::Text;

namespace {

constexpr DWORD kCheckPeriodMs = 3000;
// Twice the check period, so that the watcher normally gets to a fresh reading while the caller
// waits.
constexpr DWORD kCheckRequestWaitMs = 6000;
constexpr DWORD kCheckRequestSleepMs = 500;
constexpr UINT kWaitingText = 288;
constexpr UINT kWaitingForRotaryText = 3163;
constexpr UINT kWaitingForDoorText = 4245;
constexpr MessageType kPauseMessageType = MSG_TYPE_FLASH_WARNING;

// The debug lines of one watcher; a null line is not written.
struct WatcherLines {
    // Serves both as the name of the thread and as the procedure name in the exception file.
    LPCTSTR threadName;
    LPCTSTR exceptionFileBase;
    LPCTSTR readFailed;
    LPCTSTR opened;
    std::array<LPCTSTR, 3> running;        // by machine id
    std::array<LPCTSTR, 3> requiresDevice; // by machine id
    LPCTSTR closed;
    LPCTSTR resuming;
};

// Holds what a machine's state showed before the pause, so it can be put back when the device is
// closed.
struct SavedTexts {
    CString message;
    MessageType type = MSG_TYPE_TEXT;
    CString detail;
};

// One object per device, holding the fixed parts that make it a rotary or a door watcher together
// with its running state. The atomics are shared between the watcher thread and its callers, and
// `threadLock` guards only `thread`.
struct Watcher {
    SampleIntro device;
    UINT detailText;
    const WatcherLines& lines;
    // 0 with open set, or the reading's failure.
    int (*readOpen)(bool& open);
    bool (*needsDevice)(const CState1& state);

    // A request, set from outside, for the loop to go on. `running` is the answer: it is up from
    // the claim in StartWatcher until the thread leaves its procedure.
    std::atomic<bool> keepRunning{false};
    std::atomic<bool> running{false};
    // The last state acted on. Only a reading that differs from it pauses or resumes machines.
    std::atomic<bool> lastOpen{false};
    std::atomic<int> endCount{0};
    // Machines this watcher holds paused, each with the texts it showed
    // before; the texts are touched by the watcher thread alone.
    std::array<std::atomic<bool>, 3> paused{};
    // Indexed by machine id like the array above, so entry 0 stays unused.
    std::array<SavedTexts, 3> saved{};
    std::mutex threadLock{};
    platform::Thread thread{};
};

constexpr WatcherLines kRotaryLines{
    _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc"),
    _T("RotaryCoverOnOFFHandlerException"),
    _T("[CStateMachineController1::RotaryCoverOnOFFHandlerProc] - Failed to retrive the status of the ")
    _T("Rotary A/s Cover\n"),
    _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - the cover is turned OFF, and the last ")
    _T("status was that it was ON...\n"),
    {nullptr, _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - SM 1 is Running\n"),
     _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - SM 2 is Running\n")},
    {nullptr,
     _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - The current state of SM1 requires A/s...\n"),
     _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - The current state of SM2 requires ")
     _T("A/s...\n")},
    _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - The cover has just been turned ON, and the ")
    _T("last status was that it was OFF\n"),
    _T("CStateMachineController1::RotaryCoverOnOFFHandlerProc - The system had paused one SM, it needs to ")
    _T("put it back on track...\n"),
};

constexpr WatcherLines kDoorLines{
    _T("CStateMachineController1::SolidDoorOpenHandlerProc"),
    _T("SolidDoorOpenHandlerException"),
    _T("[CStateMachineController1::SolidDoorOpenHandlerProc] - Failed to retrive the status of the Solid ")
    _T("Module Door\n"),
    _T("CStateMachineController1::SolidDoorOpenHandlerProc - the door is open, and the last status was that ")
    _T("it was Closed...\n"),
    {nullptr, _T("CStateMachineController1::SolidDoorOpenHandlerProc - SM 1 is Running\n"),
     _T("CStateMachineController1::SolidDoorOpenHandlerProc - SM 2 is Running\n")},
    {nullptr,
     _T("CStateMachineController1::SolidDoorOpenHandlerProc - The current state of SM1 requires Sample door ")
     _T("to close...\n"),
     nullptr},
    _T("CStateMachineController1::SolidDoorOpenHandlerProc - the door is Close, and the last status was ")
    _T("that it was Open...\n"),
    _T("CStateMachineController1::SolidDoorOpenHandlerProc - The system had paused one SM, it needs to put ")
    _T("it back on track...\n"),
};

// Open means that the cover is off. The value is written even when the reading failed, so the
// caller must look at the result first.
int ReadCoverOff(bool& open) {
    BYTE off = 0;
    const int result = CRotarySampler::GetInstance()->IsCoverOff(off);
    open = off != 0;
    return result;
}

int ReadDoorOpen(bool& open) {
    int door = 0;
    const int result = CSolidsModule::GetInstance()->IsDoorOpen(door);
    open = door != 0;
    return result;
}

// Built on the first call and shared by all later ones. It lives until the program ends, so the
// watcher thread can safely hold a reference to it.
Watcher& RotaryWatcher() {
    static Watcher watcher{SI_ROTARY_AS, kWaitingForRotaryText, kRotaryLines, &ReadCoverOff,
                           [](const CState1& state) { return state.IsAutosamplerInUse(); }};
    return watcher;
}

Watcher& DoorWatcher() {
    static Watcher watcher{SI_SOLIDS, kWaitingForDoorText, kDoorLines, &ReadDoorOpen,
                           [](const CState1& state) { return state.IsDoorClosedRequired(); }};
    return watcher;
}

// Without an active configuration the answer is SI_NONE, which matches neither watcher: none is
// started, and a running one leaves its loop.
SampleIntro ActiveSampleIntroDevice() {
    const TOCConfigStruct* config = CActiveConfigHandler::GetInstance()->GetActiveConfig();
    return config != nullptr ? config->siActvIntroDevice : SI_NONE;
}

void SetBlinking(bool blinking) {
    CTOCHardwareResource::GetStatusStruct()->SetASStatusMessageBlinking(blinking ? TRUE : FALSE);
}

void LogLine(LPCTSTR line) {
    if (line != nullptr) {
        Log(line);
    }
}

// A new opening: every running machine whose state needs the device is paused
// in turn, on this thread, so the next reading comes once it has stopped.
void PauseMachinesNeedingDevice(Watcher& watcher) {
    CStateMachineController1* controller = ExistingController();
    if (controller == nullptr) {
        return;
    }
    for (int id = 1; id <= 2; ++id) {
        CStateMachine1* machine = controller->GetStateMachine(id);
        // Any status but idle gets past this test, a paused machine included.
        if (machine == nullptr || machine->GetRunStatus() == SM_IDLE) {
            continue;
        }
        LogLine(watcher.lines.running[id]);
        CState1* state = machine->GetCurrentState();
        // A machine this watcher already holds keeps the texts it had first.
        if (state == nullptr || !watcher.needsDevice(*state) || watcher.paused[id].load()) {
            continue;
        }
        LogLine(watcher.lines.requiresDevice[id]);
        // Has to come before the pause, which is given the waiting texts to show; afterwards the
        // original ones could no longer be read from the state.
        watcher.saved[id] = {state->GetStateMessage(), state->GetStateMessageType(),
                             state->GetDetailedStateMessage()};
        CInternalPauseParams params{id, Text(kWaitingText), kPauseMessageType, Text(watcher.detailText)};
        // Called directly, so a pointer to the local parameters is enough. On a thread of its own
        // they would have to outlive this loop pass.
        CStateMachineController1::InternalPauseProc(&params);
        watcher.paused[id].store(true);
    }
}

// The device was closed again: each machine this watcher paused gets its
// texts back while still held, then goes on.
void ResumePausedMachines(Watcher& watcher) {
    CStateMachineController1* controller = ExistingController();
    bool logged = false;
    for (int id = 1; id <= 2; ++id) {
        // The exchange comes first, so the hold is dropped even when there is no controller left
        // to resume.
        if (!watcher.paused[id].exchange(false) || controller == nullptr) {
            continue;
        }
        // The line is written once, even if both machines are resumed.
        if (!logged) {
            LogLine(watcher.lines.resuming);
            logged = true;
        }
        CStateMachine1* machine = controller->GetStateMachine(id);
        // The texts go back before the resume. Once the machine runs it may enter another state,
        // and the old texts would then land on the wrong one.
        if (CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr) {
            const SavedTexts& saved = watcher.saved[id];
            state->SetStateMessage(saved.message, saved.type);
            state->SetDetailedStateMessage(saved.detail);
        }
        CString error;
        controller->ResumeStateMachineByID(id, error);
    }
}

// Acts on changes, not on levels. With readings closed, open, open, closed, the second pauses, the
// third does nothing and the fourth resumes. A failed reading leaves `lastOpen` as it was, so the
// next good one is compared with the last known state.
void CheckOnce(Watcher& watcher) {
    bool open = false;
    if (watcher.readOpen(open) != 0) {
        LogLine(watcher.lines.readFailed);
        return;
    }
    SetBlinking(open);
    // The exchange runs only when the reading is open. It tests and updates in one step, because
    // RequestCheck may clear the value from another thread at any moment.
    if (open && !watcher.lastOpen.exchange(true)) {
        LogLine(watcher.lines.opened);
        PauseMachinesNeedingDevice(watcher);
    } else if (!open && watcher.lastOpen.exchange(false)) {
        LogLine(watcher.lines.closed);
        ResumePausedMachines(watcher);
    }
}

DWORD WatcherProc(Watcher& watcher) {
    // Also on an exception, so that the next status poll starts a new one.
    const OnExit ended([&watcher] {
        // `running` goes down last. From then on StartWatcher may claim the watcher again, and by
        // that time the blinking and the count are already settled.
        SetBlinking(false);
        watcher.endCount.fetch_add(1);
        watcher.running.store(false);
    });
    try {
        // Ends when another device becomes active or a stop is requested. Either is noticed only
        // between two checks, so it can take the three-second sleep and longer.
        while (ActiveSampleIntroDevice() == watcher.device && watcher.keepRunning.load()) {
            CheckOnce(watcher);
            platform::Clock::Sleep(kCheckPeriodMs);
        }
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(watcher.lines.threadName, watcher.lines.exceptionFileBase, 0,
                                                 0, 0);
    }
    return 0;
}

void StartWatcher(Watcher& watcher) {
    if (ActiveSampleIntroDevice() != watcher.device) {
        return;
    }
    bool idle = false;
    // Only one caller can turn `running` from false to true; the others return. That makes
    // repeated calls harmless while a watcher is active.
    if (!watcher.running.compare_exchange_strong(idle, true)) {
        return;
    }
    std::lock_guard held(watcher.threadLock);
    // The one before has cleared its running flag and is on its way out.
    if (watcher.thread.IsValid()) {
        watcher.thread.Wait(INFINITE);
    }
    // Raised only after the previous thread has ended, which might otherwise go on, and before the
    // new one starts, which would otherwise stop at its first test.
    watcher.keepRunning.store(true);
    watcher.thread = platform::Thread(CString(watcher.lines.threadName).ToUtf8(),
                                      [&watcher] { return WatcherProc(watcher); });
    if (!watcher.thread.IsValid()) {
        // Gives the claim back, so that a later call can try again.
        watcher.running.store(false);
    }
}

// Blocks the caller for about six seconds at most while the watcher thread takes its next reading.
// It returns at once when the device is not the active one.
void RequestCheck(Watcher& watcher, LPCTSTR startLine, LPCTSTR doneLine) {
    if (ActiveSampleIntroDevice() != watcher.device) {
        return;
    }
    LogLine(startLine);
    const DWORD start = platform::Clock::GetTickCount();
    const int ends = watcher.endCount.load();
    // Makes a cover or door that is already open count as newly opened. Otherwise a machine that
    // has reached a state needing the device since the last change would not be paused.
    watcher.lastOpen.store(false);
    while (platform::Clock::GetTickCount() - start < kCheckRequestWaitMs) {
        platform::Clock::Sleep(kCheckRequestSleepMs);
        if (watcher.endCount.load() - ends >= 2) {
            break;
        }
    }
    LogLine(doneLine);
}

// True when no thread was ever started or when it ended in time. The lock is held during the wait,
// so a StartWatcher call for the same device has to wait too.
bool WaitForWatcher(Watcher& watcher, DWORD ms) {
    std::lock_guard held(watcher.threadLock);
    return !watcher.thread.IsValid() || watcher.thread.Wait(ms);
}

} // namespace

// Returns 0 in every case, also when the rotary sampler is not the active device or the thread
// could not be created.
int CStateMachineController1::StartRotaryCoverHandler(void* /*param*/) {
    StartWatcher(RotaryWatcher());
    return 0;
}

int CStateMachineController1::StartSolidDoorHandler(void* /*param*/) {
    StartWatcher(DoorWatcher());
    return 0;
}

// Only asks the loop to end and does not wait for it; WaitForWatchersToEnd does the waiting.
void CStateMachineController1::StopRotaryCoverHandler() {
    RotaryWatcher().keepRunning.store(false);
}

void CStateMachineController1::StopSolidDoorHandler() {
    DoorWatcher().keepRunning.store(false);
}

void CStateMachineController1::EnsureRotaryASStatusIsChecked() {
    RequestCheck(
        RotaryWatcher(),
        _T("CStateMachineController1::EnsureRotaryASStatusIsChecked - Intimating the Rotary Handler that ")
        _T("things need to be checked\n\n"),
        _T("CStateMachineController1::EnsureRotaryASStatusIsChecked - done...\n\n"));
}

// The null lines leave the debug log without entries for this request.
void CStateMachineController1::EnsureSolidDoorStatusIsChecked() {
    RequestCheck(DoorWatcher(), nullptr, nullptr);
}

// The waits follow one another, so with 5000 ms the call can take ten seconds. If the rotary
// watcher does not end in time, the door watcher is not waited for at all. Neither wait asks a
// watcher to stop, so the stop calls have to come first.
bool CStateMachineController1::WaitForWatchersToEnd(DWORD ms) {
    return WaitForWatcher(RotaryWatcher(), ms) && WaitForWatcher(DoorWatcher(), ms);
}
