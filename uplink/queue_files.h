#pragma once

// The numbering of the queued packet files: a file's number is every leading
// digit of its name, so numbers past 999,999 keep their order.
#include "platform/core/cstring.h"

#include <cstdint>
#include <deque>
#include <mutex>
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

// The queued files (not folders) with a positive number, lowest first (the
// first listed first on a tie), for the sender: the folder is listed once
// and the order then kept in memory, as the write side keeps its highest
// number, so that a long queue costs nothing per packet. The folder is
// listed again whenever the kept files have all gone (sent, moved aside or
// removed); the write side numbers new files above every queued one, so they
// come after the kept ones in any case. Safe to call from any thread.
class QueueOrder {
public:
    // The name of the lowest queued file of the folder (a device path ending
    // in "\"), or empty when there is none.
    CString Lowest(const CString& folder);
    // The next call lists the folder again.
    void Forget();

private:
    std::mutex m_lock;
    CString m_folder;
    // Names, lowest number first.
    std::deque<std::string> m_names;
};

// The queue folder below a database path: trailing white space removed, a
// "\" added unless the path is empty or ends in one, then "DTSBuffer\".
CString QueueFolderOf(CString databasePath);

} // namespace uplink
