/*
 * Works on files and folders by backslash-separated device paths: it copies trees and lists, makes
 * chains of folders and deletes. Both copy routines replace files through one helper, which clears
 * the read-only attribute around the copy, and make the destination's folders through one
 * folder-making routine. A file that fails to copy only turns the result false while the loop goes
 * on, so a false result can leave a partly filled destination. Deletion clears the same attribute
 * first and works from the leaves up.
 */
#include "tools/first_boot/update_files.h"

#include "platform/os/device_hooks.h"
#include "platform/os/directory.h"
#include "platform/os/host_path.h"
#include "platform/os/win_error.h"
#include "tools/common/update_manifest.h"

namespace {

using platform::FILE_ATTRIBUTE_DIRECTORY;
using platform::FILE_ATTRIBUTE_READONLY;
using platform::INVALID_FILE_ATTRIBUTES;

constexpr int kFile = 1;
constexpr int kFolder = 2;

bool IsFolder(const std::string& path) {
    const DWORD attributes = platform::GetFileAttributes(path);
    // The invalid value has every bit set, so the folder bit alone would also match a path that
    // does not exist.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = platform::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool MakeFolder(const std::string& path) {
    // The error code belongs to the call just before it, so nothing may come between the two.
    return platform::CreateDirectory(path) || platform::GetLastError() == platform::ERROR_ALREADY_EXISTS;
}

// The first component of a path: before the first "\", or between the
// first two when the path begins with one.
std::string FirstComponent(const std::string& path) {
    const std::size_t start = path.starts_with('\\') ? 1 : 0;
    // For "\Hard Disk\Upgrade" start is 1 and the next "\" is at 10, which gives the 9 characters
    // "Hard Disk". Without a further "\" the count is larger than the rest of the text, and substr
    // stops at its end.
    return path.substr(start, path.find('\\', start) - start);
}

// Compares bare entry names, not paths. CopyFolderTree hands the same list down to each level, so
// a name is excluded wherever it occurs in the tree.
bool IsExcluded(const std::string& name, const std::vector<std::string>* exclusions) {
    if (exclusions == nullptr) {
        return false;
    }
    const std::string folded = platform::HostPath::Fold(name);
    for (auto it = exclusions->rbegin(); it != exclusions->rend(); ++it) {
        if (platform::HostPath::Fold(*it) == folded) {
            return true;
        }
    }
    return false;
}

// Copies over whatever is at the target, read-only or not; the copy itself
// is left writable.
bool CopyReplacing(const std::string& from, const std::string& to) {
    ClearReadOnly(to);
    if (!platform::CopyFile(from, to, false)) {
        return false;
    }
    // CopyFile gives the copy the attributes of its source, so a read-only source would leave a
    // read-only target without this second call.
    ClearReadOnly(to);
    return true;
}

} // namespace

