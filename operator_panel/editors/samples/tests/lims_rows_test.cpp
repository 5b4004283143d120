// The rows a LIMS file gave, as the device read them, tidied and resolved
// against the method list and checked against the sequence rules, with the
// operator's texts.
#include "operator_panel/editors/samples/lims_rows.h"
#include "operator_panel/shell/operator_panel_app.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lims_rows::MethodList;

// A method's stored name is its root followed by 28 more characters. "TOC water" with this suffix
// is 9 + 28 = 37 characters long, and a row finds it by the first 9 alone.
const CString kLong28(_T('_'), 28); // a generated suffix

// The list mixes names that carry the suffix with names too short to have one: "Short" has 5
// characters and "DefaultCleanUpMethod" 20, so these are matched whole. "TOC water" is also the
// beginning of "TOC water 2", so a search by mere prefix would be ambiguous here.
MethodList Methods() {
    return MethodList({{_T("TOC water") + kLong28, AM_ALT_TC},
                       {_T("TOC water 2") + kLong28, AM_ALT_TC},
                       {_T("TIC only") + kLong28, AM_TIC},
                       {_T("Short"), AM_ALT_TC},
                       {_T("Soil") + kLong28, AM_SOLIDS_TC},
                       {_T("DefaultCleanUpMethod"), AM_ALT_TC},
                       {_T("DefaultSSTMethod"), AM_ALT_TC}});
}

// The type is taken as an int so that the tests can also pass values outside the list, such as 28
// or -3. Two replicates are a valid count and differ from the 1 that replaces an invalid one, so a
// replacement shows.
CTOCSequenceRow Row(LPCTSTR id, LPCTSTR primary, int type = SMPL_TYPE_SAMPLE, LPCTSTR alt1 = _T(""),
                    LPCTSTR alt2 = _T("")) {
    CTOCSequenceRow row;
    row.strSmplID = id;
    row.usReps = 2;
    row.strPrimaryMthNm = primary;
    row.strAltMthNm1 = alt1;
    row.strAltMthNm2 = alt2;
    row.smplType = static_cast<SmplType>(type);
    return row;
}

class LimsRowsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because the expected texts are compared word
    // for word. The application object is a temporary, so the tests rely only on what the load
    // leaves behind.
    static void SetUpTestSuite() {
        CString error;
        ASSERT_TRUE(COperatorPanelApp({}).LoadResourceLibrary(error));
    }
};

TEST_F(LimsRowsTest, RowsAreTidiedAndTheirRootsResolved) {
    // " toc WATER " has to lose its blanks and match without regard to case. The row then takes
    // the spelling of the method list, not that of the file.
    std::vector<CTOCSequenceRow> rows{
        Row(_T("  River 1 "), _T(" toc WATER "), SMPL_TYPE_SAMPLE, _T("TOC water 2")),
        Row(_T("B"), _T("Short")), Row(_T("C"), _T("defaultcleanupmethod"), 20)};
    rows[0].usReps = 0; // the file's field was empty
    // The blanks must go before the text is cut to 32 characters. Cutting first would keep the
    // leading blank and 31 letters, and trimming would then leave 31 instead of the 32 expected
    // below.
    rows[0].strComments = _T(" ") + CString(_T('x'), 40) + _T(" ");
    rows[0].strCustID = _T(" 00000000 ");
    rows[0].dSampleMass = 0.005; // not a solids method: dropped
    CString error;
    // The rows are changed in place, so the checks below read the same vector that was passed in.
    ASSERT_EQ(0, lims_rows::ResolveAndCheck(rows, Methods(), error)) << error.ToUtf8();
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(rows[0].strSmplID, _T("River 1"));
    EXPECT_EQ(rows[0].usReps, 1);
    EXPECT_EQ(rows[0].strPrimaryMthNm, _T("TOC water") + kLong28);
    EXPECT_EQ(rows[0].strAltMthNm1, _T("TOC water 2") + kLong28);
    EXPECT_EQ(rows[0].strComments, CString(_T('x'), 32));
    EXPECT_EQ(rows[0].strCustID, _T("00000000"));
    // A mass of -1.0 stands for no mass in a row whose method is not a solids method.
    EXPECT_EQ(rows[0].dSampleMass, -1.0);
    EXPECT_EQ(rows[1].strPrimaryMthNm, _T("Short"));
    EXPECT_EQ(rows[2].strPrimaryMthNm, _T("DefaultCleanUpMethod"));
}

