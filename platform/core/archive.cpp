/*
 * Moves scalars, counts and texts between memory and a CFile through one buffer, in one direction
 * per archive. When storing, m_cursor counts the bytes waiting to be written; when loading, the
 * unread bytes lie between m_cursor and m_bufferEnd, and the file position is ahead by that much.
 * Loading checks declared lengths against the bytes that remain and charges allocations to a
 * budget. Close flushes and detaches the file, after which reads and writes throw; calling it
 * explicitly is the way to learn of a failed final write.
 */
#include "platform/core/archive.h"

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>

// UTF-16 texts are copied to and from the archive as they lie in memory, without swapping bytes.
static_assert(std::endian::native == std::endian::little, "the archive forms are little-endian");

namespace {

constexpr std::size_t kMinimumBuffer = 16;
// The allocation budget of a load: the floor keeps every small message
// unaffected; the factor is above what real records cost (a record of only
// empty texts holds about eight bytes for each byte of its image).
constexpr ULONGLONG kAllocationFloor = 4 * 1024 * 1024;
constexpr ULONGLONG kAllocationFactor = 8;
// What the heap adds to each allocation, counted with it.
constexpr ULONGLONG kAllocationOverhead = 16;

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufSize, void* buf)
    : m_pFile(file), m_nMode(mode), m_uncaughtAtStart(std::uncaught_exceptions()) {
    // A zero or negative size falls back to the minimum of 16.
    m_bufferSize = std::max<std::size_t>(kMinimumBuffer, bufSize > 0 ? static_cast<std::size_t>(bufSize) : 0);
    // A caller's buffer below the minimum is not used: m_bufferSize has been raised to 16 and
    // would run past its end.
    if (buf != nullptr && bufSize > 0 && static_cast<std::size_t>(bufSize) >= kMinimumBuffer) {
        m_buffer = static_cast<BYTE*>(buf);
    } else {
        m_ownBuffer.resize(m_bufferSize);
        m_buffer = m_ownBuffer.data();
    }
    // Index 0 stands for the null reference.
    if (IsLoading()) {
        m_loadArray.push_back(nullptr);
        // With 1,000,000 bytes left in the file the budget is 4,194,304 + 8,000,000 = 12,194,304
        // bytes.
        m_allocationBudget = kAllocationFloor + (m_pFile != nullptr ? kAllocationFactor * BytesRemaining() : 0);
    }
}

CArchive::~CArchive() {
    if (m_pFile == nullptr) {
        return;
    }
    // Compares with the count at construction, not with zero, so an archive created while another
    // exception unwinds still closes normally. If an exception arose during its own lifetime, the
    // buffered bytes are dropped.
    if (std::uncaught_exceptions() == m_uncaughtAtStart) {
        try {
            Close();
        } catch (const CException&) {
            // Nowhere to report it from a destructor; Close() reports it to callers that ask.
        }
    }
    // Needed after a failed Close too, which throws before it detaches the file.
    Abort();
}

void CArchive::Fail(int cause) const {
    throw CArchiveException(cause, m_pFile != nullptr ? m_pFile->GetFilePath().GetString() : nullptr);
}

// A detached archive is reported before a wrong direction, so use after Close gives
// genericException in either mode.
void CArchive::CheckLoading() const {
    if (m_pFile == nullptr) {
        Fail(CArchiveException::genericException);
    }
    if (!IsLoading()) {
        Fail(CArchiveException::writeOnly);
    }
}

void CArchive::CheckStoring() const {
    if (m_pFile == nullptr) {
        Fail(CArchiveException::genericException);
    }
    if (IsLoading()) {
        Fail(CArchiveException::readOnly);
    }
}

void CArchive::Flush() {
    if (m_pFile == nullptr) {
        return;
    }
    if (IsLoading()) {
        if (m_bufferEnd > m_cursor) {
            // Gives back what was read ahead: with 4096 bytes buffered and 100 consumed, the file
            // moves back by 3996, to where the reader really is.
            m_pFile->Seek(-static_cast<LONGLONG>(m_bufferEnd - m_cursor), CFile::current);
        }
        m_cursor = m_bufferEnd = 0;
    } else {
        WriteBuffer();
    }
}

void CArchive::Close() {
    // Flushing comes first because it needs the file; if it throws, the file stays attached.
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_pFile = nullptr;
    m_cursor = m_bufferEnd = 0;
}

void CArchive::WriteBuffer() {
    if (m_cursor > 0) {
        const std::size_t pending = m_cursor;
        // Reset before the write, so when Write throws, a later flush does not send the same bytes
        // again.
        m_cursor = 0;
        m_pFile->Write(m_buffer, static_cast<UINT>(pending));
    }
}

