/*
 * Checks how result details, sample headers and run headers are stored into byte images, loaded
 * back and copied. The Fill functions pass a record's fields to a Filler in image order, and the
 * shared expectations run the round trips and the version rules from them. Nested parts are left
 * empty there and are tested separately with hand-built records: the flagged CRDS results of a
 * detail, the details of a sample, the samples of a run. The headers own the entries of their
 * lists, so the tests add heap objects and look for deep copies.
 */
#include "shared_types/records/result.h"

#include "records_method_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using method_test::EmptyList;

// Two constant zeros take the places of the sniff and pulse flags, so the expected image has no
// CRDS part. bSOMFlag follows them in the image and must stay last here.
void FillDetail(CTOCSmplResultsDetail& r, Filler& f) {
    method_test::Int32Constant<0> noSniff, noPulse;
    f(r.strText1, r.strText2, r.strText3, r.pamMode, r.dAvgArea, r.dAvgMass, r.dAvgConc, r.dCarbon, r.dStdDev,
      r.dRelStdDev, r.snNotes, r.dPercentSOM, noSniff, noPulse, r.bSOMFlag);
}

// The detail list closes the image and is expected empty. Samples that hold details are covered by
// HeadersOwnDeepCopies.
void FillSample(CTOCSmplResultsHeader& r, Filler& f) {
    EmptyList details;
    f(r.strInstrumentID, r.strResultName, r.strSmplNm, r.nHeaderValue, r.nRunOrder, r.nNoOfRepl, r.oleDtsSmpl,
      r.dSmplVolume, r.strSmplType, r.siSampleIntro, r.nVialNum, r.dDilutionFactor, r.strCustID,
      r.strComments, r.strMethodName, r.anaMode, r.nQCChkStdNo, r.oleDtsCalib, r.strUserID, r.nReplRequested,
      r.bSolid, r.bSOMFlag, details);
}

void FillRun(CTOCResultHeader& r, Filler& f) {
    EmptyList samples;
    f(r.strInstrumentID, r.strResultName, r.oleDtsStart, r.oleDtsReset, r.strUserID, r.strComments, samples);
}

// Fills both CRDS results whatever the flags say, so a test can tell a result left out for its
// flag from one that was empty anyway. The caller owns the detail and either wraps it in a
// unique_ptr or hands it to a header's list. The label value and the token pass to the lists they
// are added to.
CTOCSmplResultsDetail* DetailWithCRDS(bool sniff, bool pulse) {
    auto* detail = new CTOCSmplResultsDetail;
    detail->bSniffResults = sniff;
    detail->bPulseResults = pulse;
    auto* value = new TokenValueWithLabelNumberStruct;
    value->strLabel = _T("12CO2");
    detail->pSniffResults->lstConcentrations.AddTail(value);
    detail->pSniffResults->dTargetConc = 400.0;
    detail->pPulseResults->dPulseTime = 45000.5;
    detail->pPulseResults->lstTokens.AddTail(new CRingdownPulseToken);
    return detail;
}

TEST(ResultRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCSmplResultsDetail>(FillDetail);
    ExpectRecordBasics<CTOCSmplResultsHeader>(FillSample);
    ExpectRecordBasics<CTOCResultHeader>(FillRun);
}

TEST(ResultRecords, OlderImages) {
    using D = CTOCSmplResultsDetail;
    // KEEP_RULE: an image below version 63 leaves dPercentSOM as it was before the load.
    // FALLBACK_RULE: an image below 82 sets bSOMFlag to 1, whatever the record held.
    ExpectVersionRules<D>(FillDetail, {KEEP_RULE(D, 63, dPercentSOM), FALLBACK_RULE(D, 82, bSOMFlag, 1)});
    using S = CTOCSmplResultsHeader;
    ExpectVersionRules<S>(FillSample, {KEEP_RULE(S, 66, bSolid), FALLBACK_RULE(S, 82, bSOMFlag, 1)});

    // Before 78 no CRDS part: the flags and the results stay as they were.
    std::unique_ptr<CTOCSmplResultsDetail> stored(DetailWithCRDS(true, true));
    // The pulse flag differs from the stored one, so a flag taken from the image would show up as
    // 1.
    std::unique_ptr<CTOCSmplResultsDetail> loaded(DetailWithCRDS(true, false));
    // Starts at 0 because version 77 is also below 82: the 1 expected at the end can then only
    // come from the fallback.
    loaded->bSOMFlag = 0;
    Load(*loaded, Store(*stored, 77));
    EXPECT_EQ(loaded->bSniffResults, 1);
    EXPECT_EQ(loaded->bPulseResults, 0);
    EXPECT_EQ(loaded->pSniffResults->lstConcentrations.GetCount(), 1);
    EXPECT_EQ(loaded->bSOMFlag, 1);
}

TEST(ResultRecords, DetailCarriesOnlyTheFlaggedCRDSResults) {
    // The pair with neither flag is missing here because FillDetail already covers it.
    for (const auto& [sniff, pulse] :
         {std::pair{false, true}, std::pair{true, false}, std::pair{true, true}}) {
        std::unique_ptr<CTOCSmplResultsDetail> detail(DetailWithCRDS(sniff, pulse));
        const Bytes image = Store(*detail);
        const Bytes pulseImage = Store(*detail->pPulseResults);
        const Bytes sniffImage = Store(*detail->pSniffResults);
        // A fresh detail gives the size without CRDS parts. DetailWithCRDS leaves the plain fields
        // alone, so the images differ in length by exactly the flagged results.
        const Bytes base = Store(*std::make_unique<CTOCSmplResultsDetail>());
        EXPECT_EQ(image.size(),
                  base.size() + (sniff ? sniffImage.size() : 0) + (pulse ? pulseImage.size() : 0));

        // Loading twice into one detail holds the results once.
        CTOCSmplResultsDetail loaded;
        Load(loaded, image);
        Load(loaded, image);
        // Comparing whole images catches a doubled list: a second "12CO2" value or token would
        // make the stored image longer.
        EXPECT_EQ(Store(loaded), image);
        CTOCSmplResultsDetail copy(loaded);
        EXPECT_EQ(Store(copy), image);
        // Holds whatever the flags are: the copy must have a result object of its own, not share
        // the one in loaded.
        EXPECT_NE(copy.pSniffResults.get(), loaded.pSniffResults.get());
    }
}

