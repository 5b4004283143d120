/*
 * Runs the start-up reminders and the exit choices, and starts control panel applets. Both
 * reminder dialogs ask the device through AskDevice while they open and close at once if nothing
 * is due. Restart and power-off share one order: stop the device's software, wait while the screen
 * is still painted, then call the platform.
 */
#include "operator_panel/shell/reminders.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/os/clock.h"
#include "platform/os/power.h"
#include "platform/os/process.h"
#include "platform/ui/gui_thread.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kReminderText = 1157;

// A "CORE" request without arguments: the device's result (also for a
// failed request, whose result code says so), its error text in `text`.
int AskDevice(LPCTSTR command, CString& text) {
    int result = 0;
    CString out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), command, 0, CString(), CString(), CString(),
                                                   CString(), CString(), nullptr, nullptr, result, text, out1, out2,
                                                   out3, out4, out5);
    // A request that was not sent becomes -1, which both reminder dialogs read as nothing due.
    return sent == 0 ? result : -1;
}

// Waits while the screen (the busy window) goes on being painted.
void Wait(DWORD ms) {
    platform::ui::RunBlocking([ms] { platform::Clock::Sleep(ms); });
}

} // namespace

BOOL CCalibReminderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CString methods;
    // With a positive result the slot for the error text carries the text to show; zero or a
    // negative result ends the dialog.
    if (AskDevice(_T("CheckForCalibReminders"), methods) > 0) {
        SetDlgItemText(kReminderText, methods);
    } else {
        EndDialog(IDOK);
    }
    return TRUE;
}

BEGIN_MESSAGE_MAP(CReagentReminderDlg, CDialog)
ON_BN_CLICKED(CReagentReminderDlg::kReset, OnReset)
ON_BN_CLICKED(CReagentReminderDlg::kSkip, OnSkip)
END_MESSAGE_MAP()

BOOL CReagentReminderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CString ignored;
    if (AskDevice(_T("CheckForRgntReminders"), ignored) < 1) {
        EndDialog(IDOK);
    }
    return TRUE;
}

// The dialog closes with kReset whatever the device answers.
void CReagentReminderDlg::OnReset() {
    CString ignored;
    AskDevice(_T("UpdateRgnt"), ignored);
    EndDialog(kReset);
}

void CReagentReminderDlg::OnSkip() {
    EndDialog(kSkip);
}

BEGIN_MESSAGE_MAP(CExitDlg, CDialog)
ON_BN_CLICKED(CExitDlg::kRestart, OnRestart)
ON_BN_CLICKED(CExitDlg::kShutdown, OnShutdown)
ON_BN_CLICKED(CExitDlg::kToDesktop, OnToDesktop)
END_MESSAGE_MAP()

// Restart and power-off stop the device's software first, so that it ends
// cleanly before the power goes.
void CExitDlg::OnRestart() {
    ShutDownDevice();
    TOCGenUtil::WriteToDebugFile(_T("rebooting in 3 seconds\r\n"));
    Wait(kRestartWaitMs);
    // The hook that main installs ends the process here, so EndDialog is reached only if the call
    // returns.
    platform::Reboot();
    EndDialog(IDCANCEL);
}

void CExitDlg::OnShutdown() {
    ShutDownDevice();
    StartBusyThread(_T("The system will now power off..."),
                    _T("Please wait until the display is off before switching off the power."), FALSE);
    TOCGenUtil::WriteToDebugFile(_T("shutting down in 3 seconds\r\n"));
    Wait(kShutdownWaitMs);
    CString error;
    // Ends the process through the function main sets; the lines below matter only if it returns.
    TOCGenUtil::Shutdown(error, 0);
    EndDialog(IDCANCEL);
    HideBusyDialog();
}

// IDOK sets this choice apart from the other two, which end with IDCANCEL.
void CExitDlg::OnToDesktop() {
    EndDialog(IDOK);
}

// With m_index 5 the argument is "cplmain.cpl,5"; with a sub-index of 2 it is "cplmain.cpl,5,2".
// TRUE means that the process started, not that the applet has finished.
BOOL CControlPanelApplet::Launch() const {
    CString arguments;
    if (m_withSubIndex) {
        arguments.Format(_T("cplmain.cpl,%d,%d"), m_index, m_sub);
    } else {
        arguments.Format(_T("cplmain.cpl,%d"), m_index);
    }
    return platform::Process::Start("\\Windows\\ctlpnl.exe", arguments.ToUtf8()).IsValid() ? TRUE : FALSE;
}

// Turns Launch's TRUE or FALSE into 0 or -1.
int OpenPowerControlPanel() {
    return CControlPanelApplet(5).Launch() ? 0 : -1;
}

int OpenStylusControlPanel() {
    return CControlPanelApplet(9).Launch() ? 0 : -1;
}
