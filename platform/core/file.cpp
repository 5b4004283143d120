/*
 * Wraps a platform::File in a class that reports failures as CFileException. The open file lives
 * in m_file, and a null m_file is the closed state that the methods test. Reads, writes, seeks and
 * length calls reach it through OpenFile, which throws when nothing is open, and turn a failed
 * call into an exception through ThrowLastError. Close and Abort both end in the closed state, but
 * only Close reports errors; the destructor chooses between them.
 */
#include "platform/core/file.h"

#include "platform/core/exceptions.h"
#include "platform/os/file.h"
#include "platform/os/win_error.h"

#include <exception>

namespace {

constexpr UINT kAccessMask = 0x0003;
constexpr UINT kShareMask = 0x0070;

// The share modes are values of one field, not separate bits: 0x0030 is shareDenyRead, not a mix
// of the two below it. The mask must therefore be applied before comparing.
platform::FileShare ShareOf(UINT flags) {
    switch (flags & kShareMask) {
    case CFile::shareDenyWrite:
        return platform::FileShare::DenyWrite;
    case CFile::shareDenyRead:
        return platform::FileShare::DenyRead;
    case CFile::shareDenyNone:
        return platform::FileShare::DenyNone;
    default: // no share flag means exclusive, as on the device
        return platform::FileShare::Exclusive;
    }
}

// modeNoTruncate counts only together with modeCreate: 0x1000 gives CreateAlways, 0x3000 gives
// OpenAlways, and 0x2000 alone still gives OpenExisting.
platform::FileCreation CreationOf(UINT flags) {
    if ((flags & CFile::modeCreate) == 0) {
        return platform::FileCreation::OpenExisting;
    }
    return (flags & CFile::modeNoTruncate) != 0 ? platform::FileCreation::OpenAlways
                                                : platform::FileCreation::CreateAlways;
}

} // namespace

CFile::CFile() : m_uncaughtAtStart(std::uncaught_exceptions()) {}

CFile::CFile(LPCTSTR fileName, UINT openFlags) : CFile() {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) {
        throw error;
    }
}

CFile::~CFile() {
    if (m_file == nullptr) {
        return;
    }
    // A higher count than at construction means the stack is unwinding through this object, so a
    // half-written file is aborted rather than committed. Comparing with the stored count, not
    // with zero, lets a CFile created during another unwinding still close normally.
    if (std::uncaught_exceptions() == m_uncaughtAtStart) {
        try {
            Close();
            return;
        } catch (const CException&) {
            // Nowhere to report it from a destructor; Close() reports it to callers that ask.
        }
    }
    // After a failed Close() this does nothing, because Close() empties m_file before it throws.
    Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // Whatever was open is dropped without being committed, even if the new open fails. Call
    // Close() first to keep its data.
    Abort();
    // Stands when no open is attempted, for a null name or access bits of 3, and is reported as
    // badPath.
    DWORD osError = platform::ERROR_INVALID_NAME;
    const UINT access = openFlags & kAccessMask;
    if (fileName != nullptr && access != kAccessMask) {
        const platform::FileAccess fileAccess = access == modeWrite       ? platform::FileAccess::Write
                                                : access == modeReadWrite ? platform::FileAccess::ReadWrite
                                                                          : platform::FileAccess::Read;
        // Held locally until the open succeeds, so a failure leaves m_file null and m_strFileName
        // at its earlier value.
        auto file = std::make_unique<platform::File>();
        if (file->Open(CString(fileName).ToUtf8(), fileAccess, ShareOf(openFlags), CreationOf(openFlags))) {
            m_file = std::move(file);
            m_strFileName = fileName;
            return TRUE;
        }
        osError = platform::GetLastError();
    }
    if (error != nullptr) {
        *error = CFileException(CFileException::OsErrorToException(static_cast<LONG>(osError)),
                                static_cast<LONG>(osError), fileName);
    }
    return FALSE;
}

platform::File& CFile::OpenFile() const {
    if (m_file == nullptr) {
        CFileException::ThrowOsError(static_cast<LONG>(platform::ERROR_INVALID_HANDLE), m_strFileName);
    }
    return *m_file;
}

void CFile::ThrowLastError() const {
    CFileException::ThrowOsError(static_cast<LONG>(platform::GetLastError()), m_strFileName);
}

UINT CFile::Read(void* buf, UINT count) {
    std::size_t got = 0;
    if (!OpenFile().Read(buf, count, &got)) {
        ThrowLastError();
    }
    return static_cast<UINT>(got);
}

void CFile::Write(const void* buf, UINT count) {
    if (!OpenFile().Write(buf, count)) {
        ThrowLastError();
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    const platform::SeekOrigin origin = from == current ? platform::SeekOrigin::Current
                                        : from == end   ? platform::SeekOrigin::End
                                                        : platform::SeekOrigin::Begin;
    std::uint64_t position = 0;
    if (from > end || !OpenFile().Seek(offset, origin, &position)) {
        ThrowLastError();
    }
    return position;
}

ULONGLONG CFile::GetPosition() const {
    std::uint64_t position = 0;
    if (!OpenFile().GetPosition(position)) {
        ThrowLastError();
    }
    return position;
}

ULONGLONG CFile::GetLength() const {
    std::uint64_t length = 0;
    if (!OpenFile().GetLength(length)) {
        ThrowLastError();
    }
    return length;
}

void CFile::SetLength(ULONGLONG newLength) {
    if (!OpenFile().SetLength(newLength)) {
        ThrowLastError();
    }
}

void CFile::Flush() {
    // A closed file is accepted silently here, unlike in Read or Write.
    if (m_file != nullptr && !m_file->Flush()) {
        ThrowLastError();
    }
}

void CFile::Close() {
    if (m_file == nullptr) {
        return;
    }
    const bool closed = m_file->Close();
    // Read before the reset, since destroying the file could change the last error. The reset
    // comes before the throw, so the object is closed even when closing failed.
    const DWORD osError = platform::GetLastError();
    m_file.reset();
    if (!closed) {
        CFileException::ThrowOsError(static_cast<LONG>(osError), m_strFileName);
    }
}

void CFile::Abort() {
    if (m_file != nullptr) {
        m_file->Abort();
        m_file.reset();
    }
}

CString CFile::GetFilePath() const {
    return m_strFileName;
}
