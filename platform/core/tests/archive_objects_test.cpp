// Object tags: classes written once, one index counter for classes and
// objects, big indices, and the checks on loading.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace archive_test;

// Archived classes live at namespace scope, as records do; their names are
// unique within the test program because the class registry is by name.
class CArcItem : public CObject {
    // The macro pair DECLARE_SERIAL and IMPLEMENT_SERIAL registers the class by name with schema
    // 1, which is what lets a load create an object from the name in the bytes.
    DECLARE_SERIAL(CArcItem)
public:
    // Both constructors raise the count and the destructor lowers it, so a test can tell whether a
    // failed load left an object behind.
    CArcItem() { ++live; }
    explicit CArcItem(LONG initial) : value(initial) { ++live; }
    ~CArcItem() override { --live; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
        } else {
            ar >> value;
        }
    }

    LONG value = 0;
    static inline int live = 0;
};
IMPLEMENT_SERIAL(CArcItem, CObject, 1)

class CArcDerived : public CArcItem {
    DECLARE_SERIAL(CArcDerived)
};
IMPLEMENT_SERIAL(CArcDerived, CArcItem, 1)

class CArcOther : public CObject {
    // A second class with a two-byte image, unlike the four bytes of CArcItem, so reading an
    // object as the wrong class would also put the following tags out of step.
    DECLARE_SERIAL(CArcOther)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << code;
        } else {
            ar >> code;
        }
    }
    WORD code = 0;
};
IMPLEMENT_SERIAL(CArcOther, CObject, 1)

// Owns a child of its own class, so input can nest it without end.
class CArcNode : public CObject {
    DECLARE_SERIAL(CArcNode)
public:
    CArcNode() { ++live; }
    // Deleting a node frees the whole chain below it, because each child deletes its own child in
    // turn.
    ~CArcNode() override {
        delete child;
        --live;
    }
    // Storing or loading the child goes through the archive, which calls Serialize again for it.
    // Each level of nesting therefore uses call stack, and a null child ends the chain. The
    // earlier child is not freed here, so load only into a fresh node.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << child;
        } else {
            ar >> child;
        }
    }
    CArcNode* child = nullptr;
    static inline int live = 0;
};
IMPLEMENT_SERIAL(CArcNode, CObject, 1)

namespace {

// Derives from CObject without run-time class information of its own.
class CArcPlain : public CObject {};

using Owned = std::vector<std::unique_ptr<CObject>>;

// Each object goes into a unique_ptr as soon as it is read, so those already loaded are freed if a
// later one throws. A null tag gives a null entry that still counts towards count. With expected
// left null, objects of different classes can be read in one go.
Owned ReadAll(const Bytes& bytes, int count, const CRuntimeClass* expected = nullptr) {
    Owned objects;
    Load(bytes, [&](CArchive& ar) {
        for (int i = 0; i < count; ++i) {
            objects.emplace_back(ar.ReadObject(expected));
        }
    });
    return objects;
}

// The introduction of a new class is the tag FF FF, the schema as a WORD, the length of the name
// as a WORD and the name without a terminator. Here that is schema 1 and length 8, low byte first.
const Bytes kItemClass = Concat({Hex("FF FF 01 00 08 00"), Text8("CArcItem")});
const Bytes kOtherClass = Concat({Hex("FF FF 01 00 09 00"), Text8("CArcOther")});

} // namespace

TEST(ArchiveObjects, ListOfTwoObjectsOfOneClassNamesTheClassOnce) {
    CArcItem first(1);
    CArcItem second(2);
    // The class takes index 1 and the first object index 2. The second object therefore needs no
    // name: its tag is 01 80, class index 1 with the top bit 8000 set, followed by the value 2 in
    // four bytes.
    const Bytes bytes = Store([&](CArchive& ar) {
        ar.WriteCount(2);
        ar << &first << &second;
    });
    EXPECT_EQ(bytes, Concat({Hex("02 00"), kItemClass, Hex("01 00 00 00 01 80 02 00 00 00")}));

    Owned loaded;
    Load(bytes, [&](CArchive& ar) {
        for (DWORD n = ar.ReadCount(); n > 0; --n) {
            // The pointer type tells the archive which class to expect, so no cast is needed here,
            // unlike with ReadObject.
            CArcItem* item = nullptr;
            ar >> item;
            loaded.emplace_back(item);
        }
    });
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(static_cast<CArcItem*>(loaded[0].get())->value, 1);
    EXPECT_EQ(static_cast<CArcItem*>(loaded[1].get())->value, 2);
    EXPECT_NE(loaded[0], loaded[1]);
}

