#pragma once

// The existence checks of the log services. They keep no state: the start-up
// validator records the last path it checked in shared statics, which the
// services' threads would race on.
#include "platform/core/cstring.h"
#include "shared_types/util/toc_gen_util.h"

// Nonzero when the path (a trailing backslash allowed) is not a folder.
inline int FolderMissing(const CString& path) {
    return TOCGenUtil::ValidateFolderExistence(path);
}
