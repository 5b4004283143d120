/*
 * Keeps a growable byte image behind the CFile interface. Write and SetLength call GrowTo before
 * they touch a byte, so content never passes the allocation, while Seek moves only the position,
 * which may then lie past the content. Attach, Close, Abort and the destructor share FreeBuffer,
 * where m_bAutoDelete decides whether the memory is released.
 */
#include "platform/core/mem_file.h"

#include "platform/core/exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Positions and sizes stay within what the 32-bit counts of the archive and
// of Read/Write can express.
constexpr ULONGLONG kMaxSize = std::numeric_limits<UINT>::max();

} // namespace

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_nGrowBytes(0) {
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() {
    FreeBuffer();
}

void CMemFile::FreeBuffer() {
    if (m_bAutoDelete) {
        std::free(m_lpBuffer);
    }
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
    // Must run before m_bAutoDelete changes below, because the flag still describes the old buffer
    // here.
    FreeBuffer();
    m_lpBuffer = buffer;
    m_nBufferSize = m_nFileSize = buffer != nullptr ? size : 0;
    m_nGrowBytes = growBytes;
    m_bAutoDelete = growBytes != 0;
}

BYTE* CMemFile::Detach() {
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    // A file that had borrowed its buffer owns whatever it allocates next, so GrowTo may work
    // again if the growth step is not 0.
    m_bAutoDelete = true;
    return buffer;
}

// Grows to the next multiple of the growth step that holds newSize bytes.
void CMemFile::GrowTo(ULONGLONG newSize) {
    if (newSize <= m_nBufferSize) {
        return;
    }
    if (m_nGrowBytes == 0 || !m_bAutoDelete || newSize > kMaxSize) {
        throw CFileException(CFileException::diskFull);
    }
    // With a step of 1024, 1500 bytes become 2523 / 1024 * 1024 = 2048. The cap matters when
    // rounding passes kMaxSize, and it still holds newSize.
    const ULONGLONG rounded = std::min(kMaxSize, (newSize + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes);
    void* grown = std::realloc(m_lpBuffer, static_cast<std::size_t>(rounded));
    // A failed realloc leaves the old block valid, and the members still describe it.
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    m_lpBuffer = static_cast<BYTE*>(grown);
    m_nBufferSize = rounded;
}

UINT CMemFile::Read(void* buf, UINT count) {
    // After a seek past the end the unsigned subtraction below would wrap, so that case returns 0
    // first.
    if (m_nPosition >= m_nFileSize || count == 0) {
        return 0;
    }
    const auto got = static_cast<UINT>(std::min<ULONGLONG>(count, m_nFileSize - m_nPosition));
    std::memcpy(buf, m_lpBuffer + m_nPosition, got);
    m_nPosition += got;
    return got;
}

void CMemFile::Write(const void* buf, UINT count) {
    if (count == 0) {
        return;
    }
    const ULONGLONG end = m_nPosition + count;
    // Runs before any member changes, so a throw leaves content and position as they were.
    GrowTo(end);
    // Writing past the end after a seek leaves a gap of zeros, as on disk.
    if (m_nPosition > m_nFileSize) {
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<std::size_t>(m_nPosition - m_nFileSize));
    }
    std::memcpy(m_lpBuffer + m_nPosition, buf, count);
    m_nPosition = end;
    m_nFileSize = std::max(m_nFileSize, end);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = 0;
    if (from == current) {
        base = static_cast<LONGLONG>(m_nPosition);
    } else if (from == end) {
        base = static_cast<LONGLONG>(m_nFileSize);
    } else if (from != begin) {
        throw CFileException(CFileException::badSeek);
    }
    LONGLONG target = 0;
    // Positions past the content are accepted and allocate nothing. With 10 bytes of content,
    // offset -4 from the end gives 6.
    if (__builtin_add_overflow(base, offset, &target) || target < 0 ||
        static_cast<ULONGLONG>(target) > kMaxSize) {
        throw CFileException(CFileException::badSeek);
    }
    m_nPosition = static_cast<ULONGLONG>(target);
    return m_nPosition;
}

ULONGLONG CMemFile::GetPosition() const {
    return m_nPosition;
}

ULONGLONG CMemFile::GetLength() const {
    return m_nFileSize;
}

void CMemFile::SetLength(ULONGLONG newLength) {
    if (newLength > m_nFileSize) {
        GrowTo(newLength);
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<std::size_t>(newLength - m_nFileSize));
    }
    // Shrinking keeps the allocation. Bytes cut off here are zeroed again if the length grows
    // later.
    m_nFileSize = newLength;
    m_nPosition = std::min(m_nPosition, m_nFileSize);
}

void CMemFile::Flush() {}

void CMemFile::Close() {
    FreeBuffer();
}

void CMemFile::Abort() {
    FreeBuffer();
}

CString CMemFile::GetFilePath() const {
    return CString();
}
