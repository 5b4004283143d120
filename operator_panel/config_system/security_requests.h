#pragma once

// What the login, access and security screens share around their requests:
// sending one behind a busy text, the reason line of a failure, and their
// message boxes.
#include <array>

#include "platform/core/cstring.h"
#include "platform/core/object.h"

class CWnd;

struct DeviceAnswer {
    bool sent = false;
    int result = 0;
    CString error;
    std::array<CString, 5> out;
    // The request went through and the device's result is not negative.
    bool Succeeded() const { return sent && result >= 0; }
};

struct DeviceRequest {
    LPCTSTR service = _T("CORE");
    LPCTSTR command = nullptr;
    int payloadType = 0;
    std::array<CString, 5> args;
    CObject* payloadIn = nullptr;
    CObject* payloadOut = nullptr;
};

// Shows the busy text, sends, hides the busy window.
DeviceAnswer SendBehindBusy(UINT busyText, const DeviceRequest& request);
// "\n\r" and the device's text, or the unexpected-error text without one.
CString ReasonLine(const CString& error);
// The string-table format filled with one or two texts.
CString FormatText(UINT formatId, const CString& first);
CString FormatText(UINT formatId, const CString& first, const CString& second);
void ShowStop(const CString& text);
// Prints a report of the records the device holds (the activity asked
// first), then brings the dialog back to the front; a refusal or failure is
// shown.
void PrintContextReport(CWnd& dialog, LPCTSTR report, const CString& name);
void ShowNotice(const CString& text);
