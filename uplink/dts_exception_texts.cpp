/*
 * Turns the numeric cause of a file or archive exception into a message text, and tells passing
 * file failures from lasting ones. Both texts come from tables indexed directly by the cause. The
 * sender puts the text into its run-log entries and uses the retry answer to choose between
 * keeping a queued file and moving it away.
 */
#include "uplink/dts_exception_texts.h"

#include "platform/core/exceptions.h"

#include <array>

namespace uplink {

namespace {

// The position is the cause number, so the order must follow the CFileException causes: 11 picks
// the sharing violation.
constexpr std::array<const char16_t*, 15> kFileTexts = {
    u"[E.01.0794] FileException - No Error",
    u"[E.01.0798] FileException - Generic Error",
    u"[E.01.0799] FileException - File Not Found",
    u"[E.01.0804] FileException - Bad Path",
    u"[E.01.0791] FileException - Too Many Files Open",
    u"[E.01.0805] FileException - Access Denied",
    u"[E.01.0796] FileException - Invalid File",
    u"[E.01.0793] FileException - Remove Current Directory",
    u"[E.01.0802] FileException - Directory Full",
    u"[E.01.0803] FileException - Bad Seek",
    u"[E.01.0797] FileException - Hard IO",
    u"[E.01.0792] FileException - Sharing Violation",
    u"[E.01.0795] FileException - Lock Violation",
    u"[E.01.0801] FileException - Disk Full",
    u"[E.01.0800] FileException - End of File",
};

// Read row by row, left to right: cause 3 is the end of file, while 3 in the file table is a bad
// path.
constexpr std::array<const char16_t*, 8> kArchiveTexts = {
    u"[E.01.0330] ArchiveException - No Error",   u"[E.01.0329] ArchiveException - Generic Error",
    u"[E.01.0331] ArchiveException - Read Only",  u"[E.01.0328] ArchiveException - End of File Reached",
    u"[E.01.0332] ArchiveException - Write Only", u"[E.01.0326] ArchiveException - Bad Index",
    u"[E.01.0325] ArchiveException - Bad Class",  u"[E.01.0327] ArchiveException - Bad Schema",
};

// The sign is tested before the cast to an unsigned index. With 15 texts, causes 0 to 14 find one;
// -1 and 15 give the empty text.
template <std::size_t N> CString TextOf(const std::array<const char16_t*, N>& texts, int cause) {
    return cause >= 0 && static_cast<std::size_t>(cause) < N ? CString(texts[static_cast<std::size_t>(cause)])
                                                             : CString();
}

} // namespace

CString getExceptionString(int cause, int isFileException) {
    return isFileException != 0 ? TextOf(kFileTexts, cause) : TextOf(kArchiveTexts, cause);
}

// Causes left to the default, such as file not found, bad path or invalid file, make the sender
// move the file instead of waiting.
bool retryRequired(int cause) {
    switch (cause) {
    case CFileException::tooManyOpenFiles:
    case CFileException::accessDenied:
    case CFileException::directoryFull:
    case CFileException::badSeek:
    case CFileException::hardIO:
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
    case CFileException::diskFull:
    case CFileException::endOfFile:
        return true;
    default:
        return false;
    }
}

} // namespace uplink
