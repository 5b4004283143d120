/*
 * Checks device settings, ports, files and folders, reports each failure as a bit, and turns a
 * mask of such bits into a message. The checks record the path or ports they looked at in static
 * members, and ProcessValidationResult puts those into its text. A message therefore names what
 * was recorded last, by whichever thread, so it should be built right after the check it belongs
 * to. One lock guards the recorded values, and it is not held during the file system calls.
 */
#include "local_records/settings/resource_validator.h"

#include "local_records/settings/device_ini_configs.h"
#include "platform/os/directory.h"
#include "platform/os/process.h"
#include "shared_types/util/toc_gen_util.h"

#include <mutex>

CString CResourceValidator::m_strFileToValidate;
CString CResourceValidator::m_strFolderToValidate;
// Ports are kept as signed 16-bit numbers, so one above 32767 is stored as negative: 50000 becomes
// -15536. LinesText casts through unsigned short to show 50000 again.
short CResourceValidator::m_sCRSLPortToValidate = 0;
short CResourceValidator::m_sLLSLPortToValidate = 0;

namespace {

// The recorded file, folder and ports are shared by every thread that runs a
// check; this lock keeps a text from reading one half-written.
std::mutex recordedLock;

// Texts of the device string table, by result bit.
constexpr UINT kSettingsMissingText = 55;
constexpr UINT kSettingsMalformedText = 56;
constexpr UINT kDatabasePathText = 58;
constexpr UINT kFileMissingText = 60;
constexpr UINT kFolderMissingText = 61;
constexpr UINT kFileFormatText = 62;
constexpr UINT kCommLibraryText = 64;
constexpr UINT kPortInUseText = 77;
constexpr UINT kSamePortsText = 78;
constexpr UINT kCRSLPortText = 79;
constexpr UINT kLLSLPortText = 80;
constexpr UINT kLogPathText = 106;

template <class... Args> CString Text(UINT id, const Args&... args) {
    CString text;
    // The format is our own table's text, never outside input.
    text.Format(TOCGenUtil::LoadStringW(id).GetString(), args...);
    return text;
}

DWORD AttributesOf(const CString& path) {
    return platform::GetFileAttributes(path.ToUtf8());
}

bool IsFolder(DWORD attributes) {
    // The invalid value must be ruled out first. In Win32 it has all bits set, so the directory
    // test alone would take a missing path for a folder.
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadOnly(DWORD attributes) {
    // Has no test for the invalid value, so callers must rule it out before they ask, as both
    // writable checks do.
    return (attributes & platform::FILE_ATTRIBUTE_READONLY) != 0;
}

// Trims white space and one trailing backslash, and records the result.
CString RecordFolder(CString path) {
    path.Trim();
    // Only one backslash goes: "D:\Data\" becomes "D:\Data", while a path ending in two keeps one.
    // The empty test covers a path of white space alone.
    if (!path.IsEmpty() && path.Right(1) == CString(_T("\\"))) {
        path = path.Left(path.GetLength() - 1);
    }
    std::lock_guard lock(recordedLock);
    CResourceValidator::m_strFolderToValidate = path;
    // Returns the local copy, so the caller checks its own path even if another thread records a
    // different folder meanwhile.
    return path;
}

// The bits of which the first one set decides the text alone, in order;
// the mask holds at least one of them.
CString SingleText(unsigned int mask) {
    using V = CResourceValidator;
    // The order of these tests is the priority. A mask of 0x210 holds the database and the missing
    // file bits and gives the database text alone. The caller must hold recordedLock, because the
    // file and folder texts read the recorded paths.
    if (mask & V::kSettingsMissing) {
        return Text(kSettingsMissingText);
    }
    if (mask & V::kSettingsMalformed) {
        return Text(kSettingsMalformedText);
    }
    if (mask & V::kDatabasePathInvalid) {
        return Text(kDatabasePathText);
    }
    if (mask & V::kLogPathInvalid) {
        return Text(kLogPathText);
    }
    if (mask & V::kFileMissing) {
        return Text(kFileMissingText, V::m_strFileToValidate);
    }
    if (mask & V::kFolderMissing) {
        return Text(kFolderMissingText, V::m_strFolderToValidate);
    }
    return Text(kFileFormatText, V::m_strFileToValidate);
}

// The other bits, each on a line of its own.
CString LinesText(unsigned int mask) {
    using V = CResourceValidator;
    // All six texts are built on each call, whatever the mask, so the recorded ports are read even
    // when no port bit is set. The caller must hold recordedLock here too.
    const struct {
        unsigned int bit;
        CString text;
    } lines[] = {
        {V::kCommLibraryFailed, Text(kCommLibraryText)},
        {V::kCRSLPortMissing, Text(kCRSLPortText)},
        {V::kLLSLPortMissing, Text(kLLSLPortText)},
        {V::kCRSLPortInUse, Text(kPortInUseText, static_cast<unsigned int>(
                                                     static_cast<unsigned short>(V::m_sCRSLPortToValidate)))},
        {V::kLLSLPortInUse, Text(kPortInUseText, static_cast<unsigned int>(
                                                     static_cast<unsigned short>(V::m_sLLSLPortToValidate)))},
        {V::kSamePorts, Text(kSamePortsText)},
    };
    CString result;
    for (const auto& line : lines) {
        if (mask & line.bit) {
            // The break comes before each line, so a result that is not empty starts with one and
            // can be appended to a heading. 0x180000 gives the two missing-port lines, in table
            // order.
            result += _T("\r\n");
            result += line.text;
        }
    }
    return result;
}

} // namespace

unsigned int CResourceValidator::ValidateMandatoryResources() {
    const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
    if (settings == nullptr) {
        return kSettingsMissing;
    }
    switch (settings->GetFileReadingAndParsingStatus()) {
    case 0:
        break;
    case -1:
        return kSettingsMissing;
    case -2:
    case -3:
        return kSettingsMalformed;
    default:
        return 0;
    }
    unsigned int mask = 0;
    // A unique_lock, because it has to be released before the end of the function.
    std::unique_lock lock(recordedLock);
    const unsigned short commandResponse = settings->GetCRSLPort();
    const unsigned short lifeLine = settings->GetLLSLPort();
    if (commandResponse == 0) {
        // A missing port is not recorded, so the member keeps the number from an earlier check.
        mask |= kCRSLPortMissing;
    } else {
        m_sCRSLPortToValidate = static_cast<short>(commandResponse);
    }
    if (lifeLine == 0) {
        mask |= kLLSLPortMissing;
    } else {
        m_sLLSLPortToValidate = static_cast<short>(lifeLine);
    }
    // Two missing ports are both 0 and would compare equal; the first test leaves them to their
    // own two bits.
    if (commandResponse != 0 && commandResponse == lifeLine) {
        mask |= kSamePorts;
    }
    // ValidateFolderExistence takes the same lock in RecordFolder, and std::mutex cannot be locked
    // twice by one thread, so it must be free by then.
    lock.unlock();
    if (ValidateFolderExistence(settings->GetDBPath()) != 0) {
        // The folder check's own bit is replaced by the database bit, whose text is made without
        // the path. The database folder still becomes the recorded folder.
        mask |= kDatabasePathInvalid;
    }
    return mask;
}

CString CResourceValidator::ProcessValidationResult(unsigned int mask) {
    constexpr unsigned int kSingleTextBits = kSettingsMissing | kSettingsMalformed | kDatabasePathInvalid |
                                             kLogPathInvalid | kFileMissing | kFolderMissing |
                                             kFileFormatInvalid;
    std::lock_guard lock(recordedLock);
    // One single-text bit hides all the line bits: 0x80010 gives the database text and leaves out
    // the missing port. The lock taken above covers both helpers.
    return (mask & kSingleTextBits) != 0 ? SingleText(mask) : LinesText(mask);
}

unsigned int CResourceValidator::ValidateFileExistence(CString path) {
    {
        std::lock_guard lock(recordedLock);
        // Recorded exactly as given, without the trimming that folders get, and before the check,
        // so a path that passes is recorded too.
        m_strFileToValidate = path;
    }
    const DWORD attributes = AttributesOf(path);
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        // A program ("X.exe") is there when the platform can run it: its
        // executable carries no ".exe".
        return platform::Process::Exists(path.ToUtf8()) ? 0 : kFileMissing;
    }
    return IsFolder(attributes) ? kFileMissing : 0;
}

unsigned int CResourceValidator::ValidateFolderExistence(CString path) {
    return IsFolder(AttributesOf(RecordFolder(path))) ? 0 : kFolderMissing;
}

int CResourceValidator::isFileWritable(CString path) {
    const DWORD attributes = AttributesOf(path);
    // Judged by attributes alone; no write is tried. A missing path and a folder both give 0, and
    // the path is not recorded.
    return attributes != platform::INVALID_FILE_ATTRIBUTES && !IsFolder(attributes) && !IsReadOnly(attributes)
               ? 1
               : 0;
}

int CResourceValidator::isFolderWritable(CString path) {
    // Unlike the file version, this records the folder, which then replaces the one that a
    // folder-missing text would name.
    const DWORD attributes = AttributesOf(RecordFolder(path));
    return IsFolder(attributes) && !IsReadOnly(attributes) ? 1 : 0;
}
