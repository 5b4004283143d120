/*
 * Turns causes and Windows error numbers into the exceptions that the archive and file classes
 * throw. The archive and file constructors pass their cause through Describe, which finds a phrase
 * in a table and adds the file name, so the text behind what() is complete once the object exists.
 * System errors enter through ThrowOsError, which reduces the number to a cause with
 * OsErrorToException and throws the two together.
 */
#include "platform/core/exceptions.h"

#include "platform/os/win_error.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<const char*, 8> kArchiveCauses = {
    "no error",   "generic error", "read only", "end of file reached",
    "write only", "bad index",     "bad class", "bad schema",
};

// Indexed by the CFileException cause, so the order must follow that enum: diskFull is 13 and
// finds "disk full".
constexpr std::array<const char*, 15> kFileCauses = {
    "no error",      "generic error",     "file not found",           "bad path",       "too many files open",
    "access denied", "invalid file",      "remove current directory", "directory full", "bad seek",
    "hard I/O",      "sharing violation", "lock violation",           "disk full",      "end of file",
};

template <std::size_t N>
std::string Describe(const char* kind, const std::array<const char*, N>& causes, int cause,
                     LPCTSTR fileName) {
    std::string text = kind;
    text += ": ";
    // Both bounds are tested before the lookup, so a file cause of -1 or 15 gives "unknown cause"
    // instead of a read outside the table.
    text += cause >= 0 && static_cast<std::size_t>(cause) < N ? causes[static_cast<std::size_t>(cause)]
                                                              : "unknown cause";
    if (fileName != nullptr && *fileName != 0) {
        text += " (" + CString(fileName).ToUtf8() + ")";
    }
    return text;
}

} // namespace

CException::CException(std::string message) : m_message(std::move(message)) {}

const char* CException::what() const noexcept {
    return m_message.empty() ? "exception" : m_message.c_str();
}

CArchiveException::CArchiveException(int cause, LPCTSTR fileName)
    : CException(Describe("archive exception", kArchiveCauses, cause, fileName)), m_cause(cause),
      m_strFileName(fileName) {}

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : CException(Describe("file exception", kFileCauses, cause, fileName)), m_cause(cause),
      m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
    using namespace platform;
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_FAULT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_BUSY:
        return accessDenied;
    case ERROR_DIR_NOT_EMPTY:
        return removeCurrentDir;
    case ERROR_READ_FAULT:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_DISK_FULL:
        return diskFull;
    // Also catches -1, the default osError of CFileException.
    default:
        return genericException;
    }
}

// Several errors share one cause, for example ERROR_FILE_EXISTS and ERROR_BUSY are both
// accessDenied. The original number travels along in m_lOsError so that a handler can still tell
// them apart.
void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName) {
    throw CFileException(OsErrorToException(osError), osError, fileName);
}