void CArchive::FillBuffer() {
    if (m_cursor > 0) {
        // Unread bytes move to the front to make room behind them; the two ranges may overlap,
        // hence memmove.
        std::memmove(m_buffer, m_buffer + m_cursor, m_bufferEnd - m_cursor);
        m_bufferEnd -= m_cursor;
        m_cursor = 0;
    }
    // A read may return less than asked, so only a read of nothing counts as the end of the file.
    while (m_bufferEnd < m_bufferSize) {
        const UINT got = m_pFile->Read(m_buffer + m_bufferEnd, static_cast<UINT>(m_bufferSize - m_bufferEnd));
        if (got == 0) {
            break;
        }
        m_bufferEnd += got;
    }
}

// Returns less than count only when the file gives no more; ReadExact turns that into an
// exception. With a 4096-byte buffer holding 100 unread bytes, a request for 10000 copies those
// 100 and then asks the file directly for 9900.
UINT CArchive::Read(void* buf, UINT count) {
    CheckLoading();
    auto* out = static_cast<BYTE*>(buf);
    UINT done = 0;
    while (done < count) {
        if (m_cursor == m_bufferEnd) {
            // Large reads go straight to the file once the buffer is drained.
            if (count - done >= m_bufferSize) {
                const UINT got = m_pFile->Read(out + done, count - done);
                if (got == 0) {
                    break;
                }
                done += got;
                continue;
            }
            FillBuffer();
            if (m_cursor == m_bufferEnd) {
                break;
            }
        }
        const std::size_t part = std::min<std::size_t>(count - done, m_bufferEnd - m_cursor);
        std::memcpy(out + done, m_buffer + m_cursor, part);
        m_cursor += part;
        done += static_cast<UINT>(part);
    }
    return done;
}

void CArchive::Write(const void* buf, UINT count) {
    CheckStoring();
    const auto* in = static_cast<const BYTE*>(buf);
    while (count > 0) {
        // The buffer is written out only when more data needs the room, so a full one may wait for
        // the next call. With 16 bytes of buffer, 40 bytes cause two writes and leave 8 pending.
        if (m_cursor == m_bufferSize) {
            WriteBuffer();
        }
        const std::size_t part = std::min<std::size_t>(count, m_bufferSize - m_cursor);
        std::memcpy(m_buffer + m_cursor, in, part);
        m_cursor += part;
        in += part;
        count -= static_cast<UINT>(part);
    }
}

void CArchive::ReadExact(void* buf, UINT count) {
    // On failure the bytes that were available have already been consumed and copied to buf.
    if (Read(buf, count) != count) {
        Fail(CArchiveException::endOfFile);
    }
}

ULONGLONG CArchive::BytesRemaining() const {
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG position = m_pFile->GetPosition();
    // Adds the buffered bytes because the file position is already past them: length 1000,
    // position 512 and 12 unread bytes leave 500. The comparison keeps the unsigned difference
    // from wrapping when the position lies beyond the end.
    return (length > position ? length - position : 0) + (m_bufferEnd - m_cursor);
}

// Has no effect when storing. Even a request for zero bytes costs the overhead of 16, so a flood
// of tiny allocations uses up the budget too.
void CArchive::ChargeAllocation(ULONGLONG bytes) {
    if (!IsLoading()) {
        return;
    }
    bytes += kAllocationOverhead;
    // Compared before subtracting, since the unsigned budget would otherwise wrap to a huge value.
    if (bytes > m_allocationBudget) {
        Fail(CArchiveException::genericException);
    }
    m_allocationBudget -= bytes;
}

// Consumes nothing, so it can be asked before memory is set aside for a declared length.
void CArchive::RequireRemaining(ULONGLONG bytes) const {
    if (bytes > BytesRemaining()) {
        Fail(CArchiveException::endOfFile);
    }
}