TEST(ResultRecords, NotesTexts) {
    // The texts come from the resource module, so it has to be set before the first lookup; 0
    // means it was found.
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kTextIds.moduleName));
    // Codes 0 to 13 have a text. 14, -1 and INT_MIN lie outside on both sides and must give an
    // empty string.
    const struct {
        int notes;
        const char16_t* text;
    } cases[] = {
        {0, u"Pass"},       {1, u"--"},         {2, u"Fail"},      {3, u"Fail-QC"},       {4, u"Fail-CK"},
        {5, u"Fail-RSD"},   {6, u"Fail-SD"},    {7, u"RANGE"},     {8, u"Fail-RF"},       {9, u"Fail-R2"},
        {10, u"Fail-OffA"}, {11, u"Fail-OffM"}, {12, u"Fail-BLK"}, {13, u"Fail-QCBlank"}, {14, u""},
        {-1, u""},          {INT_MIN, u""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CTOCSmplResultsDetail::GetNotesString(static_cast<StatusNotes>(c.notes)), CString(c.text))
            << c.notes;
    }
}

TEST(ResultRecords, PassFailMarkers) {
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kTextIds.moduleName));
    // Run order -1 with vial -1 makes a calibration result, which also counts as a pass/fail
    // result. With run order -1 and vial 5 the sample name decides: "SST Sample" counts, "x" does
    // not.
    const struct {
        int runOrder, vial;
        const char16_t* sample;
        bool calibration, any;
    } cases[] = {
        {-1, -1, u"x", true, true},          {-1, 5, u"x", false, false}, {-1, 5, u"SST Sample", false, true},
        {3, 3, u"sst sample", false, false}, {0, 0, u"", false, false},
    };
    for (const auto& c : cases) {
        CTOCSmplResultsHeader header;
        header.nRunOrder = c.runOrder;
        header.nVialNum = c.vial;
        header.strSmplNm = c.sample;
        EXPECT_EQ(header.IsCalibrationPassFailResult(), c.calibration);
        EXPECT_EQ(header.IsPassFailResult(), c.any);
    }
}

TEST(ResultRecords, HeadersOwnDeepCopies) {
    CTOCSmplResultsHeader sample;
    sample.siSampleIntro = SI_XYZ_AS;
    sample.strSmplNm = _T("s1");
    sample.lstDetails.AddTail(DetailWithCRDS(true, true));
    sample.lstDetails.AddTail(nullptr);

    CTOCSmplResultsHeader copy(sample);
    EXPECT_EQ(copy.siSampleIntro, SI_XYZ_AS) << "the copy keeps the sample introduction";
    // Two entries went in, one comes out: copying skips the null detail.
    EXPECT_EQ(copy.lstDetails.GetCount(), 1);
    copy.lstDetails.GetHead()->pSniffResults->dTargetConc = 1.0;
    EXPECT_EQ(sample.lstDetails.GetHead()->pSniffResults->dTargetConc, 400.0);
    // Storing accepts the null detail, but loading such an image throws.
    EXPECT_THROW(Load(*std::make_unique<CTOCSmplResultsHeader>(), Store(sample)), CArchiveException);

    CTOCResultHeader run;
    EXPECT_FALSE(run.IsSolid());
    // An empty run is not solid; one solid sample at the head of the list is enough to make it so.
    copy.bSolid = 1;
    run.lstSmplResults.AddTail(new CTOCSmplResultsHeader(copy));
    run.lstSmplResults.AddTail(new CTOCSmplResultsHeader(sample));
    EXPECT_TRUE(run.IsSolid());
    // The null has to be added again, since the copy constructor dropped it when this sample was
    // made from the first one.
    run.lstSmplResults.GetTail()->lstDetails.AddTail(nullptr);
    const Bytes image = Store(run);
    EXPECT_THROW(Load(*std::make_unique<CTOCResultHeader>(), image), CArchiveException)
        << "the second sample holds a null detail";
    // Makes sure that the entry about to be removed is the null one. RemoveTail only unlinks, so a
    // real detail taken out here would no longer have an owner.
    ASSERT_EQ(run.lstSmplResults.GetTail()->lstDetails.GetTail(), nullptr);
    run.lstSmplResults.GetTail()->lstDetails.RemoveTail();

    CTOCResultHeader loaded;
    // One sample held plus two loaded gives the three expected below. A caller who wants only the
    // stored samples must empty the run first.
    loaded.lstSmplResults.AddTail(new CTOCSmplResultsHeader);
    Load(loaded, Store(run));
    EXPECT_EQ(loaded.lstSmplResults.GetCount(), 3) << "loading appends to the samples held";
    CTOCResultHeader assigned;
    assigned = loaded;
    CTOCResultHeader& self = assigned;
    // Self-assignment must not release the samples before they are copied; the image comparison
    // would show the loss.
    assigned = self;
    EXPECT_EQ(Store(assigned), Store(loaded));
    assigned.Initialize();
    EXPECT_TRUE(assigned.lstSmplResults.IsEmpty());
}

} // namespace
