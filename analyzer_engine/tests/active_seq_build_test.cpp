// Building the active sequence from a stored sequence: numbering, vials,
// the rows generated for calibrations, QC, check standards and SST groups,
// the stored copy, and the builds that are refused.
#include <fstream>
#include <map>
#include <utility>

#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/tests/active_seq_test_support.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

namespace active_seq_test {
namespace {

// The parts of a generated row that ExpectRows compares. In the tables below an empty dilution
// vial has a negative id, the sample's id plus one with its sign turned: sample 1 is followed by
// -2, sample 2 by -3.
struct Expected {
    int id;
    int vial;
    SmplType type;
};

// The size check leaves the helper before the loop could index past the shorter list. It ends only
// this helper, so the calling test still goes on.
void ExpectRows(const std::vector<CTOCActiveSequenceRow>& rows, const std::vector<Expected>& expected) {
    ASSERT_EQ(expected.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, rows[i].nSeqRowID);
        EXPECT_EQ(expected[i].vial, rows[i].nVialNum);
        EXPECT_EQ(expected[i].type, rows[i].smplType);
    }
}

// With the automatic type, the build adds an empty vial after a sample, for the instrument to
// dilute into.
void AutoDilution(TOCMethodStruct& method) {
    method.bPreProcSmplDilution = TRUE;
    method.preProcDilutionType = PREPROC_DILUTION_AUTOMATIC;
    method.usPreProcDF = 5;
}

// Starts from the automatic settings and changes only the type, so both methods share the factor 5
// and differing rows come from the type alone.
void ManualDilution(TOCMethodStruct& method) {
    AutoDilution(method);
    method.preProcDilutionType = PREPROC_DILUTION_MANUAL;
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class ActiveSeqBuildTest : public ActiveSeqTest {};

// Builds three sequences that differ only in how the dilution is asked for. Automatic dilution
// gives each sample an extra vial, the MDIL text on a row leaves that row's extra vial out, and
// manual dilution adds none.
TEST_F(ActiveSeqBuildTest, SamplesAreNumberedWithTheirDilutionVialsAndTheStoredCopyReadsBackEqual) {
    Start();
    const CString automatic = AddMethod(_T("Auto"), AM_NPOC, {}, &AutoDilution);
    const CString manual = AddMethod(_T("Manual"), AM_NPOC, {}, &ManualDilution);
    StoreSequence(_T("Two"), {Row(SMPL_TYPE_SAMPLE, automatic), Row(SMPL_TYPE_SAMPLE, automatic)});
    StoreSequence(_T("Told"),
                  {Row(SMPL_TYPE_SAMPLE, automatic, 1, _T("MDIL=5")), Row(SMPL_TYPE_SAMPLE, automatic)});
    StoreSequence(_T("Hand"), {Row(SMPL_TYPE_SAMPLE, manual), Row(SMPL_TYPE_SAMPLE, manual)});

    std::vector<CTOCActiveSequenceRow> rows;
    CString error;
    ASSERT_EQ(0, Build(_T("Two"), rows, error)) << error.ToUtf8();
    // Each sample takes a vial and its empty dilution vial the next one, so the second sample
    // moves from vial 2 to vial 3.
    ExpectRows(rows, {{1, 1, SMPL_TYPE_SAMPLE},
                      {-2, 2, SMPL_TYPE_EMPTY},
                      {2, 3, SMPL_TYPE_SAMPLE},
                      {-3, 4, SMPL_TYPE_EMPTY}});
    EXPECT_EQ("DIL {empty}", rows[1].strSmplID.ToUtf8());
    // With automatic dilution the factor stands on the empty vial's row and the sample row keeps
    // 0. The empty row has no replicates, so it is never run as a sample.
    EXPECT_EQ(5, rows[1].nDilutionFactor);
    EXPECT_EQ(0, rows[0].nDilutionFactor);
    EXPECT_EQ(0, rows[1].usReps);
    // Four rows but two samples: the empty vials are not counted.
    EXPECT_EQ(2, Handler().GetTotalSamples());
    EXPECT_EQ((std::vector<std::string>{"[N.01.0552] Sequence Two has been loaded as Active."}), m_runLog);

    // The stored copy is the held one.
    CTOCActiveSequence stored;
    // Reads the sequence back through the service, so the comparison covers what was really stored
    // and not the handler's own record.
    ASSERT_EQ(0, CActiveService::GetInstance()->GetActiveSequence(&stored, error)) << error.ToUtf8();
    const std::vector<CTOCActiveSequenceRow> held = Rows(*Handler().GetActiveSequence());
    const std::vector<CTOCActiveSequenceRow> read = Rows(stored);
    ASSERT_EQ(held.size(), read.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].nSeqRowID, read[i].nSeqRowID);
        EXPECT_EQ(held[i].nVialNum, read[i].nVialNum);
        EXPECT_EQ(held[i].strSmplID, read[i].strSmplID);
        EXPECT_EQ(held[i].strPrimaryMthNm, read[i].strPrimaryMthNm);
    }
    // Both copies must carry the same change counter, or the stored one would look like a
    // different load.
    EXPECT_EQ(Handler().GetActiveSequence()->nActvSeqChangeCnt, stored.nActvSeqChangeCnt);
    EXPECT_EQ("Two", stored.strSeqNm.ToUtf8());

