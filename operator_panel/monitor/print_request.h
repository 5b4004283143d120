#pragma once

// The print request of the monitor's pages and the configuration dialogs:
// the printing activity guard, then "PerformContextPrinting" with the page's
// report code, a variant text and the two display-unit preferences, behind
// the busy window; a refusal or failure is told with its reason.
#include "platform/core/cstring.h"

class CWnd;

// The whole request, guard first. TRUE when the device printed.
BOOL PrintPage(CWnd* page, int printType, const CString& variant);
// The request without the guard (a page that guards in its own order).
BOOL SendPrintRequest(CWnd* page, int printType, const CString& variant);
// "Unable to print" with the reason (the unexpected-error text when empty).
void ShowPrintFailure(const CString& reason);
