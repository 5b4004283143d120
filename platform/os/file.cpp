/*
 * Carries Win32 file calls out on POSIX descriptors, with each failure put in the last error. Open
 * settles the disposition, registers the sharing mode, then opens either the target itself or a
 * temporary beside it. Reads, writes and seeks work on that one descriptor without knowing which
 * it is. Close syncs, renames a temporary over the target and unregisters, while Abort drops the
 * temporary instead. A File is open exactly while it holds a State, so every path that lets go of
 * one must also release its descriptor and its table entry.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/os/file_internal.h"
#include "platform/os/host_path.h"
#include "platform/os/win_error.h"

namespace platform {

using namespace file_internal;

// Has no destructor of its own: Close, Abort and the failure path of Open release the descriptor
// and the registration by hand.
struct File::State {
    int fd = -1;
    std::string devicePath;
    std::string hostPath;
    std::string temporaryPath; // set while a replacement is pending
    bool createNew = false;    // the file must still be missing when it is put in place
    bool canRead = false;
    bool canWrite = false;
    // Decides whether Flush and Close call fsync; it is set before the bytes go out, so a write
    // that fails halfway still counts.
    bool written = false;
    std::uint64_t shareToken = 0;
};

namespace {

// Turns "deny" into "share": Write with DenyWrite gives read=false, write=true, shareRead=true,
// shareWrite=false. Exclusive leaves both share flags false.
OpenMode ModeOf(FileAccess access, FileShare share) {
    OpenMode mode;
    mode.read = access != FileAccess::Write;
    mode.write = access != FileAccess::Read;
    mode.shareRead = share == FileShare::DenyWrite || share == FileShare::DenyNone;
    mode.shareWrite = share == FileShare::DenyRead || share == FileShare::DenyNone;
    return mode;
}

// Checks the disposition against what exists; sets `replace` for the
// dispositions that write a new file in place of the old one.
bool CheckDisposition(FileCreation creation, const OpenMode& mode, bool exists, const struct stat& info,
                      bool& replace) {
    // Tested before the disposition, so a folder gives ERROR_ACCESS_DENIED even for CreateNew.
    if (exists && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // For a missing file info is all zeros, which would look read-only without the test of exists.
    const bool readOnly = exists && IsReadOnly(info);
    replace = false;
    switch (creation) {
    case FileCreation::CreateNew:
        if (exists) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        replace = true;
        break;
    case FileCreation::CreateAlways:
        replace = true;
        break;
    case FileCreation::TruncateExisting:
        if (!mode.write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // Shares the existence check below; replace stays true only for a truncation.
        replace = true;
        [[fallthrough]];
    case FileCreation::OpenExisting:
        if (!exists) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        break;
    case FileCreation::OpenAlways:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Replacing counts as writing, so CreateAlways on a read-only file is refused even with Read
    // access. This comes after the switch, so CreateNew reports that the file exists first.
    if (readOnly && (mode.write || replace)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// True when an operation may go on: the File is open and was opened for
// it; otherwise the last error says which of the two failed.
bool Permitted(bool open, bool openedForIt) {
    // A closed File also arrives with openedForIt false, so this test must come first to report
    // the invalid handle.
    if (!open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!openedForIt) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Opens the target in place. Only OpenAlways may create it, and neither O_TRUNC nor O_EXCL is used
// because those dispositions go through a temporary.
int OpenHostFile(const std::string& hostPath, const OpenMode& mode, FileCreation creation) {
    int flags = O_CLOEXEC;
    flags |= mode.read && mode.write ? O_RDWR : (mode.write ? O_WRONLY : O_RDONLY);
    if (creation == FileCreation::OpenAlways) {
        flags |= O_CREAT;
    }
    return ::open(hostPath.c_str(), flags, kHostFileMode);
}

} // namespace

File::File() = default;

File::~File() {
    Abort();
}

// Moving the pointer leaves the source null, so it behaves as a closed File and its destructor
// does nothing.
File::File(File&& other) noexcept = default;

// The File assigned to gives up its own pending replacement rather than committing it. The
// self-check keeps a self-move from aborting the file it should keep.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Abort();
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool File::Open(std::string_view devicePath, FileAccess access, FileShare share, FileCreation creation) {
    // Commits a replacement still pending on this File; if the new open then fails, the File stays
    // closed.
    Close();
    std::optional<std::string> host = ResolveInExistingFolder(devicePath);
    if (!host) {
        return false;
    }
    struct stat info {};
    const bool exists = ::stat(host->c_str(), &info) == 0;
    const OpenMode mode = ModeOf(access, share);
    bool replace = false;
    if (!CheckDisposition(creation, mode, exists, info, replace)) {
        return false;
    }
    // Built aside and moved into m_state only on success, so a failed open never leaves a
    // half-filled File.
    auto state = std::make_unique<State>();
    // Registered before the disk is touched, so a refused open creates neither a temporary nor an
    // empty target.
    if (!RegisterOpen(*host, mode, state->shareToken)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    state->devicePath = devicePath;
    state->hostPath = *host;
    state->canRead = mode.read;
    state->canWrite = mode.write;
    state->createNew = creation == FileCreation::CreateNew;
    // The temporary is opened for reading and writing whatever the access asked for; canRead and
    // canWrite hold the caller to it. Marking it written makes Close sync even a replacement that
    // stays empty.
    if (replace) {
        state->fd = CreateTemporaryFor(*host, state->temporaryPath);
        state->written = true;
    } else {
        state->fd = OpenHostFile(*host, mode, creation);
    }
    if (state->fd < 0) {
        // Comes before the unregistering, which could change errno.
        SetLastErrorFromErrno();
        UnregisterOpen(state->hostPath, state->shareToken);
        return false;
    }
    m_state = std::move(state);
    // As on Windows, a successful open of an existing file with CreateAlways
    // or OpenAlways leaves ERROR_ALREADY_EXISTS; otherwise the last error is 0.
    const bool reportExisting =
        exists && (creation == FileCreation::CreateAlways || creation == FileCreation::OpenAlways);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return true;
}

bool File::IsOpen() const {
    return m_state != nullptr;
}

// Repeats short reads until the buffer is full or the file ends: with 30 bytes left, a request for
// 100 gets 30, then 0, and succeeds with 30. After an error *bytesRead stays 0, though the
// position may have moved.
bool File::Read(void* buffer, std::size_t size, std::size_t* bytesRead) {
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    // Both arguments are evaluated before the call, so the second needs its own null test.
    if (!Permitted(m_state != nullptr, m_state && m_state->canRead)) {
        return false;
    }
    std::size_t total = 0;
    char* bytes = static_cast<char*>(buffer);
    while (total < size) {
        const ssize_t count = ::read(m_state->fd, bytes + total, size - total);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetLastError(errno == EIO ? ERROR_READ_FAULT : ErrorFromErrno(errno));
            return false;
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::size_t>(count);
    }
    if (bytesRead != nullptr) {
        *bytesRead = total;
    }
    return true;
}

bool File::Write(const void* data, std::size_t size) {
    if (!Permitted(m_state != nullptr, m_state && m_state->canWrite)) {
        return false;
    }
    m_state->written = true;
    if (!WriteAll(m_state->fd, data, size)) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// Works out an absolute target first, so a refused seek leaves the position alone. From position
// 10, Current with -4 goes to 6, while -11 gives -1 and ERROR_NEGATIVE_SEEK. Seeking past the end
// is allowed.
bool File::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition) {
    if (!m_state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::uint64_t base = 0;
    if (origin == SeekOrigin::Current && !GetPosition(base)) {
        return false;
    }
    if (origin == SeekOrigin::End && !GetLength(base)) {
        return false;
    }
    std::int64_t target = 0;
    // Catches sums beyond the signed 64-bit range, which would be undefined behaviour in a plain
    // addition.
    if (__builtin_add_overflow(static_cast<std::int64_t>(base), offset, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (::lseek(m_state->fd, target, SEEK_SET) < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    if (newPosition != nullptr) {
        *newPosition = static_cast<std::uint64_t>(target);
    }
    return true;
}

bool File::GetPosition(std::uint64_t& position) const {
    if (!m_state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A move by 0 from the current position only reports it.
    const off_t at = ::lseek(m_state->fd, 0, SEEK_CUR);
    if (at < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    position = static_cast<std::uint64_t>(at);
    return true;
}

// Asks the descriptor, not the path, so during a replacement it gives the length of the temporary
// and not of the old file.
bool File::GetLength(std::uint64_t& length) const {
    if (!m_state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    struct stat info;
    if (::fstat(m_state->fd, &info) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    length = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool File::SetLength(std::uint64_t length) {
    if (!Permitted(m_state != nullptr, m_state && m_state->canWrite)) {
        return false;
    }
    // A change of length needs the same sync as written bytes.
    m_state->written = true;
    if (::ftruncate(m_state->fd, static_cast<off_t>(length)) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool File::Flush() {
    if (!m_state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Nothing to flush for a handle that has not written.
    if (m_state->written && ::fsync(m_state->fd) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool File::Close() {
    if (!m_state) {
        return true;
    }
    // Taken out first, so the File is closed whatever the result; a failed Close cannot be
    // retried.
    std::unique_ptr<State> state = std::move(m_state);
    // The sync must precede the rename, or a power cut could leave the target's name on incomplete
    // content. After a failed sync the rename is not tried.
    bool ok = !state->written || ::fsync(state->fd) == 0;
    // Kept in a variable because the unlink, close and unregister calls below may overwrite errno.
    int error = ok ? 0 : errno;
    if (!state->temporaryPath.empty()) {
        // Renamed while still open, and so locked: a sweep never takes it
        // for a leftover.
        // A new file goes in place only while it is still missing: another
        // process may have created it since the open.
        const auto putInPlace = [&state] {
            const char* from = state->temporaryPath.c_str();
            const char* to = state->hostPath.c_str();
            return (state->createNew ? ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE)
                                     : ::rename(from, to)) == 0;
        };
        bool renamed = false;
        if (ok && putInPlace()) {
            renamed = true;
        } else if (ok) {
            ok = false;
            error = errno;
        }
        if (!renamed) {
            ::unlink(state->temporaryPath.c_str());
        } else if (!SyncFolder(ParentOf(state->hostPath))) {
            // The new content is in place but may not survive a power cut.
            ok = false;
            error = errno;
        }
    }
    // A close error is reported only when nothing failed earlier, so the first cause is the one
    // the caller sees.
    if (::close(state->fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Comes after the rename, so conflicting opens in this process are refused until the new
    // content is in place.
    UnregisterOpen(state->hostPath, state->shareToken);
    if (!ok) {
        if (state->createNew && error == EEXIST) {
            // As at the open of a file that exists.
            SetLastError(ERROR_FILE_EXISTS);
        } else {
            SetLastErrorFromErrno(error);
        }
    }
    return ok;
}

bool File::CloseAfterAppend() {
    // Clearing written makes Close skip fsync. With a temporary pending it stays set, since the
    // rename relies on synced content.
    if (m_state && m_state->temporaryPath.empty()) {
        m_state->written = false;
    }
    return Close();
}

// Releases everything without syncing. For a file opened in place, bytes already written stay in
// it; only a temporary is undone.
void File::Abort() {
    if (!m_state) {
        return;
    }
    ::close(m_state->fd);
    if (!m_state->temporaryPath.empty()) {
        ::unlink(m_state->temporaryPath.c_str());
    }
    UnregisterOpen(m_state->hostPath, m_state->shareToken);
    m_state.reset();
}

// The reference points into the State, so it is valid only until the File is closed, aborted,
// reopened or moved over. A closed File gives a shared empty string.
const std::string& File::DevicePath() const {
    static const std::string empty;
    return m_state ? m_state->devicePath : empty;
}

const std::string& File::HostPathName() const {
    static const std::string empty;
    return m_state ? m_state->hostPath : empty;
}

} // namespace platform
