/*
 * Exercises the binary archive format of a four-level record tree: a header lists details, a
 * detail lists elements and an element lists replicate entries. Grow builds sample trees, Store
 * turns them into bytes and Load reads them back. Two trees count as equal when their stored
 * images are equal, so a field missing from the image would not be noticed by these comparisons.
 */
#include "shared_types/records/sst.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace record_test;

// Two details, each with one element holding two replicate entries.
void Grow(CTOCSSTSampleHeader& header) {
    // The texts run from r0 to r3 (d = 1, r = 0 gives 1 * 2 + 0 = r2), so a replicate that ends up
    // under the wrong element changes the stored image.
    for (int d = 0; d < 2; ++d) {
        auto* detail = new CTOCSSTSampleDetail;
        detail->m_dValue1 = d + 0.5;
        auto* element = new CTOCSSTSampleElement;
        element->m_nValue6 = 10 + d;
        for (int r = 0; r < 2; ++r) {
            auto* repl = new CTOCSSTSampleElementRepl;
            repl->m_strText5 = CString(("r" + std::to_string(d * 2 + r)).c_str());
            element->m_listRepl.AddTail(repl);
        }
        detail->m_listElements.AddTail(element);
        header.m_listDetails.AddTail(detail);
    }
}

// Moves on one byte after a hit, so overlapping matches count too. The loop ends as soon as the
// search returns the end, before that iterator could be incremented.
std::size_t Occurrences(const Bytes& image, const std::string& text) {
    std::size_t count = 0;
    for (auto it = image.begin();
         (it = std::search(it, image.end(), text.begin(), text.end())) != image.end(); ++it) {
        ++count;
    }
    return count;
}

void FillRepl(CTOCSSTSampleElementRepl& r, Filler& f) {
    f(r.m_dValue1, r.m_nValue2, r.m_dValue3, r.m_nValue4, r.m_strText5);
}

TEST(SstRecords, ReplicateEntryStoresLoadsAndCopies) {
    ExpectRecordBasics<CTOCSSTSampleElementRepl>(FillRepl);
}

TEST(SstRecords, FreshRecordsHoldTheirDefaults) {
    CTOCSSTSampleHeader header;
    // The leading 84 is the version that Store writes, and the closing WORD(0) is the count of an
    // empty list. The replicate entry has no list and ends with its text.
    EXPECT_EQ(Store(header), ImageWriter()(INT(84), INT(16), INT(34), WORD(0)).Take());
    CTOCSSTSampleDetail detail;
    EXPECT_EQ(Store(detail), ImageWriter()(INT(84), 0.0, INT(32), INT(1), WORD(0)).Take());
    CTOCSSTSampleElement element;
    EXPECT_EQ(Store(element), ImageWriter()(INT(84), 0.0, INT(32), INT(0), 0.0, 0.0, INT(0), WORD(0)).Take());
    CTOCSSTSampleElementRepl repl;
    EXPECT_EQ(Store(repl), ImageWriter()(INT(84), 0.0, INT(0), 0.0, INT(0), CString()).Take());
    EXPECT_EQ(header.ValidateData(), 1);
    EXPECT_EQ(detail.ValidateData(), 1);
    EXPECT_EQ(element.ValidateData(), 1);
}

TEST(SstRecords, TreeRoundTripsNamingEachClassOnce) {
    CTOCSSTSampleHeader header;
    Grow(header);
    const Bytes image = Store(header);
    // The archive writes a class name with the first object of that class and refers back to it
    // afterwards. The tree has two details, two elements and four replicates, yet each class is
    // named once.
    for (const char* name : {"CTOCSSTSampleDetail", "CTOCSSTSampleElement", "CTOCSSTSampleElementRepl"}) {
        // "CTOCSSTSampleElement" is also the start of the replicate class name.
        const std::size_t expected = std::string(name) == "CTOCSSTSampleElement" ? 2 : 1;
        EXPECT_EQ(Occurrences(image, name), expected) << name;
    }
    CTOCSSTSampleHeader loaded;
    Load(loaded, image);
    EXPECT_EQ(Store(loaded), image);

    CTOCSSTSampleHeader appended;
    Grow(appended);
    Load(appended, image);
    // Two details were there before and the image brings two more. Loading does not clear the
    // header first, so a caller who wants only the stored tree must start from an empty one.
    EXPECT_EQ(appended.m_listDetails.GetCount(), 4) << "loading appends";

    for (std::size_t length = 0; length < image.size(); ++length) {
        CTOCSSTSampleHeader truncated;
        EXPECT_THROW(Load(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

TEST(SstRecords, AssignmentReplacesTheWholeTreeWithADeepCopy) {
    CTOCSSTSampleHeader source;
    Grow(source);
    source.m_nValue1 = 5;
    const Bytes image = Store(source);

    // Growing twice gives the target four details against two in the source, so leftovers would
    // show in its image.
    CTOCSSTSampleHeader target;
    Grow(target);
    Grow(target);
    target = source;
    EXPECT_EQ(Store(target), image);
    target.m_listDetails.GetHead()->m_listElements.GetHead()->m_listRepl.GetHead()->m_strText5 =
        _T("changed");
    EXPECT_EQ(Store(source), image);

    CTOCSSTSampleHeader copy(source);
    EXPECT_EQ(Store(copy), image);

    // The target took over the value 5 in m_nValue1, so matching a fresh header means that CleanUp
    // resets the plain fields as well as emptying the list.
    target.CleanUp();
    CTOCSSTSampleHeader fresh;
    EXPECT_EQ(Store(target), Store(fresh));
}

TEST(SstRecords, NullElementIsRefusedAtEveryLevel) {
    CTOCSSTSampleHeader header;
    // WORD(1) announces one list entry and the following WORD(0) is the archive's tag for a null
    // object. ValidateData returns 0 afterwards because the failed load leaves the header damaged.
    EXPECT_THROW(Load(header, ImageWriter()(INT(84), INT(1), INT(2), WORD(1), WORD(0)).Take()),
                 CArchiveException);
    EXPECT_EQ(header.ValidateData(), 0);
    CTOCSSTSampleElement element;
    EXPECT_THROW(
        Load(element, ImageWriter()(INT(84), 0.0, INT(1), INT(2), 0.0, 0.0, INT(3), WORD(1), WORD(0)).Take()),
        CArchiveException);
    EXPECT_EQ(element.ValidateData(), 0);
}

} // namespace
