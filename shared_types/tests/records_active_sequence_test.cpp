/*
 * These tests check that an active sequence and its rows store, load and copy field by field, that
 * images of older versions load with the expected fallbacks, and that comment texts and vial
 * numbers are read by fixed rules. The two fill functions supply the archive order to the shared
 * record checks, while Row and RowIds build short lists and turn them back into plain ids for
 * comparison. Rows are created with new and handed to a sequence's list; the tests never delete
 * them.
 */
#include "shared_types/records/active_sequence.h"

#include "records_method_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using method_test::EmptyList;

// The argument order is the expected archive order, so it must change together with the record's
// own. Each field takes the next number: with seed 1 nSeqRowID becomes 601, nVialNum 602 and
// strSmplID "v603".
void FillRow(CTOCActiveSequenceRow& r, Filler& f) {
    f(r.nSeqRowID, r.nVialNum, r.strSmplID, r.usReps, r.nDilutionFactor, r.strPrimaryMthNm, r.strAltMthNm1,
      r.strAltMthNm2, r.smplType, r.nStdNo, r.strCustID, r.nSmplPriority, r.anaMode, r.bLastStdOfCurve,
      r.bLastRowOfCalib, r.usGroupPos, r.usOperatorInserted, r.bCalibStart, r.strComments,
      r.usRgntBlankSource, r.dSampleMass, r.nRowValue);
}

void FillSequence(CTOCActiveSequence& r, Filler& f) {
    // Holds the place of lstRows in the expected image; the record's own list is not touched and
    // stays empty.
    EmptyList rows;
    f(r.strSeqNm, r.strInstrumentID, r.nSeqValue, r.nCurrentSmplNo, r.nActvSeqChangeCnt, r.strCreatedBy,
      r.oleDtsCreatedDts, r.strLastModifiedBy, r.oleDtsLastModifiedDts, rows);
}

CTOCActiveSequenceRow* Row(int id) {
    auto* row = new CTOCActiveSequenceRow;
    row->nSeqRowID = id;
    return row;
}

// GetNext returns the current row and moves the position on. Each row is dereferenced, so the list
// must hold no null row.
std::vector<int> RowIds(const CTOCActiveSequence& sequence) {
    std::vector<int> ids;
    for (POSITION position = sequence.lstRows.GetHeadPosition(); position != nullptr;) {
        ids.push_back(sequence.lstRows.GetNext(position)->nSeqRowID);
    }
    return ids;
}

TEST(ActiveSequenceRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCActiveSequenceRow>(FillRow);
    ExpectRecordBasics<CTOCActiveSequence>(FillSequence);
}

TEST(ActiveSequenceRecords, OlderRows) {
    using R = CTOCActiveSequenceRow;
    // Each rule loads one image just below its version and one at it. For nRowValue, version 83
    // leaves the loading record's 1122 (seed 2), while version 84 reads the stored 622 (seed 1).
    ExpectVersionRules<R>(FillRow, {
                                       FALLBACK_RULE(R, 3, usOperatorInserted, 0),
                                       FALLBACK_RULE(R, 10, bCalibStart, 0),
                                       FALLBACK_RULE(R, 49, usRgntBlankSource, 0),
                                       KEEP_RULE(R, 61, dSampleMass),
                                       KEEP_RULE(R, 84, nRowValue),
                                   });
    CTOCActiveSequenceRow stored;
    // FillRow takes a non-const reference, which a temporary cannot bind to; the dereferenced
    // pointer gives an lvalue that lives until the call is over.
    FillRow(stored, *std::make_unique<Filler>(1));
    CTOCActiveSequenceRow loaded;
    // In a fresh row the kept fields show the constructor's values, -1.0 and 0. The comment text
    // follows two fields that version 2 lacks, so its match shows that reading stays aligned.
    Load(loaded, Store(stored, 2));
    EXPECT_EQ(loaded.dSampleMass, -1.0);
    EXPECT_EQ(loaded.nRowValue, 0);
    EXPECT_EQ(loaded.strComments, stored.strComments);
}

