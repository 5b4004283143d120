#pragma once

// The shell's small dialogs: the calibration and reagent reminders (each
// asks the device and closes at once when it has nothing to remind of), the
// exit dialog (restart, power off, leave to the desktop) and the helpers that
// open the system's control-panel applets.
#include "platform/ui/dialog.h"

class CCalibReminderDlg : public CDialog {
public:
    static constexpr UINT IDD = 218;
    explicit CCalibReminderDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
};

class CReagentReminderDlg : public CDialog {
public:
    static constexpr UINT IDD = 219;
    static constexpr UINT kReset = 1148;
    static constexpr UINT kSkip = 1149;
    explicit CReagentReminderDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
    void OnReset();
    void OnSkip();
    DECLARE_MESSAGE_MAP()
};

class CExitDlg : public CDialog {
public:
    static constexpr UINT IDD = 244;
    static constexpr UINT kRestart = 1305;
    static constexpr UINT kShutdown = 1306;
    static constexpr UINT kToDesktop = 1307;
    // The waits before the reboot and the power-off.
    static constexpr DWORD kRestartWaitMs = 3000;
    static constexpr DWORD kShutdownWaitMs = 15000;
    explicit CExitDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    void OnRestart();
    void OnShutdown();
    void OnToDesktop();
    DECLARE_MESSAGE_MAP()
};

class CControlPanelApplet {
public:
    explicit CControlPanelApplet(int appletIndex) : m_index(appletIndex) {}
    CControlPanelApplet(int appletIndex, int subIndex) : m_withSubIndex(true), m_index(appletIndex), m_sub(subIndex) {}
    // Starts the control panel on the applet; TRUE when it started.
    BOOL Launch() const;

private:
    bool m_withSubIndex = false;
    int m_index = 0;
    int m_sub = 0;
};

// 0 when the control panel was started on the power (5) or stylus (9)
// applet, -1 otherwise.
int OpenPowerControlPanel();
int OpenStylusControlPanel();
