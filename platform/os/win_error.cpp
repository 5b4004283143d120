/*
 * Keeps a last-error code per thread and turns the host's errno values into the platform's error
 * codes. Both errno setters translate through the same switch and store the result, which
 * GetLastError then returns on that thread. Reading does not clear the code; it stays until the
 * next store.
 */
#include "platform/os/win_error.h"

#include <cerrno>

namespace platform {

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
} // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

DWORD ErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
    case EXDEV:
        return ERROR_INVALID_PARAMETER;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case EIO:
    // An errno without a case of its own counts as a write fault, so an unknown failure is not
    // taken for success.
    default:
        return ERROR_WRITE_FAULT;
    }
}

void SetLastErrorFromErrno() {
    // errno must still be that of the failed call; where another call may have changed it, pass a
    // saved value to the overload.
    SetLastError(ErrorFromErrno(errno));
}

void SetLastErrorFromErrno(int errnoValue) {
    SetLastError(ErrorFromErrno(errnoValue));
}

} // namespace platform
