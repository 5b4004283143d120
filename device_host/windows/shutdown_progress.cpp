#include "device_host/windows/shutdown_progress.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/windows/screen.h"
#include "platform/os/clock.h"
#include "platform/os/message_queue.h"

namespace {

constexpr int kNormalPriority = 3;
// Wakes the window's thread when the stop has finished.
constexpr UINT kWakeMessage = WM_USER;

} // namespace

ShutdownProgress::ShutdownProgress() {
    if (device_screen::IsOpen()) {
        m_thread = platform::Thread(
            "CThreadMonitor::ShutdownUIProc", [this] { return ShutdownUIProc(); },
            platform::ThreadStart::Running, kNormalPriority);
    }
    if (!m_thread.IsValid()) {
        m_windowClosed.Set();
    }
}

ShutdownProgress::~ShutdownProgress() {
    m_stopFinished.Set();
    if (m_thread.IsValid()) {
        platform::PostThreadMessage(m_thread.Id(), kWakeMessage, 0, 0);
    }
    m_windowClosed.Wait(kWaitMs);
    // The thread touches this object up to its end.
    m_thread.Wait(INFINITE);
}

void ShutdownProgress::WaitForStop() {
    // The layer paints a window through its own thread: the window's
    // messages are taken while the stop goes on.
    const DWORD start = platform::Clock::GetTickCount();
    while (!m_stopFinished.Wait(0)) {
        const DWORD spent = platform::Clock::GetTickCount() - start;
        if (spent >= kWaitMs) {
            return;
        }
        platform::Message message;
        if (platform::WaitForMessage(kWaitMs - spent) && platform::PeekMessage(message)) {
            platform::DispatchMessage(message);
        }
    }
}

DWORD ShutdownProgress::ShutdownUIProc() {
    try {
        platform::EnsureMessageQueue();
        {
            CShutdownProgressDlg window;
            if (window.Create(CShutdownProgressDlg::IDD, nullptr)) {
                window.CenterWindow();
                window.ShowWindow(SW_SHOW);
                window.UpdateWindow();
            }
            WaitForStop();
        }
        m_windowClosed.Set();
        return 0;
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(_T("CThreadMonitor::ShutdownUIProc"),
                                                 _T("ShutdownUIThreadException"), 0, 0, 0);
        // The window-closed event stays clear: the stop waits its full time.
        return platform::Thread::kExitCodeException;
    }
}
