// Feeds arbitrary bytes to the loader of a record shaped like the stored
// ones: strings, dates, a time span, a nested record held by the record, a
// record reference of variable class and an owned typed list. A load either
// succeeds or raises CArchiveException; what loads must store and load again
// to the same bytes.
#include "platform/core/archive.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"
#include "platform/core/time_span.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

class CFuzzEntry : public CObject {
    DECLARE_SERIAL(CFuzzEntry)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << text << number << stamp;
        } else {
            ar >> text >> number >> stamp;
        }
    }

    CString text;
    LONG number = 0;
    COleDateTime stamp;
};
IMPLEMENT_SERIAL(CFuzzEntry, CObject, 1)

class CFuzzRecord : public CObject {
    DECLARE_SERIAL(CFuzzRecord)
public:
    CFuzzRecord() = default;
    CFuzzRecord(const CFuzzRecord&) = delete;
    CFuzzRecord& operator=(const CFuzzRecord&) = delete;
    ~CFuzzRecord() override { CleanUp(); }

    void CleanUp() {
        while (!entries.IsEmpty()) {
            delete entries.RemoveHead();
        }
        delete nested;
        nested = nullptr;
        delete reference;
        reference = nullptr;
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << LONG{84} << name << created << duration << level << flags;
            ar << static_cast<BOOL>(nested != nullptr);
            if (nested != nullptr) {
                nested->Serialize(ar);
            }
            ar << reference;
            entries.Serialize(ar);
            ar << comment;
            return;
        }
        CleanUp();
        BOOL hasNested = FALSE;
        ar >> version >> name >> created >> duration >> level >> flags >> hasNested;
        if (hasNested) {
            nested = new CFuzzEntry;
            nested->Serialize(ar);
        }
        ar >> reference;
        entries.Serialize(ar);
        comment = u""; // added in version 50
        if (version >= 50) {
            ar >> comment;
        }
    }

    LONG version = 84; // as loaded; storing always writes 84 and every field
    CString name;
    COleDateTime created;
    CTimeSpan duration;
    double level = 0;
    WORD flags = 0;
    CFuzzEntry* nested = nullptr;    // owned, fixed class
    CFuzzEntry* reference = nullptr; // owned, in object form
    CTypedPtrList<CObList, CFuzzEntry*> entries;
    CString comment;
};
IMPLEMENT_SERIAL(CFuzzRecord, CObject, 1)

namespace {

using Bytes = std::vector<BYTE>;

Bytes StoreRecord(const CFuzzRecord& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << &record;
    ar.Close();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The loaded record, or null when the bytes are refused.
CFuzzRecord* LoadRecord(const BYTE* data, std::size_t size) {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    CFuzzRecord* record = nullptr;
    try {
        ar >> record;
    } catch (const CArchiveException&) {
        return nullptr;
    }
    return record;
}

// Loads the record's image (no class tag) into a record that already holds
// parts, which loading must release first. True when the bytes loaded.
bool LoadInPlace(CFuzzRecord& record, const BYTE* data, std::size_t size) {
    record.nested = new CFuzzEntry;
    record.entries.AddTail(new CFuzzEntry);
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    try {
        record.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same bytes as an object (class tag first)...
    delete LoadRecord(data, size);
    // ...and as the record's own image.
    CFuzzRecord record;
    if (!LoadInPlace(record, data, size)) {
        return 0;
    }
    const Bytes first = StoreRecord(record);
    CFuzzRecord* again = LoadRecord(first.data(), first.size());
    if (again == nullptr || StoreRecord(*again) != first) {
        std::abort(); // what this system stored, it must load back unchanged
    }
    delete again;
    return 0;
}
