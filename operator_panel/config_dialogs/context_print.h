#pragma once

// The print request of a screen: the device prints its page of the given
// type as it stores it (a screen's unsaved changes are not sent), after the
// device's guard of printing allowed it. Failures are told to the operator.
#include "platform/core/cstring.h"

class CWnd;

// TRUE when the device printed. `owner` is brought back to the front after
// the busy window; `variant` is the page's variant text (argument 2).
BOOL PrintStoredPage(CWnd* owner, int printType, const CString& variant = CString());
