// The allocation budget of a load: honest counts of elements that are small
// in the image but large in memory cannot expand a message without bound.
#include "platform/core/archive.h"
#include "platform/core/array.h"
#include "platform/core/exceptions.h"
#include "platform/core/list.h"
#include "platform/core/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace archive_test;

// Nothing in its image, 64 KiB in memory.
class CBudgetBulky : public CObject {
    DECLARE_SERIAL(CBudgetBulky)
public:
    void Serialize(CArchive&) override {}
    std::array<BYTE, 64 * 1024> payload{};
};
IMPLEMENT_SERIAL(CBudgetBulky, CObject, 1)

namespace {

Bytes Count32(std::uint32_t count) {
    Bytes bytes = Hex("FF FF");
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<BYTE>(count >> (8 * i)));
    }
    return bytes;
}

// A string array of `count` strings of `length` code units each.
Bytes StringArrayImage(std::uint32_t count, BYTE length) {
    Bytes image = Count32(count);
    const Bytes text = Concat({Hex("FF FE FF"), Bytes{length}, Bytes(2u * length, 'a')});
    image.reserve(image.size() + count * text.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        image.insert(image.end(), text.begin(), text.end());
    }
    return image;
}

// A list of `count` bulky objects: the class once, then two-byte tags.
Bytes BulkyListImage(std::uint32_t count) {
    Bytes image = Concat({Count32(count), Hex("FF FF 01 00 0C 00"), Text8("CBudgetBulky")});
    for (std::uint32_t i = 1; i < count; ++i) {
        image.insert(image.end(), {0x01, 0x80});
    }
    return image;
}

TEST(ArchiveBudget, MessagesOfTinyElementsStopAtTheBudget) {
    // One million empty strings (4 MB) would take some 80 MB as an array.
    CStringArray strings;
    EXPECT_EQ(CauseOfLoad(StringArrayImage(1'000'000, 0), [&](CArchive& ar) { strings.Serialize(ar); }),
              CArchiveException::genericException);
    // 200,000 objects of 64 KiB each in a 400 KB message would take 13 GB.
    CTypedPtrList<CObList, CBudgetBulky*> objects;
    EXPECT_EQ(CauseOfLoad(BulkyListImage(200'000), [&](CArchive& ar) { objects.Serialize(ar); }),
              CArchiveException::genericException);
    EXPECT_LT(objects.GetCount(), 1000) << "the budget is a few megabytes, not the count";
    while (!objects.IsEmpty()) {
        delete objects.RemoveHead();
    }
}

TEST(ArchiveBudget, HonestMessagesLoad) {
    // Texts of ten characters: the memory is of the order of the image.
    CStringArray strings;
    EXPECT_EQ(CauseOfLoad(StringArrayImage(200'000, 10), [&](CArchive& ar) { strings.Serialize(ar); }),
              CArchiveException::none);
    EXPECT_EQ(strings.GetSize(), 200'000);
    // A few bulky objects fit the floor of the budget.
    CTypedPtrList<CObList, CBudgetBulky*> objects;
    EXPECT_EQ(CauseOfLoad(BulkyListImage(40), [&](CArchive& ar) { objects.Serialize(ar); }),
              CArchiveException::none);
    EXPECT_EQ(objects.GetCount(), 40);
    while (!objects.IsEmpty()) {
        delete objects.RemoveHead();
    }
}

} // namespace
