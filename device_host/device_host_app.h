#pragma once

// The device program: brings the instrument up on the main thread, starts
// the panel, runs the main dialog (the main thread's message loop, ended by
// a shut-down request, the "Shutdown" of the dialog, or SIGTERM/SIGINT) and
// brings everything down again.
#include <memory>

#include "platform/core/cstring.h"
#include "platform/os/message_queue.h"
#include "platform/os/process.h"
#include "platform/os/wintypes.h"

class CDTSControllerWnd;

class CDeviceHostApp {
public:
    // Fixed paths and arguments.
    static const TCHAR* const kGuiProgram;
    static constexpr DWORD kStartBudgetMs = 90000;
    static constexpr DWORD kStopBudgetMs = 60000;
    // How long the shut-down waits for the clients' handlers to end before
    // it releases the core.
    static constexpr DWORD kClientsGoneMs = 10000;

    CDeviceHostApp();
    ~CDeviceHostApp();
    CDeviceHostApp(const CDeviceHostApp&) = delete;
    CDeviceHostApp& operator=(const CDeviceHostApp&) = delete;

    // The whole start-up, the main dialog and the steps right after it;
    // always FALSE.
    BOOL InitInstance();
    // The shut-down; 0.
    int ExitInstance();
    // The program's exit code: ExitInstance's result, or 1 when the start-up
    // ended before the main dialog. When the shut-down left threads running
    // (a stop past its budget, or clients still served), the process ends
    // here without its exit handlers, which would destroy what those
    // threads still use.
    int EndProcess(int result) const;

    BOOL LoadResourceLibrary(CString& error);
    BOOL AuthenticateDevice();
    static void SetServicesOxidationMode();
    // The panel's argument string: "h:Device -S -PC%d -PL%d".
    static CString GuiArguments();
    void LaunchGUI();
    // Runs the main thread's message loop until the dialog ends; its result.
    int RunMainDialog();
    int ReleaseResources();
    void OnSMStartup();
    void OnSMShutdown();
    // The display went away: the shut-down, then the process ends.
    [[noreturn]] void OnDisplayLost();

    // What the device shows its user: a box on the display when there is
    // one; the text always goes to standard error and the debug trace.
    static void MessageBox(const CString& text);

private:
    int ExitCode(int result) const;
    // Handles one thread message of the dialog; false when it ends the dialog.
    bool OnDialogMessage(UINT message, WPARAM wParam, CString text, int& result);

    platform::Process m_gui;
    std::unique_ptr<CDTSControllerWnd> m_dtsWindow;
    bool m_bRanMainDialog = false;
    // Why the instrument identifier could not be taken at start (its get's
    // text), for the run log once it is open; empty when it was taken or
    // was never assigned.
    CString m_strIdentifierProblem;
    bool m_bComInitialised = false;
    bool m_bExiting = false;
    bool m_bStopFinished = false;
    bool m_bThreadsOutlivedTheStop = false;
};
