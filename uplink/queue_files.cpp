#include "uplink/queue_files.h"

#include "platform/os/directory.h"

#include <limits>

namespace uplink {

namespace {

// Names up to this long are not queue files (the numbered names are longer).
constexpr std::size_t kShortestCountedName = 7;

std::vector<platform::FindData> ListQueue(const CString& folder) {
    return platform::FindFiles((folder + _T("*.*")).ToUtf8());
}

} // namespace

std::uint64_t LeadingNumber(std::string_view name) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t number = 0;
    for (const char ch : name) {
        if (ch < '0' || ch > '9') {
            break;
        }
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
    }
    return number;
}

QueueTop HighestQueued(const CString& folder) {
    QueueTop top;
    for (const platform::FindData& entry : ListQueue(folder)) {
        if (entry.name.size() < kShortestCountedName) {
            continue;
        }
        if (const std::uint64_t number = LeadingNumber(entry.name); number > top.number) {
            top.number = number;
            top.name = CString(entry.name);
        }
    }
    return top;
}

CString LowestQueuedFile(const CString& folder) {
    std::uint64_t lowest = 0;
    std::string name;
    for (const platform::FindData& entry : ListQueue(folder)) {
        if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const std::uint64_t number = LeadingNumber(entry.name);
        if (number > 0 && (lowest == 0 || number < lowest)) {
            lowest = number;
            name = entry.name;
        }
    }
    return CString(name);
}

CString QueueFolderOf(CString databasePath) {
    databasePath.TrimRight();
    if (!databasePath.IsEmpty() && databasePath.Right(1) != _T("\\")) {
        databasePath += _T("\\");
    }
    return databasePath + _T("DTSBuffer\\");
}

} // namespace uplink
