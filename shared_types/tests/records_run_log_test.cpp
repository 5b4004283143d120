/*
 * Checks run log entries and the header that owns a list of them, mostly by comparing stored bytes
 * with images written by hand. An entry is stored as a versioned record, while the header goes
 * through the object helpers and its image is nothing but the list.
 */
#include "shared_types/records/run_log.h"

#include "envelope_samples.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using envelope_samples::LoadObject;
using envelope_samples::StoreObject;

void FillEntry(CTOCRunLogStruct& r, Filler& f) {
    f(r.nRunLogID, r.typeRunLog, r.tmTimeStamp, r.strUserID, r.strDescription);
}

TEST(RunLogRecords, EntryStoresLoadsAndCopiesEveryField) {
    ExpectRecordBasics<CTOCRunLogStruct>(FillEntry);
}

TEST(RunLogRecords, FreshEntryAndCreateLog) {
    // Taken before the entry is built, so the entry's own time stamp can be equal or later but not
    // earlier.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    CTOCRunLogStruct entry;
    EXPECT_EQ(entry.nRunLogID, 0);
    EXPECT_EQ(entry.typeRunLog, RUNLOG_INFO);
    EXPECT_TRUE(entry.strUserID.IsEmpty() && entry.strDescription.IsEmpty());
    EXPECT_GE(entry.tmTimeStamp, before);

    EXPECT_EQ(entry.CreateLog(7, RUNLOG_ERROR, COleDateTime(45000.5), _T("ann"),
                              _T("[W.01.0482] The last Sequence Run was abnormally terminated.")),
              0);
    const Bytes image = Store(entry);
    // The image opens with version 84, and RUNLOG_ERROR is stored as -1.
    EXPECT_EQ(image, ImageWriter()(INT(84), INT(7), INT(-1), COleDateTime(45000.5), CString(u"ann"),
                                   CString(u"[W.01.0482] The last Sequence Run was abnormally terminated."))
                         .Take());
    CTOCRunLogStruct loaded;
    Load(loaded, image);
    EXPECT_EQ(loaded.typeRunLog, RUNLOG_ERROR);
}

TEST(RunLogRecords, HeaderCopiesDeeplyAppendsOnLoadAndArchivesTheListAlone) {
    CTOCRunLogHeader empty;
    // No version in front: an empty header is just the list's 16-bit count.
    EXPECT_EQ(StoreObject(empty), ImageWriter()(WORD(0)).Take());
    CTOCRunLogHeader loadedEmpty;
    LoadObject(loadedEmpty, StoreObject(empty));
    EXPECT_TRUE(loadedEmpty.m_listRunLog.IsEmpty());

    auto source = std::make_unique<CTOCRunLogHeader>();
    for (int id : {1, 2, 3}) {
        auto* entry = new CTOCRunLogStruct;
        entry->nRunLogID = id;
        source->m_listRunLog.AddTail(entry);
    }
    const Bytes image = StoreObject(*source);
    CTOCRunLogHeader copy(*source);
    CTOCRunLogHeader assigned;
    // This entry must be gone after the assignment, or the image of assigned would hold four
    // entries instead of three.
    assigned.m_listRunLog.AddTail(new CTOCRunLogStruct);
    assigned = *source;
    // Destroys the source and its entries; a copy that shared pointers would now read freed
    // memory.
    source.reset(); // the copies live on
    EXPECT_EQ(StoreObject(copy), image);
    EXPECT_EQ(StoreObject(assigned), image);

    LoadObject(copy, image);
    // Three entries held plus three loaded; the last one loaded, with ID 3, is at the tail.
    ASSERT_EQ(copy.m_listRunLog.GetCount(), 6);
    EXPECT_EQ(copy.m_listRunLog.GetTail()->nRunLogID, 3);

    CTOCRunLogHeader withNull;
    // Count 1 followed by tag 0, which MFC archives use for a null object: the header refuses a
    // null entry.
    EXPECT_THROW(LoadObject(withNull, ImageWriter()(WORD(1), WORD(0)).Take()), CArchiveException);
}

} // namespace
