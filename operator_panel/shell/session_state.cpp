/*
 * Holds the panel's session in file-level variables and runs the checks and device requests that
 * build on it. The texts share one mutex, while the numbers and window pointers are separate
 * atomics. The device status exists twice: PublishStatus fills a locked latest record, and
 * TakeLatestStatus copies it out into a record of the caller's, such as the unlocked global one.
 * The rights and running-sequence checks only read this state, whereas ValidateUser and
 * ShutDownDevice send a request behind the busy window. ResetSessionState has to run between two
 * panels in one process, or the cached help folder and the last status carry over.
 */
#include "operator_panel/shell/session_state.h"

#include <atomic>
#include <mutex>
#include <string>

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/help_window.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/core/number_parse.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"
#include "shared_types/status/activity_controller.h"

namespace {

using panel_text::Text;

// The texts of the session, guarded together; the numbers are words of their own.
struct Texts {
    CString instrumentId;
    CString userId;
    // Empty doubles as "not built yet" for GetHelpFolder.
    CString helpFolder;
};

std::mutex g_textsLock;
Texts g_texts;
// Each of these is atomic by itself only. A thread that reads two of them, such as the user type
// and the rights, can get one from before a login and one from after it.
std::atomic<int> g_oxidationMode{0};
std::atomic<BOOL> g_solidsModule{FALSE};
std::atomic<int> g_skateOkapi{0};
std::atomic<int> g_userType{0};
std::atomic<DWORD> g_rights{0};
std::atomic<int> g_auditLevel{0};
std::atomic<DWORD> g_auditMask{0};
// Kept as a handle, not as a CWnd pointer, so GetPanelMainWindow looks the window object up anew
// on each call.
std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<CHelpWnd*> g_helpWindow{nullptr};

// Any other mode, including the initial 0, adds nothing, so the paths built with it then name the
// common folder.
CString ModeSuffix(int mode) {
    return mode == OXIDATION_MODE_WET_CHEMISTRY ? CString(_T("\\W"))
           : mode == OXIDATION_MODE_COMBUSTION  ? CString(_T("\\C"))
                                                : CString();
}

void StopBox(const CString& text) {
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

} // namespace

int GetDeviceOxidationMode() {
    return g_oxidationMode;
}
void SetDeviceOxidationMode(int mode) {
    g_oxidationMode = mode;
}
CString GetAuthenticatedInstrumentId() {
    std::lock_guard held(g_textsLock);
    return g_texts.instrumentId;
}
void SetAuthenticatedInstrumentId(CString id) {
    std::lock_guard held(g_textsLock);
    g_texts.instrumentId = id;
}
BOOL IsSolidsModuleInstalled() {
    return g_solidsModule;
}
void SetSolidsModuleInstalled(BOOL installed) {
    g_solidsModule = installed ? TRUE : FALSE;
}
int IsSkateOkapiDetectorPresent() {
    return g_skateOkapi;
}
void SetSkateOkapiDetectorPresent(int present) {
    g_skateOkapi = present;
}

CString GetCurrentUserId() {
    std::lock_guard held(g_textsLock);
    return g_texts.userId;
}
void SetCurrentUserId(CString id) {
    {
        // The lock ends before the label is updated: std::mutex is not recursive, so label code
        // that calls GetCurrentUserId under it would deadlock.
        std::lock_guard held(g_textsLock);
        g_texts.userId = id;
    }
    if (auto* main = dynamic_cast<COperatorPanelDlg*>(GetPanelMainWindow()); main != nullptr) {
        main->UpdateUserLabel();
    }
}
int GetCurrentUserType() {
    return g_userType;
}
void SetCurrentUserType(int type) {
    g_userType = type;
}
DWORD GetCurrentUserRights() {
    return g_rights;
}
void SetCurrentUserRights(DWORD rights) {
    g_rights = rights;
}

int GetAuditLevel() {
    return g_auditLevel;
}
void SetAuditLevel(int level) {
    g_auditLevel = level;
}
DWORD GetAuditOperationMask() {
    return g_auditMask;
}
void SetAuditOperationMask(DWORD mask) {
    g_auditMask = mask;
}

CWnd* GetPanelMainWindow() {
    return CWnd::FromHandle(g_mainWindow);
}
void SetPanelMainWindow(CWnd* window) {
    g_mainWindow = window != nullptr ? window->GetSafeHwnd() : nullptr;
}
CHelpWnd* GetHelpWindow() {
    return g_helpWindow;
}
void SetHelpWindow(CHelpWnd* window) {
    g_helpWindow = window;
}

CTOCStatusStruct& GetGlobalStatus() {
    static CTOCStatusStruct status;
    return status;
}

namespace {
std::mutex g_latestLock;
// Hands out a reference, so the caller must hold g_latestLock for as long as it uses the record.
CTOCStatusStruct& Latest() {
    static CTOCStatusStruct latest;
    return latest;
}
} // namespace

namespace {
// A record's copy leaves the CRDS blocks behind; they move with their accessors.
void CopyWithCrdsBlocks(CTOCStatusStruct& to, const CTOCStatusStruct& from) {
    to = from;
    RingdownUIStatusStruct ui;
    from.GetRingdownUIStruct(ui);
    to.SetRingdownUIStruct(ui);
    RingdownCRDSStatusStruct crds;
    from.GetRingdownCRDSStruct(crds);
    to.SetRingdownCRDSStruct(crds);
}
} // namespace

void PublishStatus(const CTOCStatusStruct& record) {
    std::lock_guard held(g_latestLock);
    CopyWithCrdsBlocks(Latest(), record);
}

// A plain copy, which does not bring the CRDS blocks along; use TakeLatestStatus where they are
// needed.
CTOCStatusStruct LatestStatus() {
    std::lock_guard held(g_latestLock);
    return Latest();
}

// The lock covers only the latest record. `into` is the caller's to protect, which for the global
// record means calling this on the GUI thread.
void TakeLatestStatus(CTOCStatusStruct& into) {
    std::lock_guard held(g_latestLock);
    CopyWithCrdsBlocks(into, Latest());
}

BOOL IsUserNoticeEnabled() {
    return GetGlobalStatus().IsUserNoticeEnabled();
}

CString GetHelpFolder() {
    std::lock_guard held(g_textsLock);
    // The mode is read once, here, so it must be set before the first call: a folder built in mode
    // 0 stays without a suffix until ResetSessionState clears it. Reading the mode under the lock
    // is harmless because it is an atomic and takes no lock itself.
    if (g_texts.helpFolder.IsEmpty()) {
        g_texts.helpFolder =
            CString(_T("\\NAND_Flash\\qxctoc\\HelpFiles")) + ModeSuffix(GetDeviceOxidationMode());
    }
    return g_texts.helpFolder;
}

BOOL CheckUserRight(DWORD rightBit, BOOL showMessage, UINT verbId) {
    // One common bit is enough. With rights 0x5, a rightBit of 0x4 passes and 0x2 is refused; a
    // mask of several bits passes if the user holds any of them.
    if ((GetCurrentUserRights() & rightBit) != 0) {
        return TRUE;
    }
    if (showMessage) {
        const CString verb = verbId == static_cast<UINT>(-1) ? CString() : Text(verbId);
        CString text;
        if (verb.IsEmpty()) {
            text = Text(panel_text::kNotAuthorized);
        } else {
            text.Format(Text(panel_text::kNotAuthorizedTo).GetString(), verb);
        }
        StopBox(text);
    }
    return FALSE;
}

// Judged on what RefreshStatusBar last gave the activity controller, so the answer is as old as
// the last packet handled there.
int CanPerformActivity(int activity, CString& reason) {
    return CActivityController::GetInstance()->CanPerformOperation(
        static_cast<CActivityController::ACTIVITY_MASK>(activity), reason);
}

BOOL CheckNotRunning(int, BOOL showMessage) {
    // Every mode but 0 refuses, so a paused sequence (2) blocks as a running one (1) does. It
    // reads the unlocked global record and therefore belongs on the GUI thread.
    if (GetGlobalStatus().GetOperationalMode() == 0) {
        return TRUE;
    }
    if (showMessage) {
        StopBox(Text(panel_text::kRunningSequence));
    }
    return FALSE;
}

int ValidateUser(int userType, CString userId, CString password, int& rights, int& flagA, int& flagB,
                 CString& error) {
    ShowBusyDialog(panel_text::kValidatingUser, FALSE);
    int result = 0;
    CString out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(
        _T("CORE"), userType == 1 ? _T("ValidateLocalUser") : _T("ValidateGlobalUser"), 0, userId, password,
        CString(), CString(), CString(), nullptr, nullptr, result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // A reason of blanks only becomes empty here and so gets the general text below.
    error.Trim();
    // Only success logs in: a positive code is a refusal too (the RSX PC's
    // own for a global user), whatever rights come with it.
    if (sent != 0 || result != 0) {
        if (error.IsEmpty()) {
            error = Text(panel_text::kUnexpectedError);
        }
        return -1;
    }
    // The mask is an unsigned decimal within 32 bits: anything else is a
    // fault of the answer, never a set of rights.
    const std::string text = out1.ToUtf8();
    // The order of the tests matters: the length and digit checks come first so that std::stoull
    // cannot throw. "4294967295" passes, "4294967296" has ten digits too but fails the range test,
    // and "-1" fails on its sign.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoull(text) > 0xFFFFFFFFull) {
        error = Text(panel_text::kUnexpectedError);
        return -1;
    }
    if (!error.IsEmpty()) {
        AfxMessageBox(error, MB_ICONINFORMATION);
    }
    // A mask with the top bit set turns negative in the int and regains its bits when cast back to
    // DWORD. The outputs are written only here, so a failed validation leaves the caller's rights
    // and flags as they were.
    rights = static_cast<int>(static_cast<DWORD>(std::stoull(text)));
    flagA = 0;
    flagB = 0;
    return 0;
}

int ShutDownDevice() {
    ShowBusyDialog(panel_text::kShuttingDown, FALSE);
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("ShutDown"), 0, CString(), CString(),
                                                   CString(), CString(), CString(), nullptr, nullptr, result,
                                                   error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // Unlike in ValidateUser, a positive result counts as accepted here; the error text is
    // dropped.
    return sent == 0 && result >= 0 ? 0 : -1;
}

BOOL ShowHelp(CString page, CString) {
    const CString folder = GetHelpFolder();
    CHelpWnd* help = GetHelpWindow();
    CWnd* main = GetPanelMainWindow();
    if (folder.IsEmpty() || help == nullptr || main == nullptr) {
        return FALSE;
    }
    // Folder and page are set before the message is posted, because the main window handles it
    // later, after this function may have returned.
    help->SetHelpFolder(folder);
    help->SetHelpPage(page);
    main->PostMessage(SHOW_HELP, 1, 0);
    return TRUE;
}

int WriteExceptionLog(CString procedureName, CString exceptionName) {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString text;
    text.Format(
        _T("%s \n\t{ThreadID - [%08x]} : Encountered Exception at around %s\n\n"), procedureName,
        static_cast<unsigned>(platform::CurrentThreadId()),
        TOCGenUtil::FormatDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond));
    CString path = CString(_T("\\NAND_Flash\\qxctoc\\Database")) + ModeSuffix(GetDeviceOxidationMode());
    // Uses the same time reading as the text inside, so name and content agree. The name is exact
    // to the second: a second exception of the same name within that second replaces the first
    // file.
    path.AppendFormat(_T("\\%s-%04d%02d%02d%02d%02d%02d.txt"), exceptionName, now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond);
    const std::string bytes = text.ToUtf8();
    platform::File file;
    // A failed open or write just leaves no complete file; the caller gets 0 either way.
    if (file.Open(path.ToUtf8(), platform::FileAccess::Write, platform::FileShare::DenyNone,
                  platform::FileCreation::CreateAlways) &&
        file.Write(bytes.data(), bytes.size())) {
        file.Close();
    }
    return 0;
}

void ResetSessionState() {
    {
        std::lock_guard held(g_textsLock);
        // Also drops the cached help folder, so the next panel builds it for its own oxidation
        // mode.
        g_texts = Texts();
    }
    g_oxidationMode = 0;
    g_solidsModule = FALSE;
    g_skateOkapi = 0;
    g_userType = 0;
    g_rights = 0;
    g_auditLevel = 0;
    g_auditMask = 0;
    SetKeypadWindow(nullptr);
    SetKeypadEnabled(FALSE);
    g_mainWindow = nullptr;
    g_helpWindow = nullptr;
    ResetDeviceStatus();
}

void ResetDeviceStatus() {
    GetGlobalStatus() = CTOCStatusStruct();
    // Both records are reset; otherwise the next TakeLatestStatus would bring the old device's
    // values back.
    PublishStatus(CTOCStatusStruct());
}
