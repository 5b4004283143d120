#include "operator_panel/shell/busy_dialog.h"

#include <atomic>
#include <mutex>

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/os/event.h"
#include "platform/os/message_queue.h"
#include "platform/os/thread.h"

namespace {

constexpr UINT kTextId = 1403;
constexpr UINT_PTR kHideTimer = 1;
constexpr DWORD kHideTickMs = 10;
constexpr DWORD kShowWaitMs = 5000;
constexpr int kHighestPriority = 0;

// The hand-shake with the busy window's thread.
platform::Event& ShownEvent() {
    static platform::Event shown(true, false);
    return shown;
}
platform::Event& HideRequest() {
    static platform::Event hide(true, false);
    return hide;
}

std::atomic<BOOL> g_startup{FALSE};
std::atomic<HWND> g_centreOn{nullptr};
std::mutex g_lock; // the thread handle and the text shown
platform::Thread g_thread;
CString g_shownText;

platform::Thread CurrentThread() {
    std::lock_guard held(g_lock);
    return g_thread;
}

} // namespace

BEGIN_MESSAGE_MAP(CBusyDialog, CGreyDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

void CBusyDialog::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kTextId, m_textControl);
    DDX_Text(dx, kTextId, m_text);
}

void CBusyDialog::OnTimer(UINT_PTR id) {
    if (id == kHideTimer && HideRequest().Wait(0)) {
        KillTimer(kHideTimer);
        platform::PostQuitMessage(0);
    }
}

DWORD CBusyDialog::BusyThreadProc(const CString& text) {
    try {
        platform::EnsureMessageQueue();
        CWnd hidden;
        if (!hidden.CreateEx(0, nullptr, _T(""), WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0)) {
            return 0;
        }
        {
            CBusyDialog window(text);
            if (window.Create(IDD, &hidden)) {
                window.UpdateData(FALSE);
                window.m_textControl.Invalidate();
                if (CWnd* main = CWnd::FromHandle(g_centreOn); main != nullptr) {
                    window.CenterWindow(main);
                }
                // Asked to go while it was being made: it never shows.
                if (!HideRequest().Wait(0)) {
                    window.ShowWindow(SW_SHOW);
                }
                {
                    std::lock_guard held(g_lock);
                    g_shownText = text;
                }
                ShownEvent().Set();
                if (!HideRequest().Wait(0) && window.SetTimer(kHideTimer, kHideTickMs, nullptr) != 0) {
                    platform::Message message;
                    while (platform::GetMessage(message)) {
                        platform::DispatchMessage(message);
                    }
                }
            }
            window.DestroyWindow();
        }
        ShownEvent().Reset();
        HideRequest().Reset();
        hidden.DestroyWindow();
    } catch (...) {
        ShownEvent().Reset();
        HideRequest().Reset();
        WriteExceptionLog(_T("CBusyDialog::BusyThreadProc"), _T("BusyDialogThreadException"));
    }
    return 0;
}

int ShowBusyDialog(UINT textId, BOOL force) {
    return ShowBusyDialogText(panel_text::Text(textId), force);
}

int ShowBusyDialogText(CString text, BOOL force) {
    return StartBusyThread(panel_text::Text(panel_text::kBusyPrefix), text, force);
}

int ShowBusyDialogDefault() {
    return ShowBusyDialog(panel_text::kProcessingOperation, FALSE);
}

int StartBusyThread(CString prefix, CString text, BOOL force) {
    if (!force && g_startup) {
        return -1;
    }
    // A window asked to go is gone within a tick: a new request waits for it
    // rather than being refused for a window no longer meant to be there.
    if (HideRequest().Wait(0)) {
        CurrentThread().Wait(kShowWaitMs);
    }
    if (const platform::Thread running = CurrentThread(); ShownEvent().Wait(0) || !running.Wait(0)) {
        return -1;
    }
    // A request that came as the last window was going was for that one.
    HideRequest().Reset();
    const CString composed = prefix + panel_text::Text(panel_text::kSeparator) + text;
    if (composed.IsEmpty()) {
        return -2;
    }
    if (CWnd* main = GetPanelMainWindow(); main != nullptr) {
        g_centreOn = main->GetSafeHwnd();
    }
    // Made outside the lock: the GUI thread serves window work while it
    // waits, and that work may ask for the busy text.
    platform::Thread thread(
        "CBusyDialog::BusyThreadProc", [composed] { return CBusyDialog::BusyThreadProc(composed); },
        platform::ThreadStart::Running, kHighestPriority);
    if (!thread.IsValid()) {
        return -4;
    }
    {
        std::lock_guard held(g_lock);
        g_thread = thread;
    }
    ShownEvent().Wait(kShowWaitMs);
    return 0;
}

int HideBusyDialog() {
    // A window still being made counts as shown: one that showed only after
    // it was asked to go would stay up for good (its maker stops waiting for
    // it after a while).
    if (!ShownEvent().Wait(0) && CurrentThread().Wait(0)) {
        return -1;
    }
    HideRequest().Set();
    return 0;
}

void SetBusyStartupFlag(BOOL suppress) {
    g_startup = suppress ? TRUE : FALSE;
}

BOOL IsBusyDialogShown() {
    return ShownEvent().Wait(0) && !HideRequest().Wait(0) ? TRUE : FALSE;
}

CString GetBusyDialogText() {
    std::lock_guard held(g_lock);
    return IsBusyDialogShown() ? g_shownText : CString();
}

void EndBusyDialog() {
    HideBusyDialog();
    CurrentThread().Wait(INFINITE);
}