TEST(ArchiveObjects, ClassesAndObjectsShareOneCounter) {
    CArcItem item1(1);
    CArcOther other1;
    other1.code = 0x0A0B;
    CArcItem item2(2);
    CArcOther other2;
    const Bytes bytes = Store([&](CArchive& ar) {
        // The indices run on in order of first appearance: CArcItem 1, item1 2, CArcOther 3,
        // other1 4, item2 5, other2 6. So item2 is tagged 01 80 and other2 03 80. The null pointer
        // is written as 00 00 and takes no index.
        ar << &item1 << &other1 << &item2 << &other2 << static_cast<CObject*>(nullptr);
        ar << &item1; // stored again: a reference back to index 2
    });
    EXPECT_EQ(bytes, Concat({kItemClass, Hex("01 00 00 00"), kOtherClass, Hex("0B 0A"),
                             Hex("01 80 02 00 00 00"), Hex("03 80 00 00"), Hex("00 00"), Hex("02 00")}));

    // Storing writes back references but loading refuses them, so the last two bytes, 02 00, are
    // cut off before the load.
    const Bytes withoutBackReference(bytes.begin(), bytes.end() - 2);
    const Owned loaded = ReadAll(withoutBackReference, 5);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded[0]->GetRuntimeClass(), RUNTIME_CLASS(CArcItem));
    EXPECT_EQ(loaded[1]->GetRuntimeClass(), RUNTIME_CLASS(CArcOther));
    EXPECT_EQ(static_cast<CArcOther*>(loaded[1].get())->code, 0x0A0B);
    EXPECT_EQ(static_cast<CArcItem*>(loaded[2].get())->value, 2);
    EXPECT_EQ(loaded[3]->GetRuntimeClass(), RUNTIME_CLASS(CArcOther));
    EXPECT_EQ(loaded[4], nullptr);
}

TEST(ArchiveObjects, IndicesFrom7FFFUseTheBigTags) {
    // Class 1, then objects 2 to 7FFE, so the second class takes index 7FFF.
    std::vector<CArcItem> items(0x7FFD);
    // Two objects are needed: the first introduces the class by name at index 7FFF, and only the
    // second has to refer to that index with a big tag.
    CArcOther others[2];
    const Bytes bytes = Store([&](CArchive& ar) {
        for (const CArcItem& item : items) {
            ar << &item;
        }
        ar << &others[0] << &others[1] << &others[0];
    });
    // The 37 bytes are the last item (6), the introduction of CArcOther (15) with its code (2),
    // the second object (8) and the back reference (6).
    const Bytes tail(bytes.end() - 37, bytes.end());
    // A big tag is the WORD 7FFF followed by a DWORD. For the class that DWORD is 80007FFF, index
    // 7FFF with the top bit set. For others[0], which has index 8000, it is 00008000 without that
    // bit. The introduction of a new class keeps its short form even at index 7FFF.
    EXPECT_EQ(tail, Concat({Hex("01 80 00 00 00 00"), kOtherClass, Hex("00 00"),
                            Hex("FF 7F FF 7F 00 80 00 00"), Hex("FF 7F 00 80 00 00")}));

    const Bytes withoutBackReference(bytes.begin(), bytes.end() - 6);
    // The load has to count exactly as the store did. One index too few or too many would make the
    // big class tag of the last object miss CArcOther.
    const Owned loaded = ReadAll(withoutBackReference, 0x7FFD + 2);
    EXPECT_EQ(loaded[0x7FFC]->GetRuntimeClass(), RUNTIME_CLASS(CArcItem));
    EXPECT_EQ(loaded[0x7FFD + 1]->GetRuntimeClass(), RUNTIME_CLASS(CArcOther));
    EXPECT_EQ(CauseOfLoad(bytes,
                          [](CArchive& ar) {
                              // One more read than there are objects reaches the back reference to
                              // index 8000, which is refused although that index was handed out.
                              for (int i = 0; i < 0x7FFD + 3; ++i) {
                                  delete ar.ReadObject(nullptr);
                              }
                          }),
              CArchiveException::badIndex);
}