// Row A has a usable mass and keeps it, row B never had one set, and row C has one that is not a
// number. The last two both end at 0.001.
TEST_F(LimsRowsTest, ASolidsRowKeepsItsMassOrGetsOneMilligram) {
    std::vector<CTOCSequenceRow> rows{Row(_T("A"), _T("soil")), Row(_T("B"), _T("Soil")),
                                      Row(_T("C"), _T("Soil"))};
    rows[0].dSampleMass = 0.0125;
    // NaN compares false with every number, so a plain test for "zero or less" would let it
    // through. It has to be caught on its own.
    rows[2].dSampleMass = std::nan("");
    // A count of 16 is out of range and falls back to 1, just as 0 does; it is not lowered to the
    // highest count allowed.
    rows[2].usReps = 16;
    CString error;
    ASSERT_EQ(0, lims_rows::ResolveAndCheck(rows, Methods(), error)) << error.ToUtf8();
    EXPECT_DOUBLE_EQ(rows[0].dSampleMass, 0.0125);
    EXPECT_DOUBLE_EQ(rows[1].dSampleMass, 0.001);
    EXPECT_DOUBLE_EQ(rows[2].dSampleMass, 0.001);
    EXPECT_EQ(rows[2].usReps, 1);
}

struct Case {
    const char* name;
    std::vector<CTOCSequenceRow> rows;
    // The codes tell the rule groups apart: -1 for a name or ID that fails and for mixed solids,
    // -7 for clean-up, -2 for alternates, -6 for the sample type, 0 for a pass.
    int result;
    CString text; // the whole error text
};

TEST_F(LimsRowsTest, EachRuleGivesItsCodeAndText) {
    // A name that cannot be resolved gives its own line followed by this general text. A blank
    // sample ID gives the general text alone.
    const CString invalid = _T("[E.02.0057] Invalid Data Format");
    // Shares the code -1 with the failed names, so only the text tells the two apart. It is
    // expected in both orders, solids after water and water after solids.
    const CString mixed =
        _T("[N.03.0469] Solids samples cannot be mixed with other sample types in a sequence");
    // The texts are compared whole, line ends included. One row can gather several lines within a
    // rule group: "Short" with the alternates "short" and "SHORT" breaks three comparisons and
    // gives three lines under a single -2. Groups do not add up: type 19 with an alternate returns
    // -2 and says nothing about the type. Nor do rows: in "first broken row ends the check" row B
    // would give -7, but row A has already ended the check with -2.
    const std::vector<Case> cases = {
        {"blank primary",
         {Row(_T("A"), _T("  "))},
         -1,
         _T("The root name of the primary method must not be blank.\n") + invalid},
        {"root not found",
         {Row(_T("A"), _T("Nothing"))},
         -1,
         _T("The method with root name 'Nothing' not found.\n") + invalid},
        {"a short name is found only whole",
         {Row(_T("A"), _T("Sho"))},
         -1,
         _T("The method with root name 'Sho' not found.\n") + invalid},
        {"a long name is not found whole",
         {Row(_T("A"), (_T("TOC water") + kLong28).GetString())},
         -1,
         _T("The method with root name 'TOC water") + kLong28 + _T("' not found.\n") + invalid},
        {"alternate not found",
         {Row(_T("A"), _T("Short"), 0, _T("Gone"))},
         -1,
         _T("The method with root name 'Gone' not found.\n") + invalid},
        {"blank sample id", {Row(_T("  "), _T("Short"))}, -1, invalid},
        {"clean-up type needs its method",
         {Row(_T("A"), _T("Short"), 20)},
         -7,
         _T("Cleanup type sample's method name must be 'DefaultCleanUpMethod'.\n")},
        {"clean-up method only for clean-up",
         {Row(_T("A"), _T("DefaultCleanUpMethod"), 2)},
         -7,
         _T("'DefaultCleanUpMethod' method is not allowed when sample type is other than cleanup.\n")},
        {"alternate of another mode",
         {Row(_T("A"), _T("TOC water"), 0, _T("TIC only"))},
         -2,
         _T("Analysis mode of primary method and alternate methods are not same.\n")},
        {"alternate 2 alone",
         {Row(_T("A"), _T("TOC water"), 0, _T(""), _T("Short"))},
         -2,
         _T("Alternate method2 is not allowed when alternate method1 is not given.\n")},
        {"alternates repeat the primary and each other",
         {Row(_T("A"), _T("Short"), 0, _T("short"), _T("SHORT"))},
         -2,
         _T("The name of the alternate method1 must be different from the primary method name.\n"
            "The name of the alternate method2 must be different from the primary method name.\n"
            "The name of the alternate method2 must be different from the name of the alternate method1.\n")},
        {"alternate for a QC",
         {Row(_T("A"), _T("TOC water"), 2, _T("Short"))},
         -2,
         _T("Other than 'Sample' type alternate method is not supported.\n")},
        {"RW type", {Row(_T("A"), _T("Short"), 19)}, -6, _T("Sample type 'RW' is not allowed.\n")},
        {"STD type", {Row(_T("A"), _T("Short"), 17)}, -6, _T("Sample type 'STD' is not allowed.\n")},
        {"SST sucrose type",
         {Row(_T("A"), _T("Short"), 24)},
         -6,
         _T("Sample type 'SSTSUCROSE' is not allowed.\n")},
        {"type past the list",
         {Row(_T("A"), _T("Short"), 28)},
         -6,
         _T("Sample type 'unknown' is not allowed.\n")},
        {"negative type", {Row(_T("A"), _T("Short"), -3)}, -6, _T("Sample type 'unknown' is not allowed.\n")},
        {"solids after water", {Row(_T("A"), _T("Short")), Row(_T("B"), _T("Soil"))}, -1, mixed},
        {"water after solids", {Row(_T("A"), _T("Soil")), Row(_T("B"), _T("Short"))}, -1, mixed},
        // The first broken rule of a row wins: clean-up before methods before type.
        {"methods before type",
         {Row(_T("A"), _T("Short"), 19, _T("Short"))},
         -2,
         _T("The name of the alternate method1 must be different from the primary method name.\n"
            "Other than 'Sample' type alternate method is not supported.\n")},
        {"first broken row ends the check",
         {Row(_T("A"), _T("Short"), 2, _T("TOC water")), Row(_T("B"), _T("Short"), 20)},
         -2,
         _T("Other than 'Sample' type alternate method is not supported.\n")},
        {"types that pass",
         {Row(_T("A"), _T("Short"), 16), Row(_T("B"), _T("Short"), 18),
          Row(_T("C"), _T("DefaultSSTMethod"), 21), Row(_T("D"), _T("Short"), 27)},
         0,
         CString()},
    };
    for (const Case& c : cases) {
        // The check edits its rows, while the case is const and shared, so each run works on a
        // copy.
        std::vector<CTOCSequenceRow> rows = c.rows;
        CString error;
        // A failed expectation does not stop the loop, so one broken rule does not hide the cases
        // after it; the case name tells which one failed.
        EXPECT_EQ(c.result, lims_rows::ResolveAndCheck(rows, Methods(), error)) << c.name;
        EXPECT_EQ(error, c.text) << c.name << ": " << error.ToUtf8();
    }
}

