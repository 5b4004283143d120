/*
 * Takes the panel from launch to its main window and down again. InitInstance prepares messages,
 * library and resource module; StartUp then connects, authenticates the device, logs a user in and
 * registers them, each step relying on what the one before it stored. Requests in these steps go
 * through Ask, and most failures leave through Fail, which shows the text and ends the start-up.
 * StartUp returns with COM, the link and the keypad still in place, so ExitInstance has to follow
 * InitInstance whichever way it ended.
 */
#include "operator_panel/shell/operator_panel_app.h"

#include <atomic>

#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/command_line.h"
#include "operator_panel/shell/help_window.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/shell/user_preferences.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/splash.h"
#include "platform/com/apartment.h"
#include "platform/core/number_parse.h"
#include "platform/os/module.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/message_box.h"

#include <filesystem>

namespace {

using panel_text::Text;

// Shown before PanelText is loaded (or when it cannot be).
const TCHAR* const kSocketsFailedText = _T("[E.02.0001] Windows sockets initialization failed.");
const TCHAR* const kNoResourceLibraryText =
    _T("[E.03.0491] The Device could not be started.\nReason(s):\nUnable to find the resource library.");
const TCHAR* const kClientName = _T("OperatorPanel");
constexpr UINT kInvalidOxidationMode = 1923;

std::atomic<int> g_validationFlag{0};

// One request's outcome at two levels: `sent` tells whether the exchange worked, `result` is the
// device's own code. Failed() takes any nonzero value as failure, so sent 0 with result 2 has
// failed. What each `out` slot means depends on the command.
struct Answer {
    int sent = 0;
    int result = 0;
    CString error;
    CString out[5];
    bool Failed() const { return sent != 0 || result != 0; }
};

Answer Ask(LPCTSTR command, const CString& key1, const CString& key2, const CString& key3) {
    Answer answer;
    answer.sent = CUICommunication::SendRequest(
        _T("CORE"), command, 0, key1, key2, key3, CString(), CString(), nullptr, nullptr, answer.result,
        answer.error, answer.out[0], answer.out[1], answer.out[2], answer.out[3], answer.out[4]);
    return answer;
}

// The text of `formatId` is itself the format string, so it must hold exactly one string
// placeholder, which takes the separator and the reason.
CString WithReason(UINT formatId, const CString& reason) {
    CString text;
    text.Format(Text(formatId).GetString(), Text(panel_text::kSeparator) + reason);
    return text;
}

} // namespace

void COperatorPanelApp::SetUserValidationFlag(int flag) {
    g_validationFlag = flag;
}

int COperatorPanelApp::GetUserValidationFlag() {
    return g_validationFlag;
}

BOOL COperatorPanelApp::LoadResourceLibrary(CString& error) {
    static platform::Module module;
    if (TOCGenUtil::SetResourceModule("panel_text") != 0) {
        error = kNoResourceLibraryText;
        return FALSE;
    }
    // The dialogs and pictures live beside the texts; the module stays loaded.
    module = platform::Module::Load("panel_text");
    const auto table = module.GetProc<const DialogTemplate*(std::size_t*)>(QXCTOC_DIALOG_TABLE_SYMBOL);
    // A module without the dialog table counts as a missing library, even though its texts have
    // been set by then.
    if (table == nullptr) {
        error = kNoResourceLibraryText;
        return FALSE;
    }
    platform::ui::AddDialogTemplates(table);
    // The pictures are looked for in a folder named panel_text next to the module file: a module
    // in /a/b gives /a/b/panel_text.
    platform::ui::SetBitmapResourceFolder(
        (std::filesystem::path(module.FilePath()).parent_path() / "panel_text").string());
    return TRUE;
}

// The busy window goes before the box opens, the splash only once the box is answered. The result
// is FALSE so that StartUp can leave with `return Fail(...)`.
BOOL COperatorPanelApp::Fail(const CString& text, UINT type) {
    HideBusyDialog();
    AfxMessageBox(text, type);
    CloseSplash();
    return FALSE;
}