TEST(ActiveSequenceRecords, LoadingAppendsAndCopiesAreDeep) {
    CTOCActiveSequence stored;
    stored.strSeqNm = _T("run");
    stored.lstRows.AddTail(Row(3));
    stored.lstRows.AddTail(Row(4));
    CTOCActiveSequence loaded;
    loaded.lstRows.AddTail(Row(1));
    // Loading does not clear the list: row 1 stays in front and the stored rows 3 and 4 are added
    // behind it.
    Load(loaded, Store(stored));
    EXPECT_EQ(RowIds(loaded), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(loaded.strSeqNm, CString(u"run"));

    // A null row is treated in two ways: copying drops it, while storing writes it and the later
    // load throws.
    stored.lstRows.AddTail(nullptr);
    CTOCActiveSequence copy(stored);
    EXPECT_EQ(RowIds(copy), (std::vector<int>{3, 4}));
    EXPECT_THROW(Load(*std::make_unique<CTOCActiveSequence>(), Store(stored)), CArchiveException);
    copy.lstRows.GetHead()->nSeqRowID = 9;
    EXPECT_EQ(stored.lstRows.GetHead()->nSeqRowID, 3);
    loaded = copy;
    CTOCActiveSequence& self = loaded;
    // Assigning a sequence to itself must not empty the list before copying from it, so rows 9 and
    // 4 have to survive.
    loaded = self;
    EXPECT_EQ(RowIds(loaded), (std::vector<int>{9, 4}));
}

TEST(ActiveSequenceRecords, Release123Layout) {
    CTOCActiveSequence sequence;
    sequence.strSeqNm = _T("legacy");
    sequence.lstRows.AddTail(Row(5));
    sequence.lstRows.GetHead()->dSampleMass = 3.0;
    sequence.lstRows.AddTail(Row(6));

    CTOCActiveSequence newer;
    // An image marked 62 is turned down with 1 and the name stays empty, while the image marked 61
    // further down is read and gives 0.
    EXPECT_EQ(method_test::LoadWith(newer, method_test::WithVersion(Store(sequence), 62),
                                    &CTOCActiveSequence::ReadFromV123),
              1);
    EXPECT_TRUE(newer.strSeqNm.IsEmpty()) << "only the version is read";

    // The legacy image: the header of 61, then rows of 60 (no mass, no row
    // integer) behind their object tags.
    CMemFile legacy;
    {
        CArchive ar(&legacy, CArchive::store);
        RecordImage image(ar, 61);
        image(sequence.strSeqNm, sequence.strInstrumentID, sequence.nSeqValue, sequence.nCurrentSmplNo,
              sequence.nActvSeqChangeCnt, sequence.strCreatedBy, sequence.oleDtsCreatedDts,
              sequence.strLastModifiedBy, sequence.oleDtsLastModifiedDts);
        ar.WriteCount(2);
        const char name[] = "CTOCActiveSequenceRow";
        // The tag of a class met for the first time: the new-class mark, schema 1, the name's
        // length (21, without the terminating zero) and then the name's bytes.
        ar << WORD{0xFFFF} << WORD{1} << static_cast<WORD>(sizeof(name) - 1);
        ar.Write(name, sizeof(name) - 1);
        RecordImage first(ar, 60);
        sequence.lstRows.GetHead()->Exchange(first);
        // The second row refers back to the class already written: the high bit marks a class
        // reference and 1 is its index, so the name is not repeated.
        ar << WORD{0x8001};
        RecordImage second(ar, 60);
        sequence.lstRows.GetTail()->Exchange(second);
        ar.Close();
    }
    const Bytes image = ReadAll(legacy);
    CTOCActiveSequence loaded;
    EXPECT_EQ(method_test::LoadWith(loaded, image, &CTOCActiveSequence::ReadFromV123), 0);
    EXPECT_EQ(RowIds(loaded), (std::vector<int>{5, 6}));
    // The source row had a mass of 3.0, but rows of 60 do not carry it, so the constructor's -1.0
    // remains.
    EXPECT_EQ(loaded.lstRows.GetHead()->dSampleMass, -1.0);
    EXPECT_EQ(loaded.strSeqNm, CString(u"legacy"));
}

using ActiveSequenceTexts = method_test::RecordTextsTest;

// The keyword must open the text, in either case. Result -1 means an empty text, -2 that the
// wanted keyword is not at the start, and -3 a number outside the limits: ADIL refuses 1 and 101
// but takes 5 and 100, MDIL takes 1 but not 0.
TEST_F(ActiveSequenceTexts, DilutionInstructions) {
    const struct {
        const char16_t* text;
        bool manual;
        int result;
        int factor; // -99: untouched
    } cases[] = {
        {u"adil=5", false, 0, 5},
        {u"ADIL=1", false, -3, 1},
        {u"ADIL=101", false, -3, 101},
        {u"ADIL=100 more", false, 0, 100},
        {u" ADIL=5", false, -2, -99},
        {u"xADIL=5", false, -2, -99},
        {u"", false, -1, -99},
        {u"ADIL=", false, -3, 0},
        {u"ADIL= -7", false, -3, -7},
        {u"MDIL=1", true, 0, 1},
        {u"mdil=0", true, -3, 0},
        {u"ADIL=5", true, -2, -99},
        {u"MDIL=99999999999", true, -3, INT_MAX},
    };
    for (const auto& c : cases) {
        // Shows whether the call wrote the factor: -1 and -2 leave it at -99, whereas -3 still
        // delivers the refused number, with overflow held at INT_MAX.
        int factor = -99;
        const int result = c.manual
                               ? CTOCActiveSequenceRow::GetSampleManualDilutionFactor(factor, c.text)
                               : CTOCActiveSequenceRow::GetSampleAdditionalDilutionFactor(factor, c.text);
        EXPECT_EQ(result, c.result) << CString(c.text);
        EXPECT_EQ(factor, c.factor) << CString(c.text);
        CTOCActiveSequenceRow row;
        row.strComments = c.text;
        int memberFactor = 0;
        // The member functions read strComments and reduce the result code to a flag that is true
        // only for 0.
        EXPECT_EQ(c.manual ? row.GetSampleManualDilutionFactor(memberFactor)
                           : row.GetSampleAditionalDilutionFactor(memberFactor),
                  c.result == 0);
    }
}

// The number after the keyword is multiplied by 1000, so 0.25 gives 250. Blanks before it and text
// after it are ignored ("  2e-1x" gives 200), but unlike the dilution keywords this one must match
// in case.
TEST(ActiveSequenceRecords, ActualSampleVolumeMustBePositiveAndFinite) {
    const struct {
        const char16_t* text;
        bool accepted;
        float volume;
    } cases[] = {
        {u"IRMSVol=0.25", true, 250.0f}, {u"IRMSVol=  2e-1x", true, 200.0f}, {u"IRMSVol=", false, 0.0f},
        {u"irmsvol=0.25", false, 0.0f},  {u"IRMSVol=abc", false, 0.0f},      {u"IRMSVol=0", false, 0.0f},
        {u"IRMSVol=-1", false, 0.0f},    {u"IRMSVol=nan", false, 0.0f},      {u"IRMSVol=inf", false, 0.0f},
        {u"IRMSVol=1e300", false, 0.0f}, {u" IRMSVol=1", false, 0.0f},       {u"", false, 0.0f},
    };
    for (const auto& c : cases) {
        CTOCActiveSequenceRow row;
        row.strComments = c.text;
        // A refused text must set the volume to 0, which the negative start value makes visible.
        float volume = -1.0f;
        EXPECT_EQ(row.GetActualSmplVolume(volume), c.accepted) << CString(c.text);
        EXPECT_EQ(volume, c.volume) << CString(c.text);
    }
}

// The cases sit on the edges of the ranges: 1 to 999 print as they are, 1001 to 1016 as S1 to S16,
// 2001 to 2003 as standards and 2004 to 2007 as QCs, so 2007 becomes QC#4. Numbers in the gaps and
// below 1 give a dash.
TEST_F(ActiveSequenceTexts, VialNumbers) {
    const struct {
        int vial;
        const char16_t* text;
    } cases[] = {{1, u"1"},       {999, u"999"},    {1000, u"-"},     {1001, u"S1"},    {1016, u"S16"},
                 {1017, u"-"},    {2000, u"Rinse"}, {2001, u"Std#1"}, {2003, u"Std#3"}, {2004, u"QC#1"},
                 {2007, u"QC#4"}, {2008, u"-"},     {0, u"-"},        {-5, u"-"},       {INT_MIN, u"-"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CTOCActiveSequence::GetVialNoString(c.vial), CString(c.text)) << c.vial;
    }
}

} // namespace
