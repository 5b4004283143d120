#pragma once

// The controls of the sequence editor page (template 297).
#include "platform/os/wintypes.h"

namespace sequence_ids {

enum : UINT {
    kNew = 1031,
    kOpen = 1027,
    kSave = 1028,
    kSaveAs = 1029,
    kDelete = 1030,
    kAddInsert = 1034,
    kRemove = 1071,
    kImport = 1035,
    kPrint = 1185,
    kHelp = 1186,
    kName = 1047,
    kCreatedBy = 1033,
    kModified = 1023,
    kGridPlace = 1017,
};

} // namespace sequence_ids