BOOL COperatorPanelApp::InitInstance() {
    m_ranMainWindow = false;
    RegisterPanelMessages();
    SetBusyStartupFlag(TRUE);
    if (TOCGenUtil::InitializeLibrary() != 0) {
        AfxMessageBox(kSocketsFailedText, MB_ICONSTOP);
        return FALSE;
    }
    CString error;
    if (!LoadResourceLibrary(error)) {
        AfxMessageBox(error, MB_TOPMOST);
        return FALSE;
    }
    return StartUp();
}

BOOL COperatorPanelApp::StartUp() {
    ShowBusyDialog(panel_text::kInitializing, TRUE);
    // Remembered so that ExitInstance calls CoUninitialize only to match a CoInitializeEx that
    // succeeded; S_FALSE counts as success and needs the matching call too.
    m_comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    EnableSplash(true);
    ShowSplash(0, 0, nullptr);
    CPanelCommandLineInfo commandLine;
    commandLine.ParseCommandLine(m_arguments);
    // The trim works on a copy, so a name of blanks alone is refused like a missing one while the
    // parsed value stays as it was.
    if (CString(commandLine.m_strConnectionName).Trim().IsEmpty()) {
        return Fail(Text(panel_text::kNoConnectionName), MB_ICONSTOP);
    }
    USHORT registryCommand = 0, registryLifeLine = 0;
    ReadPortsFromRegistry(registryCommand, registryLifeLine);
    ShowBusyDialog(panel_text::kAttemptingToConnect, FALSE);
    // A local start takes both ports from the command line and the loopback address; otherwise the
    // ports come from the registry and no host is given.
    const bool local = commandLine.m_nLocal != 0;
    const CString host = local ? CString(_T("127.0.0.1")) : CString();
    const auto commandPort = static_cast<USHORT>(local ? commandLine.m_nCommandPort : registryCommand);
    const auto lifeLinePort = static_cast<USHORT>(local ? commandLine.m_nLifeLinePort : registryLifeLine);
    CString message;
    if (CUICommunication::Connect(kClientName, local ? TRUE : FALSE, host, commandPort, lifeLinePort,
                                  message) < 0) {
        return Fail(message, MB_ICONSTOP);
    }

    CString version;
    version.Format(_T("%d"), kInterfaceVersion);
    Answer answer = Ask(_T("AuthenticateDevice"), GetAuthenticatedInstrumentId(), _T("0"), version);
    if (answer.Failed()) {
        return Fail(WithReason(panel_text::kAuthenticationFailed, answer.error), MB_ICONSTOP);
    }
    // The request can succeed and still report a version mismatch here. _wtoi gives 0 for text
    // that does not begin with a number, so such an answer is refused as well.
    if (_wtoi(answer.out[2]) == 0) {
        CString text;
        text.Format(Text(panel_text::kAuthenticationFailed).GetString(),
                    Text(panel_text::kInconsistentVersion));
        return Fail(text, MB_ICONSTOP);
    }
    const int mode = _wtoi(answer.out[0]);
    // Both ends of the range are valid modes. The check comes before the setters below, so a
    // refused device leaves no module, detector or instrument id behind in the session.
    if (mode < OXIDATION_MODE_WET_CHEMISTRY || mode > OXIDATION_MODE_SOLIDS) {
        return Fail(WithReason(panel_text::kAuthenticationFailed, Text(kInvalidOxidationMode)), MB_ICONSTOP);
    }
    SetSolidsModuleInstalled(_wtoi(answer.out[3]) != 0);
    SetSkateOkapiDetectorPresent(_wtoi(answer.out[4]));
    SetAuthenticatedInstrumentId(answer.out[1]);
    HideBusyDialog();
    SetDeviceOxidationMode(mode);

    CUserLoginDlg login;
    if (login.DoModal() != IDOK) {
        // Cancel, and any other way out of the login, ends the start-up.
        CloseSplash();
        return FALSE;
    }
    // The user's id, rights and type are stored before the registration, the preferences and the
    // main window, which come after the login.
    SetCurrentUserId(login.GetUserID());
    SetCurrentUserRights(login.GetUserRights());
    SetCurrentUserType(login.GetUserType());
    CUICommunication::SetClientName(login.GetUserID());
    ShowBusyDialog(panel_text::kInitializing, TRUE);
    CString type;
    type.Format(_T("%d"), login.GetUserType());
    answer = Ask(_T("RegisterUser"), login.GetUserID(), type, CString());
    if (answer.Failed()) {
        return Fail(WithReason(panel_text::kRegistrationFailed, answer.error), MB_ICONSTOP);
    }
    answer = Ask(_T("GetReplNumberForCRDS"), GetAuthenticatedInstrumentId(), _T("0"), version);
    if (answer.Failed()) {
        return Fail(WithReason(panel_text::kAuthenticationFailed, answer.error), MB_ICONSTOP);
    }
    LoadUserPreferences();
    // Each reminder ends itself while opening when the device reports nothing due, so the start-up
    // then runs on without waiting for the user.
    CCalibReminderDlg(nullptr).DoModal();
    CReagentReminderDlg(nullptr).DoModal();
    // No local owner holds the keypad: SetKeypadWindow keeps the pointer for the session and
    // ExitInstance deletes it.
    auto* keypad = new CKeyPadDlg();
    SetKeypadWindow(keypad);
    keypad->CreateKeyPad(nullptr);
    SetKeypadEnabled(TRUE);
    GetHelpFolder();

    COperatorPanelDlg mainWindow;
    m_ranMainWindow = true;
    if (mainWindow.DoModal() == IDCANCEL) {
        CloseSplash();
    }
    // mainWindow is destroyed when this function returns, so the shared pointer to it is cleared
    // first.
    SetPanelMainWindow(nullptr);
    return FALSE;
}

