#pragma once

// The busy window: "Busy..." and a text in a window of its own thread, with
// its own message loop, so that it stays painted while the GUI thread waits
// for the device. One at a time; during start-up (until the main window is
// set up) only forced requests show it. Hiding is a request that the
// window's thread takes within one 10 ms tick.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"

class CBusyDialog : public CGreyDialog {
public:
    static constexpr UINT IDD = 258;
    explicit CBusyDialog(const CString& text) : CGreyDialog(IDD), m_text(text) {}

    // The thread of one busy window.
    static DWORD BusyThreadProc(const CString& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CStatic m_textControl;
    CString m_text;
};

// Loads the text and shows it; the results of StartBusyThread.
int ShowBusyDialog(UINT textId, BOOL force);
int ShowBusyDialogText(CString text, BOOL force);
// 1451 "Processing Operation.", not forced.
int ShowBusyDialogDefault();
// 0 started (shown, or not within 5,000 ms); -1 refused (start-up and not
// forced, or one is up); -2 the text is empty; -4 no thread.
int StartBusyThread(CString prefix, CString text, BOOL force);
// -1 when none is up; else asks it to go and returns 0 at once.
int HideBusyDialog();

// The start-up switch that holds back requests that are not forced.
void SetBusyStartupFlag(BOOL suppress);
// Whether a busy window is up, and its text (the composed one); for tests.
BOOL IsBusyDialogShown();
CString GetBusyDialogText();
// Hides the busy window and waits until its thread has ended (exit).
void EndBusyDialog();
