#pragma once

// The two fixed codes of the panel's service functions: the administrative
// access code (desktop, administrative settings) and the service password
// (instrument log maintenance, system information). Neither is built into a
// program: the registry holds their hashes only, made when the flash store
// is laid out. Without a stored value every code is refused.
//
// Tries are braked in the process that checks them, for each code apart:
// after LoginThrottle::kFreeAttempts wrong tries in a row further tries are
// refused for a while, and a right code starts the count again.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

namespace service_codes {

enum class Code { AdminAccess, ServicePassword };

// The registry key (under the local machine) and the value of each code.
inline constexpr char kKey[] = "Software\\QXC\\QXCTOC\\ServiceCodes";
const char* ValueName(Code code);

enum class Stored { Kept, Made, Failed };
// Stores the hash of `plain` unless a value is stored already.
Stored StoreIfMissing(Code code, const CString& plain);

struct Verdict {
    bool accepted = false;
    // Non-zero when the try was refused unchecked: the time left, in ms.
    DWORD lockedOutMs = 0;
};
// Checks a typed code against the stored hash, exactly as typed; slow by
// design (one password hash check), so not on a thread that must stay lively.
Verdict Check(Code code, const CString& typed);

// Forgets the wrong tries of this process (the in-process tests run one
// panel after another).
void ResetTriesForTesting();

} // namespace service_codes