TEST(ArchiveObjects, LoadingRefusesBadTags) {
    // When the read throws, the delete below is skipped and item is still null here, so freeing a
    // half-read object is up to the archive. The check of the live count relies on this.
    const auto readItem = [](CArchive& ar) {
        CArcItem* item = nullptr;
        ar >> item;
        delete item;
    };
    const auto readTwo = [&](CArchive& ar) {
        readItem(ar);
        readItem(ar);
    };
    // After this prefix the class holds index 1 and the object index 2, so the second read can be
    // given tags that name an existing index of the wrong kind.
    const Bytes firstItem = Concat({kItemClass, Hex("05 00 00 00")});
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    // Each entry damages one thing and names the cause it must raise. The name with a zero inside
    // has length 10 and would equal CArcItem if it were compared only up to the zero. The big
    // class index 5 is the DWORD 80000005.
    const std::vector<Case> cases = {
        {"unknown class", Concat({Hex("FF FF 01 00 07 00"), Text8("Unknown")}), readItem,
         CArchiveException::badClass},
        {"schema 2", Concat({Hex("FF FF 02 00 08 00"), Text8("CArcItem")}), readItem,
         CArchiveException::badSchema},
        {"zero inside the name", Concat({Hex("FF FF 01 00 0A 00"), Text8("CArcItem"), Hex("00 41")}),
         readItem, CArchiveException::badClass},
        {"name cut short", Concat({Hex("FF FF 01 00 08 00"), Text8("CArc")}), readItem,
         CArchiveException::endOfFile},
        {"image cut short", Concat({kItemClass, Hex("01 00")}), readItem, CArchiveException::endOfFile},
        {"class index never written", Hex("05 80"), readItem, CArchiveException::badIndex},
        {"class index 0", Hex("00 80"), readItem, CArchiveException::badIndex},
        {"big class index never written", Hex("FF 7F 05 00 00 80"), readItem, CArchiveException::badIndex},
        {"class index of an object", Concat({firstItem, Hex("02 80")}), readTwo, CArchiveException::badIndex},
        {"reference to a loaded object", Concat({firstItem, Hex("02 00")}), readTwo,
         CArchiveException::badIndex},
        {"big reference to a loaded object", Concat({firstItem, Hex("FF 7F 02 00 00 00")}), readTwo,
         CArchiveException::badIndex},
        {"reference to the class", Concat({firstItem, Hex("01 00")}), readTwo, CArchiveException::badIndex},
        {"another class than expected", Concat({kOtherClass, Hex("00 00")}), readItem,
         CArchiveException::badClass},
        {"another class than expected, second time",
         Concat({firstItem, kOtherClass, Hex("00 00"), Hex("03 80 00 00")}),
         [](CArchive& ar) {
             // The first two reads accept any class and bring CArcOther in at index 3. The third
             // finds that class through the tag 03 80, so the expected class must be checked for
             // known classes too, not only when a name is read.
             delete ar.ReadObject(nullptr);
             delete ar.ReadObject(nullptr);
             delete ar.ReadObject(RUNTIME_CLASS(CArcItem));
         },
         CArchiveException::badClass},
        {"empty", Bytes(), readItem, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CauseOfLoad(c.bytes, c.read), c.cause);
        // The count is checked after every case, since an object left by one case would also spoil
        // the counts of those after it.
        EXPECT_EQ(CArcItem::live, 0) << "an object created by the failed load was not deleted";
    }
}

