/*
 * Checks the ring-down command structures: their defaults, clean-up, stored images, copies and
 * loading. Expected images are built by hand with ImageWriter and compared byte for byte with what
 * StoreObject gives, so field order and field width both count. These images start directly with
 * data, with no version number in front. List contents are stored as a WORD count followed by the
 * elements, and loading adds them to what the list already holds.
 */
#include "shared_types/records/crds_commands.h"

#include "envelope_samples.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using envelope_samples::LoadObject;
using envelope_samples::StoreObject;

// Builds one list entry by value; the label and the value are the two fields that appear in the
// image of a buffer.
PulseGetBufferStruct Entry(const char16_t* label, double value) {
    PulseGetBufferStruct entry;
    entry.m_strLabel = label;
    entry.m_dValue = value;
    return entry;
}

TEST(CrdsCommandStructures, DefaultsAndCleanUpKeepTheScalars) {
    PulseInstr_GetErrorStruct error;
    EXPECT_EQ(error.m_nErrorCode, -1);
    EXPECT_TRUE(error.m_strErrorText.IsEmpty());
    // Without its own run-time class the object reports that of CObject, so it cannot be created
    // by name from an archive.
    EXPECT_EQ(error.GetRuntimeClass(), RUNTIME_CLASS(CObject)) << "no run-time class of its own";

    Ringdown_Meas_GetConcExStruct conc;
    conc.m_strTimeStamp = _T("12:00:01");
    conc.m_listConc.AddTail(1.5f);
    // Clean-up empties the list only; a caller that wants a blank record must reset the time stamp
    // itself.
    conc.CleanUp();
    EXPECT_TRUE(conc.m_listConc.IsEmpty());
    EXPECT_EQ(conc.m_strTimeStamp, CString(u"12:00:01"));

    Ringdown_Pulse_GetBuffer buffer;
    buffer.m_nLeadingNumber = 4;
    buffer.m_listEntries.AddTail(Entry(u"a", 1.0));
    buffer.CleanUp();
    EXPECT_TRUE(buffer.m_listEntries.IsEmpty());
    EXPECT_EQ(buffer.m_nLeadingNumber, 4);
}

TEST(CrdsCommandStructures, ImagesHaveNoVersionNorTags) {
    PulseInstr_GetErrorStruct error;
    error.m_nErrorCode = 17;
    error.m_strErrorText = _T("Laser");
    EXPECT_EQ(StoreObject(error), ImageWriter()(INT(17), CString(u"Laser")).Take());

    Ringdown_Meas_GetConcExStruct conc;
    conc.m_strTimeStamp = _T("t");
    conc.m_listConc.AddTail(1.5f);
    conc.m_listConc.AddTail(-2.0f);
    // The count and the values come before the time stamp: two values give WORD(2), 1.5f, -2.0f
    // and then the text.
    EXPECT_EQ(StoreObject(conc), ImageWriter()(WORD(2), 1.5f, -2.0f, CString(u"t")).Take());

    Ringdown_Meas_ReadValues values;
    values.m_listValues.AddTail({CString(u"CO2"), CString(u"412"), CString(u"ppm")});
    // One list element is three strings in a row, so the count of 1 stands for three stored texts.
    EXPECT_EQ(StoreObject(values),
              ImageWriter()(WORD(1), CString(u"CO2"), CString(u"412"), CString(u"ppm")).Take());

    Ringdown_Pulse_GetStatusStruct status;
    status.m_firstItem.m_strToken = _T("A");
    status.m_columns.m_listValues.AddTail(CString(u"Time"));
    status.m_columns.m_listValues.AddTail(CString(u"CO2"));
    status.m_lastItem.m_strToken = _T("STATE");
    status.m_lastItem.m_strValue = _T("2");
    // The four empty strings after "A" are the value of the first pair, both halves of the second
    // pair and the token of the column list.
    EXPECT_EQ(StoreObject(status),
              // first pair, second pair, the column list (token, count, values), last pair
              ImageWriter()(CString(u"A"), CString(), CString(), CString(), CString(), WORD(2),
                            CString(u"Time"), CString(u"CO2"), CString(u"STATE"), CString(u"2"))
                  .Take());
    Ringdown_Pulse_GetStatusStruct loadedStatus;
    // The target is fresh, so its column list is empty and the appended columns give the same
    // image as the source.
    LoadObject(loadedStatus, StoreObject(status));
    EXPECT_EQ(StoreObject(loadedStatus), StoreObject(status));

    Ringdown_Meas_GetConcStruct plain;
    plain.m_listConc.AddTail(3.25f);
    EXPECT_EQ(StoreObject(plain), ImageWriter()(WORD(1), 3.25f).Take());
    Ringdown_Pulse_GetBufferFirst first;
    first.m_listEntries.AddTail(Entry(u"x", 0.5));
    EXPECT_EQ(StoreObject(first), ImageWriter()(WORD(1), CString(u"x"), 0.5).Take());
}

