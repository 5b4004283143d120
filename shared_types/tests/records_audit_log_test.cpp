/*
 * These tests check audit log entries and the list that holds them: the stored layout, loading,
 * copying and the refusal of malformed lists. Single entries go through the shared record checks,
 * while whole lists go through StoreObject and LoadObject, because a list image has no version in
 * front. NewEntry and Ids build lists and reduce them to ids for comparison.
 */
#include "shared_types/records/audit_log.h"

#include "envelope_samples.h"
#include "image_parts.h"
#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using envelope_samples::LoadObject;
using envelope_samples::StoreObject;

void FillEntry(CTOCAuditLog& r, Filler& f) {
    f(r.m_lLogID, r.m_strInstrumentID, r.m_dtDateTime, r.m_strUserID, r.m_strDescription);
}

// The date depends on the id, so entries differ in more than their number. The caller passes the
// new entry to a list.
CTOCAuditLog* NewEntry(LONG id) {
    auto* entry = new CTOCAuditLog;
    entry->CreateLog(id, _T("Q750"), COleDateTime(45000.0 + id), _T("ann"), _T("done"));
    return entry;
}

std::vector<LONG> Ids(const CTOCAuditLogHeader& log) {
    std::vector<LONG> ids;
    for (POSITION p = log.m_listAuditLog.GetHeadPosition(); p != nullptr;) {
        const CTOCAuditLog* entry = log.m_listAuditLog.GetNext(p);
        // A null entry appears as -1, so one that slipped into a copy would show up in the
        // comparison instead of crashing the test.
        ids.push_back(entry != nullptr ? entry->m_lLogID : -1);
    }
    return ids;
}

TEST(AuditLogRecords, EntryStoresLoadsAndCopiesEveryField) {
    ExpectRecordBasics<CTOCAuditLog>(FillEntry);
}

TEST(AuditLogRecords, FreshEntryIsDatedNowToTheSecond) {
    const COleDateTime before = COleDateTime::GetCurrentTime();
    CTOCAuditLog entry;
    const COleDateTime after = COleDateTime::GetCurrentTime();
    EXPECT_EQ(entry.m_lLogID, 0);
    EXPECT_TRUE(entry.m_strInstrumentID.IsEmpty() && entry.m_strUserID.IsEmpty() &&
                entry.m_strDescription.IsEmpty());
    // The clock is read on both sides of the construction, so the test holds even if a second
    // passes in between.
    EXPECT_TRUE(entry.m_dtDateTime >= before && entry.m_dtDateTime <= after);
    CTOCAuditLog loaded;
    Load(loaded, Store(entry));
    EXPECT_EQ(Store(loaded), Store(entry));

    EXPECT_EQ(entry.CreateLog(9, _T("I"), COleDateTime(1.5), _T("U"), _T("D")), 0);
    EXPECT_EQ(entry.m_lLogID, 9);
    EXPECT_EQ(entry.m_dtDateTime, COleDateTime(1.5));
}

TEST(AuditLogRecords, StoredVersionHasNoEffect) {
    CTOCAuditLog stored;
    Filler f(1);
    FillEntry(stored, f);
    // The version is written into the image, yet the same fields follow it whatever its value, so
    // storing again gives the current image in each case.
    for (INT version : {0, 20, 83}) {
        CTOCAuditLog loaded;
        Load(loaded, Store(stored, version));
        EXPECT_EQ(Store(loaded), Store(stored)) << version;
    }
}

TEST(AuditLogRecords, ListImageIsTheListAloneAndLoadingAppends) {
    CTOCAuditLogHeader two;
    two.m_listAuditLog.AddTail(NewEntry(4));
    two.m_listAuditLog.AddTail(NewEntry(5));
    const Bytes image = StoreObject(two);
    ImageWriter start;
    // The image opens with a 16-bit count and the class tag of the first entry. Only this start is
    // compared here; the entries themselves are covered by the load below.
    start(WORD(2));
    NewClassTag(start, "CTOCAuditLog");
    const Bytes head = start.Take();
    // Without this check a shorter image would make the iterator range below run past its end.
    ASSERT_GE(image.size(), head.size());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + static_cast<long>(head.size())), head)
        << "no version first";

    CTOCAuditLogHeader three;
    for (LONG id : {1, 2, 3}) {
        three.m_listAuditLog.AddTail(NewEntry(id));
    }
    LoadObject(three, image);
    EXPECT_EQ(Ids(three), (std::vector<LONG>{1, 2, 3, 4, 5}));

    CTOCAuditLogHeader empty;
    EXPECT_EQ(StoreObject(empty), ImageWriter()(WORD(0)).Take());
}

TEST(AuditLogRecords, CopiesSkipNullEntriesAndShareNothing) {
    CTOCAuditLogHeader source;
    source.m_listAuditLog.AddTail(NewEntry(1));
    source.m_listAuditLog.AddTail(nullptr);
    source.m_listAuditLog.AddTail(NewEntry(2));
    CTOCAuditLogHeader copy(source);
    EXPECT_EQ(Ids(copy), (std::vector<LONG>{1, 2}));
    EXPECT_NE(copy.m_listAuditLog.GetHead(), source.m_listAuditLog.GetHead());
    CTOCAuditLogHeader assigned;
    assigned.m_listAuditLog.AddTail(NewEntry(9));
    // Assignment drops the entry 9 held before, unlike loading, which appends.
    assigned = source;
    EXPECT_EQ(Ids(assigned), (std::vector<LONG>{1, 2}));
}

TEST(AuditLogRecords, ListWithNullEntryOrForeignClassIsRefused) {
    CTOCAuditLogHeader withNull;
    // A count of one followed by a zero tag, which stands for a null object.
    EXPECT_THROW(LoadObject(withNull, ImageWriter()(WORD(1), WORD(0)).Take()), CArchiveException);
    ImageWriter foreign;
    foreign(WORD(1));
    // A tag naming another class, followed by field values; the load must throw and leave no entry
    // in the log.
    NewClassTag(foreign, "CTOCLocalUser")(INT(84), CString(), CString(), CString(), INT(0), INT(0));
    CTOCAuditLogHeader log;
    EXPECT_THROW(LoadObject(log, foreign.Take()), CArchiveException);
    EXPECT_TRUE(log.m_listAuditLog.IsEmpty());
}

} // namespace