TEST(ArchiveObjects, ExpectedBaseClassAcceptsDerivedClasses) {
    CArcDerived derived;
    derived.value = 9;
    const Bytes bytes = Store([&](CArchive& ar) { ar << &derived; });
    CArcItem* item = nullptr;
    // The bytes name CArcDerived while the pointer asks for CArcItem. The object is created as the
    // derived class, and its value comes in through the inherited Serialize.
    Load(bytes, [&](CArchive& ar) { ar >> item; });
    const std::unique_ptr<CArcItem> owned(item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetRuntimeClass(), RUNTIME_CLASS(CArcDerived));
    EXPECT_EQ(item->value, 9);
}

TEST(ArchiveObjects, NestingIsBoundedAndFailedLoadsLeakNothing) {
    // Builds a chain of depth nodes: one introduction by name, then a tag 01 80 for each further
    // node, then 00 00 for the null child of the innermost. A node has no other data, so the tags
    // simply follow each other. A depth of 3 gives the introduction, two tags and the null.
    const auto nested = [](int depth) {
        Bytes bytes = Concat({Hex("FF FF 01 00 08 00"), Text8("CArcNode")});
        for (int i = 1; i < depth; ++i) {
            bytes.insert(bytes.end(), {0x01, 0x80});
        }
        bytes.insert(bytes.end(), {0x00, 0x00});
        return bytes;
    };
    CArcNode* root = nullptr;
    Load(nested(20), [&](CArchive& ar) { ar >> root; });
    int depth = 0;
    for (const CArcNode* node = root; node != nullptr; node = node->child) {
        ++depth;
    }
    EXPECT_EQ(depth, 20);
    delete root;

    // A chain of 20 loads but one of 10000 must raise an exception instead of using up the call
    // stack, so the limit lies somewhere between the two.
    EXPECT_EQ(CauseOfLoad(nested(10000), [](CArchive& ar) { delete ar.ReadObject(nullptr); }),
              CArchiveException::genericException);
    EXPECT_EQ(CArcNode::live, 0);
}

TEST(ArchiveObjects, ReadersThatCreateObjectsThemselvesKeepIndicesInStep) {
    CArcItem item(4);
    CArcOther first;
    CArcOther second;
    second.code = 2;
    const Bytes bytes = Store([&](CArchive& ar) { ar << &item << &first << &second; });

    Owned loaded;
    Load(bytes, [&](CArchive& ar) {
        for (int i = 0; i < 3; ++i) {
            UINT schema = 0;
            // ReadClass consumes only the tag and the class introduction. Creating the object,
            // giving it an index and reading its contents are left to the caller.
            const CRuntimeClass* runtimeClass = ar.ReadClass(nullptr, &schema);
            ASSERT_NE(runtimeClass, nullptr);
            EXPECT_EQ(schema, 1u);
            loaded.emplace_back(runtimeClass->CreateObject());
            // MapObject takes the index that ReadObject would have taken. Without it CArcOther
            // would land on index 2 instead of 3, and the third tag, 03 80, would name an index
            // not yet in use. It comes before Serialize so that objects nested in this one would
            // get later indices.
            ar.MapObject(loaded.back().get());
            loaded.back()->Serialize(ar);
        }
    });
    EXPECT_EQ(static_cast<CArcOther*>(loaded[2].get())->code, 2);

    // A null object is reported as a null class, even when a particular class is expected.
    Load(Hex("00 00"), [](CArchive& ar) { EXPECT_EQ(ar.ReadClass(RUNTIME_CLASS(CArcItem)), nullptr); });
}

TEST(ArchiveObjects, StoringAnObjectThatCannotBeLoadedRaises) {
    CArcPlain plain;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    try {
        // The class is refused while storing, so that no bytes are produced that a later load
        // could not turn back into an object.
        ar << &plain;
        FAIL() << "stored an object without a creation function";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}
