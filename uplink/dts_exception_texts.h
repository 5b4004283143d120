#pragma once

// The reason texts of file and archive exceptions in the sender's messages,
// and which file failures are worth another attempt.
#include "platform/core/cstring.h"

namespace uplink {

// The text of the cause; empty for a cause outside the table.
CString getExceptionString(int cause, int isFileException);

// True for the file-exception causes that may pass (too many open files,
// access denied, directory full, bad seek, hard I/O, sharing and lock
// violations, disk full, end of file).
bool retryRequired(int cause);

} // namespace uplink
