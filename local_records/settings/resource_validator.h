#pragma once

// Checks of the resources that the device side cannot run without, each
// failure one bit of a mask, and the text that a mask stands for. The last
// file, folder and ports checked are kept for that text.
#include "platform/core/cstring.h"

class CResourceValidator {
public:
    static constexpr unsigned int kSettingsMissing = 0x1;
    static constexpr unsigned int kSettingsMalformed = 0x2;
    static constexpr unsigned int kDatabasePathInvalid = 0x10;
    static constexpr unsigned int kLogPathInvalid = 0x20;
    static constexpr unsigned int kFileMissing = 0x200;
    static constexpr unsigned int kFolderMissing = 0x400;
    static constexpr unsigned int kFileFormatInvalid = 0x800;
    static constexpr unsigned int kCommLibraryFailed = 0x2000;
    static constexpr unsigned int kCRSLPortInUse = 0x10000;
    static constexpr unsigned int kLLSLPortInUse = 0x20000;
    static constexpr unsigned int kSamePorts = 0x40000;
    static constexpr unsigned int kCRSLPortMissing = 0x80000;
    static constexpr unsigned int kLLSLPortMissing = 0x100000;

    CResourceValidator() = default;
    CResourceValidator(const CResourceValidator&) = default;
    CResourceValidator& operator=(const CResourceValidator&) = default;
    virtual ~CResourceValidator() = default;

    // The start-up checks: device settings, PC ports, database folder.
    static unsigned int ValidateMandatoryResources();
    // The message for a mask; empty for 0 and for bits without a text.
    static CString ProcessValidationResult(unsigned int mask);
    // 0x200 when the path is missing or a folder; records the path.
    static unsigned int ValidateFileExistence(CString path);
    // 0x400 when the path (trimmed, one trailing "\" removed) is no folder;
    // records it.
    static unsigned int ValidateFolderExistence(CString path);
    static int isFileWritable(CString path);
    static int isFolderWritable(CString path);
    // No check is made.
    static unsigned int ValidateFreePort(short) { return 0; }

    static CString m_strFileToValidate;
    static CString m_strFolderToValidate;
    static short m_sCRSLPortToValidate;
    static short m_sLLSLPortToValidate;
};
