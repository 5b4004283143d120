#pragma once

// Audit entries of the method, sequence and sample ID services. Each service
// decides by its own rules which levels write an entry and whether an empty
// reason still gets the reasons block; these helpers build and hand it over.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

namespace record_audit {

// The description followed by the reasons block ("\r\nReasons:\r\n<reason>").
CString WithReasons(const CString& description, const CString& reason);

// Hands an entry (the user, the instrument identifier and the description)
// to the audit log service when it is available. A failure to deliver leaves
// its text in `error` and never changes the caller's result.
void Write(const WCHAR* user, const CString& description, CString& error);

} // namespace record_audit
