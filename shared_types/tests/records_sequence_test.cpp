/*
 * Checks sequences, sample ID tables and their rows: the stored layout, older versions, ownership
 * of the rows, the search for duplicate IDs and the names of sample types. Fill functions describe
 * the fields for the shared round-trip tests, and tables with rows are built by hand with small
 * helpers. The tables own their rows. The release 123 layout is reached through separate read
 * functions and, for rows, through a global switch that must be off again before other loads.
 */
#include "shared_types/records/sequence.h"

#include "records_method_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using method_test::EmptyList;

void FillRow(CTOCSequenceRow& r, Filler& f) {
    f(r.strSmplID, r.usReps, r.strPrimaryMthNm, r.strAltMthNm1, r.strAltMthNm2, r.smplType, r.strCustID,
      r.nSmplPriority, r.strComments, r.calibStdType, r.dSampleMass);
}

// The rows come last in the image and are expected empty; SequencesOwnTheirRows stores filled
// sequences.
void FillSequence(CTOCSequence& r, Filler& f) {
    EmptyList rows;
    f(r.strSeqNm, r.strInstrumentID, r.nSeqValue, r.strCreatedBy, r.oleDtsCreatedDts, r.strLastModifiedBy,
      r.oleDtsLastModifiedDts, rows);
}

void FillSampleIDRow(CTOCSampleIDRow& r, Filler& f) {
    f(r.strSmplID, r.strDescription);
}

// The record has no fields of its own to fill, so the image is the version and an empty row list.
void FillSampleID(CTOCSampleID&, Filler& f) {
    EmptyList rows;
    f(rows);
}

// The caller gets ownership; the tests pass the row straight to a list, which then releases it.
CTOCSequenceRow* Row(const char16_t* id) {
    auto* row = new CTOCSequenceRow;
    row->strSmplID = id;
    return row;
}

TEST(SequenceRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCSequenceRow>(FillRow);
    ExpectRecordBasics<CTOCSequence>(FillSequence);
    ExpectRecordBasics<CTOCSampleIDRow>(FillSampleIDRow);
    ExpectRecordBasics<CTOCSampleID>(FillSampleID);
}

TEST(SequenceRecords, OlderRowsKeepTheirCalibrationTypeAndMass) {
    using R = CTOCSequenceRow;
    ExpectVersionRules<R>(FillRow, {KEEP_RULE(R, 35, calibStdType), KEEP_RULE(R, 61, dSampleMass)});
    CTOCSequenceRow stored;
    // The Filler is needed as an lvalue, and the temporary unique_ptr keeps it alive until the end
    // of the statement.
    FillRow(stored, *std::make_unique<Filler>(1));
    CTOCSequenceRow loaded;
    // Version 34 is below both 35 and 61, so neither field is in the image and the values of a
    // fresh row remain.
    Load(loaded, Store(stored, 34));
    EXPECT_EQ(loaded.calibStdType, SMPL_TYPE_NONE);
    EXPECT_EQ(loaded.dSampleMass, -1.0);
}

TEST(SequenceRecords, SequencesOwnTheirRows) {
    CTOCSequence sequence;
    sequence.strSeqNm = _T("seq");
    sequence.lstRows.AddTail(Row(u"A"));
    sequence.lstRows.AddTail(nullptr);
    sequence.lstRows.AddTail(Row(u"B"));

    CTOCSequence copy(sequence);
    EXPECT_EQ(copy.lstRows.GetCount(), 2) << "a null row is not copied";
    copy.lstRows.GetHead()->strSmplID = _T("changed");
    EXPECT_EQ(sequence.lstRows.GetHead()->strSmplID, CString(u"A"));

    CTOCSequence loaded;
    // A null row can be stored but not loaded.
    EXPECT_THROW(Load(loaded, Store(sequence)), CArchiveException);
    // Unlike the result headers, a sequence releases its rows on loading. This row, and whatever
    // the failed load left behind, must be gone afterwards.
    loaded.lstRows.AddTail(Row(u"old"));
    Load(loaded, Store(copy));
    EXPECT_EQ(Store(loaded), Store(copy)) << "loading releases the rows held before";

    CTOCSequence& self = copy;
    // Self-assignment must keep both rows; releasing them before the copy would change the image.
    copy = self;
    EXPECT_EQ(Store(copy), Store(loaded));
}

