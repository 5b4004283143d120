// The rules a sequence row's cells meet before a save, the mass texts and
// the sample types by name, as tables of what the operator may type.
#include "operator_panel/editors/sequence/sequence_cells.h"

#include <gtest/gtest.h>

#include "shared_types/util/toc_gen_util.h"

namespace {

using namespace sequence_cells;

// Line feed first, then carriage return. Each reason begins with this break, so several reasons
// can be joined without a separator between them.
const CString kBreak = _T("\n\r");

// The panel's texts, which the rules report with.
class SequenceCellsTest : public testing::Test {
protected:
    // A failure here ends the test before its body, since the expected messages are compared word
    // for word with these texts.
    void SetUp() override { ASSERT_EQ(TOCGenUtil::SetResourceModule("panel_text"), 0); }
};

// Checks one row under the fixed row number 3, which is where "row 3" in the expected messages
// comes from. The reasons start empty, so an empty result means that no rule objected; `ok` is
// filled for callers that also want the verdict.
CString Reasons(const RowTexts& texts, bool* ok = nullptr) {
    CString reasons;
    const bool passed = CheckRow(3, texts, reasons);
    if (ok != nullptr) {
        *ok = passed;
    }
    return reasons;
}

TEST_F(SequenceCellsTest, ReplicatesMustBeAWholeNumberFromOneToFifteen) {
    const CString bad = kBreak + _T("[E.02.0118] Invalid Replication value at row 3");
    // The value decides, not the spelling: "2.0" is whole and passes, while "2.7" and the trailing
    // letter of "3x" fail. 0 and 16 lie just outside the range, 1 and 15 are its ends, and the
    // twenty-digit number must be refused rather than wrap round into the range.
    for (const auto& [reps, valid] :
         std::vector<std::pair<LPCTSTR, bool>>{{_T("0"), false},
                                               {_T("16"), false},
                                               {_T(""), false},
                                               {_T("3x"), false},
                                               {_T("2.7"), false},
                                               {_T("-1"), false},
                                               {_T("99999999999999999999"), false},
                                               {_T("15"), true},
                                               {_T("1"), true},
                                               {_T("2.0"), true}}) {
        SCOPED_TRACE(CString(reps).ToUtf8());
        bool ok = false;
        // The cells go in the order sample ID, replicates, method, sample type, comment.
        EXPECT_EQ(Reasons({_T("S1"), reps, _T("M"), _T("Sample"), _T("")}, &ok), valid ? CString() : bad);
        EXPECT_EQ(ok, valid);
    }
    // A calibration row holds no replicate count of its own.
    EXPECT_EQ(Reasons({_T("Cal"), _T("-"), _T("M"), _T("Cal"), _T("")}), CString());
    // 2 would be valid on a sample row; on a calibration row any such count is refused with a
    // reason of its own.
    EXPECT_EQ(Reasons({_T("Cal"), _T("2"), _T("M"), _T("Cal"), _T("")}),
              kBreak +
                  _T("[E.02.0119] Invalid Replication value at row 3.Cal type Sample contains  Replication"));
}

TEST_F(SequenceCellsTest, DilutionFactorsAreCheckedOnSampleRowsOnly) {
    const CString additional =
        kBreak +
        _T("[E.03.0508] Additional sample dilution factor is not in the valid range between 2 and 100.");
    const CString manual =
        kBreak + _T("[E.03.0511] Manual sample dilution factor is not in the valid range between 1 and 100.");
    // The keyword is matched in either case, and a missing or overflowing number counts as out of
    // range. The lower limits differ: 1 is too small for ADIL but valid for MDIL. ADIL=500 in the
    // middle of a comment is ordinary text and is not checked.
    for (const auto& [comment, reason] :
         std::vector<std::pair<LPCTSTR, CString>>{{_T("adil=150"), additional},
                                                  {_T("ADIL="), additional},
                                                  {_T("ADIL=99999999999999999999"), additional},
                                                  {_T("ADIL=1"), additional},
                                                  {_T("ADIL=2"), CString()},
                                                  {_T("ADIL=100"), CString()},
                                                  {_T("MDIL=1"), CString()},
                                                  {_T("MDIL=0"), manual},
                                                  {_T("dilute: ADIL=500 later"), CString()},
                                                  {_T("%s%n%d"), CString()}}) {
        SCOPED_TRACE(CString(comment).ToUtf8());
        EXPECT_EQ(Reasons({_T("S1"), _T("1"), _T("M"), _T("Sample"), comment}), reason);
        // The same comment on a QC row gives no reason, so even adil=150 passes there.
        EXPECT_EQ(Reasons({_T("Q1"), _T("1"), _T("M"), _T("QC #1"), comment}), CString()) << "not a sample";
    }
}

TEST_F(SequenceCellsTest, BlankCellsAndLongTextsAreReportedRuleByRule) {
    // All the rules run even after one has failed, and the reasons come in the order ID, method,
    // type. The blank-ID reason names no row, unlike the other two.
    EXPECT_EQ(Reasons({_T(""), _T("1"), _T(""), _T(""), _T("")}),
              kBreak + _T("[E.02.0117] Sample ID should not be blank.") + kBreak +
                  _T("[E.02.0120] Invalid Method name at row 3") + kBreak +
                  _T("[E.02.0121] Invalid Sample Type at row 3"));
    // 51 characters is one more than the limit.
    EXPECT_EQ(Reasons({CString(_T('x'), 51), _T("1"), _T("M"), _T("Sample"), _T("")}),
              kBreak + _T("[E.03.0490] Sample ID should not be greater than 50 characters for row 3"));
    CString reasons;
    // The three calls share one string: each refusal appends to it and the valid name adds
    // nothing, so the final check sees two reasons in call order. A name of spaces counts as
    // blank, but spaces around a real name are accepted.
    EXPECT_FALSE(CheckName(_T("   "), reasons));
    EXPECT_FALSE(CheckName(CString(_T('n'), 51), reasons));
    EXPECT_TRUE(CheckName(_T(" Lake "), reasons));
    EXPECT_EQ(reasons, kBreak + _T("[E.02.0116] Sequence name should not be blank.") + kBreak +
                           _T("[E.03.0489] Sequence name should not be greater than 50 charaters"));
}

TEST_F(SequenceCellsTest, MassTextsAndSampleTypes) {
    // The second argument is the sample type code. A zero mass reads "-" for codes 1 and 27 but
    // "0.000" for code 0.
    EXPECT_EQ(MassText(0.0, 1), CString(_T("-"))) << "a calibration standard";
    EXPECT_EQ(MassText(0.0, 27), CString(_T("-")));
    EXPECT_EQ(MassText(0.0, 0), CString(_T("0.000")));
    // The text shows the mass times 1000 with three decimals: 0.0125 becomes 12.500, and
    // MassFromText divides by 1000 again.
    EXPECT_EQ(MassText(0.0125, 0), CString(_T("12.500")));
    EXPECT_EQ(MassText(-1.0, 0), CString(_T("-1000.000")));
    // Not-a-number is shown exactly like a mass of -1.0, so the cell never holds a text that is no
    // number.
    EXPECT_EQ(MassText(std::numeric_limits<double>::quiet_NaN(), 0), CString(_T("-1000.000")));
    EXPECT_FALSE(HasMass(std::numeric_limits<double>::infinity()));
    // The dash reads back as zero, the mass it was written for above.
    EXPECT_DOUBLE_EQ(MassFromText(_T("-")), 0.0);
    EXPECT_DOUBLE_EQ(MassFromText(_T("12.500")), 0.0125);
    EXPECT_EQ(SampleTypeCode(_T("Clean Up")), 20);
    EXPECT_EQ(SampleTypeCode(_T("CkStd #12")), 27);
    EXPECT_EQ(SampleTypeCode(_T("clean up")), 0) << "exact names only";
    EXPECT_EQ(SampleTypeName(21), CString(_T("SST")));
    // A code that is not offered gives an empty name instead of a neighbouring or default one.
    EXPECT_EQ(SampleTypeName(17), CString()) << "not offered";
}

} // namespace
