#pragma once

// The checks the core runs before it starts a run. The checks themselves
// belong to the run context's start-up services, which install them here;
// until they do, nothing is checked.
#include <functional>

#include "platform/core/cstring.h"

class CCoreUtil {
public:
    // 0 passed; a negative code with the failed checks listed in `error`.
    static int CheckPreRunSanity(CString& error);
    using PreRunSanityCheck = std::function<int(CString& error)>;
    static void SetPreRunSanityCheck(PreRunSanityCheck check);

    CCoreUtil() = delete;
};
