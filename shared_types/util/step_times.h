#pragma once

// The platform time that each step of a sequence took, for the debug trace:
// where a start-up spends its time is read from one line per sequence.
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CStepTimes {
public:
    // The first step begins now.
    explicit CStepTimes(CString title);

    // The step that began with the previous one's end (or the construction)
    // ends now.
    void Step(LPCTSTR name);

    // "<title>: <step> <ms> ms, ...; <ms> ms in all\n".
    CString Text() const;

private:
    CString m_strTitle;
    DWORD m_dwStart;
    DWORD m_dwLast;
    std::vector<std::pair<CString, DWORD>> m_steps;
};
