/*
 * Works out the order of the queue from its file names, whose leading digits give each file its
 * place. HighestQueued finds the top number for the write side, while QueueOrder hands out the
 * lowest file from a remembered, sorted list. That list is filled from the folder again only when
 * it has run empty, been forgotten or belongs to another folder.
 */
#include "uplink/queue_files.h"

#include "platform/os/directory.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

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
        // The limit is tested before multiplying, so a number too large stays at kLargest instead
        // of wrapping. "000042-x" gives 42; a name without a leading digit gives 0.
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

CString QueueOrder::Lowest(const CString& folder) {
    std::lock_guard held(m_lock);
    if (folder != m_folder) {
        m_folder = folder;
        m_names.clear();
    }
    for (bool listed = false;; listed = true) {
        while (!m_names.empty()) {
            const DWORD attributes =
                platform::GetFileAttributes((folder + CString(m_names.front())).ToUtf8());
            if (attributes != platform::INVALID_FILE_ATTRIBUTES &&
                (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
                // The name stays at the front, so repeated calls return the same file until it has
                // gone from the folder.
                return CString(m_names.front());
            }
            m_names.pop_front();
        }
        // A fresh listing was already tried and held no usable file, so the search ends here.
        if (listed) {
            return CString();
        }
        std::vector<std::pair<std::uint64_t, std::string>> numbered;
        for (const platform::FindData& entry : ListQueue(folder)) {
            const std::uint64_t number = LeadingNumber(entry.name);
            if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0 && number > 0) {
                numbered.emplace_back(number, entry.name);
            }
        }
        // Sorting by value puts 999999 before 1000000, which text order would reverse; equal
        // numbers keep their listing order.
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [number, name] : numbered) {
            m_names.push_back(std::move(name));
        }
    }
}

void QueueOrder::Forget() {
    std::lock_guard held(m_lock);
    m_names.clear();
}

CString QueueFolderOf(CString databasePath) {
    databasePath.TrimRight();
    if (!databasePath.IsEmpty() && databasePath.Right(1) != _T("\\")) {
        databasePath += _T("\\");
    }
    return databasePath + _T("DTSBuffer\\");
}

} // namespace uplink
