#pragma once

// The panel's process-wide session: what the device reported when the panel
// authenticated, who is logged in with which rights, the audit policy of the
// last life-line packet, the help window, the main window, and
// the global status record that the life-line poller feeds. Written on
// the GUI thread, read from any thread: every item is copied in or out whole.
//
// Beside it, the helpers every screen uses around its requests: the rights
// check, the activity and running-sequence guards, user validation, device
// shut-down, the help request and the exception file of a GUI thread.
#include "platform/core/cstring.h"
#include "platform/ui/handles.h"
#include "shared_types/status/status_struct.h"

class CWnd;
class CHelpWnd;

// Values reported at authentication.
int GetDeviceOxidationMode();
void SetDeviceOxidationMode(int mode);
CString GetAuthenticatedInstrumentId();
void SetAuthenticatedInstrumentId(CString id);
BOOL IsSolidsModuleInstalled();
void SetSolidsModuleInstalled(BOOL installed);
int IsSkateOkapiDetectorPresent();
void SetSkateOkapiDetectorPresent(int present);

// The logged-in user. SetCurrentUserId also shows the id in the main window.
CString GetCurrentUserId();
void SetCurrentUserId(CString id);
int GetCurrentUserType();
void SetCurrentUserType(int type);
DWORD GetCurrentUserRights();
void SetCurrentUserRights(DWORD rights);

// The audit policy of the last life-line packet.
int GetAuditLevel();
void SetAuditLevel(int level);
DWORD GetAuditOperationMask();
void SetAuditOperationMask(DWORD mask);

// The main window (null before it runs) and the one help window.
CWnd* GetPanelMainWindow();
void SetPanelMainWindow(CWnd* window);
CHelpWnd* GetHelpWindow();
void SetHelpWindow(CHelpWnd* window);

// The global status record of the last life-line packet the main window
// took in: the GUI thread's own, read by every screen without a lock.
CTOCStatusStruct& GetGlobalStatus();
// The poller's side: it publishes each record whole, and the main window
// takes the latest in when the packet message arrives, so that no screen
// ever reads a record half replaced.
void PublishStatus(const CTOCStatusStruct& record);
CTOCStatusStruct LatestStatus();
// The latest record into `into`, its CRDS blocks included.
void TakeLatestStatus(CTOCStatusStruct& into);
BOOL IsUserNoticeEnabled();

// "\NAND_Flash\qxctoc\HelpFiles" with "\W" in oxidation mode 1, "\C" in 2;
// built on first use.
CString GetHelpFolder();

// TRUE when the user holds the right. Otherwise FALSE, after 2087 (verb -1 or
// a verb without text) or 2088 with the verb when asked.
BOOL CheckUserRight(DWORD rightBit, BOOL showMessage, UINT verbId);
// Non-zero when the activity is refused; `reason` then holds the text.
int CanPerformActivity(int activity, CString& reason);
// TRUE while no sequence runs; otherwise FALSE after 2045 when asked.
BOOL CheckNotRunning(int unused, BOOL showMessage);
// Validates a local (1) or global user with the device: 0 with the rights
// (and both flags cleared), -1 with the reason in `error` (1587 when the
// device gave none). Shows a text the device returned with a success.
int ValidateUser(int userType, CString userId, CString password, int& rights, int& flagA, int& flagB,
                 CString& error);
// "ShutDown" behind busy text 1922: 0 when the device took it, else -1.
int ShutDownDevice();
// Hands the page to the help window and asks the main window to show it;
// FALSE without a help folder.
BOOL ShowHelp(CString page, CString title);
// Leaves an exception file of a GUI thread in the database folder of the
// oxidation mode; 0.
int WriteExceptionLog(CString procedureName, CString exceptionName);

// Every item back to its value at process start (the in-process tests run
// one panel after another).
void ResetSessionState();
// The device's status as it is before its first packet.
void ResetDeviceStatus();
