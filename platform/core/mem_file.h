#pragma once

// A file in memory, used to build messages and to load received bytes. It
// grows in steps of growBytes; a buffer handed in by the caller is used in
// place and never freed or moved unless growBytes is not 0 (see Attach).
#include "platform/core/file.h"

class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    // Reads and writes the caller's buffer in place (see Attach).
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
    ~CMemFile() override;

    // Uses buffer, holding size bytes of content, in place of the current
    // content (which is freed). With growBytes 0 the buffer stays the caller's
    // and a write past its end raises diskFull; otherwise the buffer must come
    // from std::malloc and the file takes it over, growing it with realloc.
    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
    // Hands the buffer to the caller (who releases an own buffer with
    // std::free) and leaves the file empty; read GetLength first.
    BYTE* Detach();

    UINT Read(void* buf, UINT count) override;
    void Write(const void* buf, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG newLength) override;
    void Flush() override;
    void Close() override;
    void Abort() override;
    CString GetFilePath() const override;

private:
    void GrowTo(ULONGLONG newSize);
    void FreeBuffer();

    UINT m_nGrowBytes;
    BYTE* m_lpBuffer = nullptr;
    ULONGLONG m_nBufferSize = 0; // allocated bytes
    ULONGLONG m_nFileSize = 0;   // content bytes
    ULONGLONG m_nPosition = 0;
    bool m_bAutoDelete = true; // the buffer is ours to realloc and free
};
