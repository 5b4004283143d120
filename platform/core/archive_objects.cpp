// The object form: class and object tags with one index counter for both.
#include "platform/core/archive.h"

#include "platform/core/exceptions.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// The highest index NextStoreIndex gives out. It leaves bit 31 clear, which the 32-bit tag form
// needs for kBigClassTag.
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
// Records nest a few levels deep; far deeper input is hostile and would
// otherwise exhaust the stack.
constexpr int kMaxObjectNesting = 64;

} // namespace

DWORD CArchive::NextStoreIndex() {
    if (m_storeCount > kMaxMapCount) {
        Fail(CArchiveException::badIndex);
    }
    return m_storeCount++;
}

// Indices below 0x7FFF fit one word beside the class flag; larger ones follow the 0x7FFF marker as
// 32 bits. Class index 5 becomes 0x8005, while class index 40000 becomes 0x7FFF and then
// 0x80009C40. Objects pass zero flags, so their tag is the bare index.
void CArchive::WriteTag(DWORD index, DWORD bigFlag, WORD smallFlag) {
    if (index < kBigObjectTag) {
        WriteScalar(static_cast<WORD>(smallFlag | index));
    } else {
        WriteScalar(kBigObjectTag);
        WriteScalar(bigFlag | index);
    }
}

// The first use of a class writes its schema and name and takes an index; later uses write only a
// tag and take none. The field order must match ReadNewClass.
void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
    const auto found = m_storeMap.find(runtimeClass);
    if (found != m_storeMap.end()) {
        WriteTag(found->second, kBigClassTag, kClassTag);
        return;
    }
    const std::string name = runtimeClass->m_lpszClassName;
    WriteScalar(kNewClassTag);
    WriteScalar(static_cast<WORD>(runtimeClass->m_wSchema));
    WriteScalar(static_cast<WORD>(name.size()));
    Write(name.data(), static_cast<UINT>(name.size()));
    m_storeMap.emplace(runtimeClass, NextStoreIndex());
}

void CArchive::WriteObject(const CObject* object) {
    CheckStoring();
    if (object == nullptr) {
        WriteScalar(kNullTag);
        return;
    }
    const auto found = m_storeMap.find(object);
    if (found != m_storeMap.end()) {
        WriteTag(found->second, 0, 0);
        return;
    }
    const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
    if (runtimeClass->m_pfnCreateObject == nullptr) {
        // Could never be loaded again.
        Fail(CArchiveException::badClass);
    }
    WriteClass(runtimeClass);
    // Registered before Serialize so that this object's index precedes those of everything nested
    // in it, the order ReadObject follows. The first object of a file has class index 1 and object
    // index 2; a nested object of a new class then gets 3 and 4.
    m_storeMap.emplace(object, NextStoreIndex());
    const_cast<CObject*>(object)->Serialize(*this);
}

void CArchive::MapObject(const CObject* object) {
    if (object == nullptr) {
        return;
    }
    if (IsLoading()) {
        // The null entry uses up the index that the storing side gave this object. Without it,
        // every later class tag would point at the wrong entry.
        m_loadArray.push_back(nullptr);
    } else if (!m_storeMap.contains(object)) {
        m_storeMap.emplace(object, NextStoreIndex());
    }
}

const CRuntimeClass* CArchive::ReadNewClass(UINT* schema) {
    const WORD storedSchema = ReadScalar<WORD>();
    const WORD nameLength = ReadScalar<WORD>();
    // Checked before the string is allocated, so a false length costs no memory.
    RequireRemaining(nameLength);
    std::string name(nameLength, '\0');
    ReadExact(name.data(), nameLength);
    // A zero inside would let a longer stored name pass for a registered one.
    const CRuntimeClass* runtimeClass =
        name.find('\0') == std::string::npos ? CRuntimeClass::FromName(name.c_str()) : nullptr;
    if (runtimeClass == nullptr) {
        Fail(CArchiveException::badClass);
    }
    if (storedSchema != runtimeClass->m_wSchema) {
        Fail(CArchiveException::badSchema);
    }
    // Added only after name and schema pass, so ReadClass can take the schema of any listed class
    // from the class itself.
    m_loadArray.push_back(runtimeClass);
    *schema = storedSchema;
    return runtimeClass;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expectedClass, UINT* schema) {
    CheckLoading();
    const WORD tag = ReadScalar<WORD>();
    UINT storedSchema = 0;
    const CRuntimeClass* runtimeClass = nullptr;
    if (tag == kNewClassTag) {
        runtimeClass = ReadNewClass(&storedSchema);
    } else {
        // Widens a small tag to the 32-bit layout so that both forms share the checks below:
        // 0x8003 becomes 0x80000003.
        const DWORD objectTag = tag == kBigObjectTag ? ReadScalar<DWORD>()
                                                     : (static_cast<DWORD>(tag & kClassTag) << 16) |
                                                           (tag & static_cast<WORD>(~kClassTag));
        if ((objectTag & kBigClassTag) == 0) {
            if (objectTag == kNullTag) {
                // A null reference leaves the caller's schema variable untouched.
                return nullptr;
            }
            // A reference back to an object already handed to an owner.
            Fail(CArchiveException::badIndex);
        }
        const DWORD index = objectTag & ~kBigClassTag;
        // A null entry belongs to an object, so a class tag naming it is refused like an index out
        // of range.
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index] == nullptr) {
            Fail(CArchiveException::badIndex);
        }
        runtimeClass = m_loadArray[index];
        storedSchema = runtimeClass->m_wSchema;
    }
    if (expectedClass != nullptr && !runtimeClass->IsDerivedFrom(expectedClass)) {
        Fail(CArchiveException::badClass);
    }
    // The caller creates one object of the class.
    ChargeAllocation(static_cast<ULONGLONG>(std::max(runtimeClass->m_nObjectSize, 0)));
    if (schema != nullptr) {
        *schema = storedSchema;
    }
    return runtimeClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expectedClass) {
    CheckLoading();
    const CRuntimeClass* runtimeClass = ReadClass(expectedClass);
    if (runtimeClass == nullptr) {
        return nullptr;
    }
    if (runtimeClass->m_pfnCreateObject == nullptr) {
        Fail(CArchiveException::badClass);
    }
    // The outermost object is read at depth 0, so 64 levels load and the 65th raises the
    // exception.
    if (m_readDepth >= kMaxObjectNesting) {
        Fail(CArchiveException::genericException);
    }
    // Owned here until its image is read; a failure deletes it.
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    // Must come before Serialize, which may read nested objects that take the following indices.
    MapObject(object.get());
    // The destructor lowers the depth on an exception too, so the count stays right for a caller
    // that catches it.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(++d) {}
        ~DepthGuard() { --depth; }
    } guard(m_readDepth);
    object->Serialize(*this);
    return object.release();
}

CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
}

// If the read throws, the assignment is not reached and `object` keeps its old value. On success
// the old pointer is overwritten without being deleted.
CArchive& operator>>(CArchive& ar, CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
}
