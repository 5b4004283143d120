#pragma once

// OperatorPanel's application: the whole start-up (texts, device link,
// authentication, login, registration, preferences, reminders, keypad) ends
// in the main window, run modally; when it closes the program ends. Every
// failure before the main window shows its message and ends the program.
#include <string>
#include <vector>

#include "platform/core/cstring.h"

class COperatorPanelApp {
public:
    // The interface version the device's core must match.
    static constexpr int kInterfaceVersion = 84;

    // The arguments after the program's name.
    explicit COperatorPanelApp(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}

    // Always FALSE: the program ends when the start-up routine returns.
    BOOL InitInstance();
    int ExitInstance();
    // Loads PanelText (texts, dialogs, pictures); FALSE with 57755 in `error`.
    BOOL LoadResourceLibrary(CString& error);

    // Set by the login dialog; nothing reads it.
    static void SetUserValidationFlag(int flag);
    static int GetUserValidationFlag();
    // "StartStopMaintDataPolling" with `start` as its argument: 0, or -1
    // after showing why not.
    static int StartStopMaintDataPolling(BOOL start);
    // Whether the last InitInstance ran the main window.
    bool RanMainWindow() const { return m_ranMainWindow; }

private:
    // Shows a start-up failure and leaves the start-up.
    BOOL Fail(const CString& text, UINT type);
    BOOL StartUp();

    std::vector<std::string> m_arguments;
    bool m_ranMainWindow = false;
    bool m_comInitialised = false;
};
