/*
 * Checks the list and array templates first in memory and then through an archive. The archive
 * tests fill a container, turn it into bytes with Store, and either compare those bytes with a
 * written-out image or load them into another container. Loading appends to a list but replaces
 * the contents of an array. Lists of record pointers do not own the records, so a test that loads
 * them must also delete them, even after a load that failed part way.
 */
#include "platform/core/collections.h"

#include "platform/core/exceptions.h"
#include "platform/core/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using archive_test::Bytes;
using archive_test::Load;
using archive_test::Store;

} // namespace

// Two small records; their class names travel in the archives below.
class ListTestRecord : public CObject {
    // The members below are usable from the tests without an access label, so the macro leaves the
    // access public. The default constructor is needed because loading creates the record first
    // and fills it afterwards.
    DECLARE_SERIAL(ListTestRecord)
    ListTestRecord() = default;
    explicit ListTestRecord(LONG v) : value(v) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
        } else {
            ar >> value;
        }
    }
    LONG value = 0;
};
IMPLEMENT_SERIAL(ListTestRecord, CObject, 1)

class ListOtherRecord : public CObject {
    DECLARE_SERIAL(ListOtherRecord)
    ListOtherRecord() = default;
    // Writes and reads nothing, so the stored object consists of its tag alone.
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(ListOtherRecord, CObject, 1)

namespace {

using RecordList = CTypedPtrList<CObList, ListTestRecord*>;

template <class List> std::vector<int> Walk(const List& list) {
    std::vector<int> values;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // GetNext returns the element at pos and then moves pos on. It becomes null after the last
        // element, which ends the loop.
        values.push_back(list.GetNext(pos));
    }
    return values;
}

std::vector<LONG> Values(const RecordList& list) {
    std::vector<LONG> values;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        values.push_back(list.GetNext(pos)->value);
    }
    return values;
}

// Lists never own their records; the tests free them like the records do.
template <class List> void DeleteAll(List& list) {
    while (!list.IsEmpty()) {
        // The pointer leaves the list before the record is deleted, so the list does not hold a
        // pointer to a freed record.
        delete list.RemoveHead();
    }
}

TEST(CList, KeepsOrderThroughInsertionsAndRemovals) {
    CList<int, int> list;
    list.AddTail(2);
    list.AddHead(1);
    // The position stays valid while other elements are inserted around it, which the calls below
    // depend on.
    const POSITION four = list.AddTail(4);
    list.InsertBefore(four, 3);
    list.InsertAfter(four, 5);
    list.InsertBefore(nullptr, 0); // null: at the head
    list.InsertAfter(nullptr, 6);  // null: at the tail
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(list.GetHead(), 0);
    EXPECT_EQ(list.GetTail(), 6);

    EXPECT_EQ(list.Find(4), four);
    // The search begins after the given position, so the 4 at that position is not found again.
    EXPECT_EQ(list.Find(4, four), nullptr);
    EXPECT_EQ(list.Find(9), nullptr);
    EXPECT_EQ(list.FindIndex(4), four);
    // Indices count from 0, so with seven elements 6 is the last and 7 gives null, as does a
    // negative index.
    EXPECT_EQ(list.FindIndex(7), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // Replaces the value in place, giving 0, 1, 2, 3, 40, 5, 6. Removing index 3 and then both
    // ends leaves 1, 2, 40, 5, which is read backwards below.
    list.SetAt(four, 40);
    list.RemoveAt(list.FindIndex(3));
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 6);
    std::vector<int> backwards;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        backwards.push_back(list.GetPrev(pos));
    }
    EXPECT_EQ(backwards, (std::vector<int>{5, 40, 2, 1}));

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    // An empty list or a null position raises an exception. The search functions above return null
    // instead.
    EXPECT_THROW(list.RemoveHead(), std::out_of_range);
    EXPECT_THROW(list.GetAt(nullptr), std::out_of_range);
}

