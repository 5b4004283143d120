#pragma once

// Small static chores of the uplink: texts by number, and the numeric and
// dotted-address checks of the transfer settings.
#include "platform/core/cstring.h"

class CDTSHelper {
public:
    CDTSHelper() = default;
    CDTSHelper(const CDTSHelper&) = default;
    CDTSHelper& operator=(const CDTSHelper&) = default;
    virtual ~CDTSHelper() = default;

    // The host program's text of that number; empty when there is none.
    static CString LoadStringW(UINT id);
    // 1 for an optional leading '-', then digits with at most one '.' that is
    // followed by at least one digit (the empty text counts); else 0.
    static int IsNumeric(CString text);
    // 0 valid, -1 empty, -2 bad format, -3 a part above 255.
    static int ValidateIPAddress(CString text);
};
