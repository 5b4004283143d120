// Adding rows to and removing rows from the loaded sequence, case by case:
// where added rows go and which vials they take, what a removal takes with
// it, what is refused, and that the numbers stay 1 to n without gaps.
#include "analyzer_engine/tests/run_edit_support.h"

namespace active_seq_test {
namespace {

// These message numbers go to Text(), which supplies the refusal text each removal is expected to
// report, so the cases do not repeat the wording.
constexpr UINT kRowHasRun = 267;
constexpr UINT kRowInCalibration = 268;
constexpr UINT kRowInRunningSST = 470;

using engine_test::Text;

// Each case loads a fresh layout, hands out `taken` rows to place the cursor, adds the new rows in
// one request and compares the whole resulting sequence. Held rows keep their vials even when they
// are renumbered.
TEST_F(RunEditTest, AddedRowsGoWhereTheirPriorityPutsThem) {
    struct Case {
        const char* what;
        std::string held;
        int taken;
        std::vector<std::pair<SmplType, bool>> rows; // type, diluted method
        // Every new row of a case asks for this same vial, and later rows are expected to move up
        // past the vials already taken: {D, D, D} from 10 puts the samples on 10, 12 and 14 and
        // their empty vials on 11, 13 and 15.
        int vial;
        SmplPriority priority;
        std::string expected;
    };
    const auto S = std::pair{SMPL_TYPE_SAMPLE, false};
    const auto D = std::pair{SMPL_TYPE_SAMPLE, true};
    // An SST group is requested as a single row and is expected back as the three rows W, Q and U
    // on consecutive vials, such as 10, 11 and 12.
    const auto SST = std::pair{SMPL_TYPE_SST, false};
    // In the expected strings an empty vial carries the negated number of its sample, so it uses
    // up no number itself. For the calibration case, four rows taken from "S B< R T T> S" leave
    // the cursor on row 4; the block ends at row 5, so the High row becomes 6 and the old row 6
    // becomes 7, still on vial 6.
    const std::vector<Case> cases = {
        {"Normal: three samples from vial 10", "S S", 1, {S, S, S}, 10, PRIORITY_NORMAL,
         "1:S@1 2:S@2 3:S@10 4:S@11 5:S@12"},
        {"Normal: three diluted samples, each with its empty vial", "S S", 0, {D, D, D}, 10, PRIORITY_NORMAL,
         "1:S@1 2:S@2 3:S@10 -3:E@11 4:S@12 -4:E@13 5:S@14 -5:E@15"},
        {"Normal: a plain sample after a diluted one takes the vial after its empty vial", "S", 0, {D, S}, 10,
         PRIORITY_NORMAL, "1:S@1 2:S@10 -2:E@11 3:S@12"},
        {"Normal: an SST group after an empty vial is numbered on without a gap", "S E S", 0, {SST}, 10,
         PRIORITY_NORMAL, "1:S@1 -1:E@2 2:S@3 3:W@10 4:Q@11 5:U@12"},
        {"High while sample 3 of 6 runs", "S S S S S S", 3, {S}, 20, PRIORITY_HIGH,
         "1:S@1 2:S@2 3:S@3 4:S@20! 5:S@4 6:S@5 7:S@6"},
        {"High behind a High row already waiting", "S S S S! S S", 3, {S}, 20, PRIORITY_HIGH,
         "1:S@1 2:S@2 3:S@3 4:S@4! 5:S@20! 6:S@5 7:S@6"},
        {"High while the second standard runs goes after the calibration", "S B< R T T> S", 4, {S}, 20,
         PRIORITY_HIGH, "1:S@1 2:B@2 3:R@3 4:T@4 5:T@5 6:S@20! 7:S@6"},
        {"High after every row has run is appended", "S S", 2, {S}, 20, PRIORITY_HIGH, "1:S@1 2:S@2 3:S@20!"},
        {"High never between the running sample and its empty vial", "S E S", 1, {S}, 20, PRIORITY_HIGH,
         "1:S@1 -1:E@2 2:S@20! 3:S@3"},
        {"High diluted sample with its empty vial", "S S", 1, {D}, 20, PRIORITY_HIGH,
         "1:S@1 2:S@20! -2:E@21! 3:S@2"},
        {"High SST group behind a waiting High pair, nothing started", "S! E S", 0, {SST}, 10, PRIORITY_HIGH,
         "1:S@1! -1:E@2 2:W@10! 3:Q@11! 4:U@12! 5:S@3"},
        {"High into an empty sequence", "", 0, {S}, 20, PRIORITY_HIGH, "1:S@20!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold(c.held, c.taken);
        std::vector<CTOCActiveSequenceRow> rows;
        for (const auto& [type, diluted] : c.rows) {
            rows.push_back(NewRow(type, diluted ? m_diluted : m_plain, c.vial));
        }
        CString error;
        CTOCActiveSequence out;
        // A failed add ends the whole test here, because the comparisons below only make sense for
        // a sequence that was changed.
        ASSERT_EQ(0, Add(rows, c.priority, error, &out)) << error.ToUtf8();
        // The sequence in memory, the copy handed back and the copy read from the service must all
        // agree; a change that reached only one of them would show up here.
        EXPECT_EQ(c.expected, Held());
        EXPECT_EQ(c.expected, Describe(out));
        EXPECT_EQ(c.expected, Stored());
    }
}

TEST_F(RunEditTest, ARemovalTakesTheGroupOfItsRowOrIsRefusedWhole) {
    struct Case {
        const char* what;
        std::string held;
        int taken;
        // Row numbers as they stand before the removal; a negative one names an empty vial, so -2
        // is the vial belonging to sample 2.
        std::vector<int> numbers;
        int result;
        std::string error;  // expected text of a refusal
        std::string after;  // empty: unchanged
    };
    // Numbers in one request do not shift while it is carried out: in "S E S S K C" the request
    // {3, 5} means the sample on vial 4 and the clean-up row, although taking out row 3 alone
    // would make the clean-up row number 4. In the case {5, 4}, row 5 could go by itself, but row
    // 4 lies in the running calibration, so row 5 has to stay too.
    const std::vector<Case> cases = {
        {"a standard takes its whole calibration block", "S B< R T> S", 1, {4}, 0, "", "1:S@1 2:S@5"},
        {"a row of the running calibration is refused", "S B< R T> S", 3, {4}, -1, Text(kRowInCalibration), ""},
        {"a single-row calibration block goes whole", "S T<> S", 0, {2}, 0, "", "1:S@1 2:S@3"},
        {"a block without its start mark stops at the sample before it", "S R T> S", 0, {3}, 0, "",
         "1:S@1 2:S@4"},
        {"the second SST row takes its group", "S W Q U S", 0, {3}, 0, "", "1:S@1 2:S@5"},
        {"a row of a running SST group is refused", "S W Q U", 2, {4}, -1, Text(kRowInRunningSST), ""},
        {"an SST group without its sucrose row", "S W Q S", 0, {2}, -1, "Unexpected error!", ""},
        {"a sample takes its empty vial", "S E S", 0, {1}, 0, "", "1:S@3"},
        {"an empty vial takes its sample", "S E S E", 0, {-2}, 0, "", "1:S@1 -1:E@2"},
        {"the empty vial of the running sample is refused", "S E S", 1, {-1}, -1, Text(kRowHasRun), ""},
        {"a list holding a row that has run is refused before anything", "S S S", 2, {3, 2}, 777,
         Text(kRowHasRun), ""},
        {"a refusal after an earlier entry leaves every row", "S B< R T> S", 3, {5, 4}, -1,
         Text(kRowInCalibration), ""},
        {"several rows, renumbered without gaps", "S E S S K C", 0, {3, 5}, 0, "", "1:S@1 -1:E@2 2:S@3 3:K@5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hold(c.held, c.taken);
        // Taken after the rows are handed out and before the request, as the reference for cases
        // that must change nothing.
        const std::string before = Held();
        CString error;
        CTOCActiveSequence out;
        EXPECT_EQ(c.result, Remove(c.numbers, error, &out));
        EXPECT_EQ(c.error, error.ToUtf8());
        EXPECT_EQ(c.after.empty() ? before : c.after, Held());
        EXPECT_EQ(c.after.empty() ? before : c.after, Stored());
        // A refusal hands back the sequence as it was.
        EXPECT_EQ(c.after.empty() ? before : c.after, Describe(out));
    }
}

// The request names a row by number only, and the handler fills in the remaining fields of that
// same list entry. Row 3 of this layout is the R standard on vial 3. The list owns the entry, so
// it is read before DeleteAll.
TEST_F(RunEditTest, RemovedRowsAreHandedBackWithTheirContent) {
    Hold("S B< R T> S");
    CActiveSeqHandler::RowList list;
    auto* asked = new CTOCActiveSequenceRow;
    asked->nSeqRowID = 3;
    list.AddTail(asked);
    CString error;
    ASSERT_EQ(0, Handler().RemoveAndUpdateActiveSeq(&list, nullptr, error)) << error.ToUtf8();
    EXPECT_EQ(SMPL_TYPE_STANDARD, asked->smplType);
    EXPECT_EQ(3, asked->nVialNum);
    owned_list::DeleteAll(list);
}

TEST_F(RunEditTest, AddedRowsAreCheckedAtTheVialsTheyTakeAndAgainstTheWholeSequence) {
    const CString generated = AddMethod(_T("Gen"), AM_NPOC, {Curve(PRIMARY_TOC)},
                                        [](TOCMethodStruct& m) { m.bIsAutoGenerated = TRUE; });
    // Eleven samples put the T on vial 12, the last vial that the three-row request below reaches.
    CTOCActiveSequence held = Layout("S S S S S S S S S S S T", m_plain);
    held.lstRows.GetTail()->strPrimaryMthNm = generated; // an automatically prepared standard at vial 12
    LoadHeld(held);
    const std::string before = Held();
    // Three rows starting at vial 10 take vials 10 to 12.
    CString error;
    // Filled beforehand so that an untouched out sequence can be told from one that was cleared or
    // overwritten.
    CTOCActiveSequence out = Layout("S", m_plain);
    EXPECT_EQ(-1, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 10), NewRow(SMPL_TYPE_SAMPLE, m_plain, 10),
                       NewRow(SMPL_TYPE_SAMPLE, m_plain, 10)},
                      PRIORITY_NORMAL, error, &out));
    EXPECT_EQ("[E.01.0309] Vial position '12' is used by a Standard which is Autogenerated. This Vial Position "
              "cannot be reused.\n",
              error.ToUtf8());
    EXPECT_EQ(before, Held());
    EXPECT_EQ("1:S@1", Describe(out)) << "a refused request leaves the out sequence alone";
    // Vial 13 lies just past the generated standard, so the same kind of row is accepted there.
    EXPECT_EQ(0, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 13)}, PRIORITY_NORMAL, error)) << error.ToUtf8();

    // Rows the pre-load check refuses, and no list at all.
    EXPECT_EQ(-1, Add({NewRow(SMPL_TYPE_SAMPLE, _T("Gone"), 400)}, PRIORITY_NORMAL, error));
    EXPECT_EQ("[E.01.0047] The method Gone not found!", error.ToUtf8());
    EXPECT_EQ(-1, Handler().UpdateActiveSeq(nullptr, nullptr, PRIORITY_NORMAL, error));
    EXPECT_EQ(Text(126), error.ToUtf8());

    // The row limit counts the loaded rows (not the empty vials) and the new ones.
    std::string layout;
    // The first pass adds a sample with its empty vial and the other 197 a sample each: 198
    // counted rows, 199 held. Three more make 201 and are refused; two more make exactly 200 and
    // pass, which they would not if the empty vial counted.
    for (int i = 0; i < 198; ++i) {
        layout += i == 0 ? "S E" : " S";
    }
    Hold(layout);
    const std::string tooMany = "In Active Sequence more than 200 rows cannot be loaded\n";
    EXPECT_EQ(-1, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 300), NewRow(SMPL_TYPE_SAMPLE, m_plain, 300),
                       NewRow(SMPL_TYPE_SAMPLE, m_plain, 300)},
                      PRIORITY_NORMAL, error));
    EXPECT_EQ(tooMany, error.ToUtf8());
    EXPECT_EQ(0, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 300), NewRow(SMPL_TYPE_SAMPLE, m_plain, 300)},
                     PRIORITY_NORMAL, error))
        << error.ToUtf8();

}