TEST(CArray, GrowsShrinksAndRefusesIndicesOutOfRange) {
    CArray<CString> names;
    EXPECT_EQ(names.Add(_T("b")), 0);
    names.InsertAt(0, _T("a"));
    // The array holds a and b here. Inserting at 4 fills indices 2 and 3 with empty strings and
    // puts e last, for a size of 5.
    names.InsertAt(4, _T("e")); // beyond the end: grows with empty strings first
    EXPECT_EQ(names.GetSize(), 5);
    EXPECT_EQ(names.GetUpperBound(), 4);
    EXPECT_EQ(names[0], CString(_T("a")));
    EXPECT_EQ(names.GetAt(2), CString());
    names.SetAt(2, _T("c"));
    names.ElementAt(3) = _T("d");
    // Removes two elements from index 1, b and c, and leaves a, d, e.
    names.RemoveAt(1, 2);
    EXPECT_EQ(names.GetCount(), 3);
    EXPECT_EQ(names[1], CString(_T("d")));

    EXPECT_THROW(names.GetAt(3), std::out_of_range);
    EXPECT_THROW(names[-1], std::out_of_range);
    // SetAt does not grow the array, unlike InsertAt: index 3 is refused when the size is 3.
    EXPECT_THROW(names.SetAt(3, _T("x")), std::out_of_range);
    // The start is valid, but two elements from index 2 would reach index 3, past the end.
    EXPECT_THROW(names.RemoveAt(2, 2), std::out_of_range);
    EXPECT_THROW(names.SetSize(-1), std::out_of_range);

    CArray<CString> copy;
    copy.Copy(names);
    // Append returns the index of the first element added, here the old size 3. The source grows
    // while it is being copied, so its old size has to be the limit.
    EXPECT_EQ(copy.Append(copy), 3); // appending itself doubles it
    EXPECT_EQ(copy.GetSize(), 6);
    EXPECT_EQ(copy[5], CString(_T("e")));
    copy.SetSize(1);
    EXPECT_EQ(copy.GetSize(), 1);
    copy.RemoveAll();
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(CTypedPtrList, GivesTypedElementsOverEitherBase) {
    // The base here is a CList of CObject pointers, while RecordList above is built on CObList.
    // Both must return the derived pointer type without a cast.
    CTypedPtrList<CList<CObject*, CObject*>, ListTestRecord*> list;
    ListTestRecord first(1);
    ListTestRecord second(2);
    list.AddTail(&second);
    const POSITION head = list.AddHead(&first);
    EXPECT_EQ(list.GetHead()->value, 1);
    EXPECT_EQ(list.GetTail()->value, 2);
    EXPECT_EQ(list.Find(&second), list.GetTailPosition());
    EXPECT_EQ(list.GetAt(head), &first);
    list.RemoveAll(); // the records are not deleted: they live on the stack
    EXPECT_EQ(first.value, 1);
}

TEST(ListArchive, NumbersAndStringsUseTheirOwnForms) {
    CList<int, int> numbers;
    numbers.AddTail(1);
    numbers.AddTail(-2);
    CStringArray strings;
    strings.Add(_T("abc"));
    strings.Add(CString());
    CWordArray words;
    words.Add(0x1234);
    CList<double, double> reals;
    reals.AddTail(1.5);

    const Bytes bytes = Store([&](CArchive& ar) {
        numbers.Serialize(ar);
        strings.Serialize(ar);
        words.Serialize(ar);
        reals.Serialize(ar);
    });
    // A count below FFFF is one WORD, and -2 is FE FF FF FF. A string starts with FF FE FF and its
    // length in characters, then two bytes for each character, so an empty one is just the prefix
    // and 0. The double 1.5 has its two non-zero bytes, F8 3F, at the end.
    EXPECT_EQ(bytes, (Bytes{2,   0, 1,    0,    0,    0, 0xFE, 0xFF, 0xFF, 0xFF, // two ints
                            2,   0, 0xFF, 0xFE, 0xFF, 3, 'a',  0,    'b',  0,
                            'c', 0, 0xFF, 0xFE, 0xFF, 0, // two strings
                            1,   0, 0x34, 0x12,          // one WORD
                            1,   0, 0,    0,    0,    0, 0,    0,    0xF8, 0x3F}));
}

TEST(ListArchive, ListsAppendWhileArraysReplace) {
    CList<int, int> numbers;
    numbers.AddTail(7);
    numbers.AddTail(8);
    CDWordArray dwords;
    dwords.Add(0xDEADBEEF);
    dwords.Add(5);
    CStringArray strings;
    strings.Add(_T("abc"));
    const Bytes bytes = Store([&](CArchive& ar) {
        numbers.Serialize(ar);
        dwords.Serialize(ar);
        strings.Serialize(ar);
    });

    CList<int, int> loadedNumbers;
    loadedNumbers.AddTail(1);
    CDWordArray loadedDwords;
    // Each target array starts out longer than the stored one, three against two and two against
    // one, so the load has to shrink it and not merely overwrite its front.
    loadedDwords.Add(1);
    loadedDwords.Add(2);
    loadedDwords.Add(3);
    CStringArray loadedStrings;
    loadedStrings.Add(_T("old"));
    loadedStrings.Add(_T("older"));
    Load(bytes, [&](CArchive& ar) {
        loadedNumbers.Serialize(ar);
        loadedDwords.Serialize(ar);
        loadedStrings.Serialize(ar);
    });
    EXPECT_EQ(Walk(loadedNumbers), (std::vector<int>{1, 7, 8}));
    ASSERT_EQ(loadedDwords.GetSize(), 2);
    EXPECT_EQ(loadedDwords[0], 0xDEADBEEFu);
    EXPECT_EQ(loadedDwords[1], 5u);
    ASSERT_EQ(loadedStrings.GetSize(), 1);
    EXPECT_EQ(loadedStrings[0], CString(_T("abc")));
}

TEST(ListArchive, RecordListsAreCountThenObjectsAndLoadByAppending) {
    ListTestRecord first(1);
    ListTestRecord second(2);
    RecordList list;
    list.AddTail(&first);
    list.AddTail(&second);
    const Bytes bytes = Store([&](CArchive& ar) { list.Serialize(ar); });
    // Only detaches the records, which live on the stack and must not be deleted.
    list.RemoveAll();
    // The list must give the same bytes as a count followed by the objects written one by one, so
    // either form can be read by code written for the other.
    EXPECT_EQ(bytes, Store([&](CArchive& ar) {
                  ar.WriteCount(2);
                  ar << &first << &second;
              }));

    RecordList loaded;
    // Allocated with new because DeleteAll frees it together with the loaded ones. Its value 9
    // must stay in front of them.
    loaded.AddTail(new ListTestRecord(9));
    Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(Values(loaded), (std::vector<LONG>{9, 1, 2}));
    DeleteAll(loaded);
}

TEST(ListArchive, TypedListRefusesAnElementOfAnotherClass) {
    CObList mixed;
    ListTestRecord first(1);
    ListOtherRecord other;
    ListTestRecord last(3);
    mixed.AddTail(&first);
    mixed.AddTail(&other);
    mixed.AddTail(&last);
    // Written from an untyped list, since a RecordList would not accept the record of the other
    // class.
    const Bytes bytes = Store([&](CArchive& ar) { mixed.Serialize(ar); });

    // Elements read before the failure stay for the owner to free; the
    // refused one is not leaked (the leak checker of the test build sees it).
    RecordList typed;
    try {
        Load(bytes, [&](CArchive& ar) { typed.Serialize(ar); });
        ADD_FAILURE() << "an element of another class was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    // The first record is kept, the second is refused and the third is never reached.
    EXPECT_EQ(Values(typed), (std::vector<LONG>{1}));
    DeleteAll(typed);

    // A plain list takes any class.
    CObList any;
    Load(bytes, [&](CArchive& ar) { any.Serialize(ar); });
    EXPECT_EQ(any.GetCount(), 3);
    DeleteAll(any);
}

TEST(ListArchive, DamagedImagesRaiseAndKeepWhatWasRead) {
    // A count beyond the bytes present is refused before anything is read.
    CDWordArray dwords;
    // E8 03 is a count of 1000, which would need 4000 bytes where 4 are present.
    EXPECT_THROW(Load({0xE8, 0x03, 1, 0, 0, 0}, [&](CArchive& ar) { dwords.Serialize(ar); }),
                 CArchiveException);
    CList<int, int> numbers;
    // The WORD FFFF announces a count in the following DWORD, here 7FFFFFFF. It must be refused
    // before memory is set aside for that many elements.
    EXPECT_THROW(Load({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, [&](CArchive& ar) { numbers.Serialize(ar); }),
                 CArchiveException);

    // A truncated list of records keeps the records read before the end.
    RecordList list;
    list.AddTail(new ListTestRecord(1));
    list.AddTail(new ListTestRecord(2));
    Bytes bytes = Store([&](CArchive& ar) { list.Serialize(ar); });
    DeleteAll(list);
    // Takes away half of the second record's four-byte value, so the load fails inside that
    // record's Serialize, after the first record has joined the list.
    bytes.resize(bytes.size() - 2);
    RecordList loaded;
    EXPECT_THROW(Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }), CArchiveException);
    EXPECT_EQ(Values(loaded), (std::vector<LONG>{1}));
    DeleteAll(loaded);
}

// Records held by value archive through their own Serialize; value
// structures without one need a SerializeElements of their own.
struct Reading {
    LONG code = 0;
    // An ordinary member, not an override. An element held by value is stored without a class tag
    // or schema, as its fields alone.
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            ar << code;
        } else {
            ar >> code;
        }
    }
};

// Has no Serialize. A container of it still compiles and works in memory, and only archiving it
// raises.
struct Unarchivable {
    int value = 0;
};

TEST(ListArchive, ValueElementsUseTheirOwnSerialize) {
    CArray<Reading> readings;
    readings.Add(Reading{0x0A0B0C0D});
    const Bytes bytes = Store([&](CArchive& ar) { readings.Serialize(ar); });
    // The count 1 as a WORD, then the value with its low byte first.
    EXPECT_EQ(bytes, (Bytes{1, 0, 0x0D, 0x0C, 0x0B, 0x0A}));

    CList<Unarchivable> plain;
    plain.AddTail(Unarchivable{});
    EXPECT_THROW(Store([&](CArchive& ar) { plain.Serialize(ar); }), CArchiveException);
}

} // namespace