    ASSERT_EQ(0, Build(_T("Told"), rows, error)) << error.ToUtf8();
    // The row with MDIL=5 takes vial 1 alone, so the second sample moves up to vial 2 and its
    // empty vial to 3.
    ExpectRows(rows, {{1, 1, SMPL_TYPE_SAMPLE}, {2, 2, SMPL_TYPE_SAMPLE}, {-3, 3, SMPL_TYPE_EMPTY}});

    ASSERT_EQ(0, Build(_T("Hand"), rows, error)) << error.ToUtf8();
    ExpectRows(rows, {{1, 1, SMPL_TYPE_SAMPLE}, {2, 2, SMPL_TYPE_SAMPLE}});
    // With manual dilution there is no extra row, so the factor stands on the sample row itself.
    EXPECT_EQ(5, rows[0].nDilutionFactor);
}

// The method holds curves for all five primary analyses, so only its mode and the two settings
// decide which blocks appear. Without the all-modes setting, each analysis of the mode gets a
// block. With it, only the chosen analysis is calibrated, plus TNb where the mode measures it: the
// four blocks of AM_TIC_POC_NPOC_TNB shrink to TOC and TNb.
TEST_F(ActiveSeqBuildTest, CalibrationBlocksFollowTheMethodsModeWithAndWithoutAllModes) {
    Start(OXIDATION_MODE_COMBUSTION);
    struct Case {
        AnalysisMode mode;
        BOOL allModes;
        PrimaryAnalysisMode calibrated;
        std::vector<std::pair<std::string, AnalysisMode>> blocks; // the prefix and mode of each block's rows
    };
    const std::vector<Case> cases = {
        {AM_TOC_TC_MINUS_TIC, FALSE, PRIMARY_TIC, {{"TC-", AM_ALT_TC}, {"TIC-", AM_ALT_TIC}}},
        {AM_TOC_TC_MINUS_TIC, TRUE, PRIMARY_TIC, {{"TIC-", AM_ALT_TIC}}},
        {AM_TIC_POC_NPOC_TNB,
         FALSE,
         PRIMARY_TIC,
         {{"TIC-", AM_ALT_TIC}, {"POC-", AM_POC}, {"TOC-", AM_ALT_NPOC}, {"TNb-", AM_TNB}}},
        {AM_TIC_POC_NPOC_TNB, TRUE, PRIMARY_TOC, {{"TOC-", AM_ALT_NPOC}, {"TNb-", AM_TNB}}},
        {AM_TOC_TC_MINUS_TIC_TNB,
         FALSE,
         PRIMARY_TC,
         {{"TC-", AM_ALT_TC}, {"TIC-", AM_ALT_TIC}, {"TNb-", AM_TNB}}},
        {AM_TOC_TC_MINUS_TIC_TNB, TRUE, PRIMARY_TC, {{"TC-", AM_ALT_TC}, {"TNb-", AM_TNB}}},
        // A primary analysis the mode does not list: only the TNb block.
        {AM_TOC_TC_MINUS_TIC_TNB, TRUE, PRIMARY_POC, {{"TNb-", AM_TNB}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // Static, because the lambda below captures nothing and can read only variables that
        // outlive the block. They are assigned in each pass, since an initialiser on a static
        // would run just once.
        static BOOL allModes;
        static PrimaryAnalysisMode calibrated;
        allModes = c.allModes;
        calibrated = c.calibrated;
        // The index in the name keeps the methods and sequences of the cases apart in the shared
        // store.
        const CString stem = CString(("Cal" + std::to_string(index)).c_str());
        const CString method = AddMethod(stem, c.mode,
                                         {Curve(PRIMARY_TIC), Curve(PRIMARY_TOC), Curve(PRIMARY_TC),
                                          Curve(PRIMARY_POC), Curve(PRIMARY_TNB)},
                                         [](TOCMethodStruct& m) {
                                             m.bUseForAllModes = allModes;
                                             m.pamAnaMode = calibrated;
                                             m.m_dChaseVolume = 100.0;
                                         });
        const CString sequence = stem + _T("-seq");
        StoreSequence(sequence, {Row(SMPL_TYPE_CALIBRATION, method)});
        std::vector<CTOCActiveSequenceRow> rows;
        CString error;
        ASSERT_EQ(0, Build(sequence, rows, error)) << error.ToUtf8();
        std::vector<std::pair<std::string, AnalysisMode>> blocks;
        for (const CTOCActiveSequenceRow& row : rows) {
            const std::string name = row.strSmplID.ToUtf8();
            // Keeps the text up to and including the first dash, so "TIC-RW" gives "TIC-". A name
            // without a dash gives an empty prefix, because npos + 1 wraps to 0, and would show up
            // as a block of its own.
            const std::string prefix = name.substr(0, name.find('-') + 1);
            // Rows that follow each other with the same prefix count as one block, with the mode
            // of its first row. The order of the blocks is thereby checked too, and a block split
            // in two would be listed twice.
            if (blocks.empty() || blocks.back().first != prefix) {
                blocks.emplace_back(prefix, row.anaMode);
            }
        }
        EXPECT_EQ(c.blocks, blocks);
        // front() and back() need at least one row.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(1, rows.front().bCalibStart);
        EXPECT_EQ(1, rows.back().bLastRowOfCalib);
        EXPECT_EQ(1, rows.back().bLastStdOfCurve);
        ++index;
    }
}

// Four calibrations in one sequence cover a block that starts with a blank, with reagent water, or
// directly with its first standard. The block start mark must move to whichever row comes first.
TEST_F(ActiveSeqBuildTest, AStandardsBlockHasItsBlankRWAndStandardsWithTheirMarksAndNames) {
    Start();
    CTOCCnfgPreferences preferences;
    // The unit shapes the generated names: a standard entered as 1000.0 is shown as 1.000 PPM.
    preferences.concUnit = CONC_UNIT_PPM;
    Install(preferences, UCT_CnfgPreferences);
    // Both curves are made with the same 3, yet only the TOC block gets a blank row.
    const CString toc = AddMethod(_T("Toc"), AM_NPOC, {Curve(PRIMARY_TOC, 3)});
    const CString tic = AddMethod(_T("Tic"), AM_ALT_TIC, {Curve(PRIMARY_TIC, 3)});
    const CString noRW = AddMethod(_T("NoRW"), AM_ALT_TIC,
                                   {Analysis(PRIMARY_TIC, {{0, 0.0, 0}, {1, 1000.0, 2}, {2, 2000.0, 2}})});
    // A method a PC stored without a reagent-water standard.
    const CString noEntry =
        AddMethod(_T("NoEntry"), AM_ALT_TIC, {Analysis(PRIMARY_TIC, {{1, 1000.0, 2}, {2, 2000.0, 2}})});
    StoreSequence(_T("Cal"), {Row(SMPL_TYPE_CALIBRATION, toc), Row(SMPL_TYPE_CALIBRATION, tic),
                              Row(SMPL_TYPE_CALIBRATION, noRW), Row(SMPL_TYPE_CALIBRATION, noEntry)});
    std::vector<CTOCActiveSequenceRow> rows;
    CString error;
    ASSERT_EQ(0, Build(_T("Cal"), rows, error)) << error.ToUtf8();
    // Four rows for Toc, three for Tic, and two each for NoRW and NoEntry. The blocks therefore
    // start at the indexes 0, 4, 7 and 9, which the checks below rely on.
    ASSERT_EQ(11U, rows.size());
    // NPOC calibrates its TOC curve in mode 5 here (no blank for TIC).
    ExpectRows(rows, {{1, 0, SMPL_TYPE_REAGENT_BLANK},
                      {2, 1, SMPL_TYPE_STANDARD},
                      {3, 2, SMPL_TYPE_STANDARD},
                      {4, 3, SMPL_TYPE_STANDARD},
                      {5, 4, SMPL_TYPE_STANDARD},
                      {6, 5, SMPL_TYPE_STANDARD},
                      {7, 6, SMPL_TYPE_STANDARD},
                      {8, 7, SMPL_TYPE_STANDARD},
                      {9, 8, SMPL_TYPE_STANDARD},
                      {10, 9, SMPL_TYPE_STANDARD},
                      {11, 10, SMPL_TYPE_STANDARD}});
    EXPECT_EQ("TOC-RB", rows[0].strSmplID.ToUtf8());
    EXPECT_EQ(3, rows[0].usReps);
    EXPECT_EQ(1, rows[0].bCalibStart);
    EXPECT_EQ("TOC-RW", rows[1].strSmplID.ToUtf8());
    // The group of standards starts at the reagent water and not at the blank, while the
    // calibration start mark sits on the blank. The two marks fall on the same row only when there
    // is no blank.
    EXPECT_EQ(1, rows[1].usGroupPos);
    EXPECT_EQ(0, rows[1].bCalibStart);
    EXPECT_EQ("TOC-Std#1-1.000 PPM", rows[2].strSmplID.ToUtf8());
    EXPECT_EQ("TOC-Std#2-2.000 PPM", rows[3].strSmplID.ToUtf8());
    // The last standard closes both the curve and the calibration.
    EXPECT_EQ(1, rows[3].bLastStdOfCurve);
    EXPECT_EQ(1, rows[3].bLastRowOfCalib);
    // TIC: no blank, the RW row starts the block.
    EXPECT_EQ("TIC-RW", rows[4].strSmplID.ToUtf8());
    EXPECT_EQ(1, rows[4].bCalibStart);
    // RW without replicates is left out: Std#1 starts the group and the block.
    EXPECT_EQ("TIC-Std#1-1.000 PPM", rows[7].strSmplID.ToUtf8());
    EXPECT_EQ(1, rows[7].usGroupPos);
    EXPECT_EQ(1, rows[7].bCalibStart);
    // Without a reagent-water standard and a blank, Std#1 starts them too:
    // a block always has its start, or its run calibrates nothing.
    EXPECT_EQ("TIC-Std#1-1.000 PPM", rows[9].strSmplID.ToUtf8());
    EXPECT_EQ(1, rows[9].usGroupPos);
    EXPECT_EQ(1, rows[9].bCalibStart);
    EXPECT_EQ(0, rows[10].bCalibStart);
    EXPECT_EQ(1, rows[10].bLastRowOfCalib);
}

// The same kinds of rows are built under three sample introductions, each with its own way of
// numbering vials.
TEST_F(ActiveSeqBuildTest, VialsFollowTheSampleIntroduction) {
    Start();
    CTOCCnfgPreferences preferences;
    preferences.concUnit = CONC_UNIT_PPB;
    Install(preferences, UCT_CnfgPreferences);
    const CString generated =
        AddMethod(_T("Gen"), AM_ALT_TIC,
                  {Analysis(PRIMARY_TIC, {{0, 0.0, 1}, {1, 100.0, 1}, {2, 200.0, 1}, {3, 300.0, 1}})},
                  [](TOCMethodStruct& m) {
                      m.bIsAutoGenerated = TRUE;
                      m.sDilutionFactor = 10;
                      m.dDilutionVol = 1000.0;
                      m.dSmplVolumePerRepl = 100.0;
                  });
    // Seven standards and no reagent water, so two calibrations with this method ask for 14
    // places, two more than the autosampler's standard positions.
    const CString many = AddMethod(
        _T("Many"), AM_ALT_TIC,
        {Analysis(
            PRIMARY_TIC,
            {{1, 1.0, 1}, {2, 2.0, 1}, {3, 3.0, 1}, {4, 4.0, 1}, {5, 5.0, 1}, {6, 6.0, 1}, {7, 7.0, 1}})});
    const CString plain =
        AddMethod(_T("Plain"), AM_ALT_TIC, {Analysis(PRIMARY_TIC, {{0, 0.0, 1}, {1, 1.0, 1}, {2, 2.0, 1}})});

    // Automatically prepared standards: empty vials marked "{E} ", RW from no vial.
    StoreSequence(_T("Gen"), {Row(SMPL_TYPE_CALIBRATION, generated)});
    std::vector<CTOCActiveSequenceRow> rows;
    CString error;
    ASSERT_EQ(0, Build(_T("Gen"), rows, error)) << error.ToUtf8();
    ASSERT_EQ(4U, rows.size());
    // The reagent water has vial 0, while the standards are drawn from vials.
    EXPECT_EQ(0, rows[0].nVialNum);
    // The two lower standards are marked as empty vials; the highest, Std#3, carries no mark.
    EXPECT_EQ("{E}  TIC-Std#1-100 PPB", rows[1].strSmplID.ToUtf8());
    EXPECT_EQ("{E}  TIC-Std#2-200 PPB", rows[2].strSmplID.ToUtf8());
    EXPECT_EQ("TIC-Std#3-300 PPB", rows[3].strSmplID.ToUtf8());

    // XYZ: twelve standard positions over the whole sequence, then ordinary vials.
    m_config.siActvIntroDevice = SI_XYZ_AS;
    Configure();
    StoreSequence(_T("Xyz"), {Row(SMPL_TYPE_CALIBRATION, many), Row(SMPL_TYPE_SAMPLE, plain),
                              Row(SMPL_TYPE_CALIBRATION, many)});
    ASSERT_EQ(0, Build(_T("Xyz"), rows, error)) << error.ToUtf8();
    ASSERT_EQ(15U, rows.size());
    // The first calibration takes 1001 to 1007 and the sample ordinary vial 1. The second
    // calibration goes on at 1008 and reaches 1012 with its fifth standard, so its last two fall
    // back to the ordinary vials 2 and 3.
    EXPECT_EQ(1001, rows[0].nVialNum);
    EXPECT_EQ(1007, rows[6].nVialNum);
    EXPECT_EQ(1, rows[7].nVialNum);
    EXPECT_EQ(1012, rows[12].nVialNum);
    EXPECT_EQ(2, rows[13].nVialNum);
    EXPECT_EQ(3, rows[14].nVialNum);

    // At-line streams, and the SST group's three ordinary vials.
    m_config.siActvIntroDevice = SI_ATLINE_AS;
    // This sequence is never stored: it goes to Expand together with the changed configuration, so
    // no Configure call is needed here.
    CTOCSequence stored;
    stored.strSeqNm = _T("AtLine");
    // The order is mixed on purpose of the check below: a stream number must follow from the row's
    // type and not from its place. The addition gives the fourth check standard and needs the
    // check standard types to have consecutive values.
    for (const SmplType type :
         {SMPL_TYPE_CALIBRATION, SMPL_TYPE_QC3, SMPL_TYPE_QC_BLANK, SmplType(SMPL_TYPE_CHKSTD1 + 3),
          SMPL_TYPE_CHKSTD1, SMPL_TYPE_CLEAN_UP, SMPL_TYPE_SST, SMPL_TYPE_QC1}) {
        stored.lstRows.AddTail(new CTOCSequenceRow(Row(type, plain)));
    }
    CTOCActiveSequence built;
    ASSERT_EQ(0, ActiveSeqTestAccess::Expand(stored, m_config, built, error)) << error.ToUtf8();
    std::vector<int> vials;
    for (const CTOCActiveSequenceRow& row : Rows(built)) {
        vials.push_back(row.nVialNum);
    }
    // The calibration gives 2000 for reagent water and 2001 and 2002 for its standards. QC3 gets
    // 2006 and QC1 2004, the QC blank and the fourth check standard get -99, the first check
    // standard shares 2001 and the clean-up 2000. Only the SST group counts ordinary vials, 1 to
    // 3.
    EXPECT_EQ((std::vector<int>{2000, 2001, 2002, 2006, -99, -99, 2001, 2000, 1, 2, 3, 2004}), vials);
    // The rows at the indexes 8 to 10 are the SST group, numbered from 1 within it.
    EXPECT_EQ(
        (std::vector<int>{1, 2, 3}),
        (std::vector<int>{Rows(built)[8].usGroupPos, Rows(built)[9].usGroupPos, Rows(built)[10].usGroupPos}));
}

// Reagent water run from the tray takes the next vial like every standard,
// so a calibration with RW replicates moves its standards and the samples
// after it one vial on. The loaded sequence the panel shows says so, and the
// machines are handed each row's replicates with the vial it shows, the one
// Prepare Sample sends the autosampler to.
TEST_F(ActiveSeqBuildTest, ReagentWaterTakesATrayVialAndEveryRowIsDrawnFromTheVialTheSequenceShows) {
    Start();
    CTOCCnfgPreferences preferences;
    preferences.concUnit = CONC_UNIT_PPM;
    Install(preferences, UCT_CnfgPreferences);
    // The RW entry has three replicates and each standard two; the last argument asks for one
    // replicate of the blank.
    const CString npoc = AddMethod(
        _T("Npoc"), AM_NPOC,
        {Analysis(PRIMARY_TOC, {{0, 0.0, 3}, {1, 5000.0, 2}, {2, 10000.0, 2}, {3, 20000.0, 2}}, 1)});
    StoreSequence(_T("RW"), {Row(SMPL_TYPE_CALIBRATION, npoc), Row(SMPL_TYPE_SAMPLE, npoc, 2)});
    std::vector<CTOCActiveSequenceRow> shown;
    CString error;
    ASSERT_EQ(0, Build(_T("RW"), shown, error)) << error.ToUtf8();

    struct Shown {
        std::string id;
        std::string vial;
    };
    const Shown expected[] = {{"TOC-RB", "-"},
                              {"TOC-RW", "1"},
                              {"TOC-Std#1-5.000 PPM", "2"},
                              {"TOC-Std#2-10.000 PPM", "3"},
                              {"TOC-Std#3-20.000 PPM", "4"},
                              {"S", "5"}};
    ASSERT_EQ(std::size(expected), shown.size());
    // Keyed by row id, so that each replicate drawn later can be checked against the vial shown
    // for its row.
    std::map<int, std::string> vialOfRow;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string vial = CTOCActiveSequence::GetVialNoString(shown[i].nVialNum).ToUtf8();
        EXPECT_EQ(expected[i].id, shown[i].strSmplID.ToUtf8());
        EXPECT_EQ(expected[i].vial, vial);
        vialOfRow[shown[i].nSeqRowID] = vial;
    }

    // The rows as the machines' "Wait Spl" hands them out, replicate by
    // replicate, until the sequence ends.
    CTOCActiveRunParamsHandler& params = *CTOCActiveRunParamsHandler::GetInstance();
    // Has to come before the first ActivateNextSample, so that the walk starts from fresh run
    // parameters.
    params.InitializeRunParameters();
    std::vector<std::pair<int, std::string>> drawn;
    // 13 calls should succeed and the next one end the loop. The limit of 50 keeps a sequence that
    // never ends from hanging the test.
    for (int call = 0; call < 50; ++call) {
        SMFlowPath path = SM_FLOW_PATH_SINGLE;
        // Any non-zero result stops the walk, an error as well as the normal end; the full list
        // compared below tells them apart.
        if (params.ActivateNextSample(SM_FIRST, path) != 0) {
            break;
        }
        const CTOCActiveSequenceRow* row = params.GetActiveSeqRowForStateMC(SM_FIRST);
        ASSERT_NE(nullptr, row);
        drawn.emplace_back(row->nSeqRowID, CTOCActiveSequence::GetVialNoString(row->nVialNum).ToUtf8());
    }
    // The list of drawn rows holds copies of the ids and vial texts, so it stays valid after the
    // handler is gone.
    CTOCActiveRunParamsHandler::Release();
    // A wet reagent blank runs in two passes of its replicate; RW three
    // times, each standard and the sample twice.
    std::vector<int> rowsDrawn;
    for (const auto& [row, vial] : drawn) {
        rowsDrawn.push_back(row);
        EXPECT_EQ(vialOfRow[row], vial) << "row " << row;
    }
    // Two passes for the blank, three for reagent water, two for each of the three standards and
    // two for the sample make 13.
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}), rowsDrawn);
}

