#pragma once

// Message boxes with the original platform's flags, from any thread. The box
// is a window on the GUI thread; a box asked for by another thread blocks
// only that thread. Tests record every box and answer it by script.
#include "platform/core/cstring.h"
#include "platform/ui/handles.h"

#include <functional>
#include <optional>
#include <vector>

class CWnd;

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

namespace platform::ui {

struct MessageBoxRecord {
    CString text;
    CString caption;
    UINT type = 0;
    DWORD threadId = 0; // the thread that asked
};

// The buttons of a box type, as results (IDOK, IDYES, ...), in order.
std::vector<int> MessageBoxButtons(UINT type);

// Called on the GUI thread while a box is shown, again and again until it
// gives an answer; the answer must be one of the box's buttons (else the box
// goes on waiting). Null (the default): boxes wait for the user.
using MessageBoxScript = std::function<std::optional<int>(const MessageBoxRecord& box)>;
void SetMessageBoxScript(MessageBoxScript script);

// Called with every box as it is asked for, on the asking thread: a program
// copies its boxes to its debug output. Null (the default): nothing.
using MessageBoxEcho = std::function<void(const MessageBoxRecord& box)>;
void SetMessageBoxEcho(MessageBoxEcho echo);

// Every box shown since the last ClearMessageBoxLog, oldest first.
std::vector<MessageBoxRecord> MessageBoxLog();
void ClearMessageBoxLog();
// The boxes asked for (and logged) whose callers have not had their answer
// yet: a caller's work after its box goes on once this has fallen.
int UnansweredMessageBoxes();

// Shows the box modally and returns the button chosen. The box holds its
// owner (null: none) as a modal dialog does (modal_windows.h); without a
// caption it bears the system's title.
int ShowMessageBox(CWnd* owner, LPCTSTR text, LPCTSTR caption, UINT type);

// The beeps sounded by MessageBeep so far in the process.
int MessageBeepCount();

} // namespace platform::ui

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// A box of the program: owned by the modal window that runs (the main
// window, or a dialog over it), from any thread.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// The sound of a kind of message (MB_ICONEXCLAMATION, ...): the system's beep.
BOOL MessageBeep(UINT type);
