#pragma once

// A buffered binary archive over a CFile, storing or loading. The byte forms
// (little-endian scalars, strings, counts and object tags) are those of the
// stored record files and messages, which a peer outside this system reads
// too, so they must not change.
//
// Loading treats its input as untrusted: any malformed, truncated or oversized
// content raises CArchiveException and never allocates more than the bytes
// that remain could justify. Honest counts of small elements still expand in
// memory (an object for a two-byte tag, a list node for an empty string), so
// a load also has an allocation budget: a few megabytes plus a small
// multiple of the bytes it was given; an image that would cost more raises
// CArchiveException before the memory is taken.
#include "platform/core/object.h"
#include "platform/os/wintypes.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class CFile;
class CString;

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // The archive does not own the file. bufSize is the size of the transfer
    // buffer; buf, when given, is used instead of an own allocation and must
    // hold bufSize bytes for the life of the archive.
    CArchive(CFile* file, UINT mode, int bufSize = 4096, void* buf = nullptr);
    // Flushes a storing archive that is still open, unless an exception is
    // unwinding the stack (then nothing more is written). Errors cannot be
    // reported from here: callers that must know call Close first.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Storing: writes the buffered bytes to the file (the file is not flushed).
    // Loading: gives the unread buffered bytes back to the file, whose position
    // is then just after the last byte consumed.
    void Flush();
    // Flush, then detach from the file.
    void Close();
    // Detach from the file without writing buffered bytes; never throws.
    void Abort();

    // Up to count bytes; fewer only at the end of the data.
    UINT Read(void* buf, UINT count);
    void Write(const void* buf, UINT count);

    // The count form: 16 bits, or FFFF and 32 bits from 65,535 on. Loading
    // refuses a count larger than the bytes that remain.
    DWORD ReadCount();
    void WriteCount(DWORD count);

    // The object form. ReadObject returns a new object owned by the caller, or
    // null for a null reference; with an expected class, an object of any other
    // class raises badClass. If the object's Serialize throws, the object is
    // deleted before the exception leaves. A reference back to an object loaded
    // earlier in the same archive raises badIndex: every loaded object has
    // exactly one owner here, and handing one out twice would give it two.
    CObject* ReadObject(const CRuntimeClass* expectedClass);
    void WriteObject(const CObject* object);

    // Loading: counts memory that the load is about to allocate against the
    // budget (object creation counts itself; collections count their nodes).
    void ChargeAllocation(ULONGLONG bytes);

    // The class part of an object tag, for readers that create and fill the
    // object themselves: returns the class (null for a null reference) and its
    // stored schema. The caller then creates the object, registers it with
    // MapObject so that later indices line up, and reads its image.
    const CRuntimeClass* ReadClass(const CRuntimeClass* expectedClass = nullptr, UINT* schema = nullptr);
    void MapObject(const CObject* object);

    CArchive& operator<<(BYTE value);
    CArchive& operator<<(WORD value);
    CArchive& operator<<(SHORT value);
    CArchive& operator<<(LONG value);
    CArchive& operator<<(DWORD value);
    CArchive& operator<<(LONGLONG value);
    CArchive& operator<<(ULONGLONG value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(const CString& value);
    // No archived field is a C++ bool (flags are 32-bit BOOLs); refuse one
    // rather than let it widen silently to four bytes.
    CArchive& operator<<(bool value) = delete;

    CArchive& operator>>(BYTE& value);
    CArchive& operator>>(WORD& value);
    CArchive& operator>>(SHORT& value);
    CArchive& operator>>(LONG& value);
    CArchive& operator>>(DWORD& value);
    CArchive& operator>>(LONGLONG& value);
    CArchive& operator>>(ULONGLONG& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(CString& value);
    CArchive& operator>>(bool& value) = delete;

private:
    void CheckLoading() const;
    void CheckStoring() const;
    [[noreturn]] void Fail(int cause) const;
    void ReadExact(void* buf, UINT count);
    // The host is little-endian, as the archive forms are.
    template <typename T> T ReadScalar() {
        T value;
        ReadExact(&value, sizeof value);
        return value;
    }
    template <typename T> void WriteScalar(T value) { Write(&value, sizeof value); }
    ULONGLONG BytesRemaining() const;
    void RequireRemaining(ULONGLONG bytes) const;
    void FillBuffer();
    void WriteBuffer();
    DWORD ReadStringLength(bool& wide);
    void WriteStringLength(DWORD length);
    const CRuntimeClass* ReadNewClass(UINT* schema);
    void WriteClass(const CRuntimeClass* runtimeClass);
    void WriteTag(DWORD index, DWORD bigFlag, WORD smallFlag);
    DWORD NextStoreIndex();

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_ownBuffer;
    BYTE* m_buffer;
    std::size_t m_bufferSize;
    std::size_t m_cursor = 0;    // next byte to read or write
    std::size_t m_bufferEnd = 0; // loading: end of the valid bytes
    int m_uncaughtAtStart;
    int m_readDepth = 0;
    ULONGLONG m_allocationBudget = 0;

    // One index counter for classes and objects, from 1.
    std::unordered_map<const void*, DWORD> m_storeMap;
    DWORD m_storeCount = 1;
    // Loading: the class of each class index; null marks an object's index
    // (objects are never looked up again, see ReadObject).
    std::vector<const CRuntimeClass*> m_loadArray;
};

// The object form of a pointer to any archived class.
CArchive& operator<<(CArchive& ar, const CObject* object);
// Reads an object of any registered class; the caller owns it.
CArchive& operator>>(CArchive& ar, CObject*& object);