// Goes through refusals by content, by an unreadable file and by a failing store. After each, the
// sequence Good must still be the held one.
TEST_F(ActiveSeqBuildTest, ARefusedBuildStoresNothingAndKeepsTheActiveSequence) {
    Start();
    const CString plain = AddMethod(_T("Plain"), AM_NPOC);
    const CString empty = AddMethod(_T("Empty"), AM_ALT_TIC, {Analysis(PRIMARY_TIC, {})});
    StoreSequence(_T("Good"), {Row(SMPL_TYPE_SAMPLE, plain)});
    StoreSequence(_T("NoStandards"), {Row(SMPL_TYPE_SAMPLE, plain), Row(SMPL_TYPE_CALIBRATION, empty)});
    // Reagent water rows are made by the build itself; as a row of a stored sequence the type is
    // refused.
    StoreSequence(_T("OddType"), {Row(SMPL_TYPE_SAMPLE, plain), Row(SMPL_TYPE_RW_STANDARD, plain)});
    std::vector<CTOCActiveSequenceRow> rows;
    CString error;
    ASSERT_EQ(0, Build(_T("Good"), rows, error)) << error.ToUtf8();
    // The file's content after the good build is the baseline that the refused builds must leave
    // as it is.
    const std::string image = engine_test::ReadText(ActiveFile());

    struct Case {
        LPCTSTR sequence;
        std::string message;
    };
    // In both sequences the first row is valid and the second is not, so rows already built must
    // be thrown away with the refusal.
    for (const Case& c : {Case{_T("NoStandards"), "Sequence row 2: a calibration of method"},
                          Case{_T("OddType"), "Sequence row 2: the row type 19 cannot be run."}}) {
        SCOPED_TRACE(CString(c.sequence).ToUtf8());
        EXPECT_NE(0, Build(c.sequence, rows, error));
        // Looks for a part of the message, because the first text is only its beginning.
        EXPECT_NE(std::string::npos, error.ToUtf8().find(c.message)) << error.ToUtf8();
        EXPECT_EQ(image, engine_test::ReadText(ActiveFile()));
        EXPECT_EQ("Good", Handler().GetActiveSequence()->strSeqNm.ToUtf8());
    }

    // A corrupt stored sequence gives its code.
    StoreSequence(_T("Broken"), {Row(SMPL_TYPE_SAMPLE, plain)});
    // The sequence is stored properly first and then overwritten in place. The temporary stream
    // closes at the end of the statement, so the junk is on disk before Build reads it.
    std::ofstream(Host(ModeFolder(m_mode) + "/Sequences/Broken.seq"), std::ios::binary | std::ios::trunc)
        << "junk";
    EXPECT_LT(Build(_T("Broken"), rows, error), 0);
    EXPECT_EQ(image, engine_test::ReadText(ActiveFile()));
    EXPECT_EQ("Good", Handler().GetActiveSequence()->strSeqNm.ToUtf8());

    // A store that fails keeps the stored copy and the held sequence.
    StoreSequence(_T("Other"), {Row(SMPL_TYPE_SAMPLE, plain), Row(SMPL_TYPE_SAMPLE, plain)});
    std::filesystem::remove(ActiveFile());
    // A directory with something in it now has the file's name, so the store can neither write to
    // it nor simply replace it.
    std::filesystem::create_directories(ActiveFile() / "blocked");
    CTOCActiveSequence out;
    EXPECT_NE(0, Handler().CreateActiveSeq(_T("Other"), &out, error));
    // The caller's record is filled only when the build succeeds.
    EXPECT_TRUE(out.lstRows.IsEmpty());
    EXPECT_EQ("Good", Handler().GetActiveSequence()->strSeqNm.ToUtf8());
    // Other has two samples, so a total of 1 shows that Good is still held.
    EXPECT_EQ(1, Handler().GetTotalSamples());
    // Only the load of Good is logged; refused builds add no line.
    EXPECT_EQ(1U, m_runLog.size());
}

} // namespace
} // namespace active_seq_test