TEST_F(LimsRowsTest, AnUnknownNameCountsAsAModeOfItsOwnAndIsReportedEachTime) {
    // Rows checked as given, without resolution: "X" is not in the list.
    CString error;
    // "X" has no entry and therefore no mode equal to that of "Short", so the missing method and
    // the differing modes are both reported, under the code of the alternates.
    EXPECT_EQ(-2, lims_rows::CheckRows({Row(_T("A"), _T("X"), 0, _T("Short"))}, Methods(), error));
    EXPECT_EQ(error,
              _T("Method 'X' not found.\nAnalysis mode of primary method and alternate methods are not "
                 "same.\n"));
    // Emptied so that the next comparison sees the second call's text alone.
    error.Empty();
    // Two unknown names count as having the same mode, so no line about modes appears here. "X"
    // and "x" are still equal when case is ignored, which gives the line about different names,
    // and each is reported as missing in its own spelling.
    EXPECT_EQ(-2, lims_rows::CheckRows({Row(_T("A"), _T("X"), 0, _T("x"))}, Methods(), error));
    EXPECT_EQ(error,
              _T("Method 'X' not found.\nMethod 'x' not found.\nThe name of the alternate method1 must be "
                 "different from the primary method name.\n"));
}

TEST_F(LimsRowsTest, TheFirstMethodOfARootWinsWithoutAMethodList) {
    // Without their last 28 characters both names have the same root when case is ignored. The
    // modes differ, so the mode found tells which entry was taken: the first, with AM_TIC.
    const MethodList methods({{_T("Dup") + kLong28, AM_TIC}, {_T("dup") + CString(_T('y'), 28), AM_ALT_TC}});
    // Stops the test on a null result, since the next line dereferences the pointer.
    ASSERT_NE(methods.FindByRoot(_T("DUP")), nullptr);
    EXPECT_EQ(methods.FindByRoot(_T("DUP"))->mode, AM_TIC);
    std::vector<CTOCSequenceRow> rows{Row(_T("A"), _T("Dup"))};
    CString error;
    // An empty method list is valid input: no root can be found in it, so the row fails as an
    // unknown name does.
    EXPECT_EQ(-1, lims_rows::ResolveAndCheck(rows, MethodList(), error));
    EXPECT_EQ(error, _T("The method with root name 'Dup' not found.\n[E.02.0057] Invalid Data Format"));
}

} // namespace
