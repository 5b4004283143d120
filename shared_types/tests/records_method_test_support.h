#pragma once

// Stand-ins for the record_test::Filler of record_test_support.h: a fill
// function passes them where a record's image holds something other than a
// filled field (a constant, an empty list, a nested record at its defaults),
// and they write exactly those bytes into the expected image.
#include "shared_types/tests/record_test_support.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

namespace method_test {

// A 32-bit value that the record always writes as V.
template <LONG V> struct Int32Constant {
    explicit Int32Constant(int = 0) {}
};
template <LONG V> CArchive& operator<<(CArchive& ar, const Int32Constant<V>&) {
    return ar << V;
}

// An empty list: the count 0.
struct EmptyList {
    explicit EmptyList(int = 0) {}
};
inline CArchive& operator<<(CArchive& ar, const EmptyList&) {
    return ar << WORD{0};
}

// A nested record at its defaults, written by its own Serialize.
template <class R> struct DefaultImage {
    explicit DefaultImage(int = 0) {}
};
template <class R> CArchive& operator<<(CArchive& ar, const DefaultImage<R>&) {
    R record;
    record.Serialize(ar);
    return ar;
}

// A record's image with the version integer replaced.
inline record_test::Bytes WithVersion(record_test::Bytes image, INT version) {
    for (int i = 0; i < 4; ++i) {
        image[static_cast<std::size_t>(i)] = static_cast<BYTE>(static_cast<UINT>(version) >> (8 * i));
    }
    return image;
}

// Loads an image through a loader such as ReadFromV123 and returns its result.
template <class R, class F> int LoadWith(R& record, record_test::Bytes bytes, F loader) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    return (record.*loader)(ar);
}

// Loads the text module of the build under test, whose numbering the
// records' texts use.
class RecordTextsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kTextIds.moduleName)); }
};

} // namespace method_test