TEST_F(RunEditTest, AFailedStoreLeavesTheHeldSequenceAndTheCursorAsTheyWere) {
    Hold("S S S", 2);
    // A sequence without a name cannot be stored.
    CTOCActiveSequence& held = *Handler().GetActiveSequence();
    // This is a reference to the handler's own sequence, so clearing the name here makes the store
    // inside the following requests fail.
    held.strSeqNm.Empty();
    const std::string before = Held();
    CString error;
    CTOCActiveSequence out = Layout("S", m_plain);
    EXPECT_NE(0, Add({NewRow(SMPL_TYPE_SAMPLE, m_plain, 10)}, PRIORITY_HIGH, error, &out));
    EXPECT_EQ(before, Held());
    // A failed store empties the out sequence, unlike the pre-load refusals, which leave it alone.
    // It is filled again below so that the removal has something to clear.
    EXPECT_TRUE(out.lstRows.IsEmpty());
    out = Layout("S", m_plain);
    // Row 3 lies behind the cursor and would otherwise be removable, so the failure comes from the
    // store and not from a row that has run.
    EXPECT_NE(0, Remove({3}, error, &out));
    EXPECT_EQ(before, Held());
    EXPECT_TRUE(out.lstRows.IsEmpty());
    // The cursor still stands on row 2: the next row handed out is row 3.
    CTOCActiveSequenceRow row;
    int replicate = 0;
    ASSERT_EQ(0, Handler().GetSampleRowAndReplToProcess(row, replicate));
    EXPECT_EQ(3, row.nSeqRowID);
}

