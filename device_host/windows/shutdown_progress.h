#pragma once

// The window "QXC TOC Device shutdown in progress ..." for the length of a
// stop of the device's services. It is made, shown and destroyed on a thread
// of its own, which only takes the window's messages (it is painted through
// them) while it waits for the stop. Without a display there is no window
// and no thread.
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/ui/dialog.h"

class CShutdownProgressDlg : public CDialog {
public:
    static constexpr UINT IDD = 130;
    CShutdownProgressDlg() : CDialog(IDD) {}
};

class ShutdownProgress {
public:
    // How long the window's thread waits for the stop, and the stop for the
    // window to be gone.
    static constexpr DWORD kWaitMs = 120000;

    // Shows the window (when there is a display).
    ShutdownProgress();
    // The stop has finished: waits up to kWaitMs for the window to be gone.
    ~ShutdownProgress();
    ShutdownProgress(const ShutdownProgress&) = delete;
    ShutdownProgress& operator=(const ShutdownProgress&) = delete;

private:
    DWORD ShutdownUIProc();
    // Until the stop has finished, at most kWaitMs.
    void WaitForStop();

    platform::Event m_stopFinished{true, false};
    platform::Event m_windowClosed{true, false};
    platform::Thread m_thread;
};