// Also runs after a start-up that stopped halfway, so the keypad, COM and the help window are each
// tested before they are released.
int COperatorPanelApp::ExitInstance() {
    SetKeypadEnabled(FALSE);
    if (CKeyPadDlg* keypad = GetKeypadWindow(); keypad != nullptr) {
        // The shared pointer is cleared before the delete, so nothing that runs during the
        // destruction can pick up the dying window.
        SetKeypadWindow(nullptr);
        delete keypad;
    }
    // The poller lets go of the life line before the link closes it.
    CTOCUILifeLineDataPoller::Stop();
    CUICommunication::Disconnect();
    // Clearing the flag keeps a second call from uninitialising COM twice.
    if (m_comInitialised) {
        CoUninitialize();
        m_comInitialised = false;
    }
    CUICommunication::StopCOMThread();
    EndBusyDialog();
    if (CHelpWnd* help = GetHelpWindow(); help != nullptr) {
        SetHelpWindow(nullptr);
        delete help;
    }
    return 0;
}

int COperatorPanelApp::StartStopMaintDataPolling(BOOL start) {
    CString argument;
    // The flag travels as text: TRUE is sent as "1", FALSE as "0".
    argument.Format(_T("%d"), start);
    Answer answer;
    try {
        answer = Ask(_T("StartStopMaintDataPolling"), argument, CString(), CString());
    } catch (...) {
        AfxMessageBox(Text(panel_text::kUnexpectedError));
        return -1;
    }
    if (!answer.Failed()) {
        // Failed() was false, so `sent` is 0 here.
        return answer.sent;
    }
    CString text = answer.error;
    // Only result -15 gets the "Error: " prefix, and the general text if the device sent none;
    // other failures show the device's text as it came.
    if (answer.result == -15) {
        text = _T("Error: ") + Text(panel_text::kSeparator) +
               (answer.error.IsEmpty() ? Text(panel_text::kUnexpectedError) : answer.error);
    }
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
    return -1;
}
