// A record in the shape the stored records take: a format version with
// fields added later, an owned nested record and an owned list of records.
#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/core/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace archive_test;

// This class is stored in two ways: in place as the nested part, with no tag, and as a list
// element through the archive, with a class tag.
class CRecPart : public CObject {
    DECLARE_SERIAL(CRecPart)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << label << amount;
        } else {
            ar >> label >> amount;
        }
    }
    CString label;
    float amount = 0;
};
IMPLEMENT_SERIAL(CRecPart, CObject, 1)

class CRecRecord : public CObject {
    DECLARE_SERIAL(CRecRecord)
public:
    static constexpr LONG kVersion = 84;

    CRecRecord() = default;
    // The record owns its part and entries through raw pointers, so a copy would free them a
    // second time.
    CRecRecord(const CRecRecord&) = delete;
    CRecRecord& operator=(const CRecRecord&) = delete;
    ~CRecRecord() override { CleanUp(); }

    // Leaves the list empty and the part null, so it can run any number of times: at the start of
    // a load and again in the destructor.
    void CleanUp() {
        for (CRecPart* entry : entries) {
            delete entry;
        }
        entries.clear();
        delete part;
        part = nullptr;
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            // The version goes first because it decides which fields follow. The limits 10 and 61
            // must be the same in the loading half, or the fields after them would be read from
            // the wrong place.
            ar << storeVersion << id << name;
            if (storeVersion >= 10) {
                ar << level;
            }
            if (storeVersion >= 61) {
                ar << note;
            }
            // The part is optional, so a flag precedes it. Its fields follow without a class tag,
            // and loading can therefore create nothing but a CRecPart.
            ar << static_cast<BOOL>(part != nullptr);
            if (part != nullptr) {
                part->Serialize(ar);
            }
            ar.WriteCount(static_cast<DWORD>(entries.size()));
            for (const CRecPart* entry : entries) {
                ar << entry;
            }
            return;
        }
        // The old contents go first, so loading into a filled record neither leaks them nor adds
        // to them.
        CleanUp();
        LONG version = 0;
        BOOL hasPart = FALSE;
        ar >> version >> id >> name;
        // An older image has no bytes for these two fields, and the record may still hold values
        // from before, so the defaults are set again here. A version 9 image keeps both, and a
        // version 10 image replaces only level.
        level = 2.5;
        note = u"none";
        if (version >= 10) {
            ar >> level;
        }
        if (version >= 61) {
            ar >> note;
        }
        ar >> hasPart;
        if (hasPart) {
            part = new CRecPart; // owned before it is filled
            part->Serialize(ar);
        }
        for (DWORD count = ar.ReadCount(); count > 0; --count) {
            CRecPart* entry = nullptr;
            ar >> entry;
            // The archive accepts a null tag as an object, but the list must not hold null
            // entries, since its users follow the pointers without a check.
            if (entry == nullptr) {
                throw CArchiveException(CArchiveException::badIndex);
            }
            // An entry joins the list only once it is completely read. One that fails part way
            // never gets here.
            entries.push_back(entry);
        }
    }

    LONG storeVersion = kVersion; // older writers are simulated by lowering it
    LONG id = 0;
    CString name;
    double level = 2.5;    // since version 10
    CString note{u"none"}; // since version 61
    CRecPart* part = nullptr;
    std::vector<CRecPart*> entries;
};
IMPLEMENT_SERIAL(CRecRecord, CObject, 1)

namespace {

// Needs a record without part and entries, because it allocates new ones without freeing any.
// Level and note differ from their defaults, so a default that comes back after loading can be
// recognised.
void Fill(CRecRecord& record) {
    record.id = 17;
    record.name = u"Method A";
    record.level = 7.75;
    record.note = u"checked";
    record.part = new CRecPart;
    record.part->label = u"nested";
    record.part->amount = 0.5f;
    for (int i = 0; i < 3; ++i) {
        auto* entry = new CRecPart;
        entry->label.Format(u"entry %d", i);
        record.entries.push_back(entry);
    }
}

Bytes StoreRecord(const CRecRecord& record) {
    // Goes through the archive operator, so the image starts with the class introduction, unlike
    // the tests that call Serialize directly.
    return Store([&](CArchive& ar) { ar << &record; });
}

} // namespace

TEST(ArchiveRecord, OlderImagesLoadLaterFieldsAtTheirDefaults) {
    struct Case {
        LONG version;
        double level;
        const char16_t* note;
    };
    // The versions sit below the first limit, on each limit, at the current version and above it.
    // Version 200 loads like 84, because the loading code only asks whether the version is at
    // least 10 or 61.
    const Case cases[] = {{9, 2.5, u"none"},
                          {10, 7.75, u"none"},
                          {61, 7.75, u"checked"},
                          {84, 7.75, u"checked"},
                          {200, 7.75, u"checked"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CRecRecord record;
        Fill(record);
        record.storeVersion = c.version;
        const Bytes bytes = StoreRecord(record);

        CRecRecord* loaded = nullptr;
        Load(bytes, [&](CArchive& ar) { ar >> loaded; });
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->id, 17);
        EXPECT_EQ(loaded->name, CString(u"Method A"));
        EXPECT_EQ(loaded->level, c.level);
        EXPECT_EQ(loaded->note, CString(c.note));
        ASSERT_NE(loaded->part, nullptr);
        EXPECT_EQ(loaded->part->label, CString(u"nested"));
        ASSERT_EQ(loaded->entries.size(), 3u);
        EXPECT_EQ(loaded->entries[2]->label, CString(u"entry 2"));
        delete loaded;
    }
}

TEST(ArchiveRecord, EveryTruncationRaisesAndLeavesOwnedPartsConsistent) {
    CRecRecord original;
    Fill(original);
    const Bytes image = Store([&](CArchive& ar) { original.Serialize(ar); });
    // Runs from no bytes at all to one byte short, so the cut falls inside every field, flag,
    // count and tag in turn. The full length is left out because it would load.
    for (std::size_t length = 0; length < image.size(); ++length) {
        SCOPED_TRACE(length);
        CRecRecord target;
        // Starting from a filled record also shows that the load releases the old part and entries
        // before it fails.
        Fill(target);
        const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            Load(cut, [&](CArchive& ar) { target.Serialize(ar); });
            FAIL() << "a truncated image loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        // Whatever was loaded is owned and whole; the destructor releases it.
        if (target.part != nullptr) {
            EXPECT_EQ(target.part->GetRuntimeClass(), RUNTIME_CLASS(CRecPart));
        }
        for (const CRecPart* entry : target.entries) {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->GetRuntimeClass(), RUNTIME_CLASS(CRecPart));
        }
    }
}

TEST(ArchiveRecord, ListElementOfAnotherClassIsRefused) {
    // CRecRecord is a registered class, but not a CRecPart.
    CRecRecord other;
    // Writes by hand what Serialize writes for version 84: version, id, name, level, note and no
    // part. Then comes a list of one, whose element is a CRecRecord. The order here must follow
    // any change in Serialize.
    const Bytes wrong = Store([&](CArchive& ar) {
        ar << LONG{84} << LONG{0} << CString() << 2.5 << CString(u"none") << BOOL{FALSE};
        ar.WriteCount(1);
        ar << &other;
    });
    CRecRecord target;
    try {
        Load(wrong, [&](CArchive& ar) { target.Serialize(ar); });
        FAIL() << "loaded a list element of another class";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    // The refused element must not have reached the list.
    EXPECT_TRUE(target.entries.empty());
}
