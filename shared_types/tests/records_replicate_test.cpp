/*
 * Tests the replicate result records: their stored images, the markers for pass/fail results, and
 * the five replicate lists that a details record owns. The fill functions feed the shared record
 * checks, with empty lists standing in for the real ones. Lists with content are tested separately
 * through assignment, copying and loading, where ownership of the replicates matters.
 */
#include "shared_types/records/replicate.h"

#include "records_method_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using method_test::EmptyList;

void FillReplicate(CTOCSmplReplResults& r, Filler& f) {
    f(r.nReplNum, r.dArea, r.dMass, r.dConc, r.dCarbon, r.strRawFileName, r.pamMode, r.nPeakStart, r.nPeakEnd,
      r.bOutlier, r.oleDtsRepl, r.dPercentSOM);
    // The words lie between the SOM percentage and the SOM flag in the image, so they are filled
    // in this place, one call per element.
    for (DWORD& word : r.dwReplWords) {
        f(word);
    }
    f(r.bSOMFlag);
}

void FillDetails(CTOCSmplReplDetails& r, Filler& f) {
    // Each writes a zero count into the expected image, matching the five lists of a new record,
    // which this function leaves untouched.
    EmptyList tic, toc, tc, poc, tnb;
    f(r.strInstrumentID, r.strSmplNm, r.strResultName, r.nVialNum, r.oleDtsSmpl, r.nDetailValue, tic, toc, tc,
      poc, tnb);
}

void FillOther(CTOCResultOtherDetails& r, Filler& f) {
    f(r.rotaryTrayType, r.xyzTrayType, r.bRotarySampleStirring);
}

// Returns a raw pointer that the tests hand to an owning list; nothing here deletes it.
CTOCSmplReplResults* Replicate(int number) {
    auto* replicate = new CTOCSmplReplResults;
    replicate->nReplNum = number;
    return replicate;
}

TEST(ReplicateRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCSmplReplResults>(FillReplicate);
    ExpectRecordBasics<CTOCSmplReplDetails>(FillDetails);
    ExpectRecordBasics<CTOCResultOtherDetails>(FillOther);
}

TEST(ReplicateRecords, OlderImages) {
    using R = CTOCSmplReplResults;
    // The SOM flag falls back to 1, not 0, for images below version 82. The replicate words are
    // sampled at index 0 and index 7.
    ExpectVersionRules<R>(FillReplicate, {
                                             FALLBACK_RULE(R, 24, bOutlier, 0),
                                             KEEP_RULE(R, 63, dPercentSOM),
                                             KEEP_RULE(R, 66, dwReplWords[0]),
                                             KEEP_RULE(R, 66, dwReplWords[7]),
                                             FALLBACK_RULE(R, 82, bSOMFlag, 1),
                                         });
    CTOCSmplReplResults stored;
    stored.oleDtsRepl = COleDateTime(2024, 1, 1, 0, 0, 0);
    CTOCSmplReplResults loaded;
    // A value and a status that differ from the stored date show what a version 36 load does: the
    // value becomes 0.0 instead of the stored 2024 date, while the null status set here stays.
    loaded.oleDtsRepl.m_dt = 5.0;
    loaded.oleDtsRepl.SetStatus(COleDateTime::null);
    Load(loaded, Store(stored, 36));
    EXPECT_EQ(loaded.oleDtsRepl.m_dt, 0.0);
    EXPECT_EQ(loaded.oleDtsRepl.GetStatus(), COleDateTime::null) << "only the date's value is reset";

    using D = CTOCSmplReplDetails;
    ExpectVersionRules<D>(FillDetails, {FALLBACK_RULE(D, 7, nDetailValue, 0)});
    using O = CTOCResultOtherDetails;
    ExpectVersionRules<O>(FillOther, {KEEP_RULE(O, 72, bRotarySampleStirring)});
}

TEST(ReplicateRecords, PassFailMarkers) {
    // Number -1 together with area -1.0 marks a pass/fail result, and concentration -1.0 on top of
    // both marks a calibrated one. The last two cases break one condition each.
    const struct {
        int number;
        double area, conc;
        bool passFail, calibrated;
    } cases[] = {{-1, -1.0, 5.0, true, false},
                 {-1, -1.0, -1.0, true, true},
                 {1, -1.0, -1.0, false, false},
                 {-1, 0.0, -1.0, false, false}};
    for (const auto& c : cases) {
        CTOCSmplReplResults replicate;
        replicate.nReplNum = c.number;
        replicate.dArea = c.area;
        replicate.dConc = c.conc;
        EXPECT_EQ(replicate.IsPassFailResult(), c.passFail);
        EXPECT_EQ(replicate.IsCalibratedPassFailResult(), c.calibrated);
    }
}

TEST(ReplicateRecords, ListsByKind) {
    CTOCSmplReplDetails details;
    // The kinds are single bits. A combination such as 3, which is 1 and 2 together, gives null
    // rather than either list, as do 0, 32 and negative values.
    const struct {
        int kind;
        OwnedList<CTOCSmplReplResults>* list;
    } cases[] = {{1, &details.lstTIC},  {2, &details.lstTOC}, {4, &details.lstTC}, {8, &details.lstPOC},
                 {16, &details.lstTNb}, {0, nullptr},         {3, nullptr},        {32, nullptr},
                 {-1, nullptr},         {INT_MIN, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(details.GetSampleReplicateResultList(static_cast<PrimaryAnalysisMode>(c.kind)), c.list)
            << c.kind;
    }
}

TEST(ReplicateRecords, AssignmentReplacesTheTargetsReplicates) {
    CTOCSmplReplDetails source;
    source.lstTIC.AddTail(Replicate(1));
    source.lstTIC.AddTail(Replicate(2));
    source.lstTNb.AddTail(Replicate(3));
    CTOCSmplReplDetails target;
    target.lstTIC.AddTail(Replicate(9));
    target = source;
    EXPECT_EQ(target.lstTIC.GetCount(), 2);
    EXPECT_EQ(target.lstTIC.GetHead()->nReplNum, 1);
    CTOCSmplReplDetails& self = target;
    target = self;
    EXPECT_EQ(target.lstTIC.GetCount(), 2) << "assigning to itself duplicates nothing";
    EXPECT_EQ(Store(target), Store(source));
    // Changing the target's replicate leaves the source at 0.0, so the two lists do not share
    // elements.
    target.lstTNb.GetHead()->dArea = 7.0;
    EXPECT_EQ(source.lstTNb.GetHead()->dArea, 0.0);

    // With a null entry the source itself cannot make the round trip, but its copy can be stored
    // and loaded.
    source.lstPOC.AddTail(nullptr);
    CTOCSmplReplDetails copy(source);
    EXPECT_EQ(copy.ValidateData(), 1);
    CTOCSmplReplDetails loaded;
    loaded.lstTOC.AddTail(Replicate(5));
    // Store runs inside this statement too, so the exception may come from storing or from
    // loading.
    EXPECT_THROW(Load(loaded, Store(source)), CArchiveException);
    // Replicate 5 was added to the TOC list beforehand; were it kept, the images compared next
    // would differ.
    Load(loaded, Store(copy));
    EXPECT_EQ(Store(loaded), Store(copy)) << "loading releases the replicates held before";
}

} // namespace
