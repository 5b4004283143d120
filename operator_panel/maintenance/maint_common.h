#pragma once

// What every maintenance screen does around its requests: the maintenance
// right, one "CORE" request with its answer kept, the busy window, the
// failure reason put into a message, and answer numbers read with care.
#include <array>

#include "platform/core/cstring.h"
#include "platform/core/object.h"

class CDialog;
class CIntegerEdit;
class CWnd;

inline constexpr DWORD kMaintenanceRight = 0x400000;
// "perform system maintenace"
inline constexpr UINT kMaintenanceVerb = 2108;

// TRUE when the user holds the maintenance right; otherwise FALSE, after the
// right check's own message.
BOOL CheckMaintenanceRight();

struct MaintAnswer {
    int sent = 0;   // the request sender's return value
    int result = 0; // the command's result code
    CString error;
    std::array<CString, 5> out;
    bool Failed() const { return sent != 0 || result != 0; }
};

// One request ("CORE" unless named): the type and payload in (type 0 sends
// none), the answer's payload read into `payloadOut` when given.
MaintAnswer SendMaintRequest(LPCTSTR command, const std::array<CString, 5>& arguments, int payloadType = 0,
                             CObject* payloadIn = nullptr, CObject* payloadOut = nullptr,
                             LPCTSTR service = _T("CORE"));

// The device has no such record yet ("file not found"), as opposed to one
// it could not read.
bool IsRecordNotFound(const MaintAnswer& answer);

// The busy window with a text, and its end with the screen brought to the
// front again.
void ShowMaintBusy(const CString& text);
void HideMaintBusy(CWnd* screen);

// "\n\r" and the reason; an empty reason becomes the unexpected-error text
// when asked.
CString MaintReason(const CString& reason, bool unexpectedWhenEmpty = false);
// An error box: stop icon, on top of all windows.
void ShowMaintError(const CString& text);

// An answer's number read whole (optional sign, digits only, blanks around
// allowed) and within its range; false otherwise, `value` untouched.
bool ParseAnswerNumber(const CString& text, long long low, long long high, int& value);

// A text of the device shown as data: at most `limit` characters (then
// "..."), control characters made visible ("<CR>", "<LF>", "<0x1B>"); line
// breaks kept as such (each one "\r\n") when asked.
CString ShownAsData(const CString& text, int limit = 512, bool keepLineBreaks = false);

// An output shown as a pair of radio buttons: On checked and Off clear, or
// the reverse.
void ShowOutputPair(CWnd& page, UINT on, UINT off, bool isOn);
// The pair's state before a touch that checked one of its buttons.
bool OutputPairWasOn(CWnd& page, UINT on, UINT off, bool touchedOn);

// On opening: when the activity is refused, the screen's message with the
// reason at its "%s", and the screen ended; true then.
bool RefuseOpening(CDialog& screen, int activity, UINT format);

// A whole-number field: its keypad prompt, range, first value and
// focus-loss checks.
void SetUpIntegerEdit(CIntegerEdit& edit, UINT prompt, int minimum, int maximum, int initial, DWORD flags);
