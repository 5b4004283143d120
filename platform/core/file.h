#pragma once

// A binary file on the flash store, addressed by its device path
// ("\NAND_FLASH\qxctoc\..."). The path is mapped to the host through
// platform::HostPath; opening with modeCreate and write access replaces the
// file atomically when it is closed (see platform::File).
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <memory>

class CFileException;

namespace platform {
class File;
}

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens or throws CFileException.
    CFile(LPCTSTR fileName, UINT openFlags);
    // Closes an open file; errors on that path are not reported (call Close).
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the cause, the Windows error number and the name
    // in *error when given.
    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);

    // Up to count bytes; fewer only at the end of the file.
    virtual UINT Read(void* buf, UINT count);
    virtual void Write(const void* buf, UINT count);
    // The new position from the start; a position before the start raises badSeek.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    virtual void Close();
    // Closes without reporting errors and, for a file being replaced, keeps the old content.
    virtual void Abort();
    virtual CString GetFilePath() const;

private:
    platform::File& OpenFile() const;
    [[noreturn]] void ThrowLastError() const;

    std::unique_ptr<platform::File> m_file;
    CString m_strFileName;
    int m_uncaughtAtStart;
};