// Ten active rows become eight stored ones: W, Q and U fold into one SST row, and the calibration
// rows B, R and T share one type and differ in calibStdType. K, a blank outside any calibration,
// keeps its own type.
TEST_F(RunEditTest, ActiveRowsConvertBackToTheRowsOfAStoredSequence) {
    CTOCActiveSequence held = Layout("S E B< R T> K W Q U C", m_plain);
    held.strSeqNm = _T("Back");
    // The conversion is given only the row list, so the name "Back" has to come from the sequence
    // made active here.
    Handler().SetActiveSequence(&held);
    CTOCSequence stored;
    ASSERT_EQ(0, Handler().ConvertActvSequenceRowListToEdtSequence(&held.lstRows, &stored));
    EXPECT_EQ("Back", stored.strSeqNm.ToUtf8());
    std::vector<std::pair<int, int>> rows; // type, calibration kind
    // GetNext returns the row at the position and moves the position on, which is why the loop has
    // no step of its own.
    for (POSITION position = stored.lstRows.GetHeadPosition(); position != nullptr;) {
        const CTOCSequenceRow* row = stored.lstRows.GetNext(position);
        rows.emplace_back(row->smplType, row->calibStdType);
    }
    EXPECT_EQ((std::vector<std::pair<int, int>>{{SMPL_TYPE_SAMPLE, SMPL_TYPE_NONE},
                                                {SMPL_TYPE_EMPTY, SMPL_TYPE_NONE},
                                                {SMPL_TYPE_CALIBRATION, SMPL_TYPE_REAGENT_BLANK},
                                                {SMPL_TYPE_CALIBRATION, SMPL_TYPE_RW_STANDARD},
                                                {SMPL_TYPE_CALIBRATION, SMPL_TYPE_STANDARD},
                                                {SMPL_TYPE_REAGENT_BLANK, SMPL_TYPE_NONE},
                                                {SMPL_TYPE_SST, SMPL_TYPE_NONE},
                                                {SMPL_TYPE_CLEAN_UP, SMPL_TYPE_NONE}}),
              rows);
    // Either pointer being null is answered with -1.
    EXPECT_EQ(-1, Handler().ConvertActvSequenceRowListToEdtSequence(nullptr, &stored));
    EXPECT_EQ(-1, Handler().ConvertActvSequenceRowListToEdtSequence(&held.lstRows, nullptr));
}

} // namespace
} // namespace active_seq_test