TEST(SequenceRecords, Release123Layout) {
    CTOCSequence sequence;
    sequence.strSeqNm = _T("legacy");
    sequence.lstRows.AddTail(Row(u"A"));
    sequence.lstRows.GetHead()->dSampleMass = 2.5;
    sequence.lstRows.GetHead()->calibStdType = SMPL_TYPE_STANDARD;

    CTOCSequence newer;
    newer.lstRows.AddTail(Row(u"x"));
    // For a whole sequence the function returns 1 and takes over nothing: the name stays empty,
    // and the row held before is released.
    EXPECT_EQ(method_test::LoadWith(newer, Store(sequence), &CTOCSequence::ReadFromV123), 1);
    EXPECT_TRUE(newer.lstRows.IsEmpty());
    EXPECT_TRUE(newer.strSeqNm.IsEmpty());

    // A legacy row holds no mass: with the switch on, rows take that layout.
    CTOCSequenceRow legacyRow(*sequence.lstRows.GetHead());
    // Version 60 lies between the two row rules: the calibration type is in the image and the mass
    // is not, which matches the legacy row.
    const Bytes rowImage = Store(legacyRow, 60);
    TOCGenUtil::SetUpgradeFromV123(true);
    CTOCSequenceRow loadedRow;
    Load(loadedRow, rowImage);
    // The switch is global, so it is turned off right after the load; otherwise later tests would
    // read their rows in the legacy layout too.
    TOCGenUtil::SetUpgradeFromV123(false);
    EXPECT_EQ(loadedRow.calibStdType, SMPL_TYPE_STANDARD);
    EXPECT_EQ(loadedRow.dSampleMass, -1.0);
    // The version is rewritten to 84, for which a mass would normally follow. The legacy reader
    // must ignore that number, since the bytes for a mass are not there.
    EXPECT_EQ(method_test::LoadWith(loadedRow, method_test::WithVersion(rowImage, 84),
                                    &CTOCSequenceRow::ReadFromV123),
              0)
        << "the legacy row never reads a mass";
}

TEST(SequenceRecords, FindDuplicate) {
    // Empty IDs are not duplicates of each other. The first row with a later twin decides: in x,
    // y, y, x the answer is "x", although the two y rows meet earlier. Without a duplicate the
    // output string stays unchanged.
    const struct {
        std::vector<const char16_t*> ids;
        int expected;
        const char16_t* duplicate;
    } cases[] = {
        {{u"A", u"", u"a", u"A"}, 1, u"A"},
        {{u"A", u"", u""}, 0, u"unchanged"},
        {{u"x", u"y", u"y", u"x"}, 1, u"x"},
        {{}, 0, u"unchanged"},
    };
    for (const auto& c : cases) {
        CTOCSampleID table;
        for (const char16_t* id : c.ids) {
            auto* row = new CTOCSampleIDRow;
            row->strSmplID = id;
            table.lstRows.AddTail(row);
        }
        // Ends each table with a null row, which the search has to pass over, even in the table
        // without IDs.
        table.lstRows.AddTail(nullptr);
        CString duplicate(u"unchanged");
        EXPECT_EQ(table.FindDuplicate(duplicate), c.expected);
        EXPECT_EQ(duplicate, CString(c.duplicate));
    }
}

using SampleTypeTexts = method_test::RecordTextsTest;

TEST_F(SampleTypeTexts, NamesOfSampleTypes) {
    // QC numbers are the type less 1 (2 to 5 give #1 to #4), and check standards are the type less
    // 5 (6 to 15 give #1 to #10). 26 and 27 carry on with #11 and #12. The standard number matters
    // for 17, where 3 gives "Std#3" and 0 gives "RW". Gaps such as 1 or 19, and values outside the
    // range, give an empty text.
    const struct {
        int type;
        int stdNo;
        const char16_t* device;
        const char16_t* panel;
    } cases[] = {
        {0, 0, u"Sample", u"Sample"},
        {2, 0, u"QC #1", u"QC #1"},
        {5, 0, u"QC #4", u"QC #4"},
        {6, 0, u"ChkStd #1", u"CkStd #1"},
        {15, 0, u"ChkStd #10", u"CkStd #10"},
        {16, 0, u"Reagent Blank", u"Reagent Blank"},
        {17, 3, u"Std#3", u"Std#3"},
        {17, 0, u"RW", u"RW"},
        {18, 0, u"QC Blank", u"QC Blank"},
        {20, 0, u"Clean Up", u"Clean up"},
        {22, 0, u"RW", u"RW"},
        {23, 0, u"500 ppb Benzoquinone", u"500 ppb Benzoquinone\n"},
        {24, 0, u"500 ppb Sucrose", u"500 ppb Sucrose"},
        {26, 0, u"CkStd #11", u"CkStd #11"},
        {27, 0, u"CkStd #12", u"CkStd #12"},
        {1, 0, u"", u""},
        {19, 0, u"", u""},
        {21, 0, u"", u""},
        {25, 0, u"", u""},
        {28, 0, u"", u""},
        {-1, 0, u"", u""},
    };
#ifdef PANEL_TYPES
    // The build decides which column applies, so one run checks one set of names. A changed text
    // needs both builds tested.
    constexpr bool kPanel = true;
#else
    constexpr bool kPanel = false;
#endif
    for (const auto& c : cases) {
        EXPECT_EQ(CTOCSequence::GetSampleTypeFromEnum(static_cast<SmplType>(c.type), c.stdNo),
                  CString(kPanel ? c.panel : c.device))
            << c.type;
    }
}

} // namespace
