/*
 * Runs one background thread that sends a fixed request on the life-line connection, reads the
 * answer into a status record, publishes it and notifies the main window by posted messages, so it
 * never touches the window's controls itself. Start and Stop steer the thread through a flag and
 * an event: the flag ends the loop, the event cuts short the pause between cycles. The thread
 * fetches the connection once and keeps using that pointer, so Stop must return before the
 * connection is released.
 */
#include "operator_panel/shell/life_line_poller.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/com/apartment.h"
#include "platform/com/task_memory.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"
#include "shared_types/protocol/archive_bytes.h"

namespace {

constexpr int kNormalPriority = 3;
// How long Stop waits for a cycle to end by itself before it closes the
// connection under a receive that does not return.
constexpr DWORD kStopGraceMs = 2000;

std::atomic<bool> g_running{false};
// Read by the thread at the top of each cycle; atomic because Start and Stop write it from another
// thread.
std::atomic<bool> g_keepPolling{false};
std::mutex g_threadLock;
platform::Thread g_thread;

// Wakes the pause between cycles when polling ends.
platform::Event& StopEvent() {
    static platform::Event stop(true, false);
    return stop;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A message for a handle with no window object is dropped.
    if (CWnd* target = CWnd::FromHandle(window); target != nullptr) {
        target->PostMessage(message, wParam, lParam);
    }
}

} // namespace

int CTOCUILifeLineDataPoller::Start(HWND mainWindow) {
    g_keepPolling = true;
    // An event still set by an earlier Stop would end each pause at once and make the loop spin.
    StopEvent().Reset();
    if (CUICommunication::GetLifeLineConnection() == nullptr) {
        AfxMessageBox(panel_text::Text(panel_text::kLifeLineSocketMissing), MB_ICONSTOP);
        return -1;
    }
    std::lock_guard held(g_threadLock);
    // Created suspended, so that the thread is checked and stored in g_thread before it runs its
    // first line.
    g_thread = platform::Thread(
        "CTOCUILifeLineDataPoller::UILifelineDataPoller",
        [mainWindow] { return UILifelineDataPoller(mainWindow); }, platform::ThreadStart::Suspended,
        kNormalPriority);
    if (!g_thread.IsValid()) {
        return -1;
    }
    g_thread.Resume();
    return 0;
}

void CTOCUILifeLineDataPoller::Stop() {
    // The flag falls before the event is set, so a thread woken from its pause already finds it
    // false.
    g_keepPolling = false;
    StopEvent().Set();
    platform::Thread thread;
    {
        std::lock_guard held(g_threadLock);
        // The wait works on a copy, so the lock is not held while the thread finishes.
        thread = g_thread;
    }
    if (!thread.Wait(kStopGraceMs)) {
        if (IClientSocket* connection = CUICommunication::GetLifeLineConnection(); connection != nullptr) {
            connection->Close();
        }
        // No time limit here: returning earlier would let the caller release a connection the
        // thread still uses.
        thread.Wait(INFINITE);
    }
}

bool CTOCUILifeLineDataPoller::IsRunning() {
    return g_running;
}

DWORD CTOCUILifeLineDataPoller::UILifelineDataPoller(HWND mainWindow) {
    try {
        UILifelineDataPoller1(mainWindow);
    } catch (...) {
        // An exception skips the line at the end of the loop function that clears this flag, so it
        // is cleared here. Catching everything keeps the exception from leaving the thread's entry
        // function.
        g_running = false;
        WriteExceptionLog(_T("CTOCUILifeLineDataPoller::UILifelineDataPoller"),
                          _T("UILifelineDataPollerThreadException"));
    }
    return 0;
}

int CTOCUILifeLineDataPoller::UILifelineDataPoller1(HWND mainWindow) {
    if (CWnd::FromHandle(mainWindow) == nullptr) {
        g_running = false;
        return -1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    g_running = true;
    IClientSocket* connection = CUICommunication::GetLifeLineConnection();
    // The request: the text with its terminating NUL, as UTF-16.
    const CString text = panel_text::Text(panel_text::kLifeLineRequest);
    std::vector<WCHAR> request(text.GetString(), text.GetString() + text.GetLength());
    request.push_back(0);
    // The length counts bytes, not characters: a text of 4 characters with its NUL is 5 units, or
    // 10 bytes.
    const INT requestBytes = static_cast<INT>(request.size() * sizeof(WCHAR));
    while (g_keepPolling) {
        const DWORD start = platform::Clock::GetTickCount();
        if (connection != nullptr) {
            if (FAILED(connection->Send(reinterpret_cast<LPSTR>(request.data()), requestBytes))) {
                Post(mainWindow, UWM_LIFELINESOCKEDCLOSED, 0, 0);
                break;
            }
            BYTE* answer = nullptr;
            INT length = 0;
            const bool received =
                SUCCEEDED(connection->Receive(&answer, &length)) && answer != nullptr && length > 0;
            CTOCStatusStruct record;
            const bool read = received && ReadStatusRecord(answer, length, record);
            // Freed before the result is looked at, so the failure path does not leak the answer;
            // a null pointer is allowed.
            CoTaskMemFree(answer);
            if (!read) {
                // Also an answer that cannot be read: the status shown must
                // not freeze without a word.
                Post(mainWindow, UWM_LIFELINESOCKEDCLOSED, 0, 0);
                break;
            }
            // Published before the message is posted, because the window's handler fetches the
            // record from the shared status and not from the message.
            PublishStatus(record);
            Post(mainWindow, UWM_LIFELINEPACKETRECEIVED, PacketWParam(record), PacketLParam(record));
        }
        StopEvent().Wait(SleepAfterCycle(start, platform::Clock::GetTickCount()));
    }
    CoUninitialize();
    g_running = false;
    return 0;
}

DWORD SleepAfterCycle(DWORD start, DWORD now) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
    // is 512 ms, which leaves 488. A cycle of 1500 ms gets a pause of 1 ms.
    const DWORD elapsed = now - start;
    if (elapsed > CTOCUILifeLineDataPoller::kPeriodMs) {
        return 1;
    }
    return CTOCUILifeLineDataPoller::kPeriodMs - elapsed;
}

bool ReadStatusRecord(const BYTE* data, int length, CTOCStatusStruct& record) {
    try {
        return archive_bytes::LoadWhole(record, data, length);
    } catch (...) {
        // An exception while loading means the same as a malformed answer, so the poller reports
        // the line as closed instead of dying on it.
        return false;
    }
}

WPARAM PacketWParam(const CTOCStatusStruct& record) {
    // CO2 mode in the low byte, nitrogen mode in the next: modes 1 and 3 give 0x0301. The CO2 mode
    // must fit in 8 bits, or it would spill into the other.
    return (static_cast<WPARAM>(record.GetCO2DetectorMode()) |
            static_cast<WPARAM>(record.GetNitrogenDetectorMode()) << 8) &
           0xFFFF;
}

LPARAM PacketLParam(const CTOCStatusStruct& record) {
    // CO2 signal in the low 16 bits, nitrogen signal above it: 0x0123 and 0x0045 give 0x00450123.
    return static_cast<LPARAM>(static_cast<DWORD>(record.GetCO2DetectorSignal()) |
                               static_cast<DWORD>(record.GetNitrogenDetectorSignal()) << 16);
}
