#pragma once

// The numbering of the queued packet files: a file's number is every leading
// digit of its name, so numbers past 999,999 keep their order.
#include "platform/core/cstring.h"

#include <cstdint>
#include <string>

namespace uplink {

// The number a name begins with; 0 when it begins with no digit. Runs of
// digits too long for 64 bits read as the largest value.
std::uint64_t LeadingNumber(std::string_view name);

// The highest number among the names in the folder (a device path ending in
// "\") that are longer than six characters, and the name that holds it;
// 0 and an empty name when there is none.
struct QueueTop {
    std::uint64_t number = 0;
    CString name;
};
QueueTop HighestQueued(const CString& folder);

// The file (not folder) with the lowest positive number, the first listed on
// a tie; its name, or empty when there is none.
CString LowestQueuedFile(const CString& folder);

// The queue folder below a database path: trailing white space removed, a
// "\" added unless the path is empty or ends in one, then "DTSBuffer\".
CString QueueFolderOf(CString databasePath);

} // namespace uplink