bool CreateFolderPath(const std::string& path) {
    if (IsFolder(path)) {
        return true;
    }
    // A stick's folder exists only while it is mounted.
    const std::string first = FirstComponent(path);
    // The test is on the beginning of the name, so "Hard Disk2" is held to the same condition
    // under its own name. Without the check, the steps below would try to make an ordinary folder
    // where the stick is mounted.
    if (platform::HostPath::Fold(first).starts_with("hard disk") &&
        (!IsFolder("\\" + first) || !platform::IsRemovableStoreMounted(first))) {
        return false;
    }
    // One call is enough when just the last level is missing; the walk below is for paths that
    // lack more.
    if (MakeFolder(path)) {
        return true;
    }
    bool firstLevel = true;
    // Makes the levels from the top down, since a folder can only be made in an existing one. For
    // "\A\B\C" the "\" at 0 gives an empty level, which is skipped and does not count as the
    // first; then come "\A" and "\A\B", and the call after the loop makes the whole path.
    for (std::size_t slash = path.find('\\'); slash != std::string::npos;
         slash = path.find('\\', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (level.empty()) {
            continue;
        }
        // A drive name at the first level is there or not; either is fine.
        const bool drive = firstLevel && level.find(':') != std::string::npos;
        firstLevel = false;
        if (!MakeFolder(level) && !drive) {
            return false;
        }
    }
    return MakeFolder(path);
}

bool CopyFolderTree(const std::string& source, const std::string& destination,
                    const std::vector<std::string>* exclusions) {
    if (!IsFolder(source) || !CreateFolderPath(destination)) {
        return false;
    }
    bool result = true;
    // The recursion needs a listing without "." and "..", as either of them would lead it round in
    // circles.
    for (const platform::FindData& entry : platform::FindFiles(source + "\\*")) {
        if (IsExcluded(entry.name, exclusions)) {
            continue;
        }
        const std::string from = source + "\\" + entry.name;
        const std::string to = destination + "\\" + entry.name;
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // The call stands before "&& result" so that it runs even after an earlier failure;
            // the other way round, the first failure would skip the remaining subfolders.
            result = CopyFolderTree(from, to, exclusions) && result;
            continue;
        }
        if (CopyReplacing(from, to)) {
            continue;
        }
        // A file that stands where the copy should go, or a source that went
        // away meanwhile, is not counted as a failure.
        if (!PathExistsAs(to, kFile) && PathExistsAs(from, kFile)) {
            result = false;
        }
    }
    return result;
}

bool PathExistsAs(const std::string& path, int kind) {
    const DWORD attributes = platform::GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return (kind == kFile && !folder) || (kind == kFolder && folder);
}

bool DeleteFileForced(const std::string& path) {
    ClearReadOnly(path);
    return platform::DeleteFile(path);
}

bool DeleteFolderTree(const std::string& path) {
    if (!IsFolder(path)) {
        return false;
    }
    for (const platform::FindData& entry : platform::FindFiles(path + "\\*")) {
        const std::string item = path + "\\" + entry.name;
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // Results of the single deletions are not collected. RemoveDirectory refuses a folder
            // that is not empty, so anything left behind shows in the result of the last call.
            DeleteFolderTree(item);
        } else {
            DeleteFileForced(item);
        }
    }
    return platform::RemoveDirectory(path);
}

bool CopyFileList(const std::string& source, const std::string& destination,
                  const std::vector<std::string>& names) {
    bool result = true;
    for (const std::string& name : names) {
        // The name is appended to both folders, so it is checked before either path is built. A
        // refused name makes the result false, but the names after it are still copied.
        if (!update_check::IsSafeRelativePath(name)) {
            result = false;
            continue;
        }
        const std::string from = source + "\\" + name;
        if (!PathExistsAs(from, kFile)) {
            continue;
        }
        const std::string to = destination + "\\" + name;
        std::string folder;
        GetFolderOfPath(to, folder);
        // GetFolderOfPath keeps the final "\", which is cut off here: "\Dest\a\b.txt" gives
        // "\Dest\a\" and then "\Dest\a". The text is never empty, because the line that builds the
        // target puts in a "\". A folder that cannot be made shows up as a failed copy.
        CreateFolderPath(folder.substr(0, folder.size() - 1));
        result = CopyReplacing(from, to) && result;
    }
    return result;
}

bool GetFolderOfPath(std::string_view path, std::string& folder) {
    const std::size_t last = path.rfind('\\');
    folder = last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
    return true;
}

bool ClearReadOnly(const std::string& path) {
    if (IsReadOnly(path)) {
        // Masks out the one bit and writes the others back as they were. A missing path does not
        // count as read-only and so never gets here.
        platform::SetFileAttributes(path, platform::GetFileAttributes(path) & ~FILE_ATTRIBUTE_READONLY);
    }
    return true;
}

bool GetFileProductVersion(const std::string&, std::string&) {
    // No program or module of this platform carries a version resource.
    return false;
}

bool IsUsbStoreMounted() {
    return platform::IsRemovableStoreMounted("Hard Disk");
}

bool IsUsbStoreMounted(void*) {
    return IsUsbStoreMounted();
}
