#pragma once

// Copies and removals of single files for the maintenance file chores. Only
// the two calls that move rotated logs to the storage card exist so far.
#include "platform/core/cstring.h"

class CFileCleanupHandler {
public:
    // Copies one file, creating the destination's folders; non-zero on
    // success. Progress counting is not supported (pass 0).
    static int CopyFileToDestination(CString source, CString destination, int countProgress);
    // Deletes one file (a missing file counts as deleted); non-zero on success.
    static int RemoveOneFile(CString file, int countProgress, int reserved);
};
