// The checks of a sequence before it is loaded: the stages that stop early,
// calibration order, the row count, and the two checks on the held sequence.
#include "analyzer_engine/tests/active_seq_test_support.h"

namespace active_seq_test {
namespace {

// Each test starts in the default wet-chemistry mode with a rotary configuration and one stored
// NPOC method, so a test only adds what its own rule needs.
class ActiveSeqPreloadTest : public ActiveSeqTest {
protected:
    void SetUp() override {
        ActiveSeqTest::SetUp();
        Start();
        m_plain = AddMethod(_T("Plain"), AM_NPOC);
    }

    // Copies each row to the heap because lstRows holds pointers, which leaves the caller's vector
    // free for reuse in a second call. The error text is handed through without being cleared, so
    // a caller that compares it exactly must empty it between calls.
    int Check(const std::vector<CTOCSequenceRow>& rows, int skipCalibration, int quickCount, CString& error) {
        CTOCSequence sequence;
        // The %s in the name shows that the handler puts names into its messages as plain text. If
        // the name were used as a format string, the text expected for an empty sequence would
        // come out differently.
        sequence.strSeqNm = _T("Checked '%s'");
        for (const CTOCSequenceRow& row : rows) {
            sequence.lstRows.AddTail(new CTOCSequenceRow(row));
        }
        return Handler().CheckPreLoadSanity(&sequence, skipCalibration, quickCount, error);
    }