TEST(CrdsCommandStructures, CopiesAreIndependent) {
    Ringdown_Pulse_GetBuffer source;
    source.m_nLeadingNumber = 12;
    for (int i = 0; i < 3; ++i) {
        source.m_listEntries.AddTail(Entry(u"e", i));
    }
    Ringdown_Pulse_GetBuffer copy(source);
    const Bytes image = StoreObject(source);
    EXPECT_EQ(StoreObject(copy), image);
    // The value is changed inside an existing element, which shows that the copy has list elements
    // of its own and not just its own count.
    copy.m_listEntries.GetHead().m_dValue = 99.0;
    EXPECT_EQ(StoreObject(source), image);

    Ringdown_Pulse_GetBuffer assigned;
    // The old entry must vanish: assignment, unlike loading, clears the target list first, so the
    // image holds three entries and not four.
    assigned.m_listEntries.AddTail(Entry(u"old", 1.0));
    assigned = source;
    EXPECT_EQ(StoreObject(assigned), image) << "assignment replaces the list";

    Ringdown_Pulse_GetStatusStruct status;
    status.m_columns.m_listValues.AddTail(CString(u"c"));
    Ringdown_Pulse_GetStatusStruct statusCopy(status);
    // Here the list sits inside a member structure, so the copy has to reach one level deeper; the
    // source must stay at one column.
    statusCopy.m_columns.m_listValues.AddTail(CString(u"d"));
    EXPECT_EQ(status.m_columns.m_listValues.GetCount(), 1);
}

TEST(CrdsCommandStructures, LoadingAppendsToTheListsHeld) {
    Ringdown_Pulse_GetBuffer stored;
    stored.m_nLeadingNumber = 8;
    stored.m_listEntries.AddTail(Entry(u"a", 1.0));
    stored.m_listEntries.AddTail(Entry(u"b", 2.0));
    Ringdown_Pulse_GetBuffer loaded;
    loaded.m_listEntries.AddTail(Entry(u"held", 0.0));
    // One entry held plus two stored gives three, with the held one still at the head, while the
    // leading number is simply overwritten with 8. Use an empty record when only the stored
    // entries are wanted.
    LoadObject(loaded, StoreObject(stored));
    ASSERT_EQ(loaded.m_listEntries.GetCount(), 3);
    EXPECT_EQ(loaded.m_listEntries.GetHead().m_strLabel, CString(u"held"));
    EXPECT_EQ(loaded.m_listEntries.GetTail().m_dValue, 2.0);
    EXPECT_EQ(loaded.m_nLeadingNumber, 8);

    const Bytes image = StoreObject(stored);
    // Cuts the image at each length from 0 to one byte short of the whole. Each cut must end in an
    // archive exception, so no trailing field is optional and a short image is never taken as
    // complete.
    for (std::size_t length = 0; length < image.size(); ++length) {
        Ringdown_Pulse_GetBuffer truncated;
        EXPECT_THROW(LoadObject(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

} // namespace