CArchive& CArchive::operator<<(BYTE value) {
    // The comma yields the archive after the write, so calls can be chained; the following
    // operators do the same.
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(WORD value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(SHORT value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(LONG value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(DWORD value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(LONGLONG value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(ULONGLONG value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(float value) {
    return WriteScalar(value), *this;
}
CArchive& CArchive::operator<<(double value) {
    return WriteScalar(value), *this;
}

CArchive& CArchive::operator>>(BYTE& value) {
    // The assignment comes after the read, so a read that throws leaves the caller's value
    // unchanged.
    return value = ReadScalar<BYTE>(), *this;
}
CArchive& CArchive::operator>>(WORD& value) {
    return value = ReadScalar<WORD>(), *this;
}
CArchive& CArchive::operator>>(SHORT& value) {
    return value = ReadScalar<SHORT>(), *this;
}
CArchive& CArchive::operator>>(LONG& value) {
    return value = ReadScalar<LONG>(), *this;
}
CArchive& CArchive::operator>>(DWORD& value) {
    return value = ReadScalar<DWORD>(), *this;
}
CArchive& CArchive::operator>>(LONGLONG& value) {
    return value = ReadScalar<LONGLONG>(), *this;
}
CArchive& CArchive::operator>>(ULONGLONG& value) {
    return value = ReadScalar<ULONGLONG>(), *this;
}
CArchive& CArchive::operator>>(float& value) {
    return value = ReadScalar<float>(), *this;
}
CArchive& CArchive::operator>>(double& value) {
    return value = ReadScalar<double>(), *this;
}

DWORD CArchive::ReadCount() {
    // 0xFFFF is not a count but announces a 32-bit one.
    const WORD shortCount = ReadScalar<WORD>();
    const DWORD count = shortCount != 0xFFFF ? shortCount : ReadScalar<DWORD>();
    // Every element takes at least one byte, so no honest count exceeds what is left.
    RequireRemaining(count);
    return count;
}

void CArchive::WriteCount(DWORD count) {
    // 65535 itself needs the long form because its short form is the escape: 65534 takes two
    // bytes, 65535 takes six.
    if (count < 0xFFFF) {
        WriteScalar(static_cast<WORD>(count));
    } else {
        WriteScalar(static_cast<WORD>(0xFFFF));
        WriteScalar(count);
    }
}

// The marker FF FFFE announces UTF-16 code units; without it the length is
// followed by 8-bit characters. Lengths escape to 16 and 32 bits through FF
// and FFFF.
DWORD CArchive::ReadStringLength(bool& wide) {
    wide = false;
    BYTE byteLength = ReadScalar<BYTE>();
    if (byteLength < 0xFF) {
        return byteLength;
    }
    WORD wordLength = ReadScalar<WORD>();
    if (wordLength == 0xFFFE) {
        wide = true;
        // After the marker the length starts over in its byte form, with the same escapes.
        byteLength = ReadScalar<BYTE>();
        if (byteLength < 0xFF) {
            return byteLength;
        }
        wordLength = ReadScalar<WORD>();
    }
    if (wordLength < 0xFFFF) {
        return wordLength;
    }
    const DWORD length = ReadScalar<DWORD>();
    if (length == 0xFFFFFFFF) {
        // A 64-bit length: more than any archive here can hold.
        Fail(CArchiveException::endOfFile);
    }
    return length;
}

void CArchive::WriteStringLength(DWORD length) {
    // Read back as the byte FF and the little-endian word FFFE. A text of three units therefore
    // starts FF FE FF 03.
    static constexpr BYTE kUnicodeMarker[] = {0xFF, 0xFE, 0xFF};
    Write(kUnicodeMarker, sizeof kUnicodeMarker);
    if (length < 0xFF) {
        WriteScalar(static_cast<BYTE>(length));
    } else if (length < 0xFFFE) {
        // The 16-bit form ends at 0xFFFD, because 0xFFFE is the marker's value. A length of 300 is
        // written as FF 2C 01.
        WriteScalar(static_cast<BYTE>(0xFF));
        WriteScalar(static_cast<WORD>(length));
    } else {
        WriteScalar(static_cast<BYTE>(0xFF));
        WriteScalar(static_cast<WORD>(0xFFFF));
        WriteScalar(length);
    }
}

// Texts are always stored in the wide form. The length counts UTF-16 code units, so a surrogate
// pair counts as two.
CArchive& CArchive::operator<<(const CString& value) {
    const std::u16string& text = value.Utf16();
    WriteStringLength(static_cast<DWORD>(text.size()));
    Write(text.data(), static_cast<UINT>(text.size() * sizeof(char16_t)));
    return *this;
}

CArchive& CArchive::operator>>(CString& value) {
    CheckLoading();
    bool wide = false;
    const DWORD length = ReadStringLength(wide);
    // Checked before the text is allocated, so a false length fails without claiming memory. The
    // product is formed in 64 bits because doubling a 32-bit length could wrap.
    RequireRemaining(static_cast<ULONGLONG>(length) * (wide ? 2 : 1));
    std::u16string text;
    if (wide) {
        text.resize(length);
        ReadExact(text.data(), length * 2);
    } else {
        std::string bytes(length, '\0');
        ReadExact(bytes.data(), length);
        // The length counted bytes; in a multi-byte code page the converted text may have fewer
        // units.
        text = platform::SystemCodePageToUtf16(bytes);
    }
    // Assigned last, so a text that breaks off leaves the caller's string as it was.
    value = CString(std::move(text));
    return *this;
}