    // The search resumes one character after the start of each hit, so overlapping matches would
    // be counted too.
    static std::size_t Count(const CString& text, const std::string& part) {
        const std::string all = text.ToUtf8();
        std::size_t count = 0;
        for (std::size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    // The name as stored, with its creation stamp. Rows must use it, because the stem "Plain"
    // alone is not the method's name.
    CString m_plain;
};

TEST_F(ActiveSeqPreloadTest, EarlyStagesStopTheCheck) {
    CString error;
    // A sequence with no rows is refused with -1 before there is a method to look up.
    EXPECT_EQ(-1, Check({}, 0, 0, error));
    EXPECT_EQ("[E.01.0197] The Sequence 'Checked '%s'' does not contain any Sequence Row.", error.ToUtf8());

    // The same missing method on ten rows is named once; empty vials are not looked at.
    std::vector<CTOCSequenceRow> rows(10, Row(SMPL_TYPE_SAMPLE, _T("Gone")));
    // This row names a second method that does not exist. The exact comparison below would fail if
    // the check looked it up.
    rows.push_back(Row(SMPL_TYPE_EMPTY, _T("Missing too")));
    error.Empty();
    EXPECT_EQ(-1, Check(rows, 0, 0, error));
    EXPECT_EQ("[E.01.0047] The method Gone not found!", error.ToUtf8());

    // Without a solids module the solids introduction is refused before any row.
    CTOCQ750IniConfig::GetInstance()->SolidsModulePresent = false;
    // The rows still name the missing method, yet only the configuration message is expected,
    // which proves that this stage ends the check before the methods are looked up.
    m_config.siActvIntroDevice = SI_SOLIDS;
    Configure();
    error.Empty();
    EXPECT_EQ(-1, Check(rows, 0, 0, error));
    EXPECT_EQ("Config/SampleIntro 'Solids' or 'With CRDS Option' is not allowed because Solids Module is not "
              "present\n",
              error.ToUtf8());
}

TEST_F(ActiveSeqPreloadTest, AMethodMustBeCalibratedBeforeTheRowsThatUseIt) {
    // The method has a calibration definition but no calibration has been run, so only a
    // calibration row earlier in the sequence can satisfy the check.
    const CString calibrated = AddMethod(_T("Cal"), AM_NPOC, {Curve(PRIMARY_TOC)});
    const std::vector<CTOCSequenceRow> sampleFirst = {Row(SMPL_TYPE_SAMPLE, calibrated),
                                                      Row(SMPL_TYPE_CALIBRATION, calibrated)};
    // The same two rows swapped, so order is the only difference between the two sequences.
    const std::vector<CTOCSequenceRow> calibrationFirst = {sampleFirst[1], sampleFirst[0]};
    CString error;
    // With the flag not yet set, a sample ahead of its calibration is accepted. The same rows are
    // refused once the flag is on.
    EXPECT_EQ(0, Check(sampleFirst, 0, 0, error)) << error.ToUtf8();
    CTOCQ750IniConfig::GetInstance()->CheckingMethodForPreLoadSanity = true;
    EXPECT_EQ(-1, Check(sampleFirst, 0, 0, error));
    EXPECT_EQ(1U, Count(error, "is not calibrated or not entered in the Sequence"));
    error.Empty();
    EXPECT_EQ(0, Check(calibrationFirst, 0, 0, error)) << error.ToUtf8();
    // Rows added to a loaded sequence skip the order check.
    EXPECT_EQ(0, Check(sampleFirst, 1, 1, error)) << error.ToUtf8();
}

// The limit applies to the rows a sequence expands to, not to the rows entered: 200 passes and 201
// is refused.
TEST_F(ActiveSeqPreloadTest, NoMoreThanTwoHundredActiveRows) {
    const CString pair = AddMethod(_T("Pair"), AM_TOC_TC_MINUS_TIC, {Curve(PRIMARY_TC), Curve(PRIMARY_TIC)},
                                   [](TOCMethodStruct& m) { m.bUseForAllModes = FALSE; });
    const CString sst = AddMethod(_T("Sst"), AM_ALT_NPOC);
    struct Case {
        const char* what;
        std::vector<CTOCSequenceRow> rows;
        // Passed to Check as quickCount. The cases with 1 hold samples or SST rows, and those with
        // 0 include a calibration row.
        int quick;
        bool refused;
    };
    // An SST row counts as three, so 67 of them make 67 x 3 = 201 and are refused, while a sample
    // with one replicate counts as one.
    const std::vector<Case> cases = {
        {"200 samples", std::vector<CTOCSequenceRow>(200, Row(SMPL_TYPE_SAMPLE, m_plain)), 1, false},
        {"67 SST rows count 201", std::vector<CTOCSequenceRow>(67, Row(SMPL_TYPE_SST, sst)), 1, true},
        {"192 samples and a TC and TIC calibration counting 8",
         [&] {
             // 192 samples plus 8 for the calibration row make exactly 200, the largest count
             // allowed.
             std::vector<CTOCSequenceRow> rows(192, Row(SMPL_TYPE_SAMPLE, m_plain));
             rows.push_back(Row(SMPL_TYPE_CALIBRATION, pair));
             return rows;
         }(),
         0, false},
        {"and one more sample",
         [&] {
             // 193 + 8 = 201, one over the limit, although only 194 rows were entered.
             std::vector<CTOCSequenceRow> rows(193, Row(SMPL_TYPE_SAMPLE, m_plain));
             rows.push_back(Row(SMPL_TYPE_CALIBRATION, pair));
             return rows;
         }(),
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString error;
        EXPECT_EQ(c.refused ? -1 : 0, Check(c.rows, 0, c.quick, error)) << error.ToUtf8();
        // Checks the reason as well as the result: the limit message appears once on refusal and
        // not at all otherwise, so a refusal for some other cause would not pass.
        EXPECT_EQ(c.refused ? 1U : 0U,
                  Count(error, "In Active Sequence more than 200 rows cannot be loaded\n"));
    }
}

TEST_F(ActiveSeqPreloadTest, NewRowsMustNotCoverTheVialOfAnAutomaticallyPreparedStandard) {
    const CString generated = AddMethod(_T("Gen"), AM_NPOC, {Curve(PRIMARY_TOC)},
                                        [](TOCMethodStruct& m) { m.bIsAutoGenerated = TRUE; });
    CTOCActiveSequence held;
    held.strSeqNm = _T("Held");
    auto* standard = new CTOCActiveSequenceRow;
    standard->smplType = SMPL_TYPE_STANDARD;
    standard->strPrimaryMthNm = generated;
    // Vial 7 lies strictly between 5 and 9 in the first case below and outside the 8 to 12 of the
    // second.
    standard->nVialNum = 7;
    held.lstRows.AddTail(standard);
    LoadHeld(held);

    struct Case {
        std::vector<int> vials;
        int result;
    };
    // Neither row of the first case uses vial 7 itself. It is refused because 7 falls within the
    // span from 5 to 9, so the check looks at the range and not just at the vials named. Rows at
    // vial 0 and an empty list pass.
    for (const Case& c : {Case{{5, 9}, -1}, Case{{8, 12}, 0}, Case{{0, 0}, 0}, Case{{}, 0}}) {
        CActiveSeqHandler::RowList rows;
        for (const int vial : c.vials) {
            auto* row = new CTOCActiveSequenceRow;
            row->nVialNum = vial;
            rows.AddTail(row);
        }
        CString error;
        EXPECT_EQ(c.result, Handler().CheckForOverlappingVialPosition(&rows, error));
        EXPECT_EQ(c.result == 0
                      ? ""
                      : "[E.01.0309] Vial position '7' is used by a Standard which is Autogenerated. "
                        "This Vial Position cannot be reused.\n",
                  error.ToUtf8());
        // The list holds plain pointers and the handler leaves them to the caller, so the rows are
        // freed on each pass.
        owned_list::DeleteAll(rows);
    }
    CString error;
    // A null list is reported as a failure, unlike an empty list, which passes.
    EXPECT_EQ(-1, Handler().CheckForOverlappingVialPosition(nullptr, error));
}

TEST_F(ActiveSeqPreloadTest, TNbRowsAreFoundInCombustionOnly) {
    const CString tnb = AddMethod(_T("Nitrogen"), AM_TNB);
    CTOCActiveSequence held;
    held.strSeqNm = _T("Held");
    // The TNb method sits only on the empty vial. A check that ignored the row type would wrongly
    // find it.
    for (const auto& [type, method] :
         {std::pair{SMPL_TYPE_EMPTY, tnb}, std::pair{SMPL_TYPE_SAMPLE, m_plain}}) {
        auto* row = new CTOCActiveSequenceRow;
        row->smplType = type;
        row->strPrimaryMthNm = method;
        held.lstRows.AddTail(row);
    }
    LoadHeld(held);
    // Starts as true, so the first EXPECT_FALSE proves that the call writes the result even when
    // it finds nothing.
    bool contains = true;
    CString error;
    EXPECT_EQ(0, Handler().DoesActiveSequenceContainTNbRows(contains, error));
    EXPECT_FALSE(contains);
    // Only the hardware mode changes here. The held sequence stays loaded, so the next call tests
    // the same rows in combustion.
    CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    EXPECT_EQ(0, Handler().DoesActiveSequenceContainTNbRows(contains, error));
    EXPECT_FALSE(contains) << "the empty vial's method is not looked at";
    // The tail is the sample row, whose primary method stays plain, so the match must come from
    // its first alternate method. The change is made in the local copy and reaches the handler
    // only through the second LoadHeld.
    held.lstRows.GetTail()->strAltMthNm1 = tnb;
    LoadHeld(held);
    EXPECT_EQ(0, Handler().DoesActiveSequenceContainTNbRows(contains, error));
    EXPECT_TRUE(contains);
}

} // namespace
} // namespace active_seq_test
