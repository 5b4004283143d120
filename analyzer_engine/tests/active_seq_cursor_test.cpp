// The held active sequence: restoring it, unloading it, and the cursor that
// hands out its rows one replicate at a time.
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "analyzer_engine/tests/active_seq_test_support.h"

namespace active_seq_test {
namespace {

// The id can be left out by tests that tell rows apart by name alone.
CTOCActiveSequenceRow Held(SmplType type, LPCTSTR name, int reps, int id = 0) {
    CTOCActiveSequenceRow row;
    row.smplType = type;
    row.strSmplID = name;
    row.usReps = static_cast<unsigned short>(reps);
    row.nSeqRowID = id;
    return row;
}

CTOCActiveSequence Sequence(const std::vector<CTOCActiveSequenceRow>& rows, LPCTSTR name = _T("Run")) {
    CTOCActiveSequence sequence;
    sequence.strSeqNm = name;
    for (const CTOCActiveSequenceRow& row : rows) {
        // The list holds pointers, so each row is copied to the heap and the caller's vector stays
        // independent of the sequence.
        sequence.lstRows.AddTail(new CTOCActiveSequenceRow(row));
    }
    return sequence;
}

// "name/replicate" per call, "-2" at the end.
std::vector<std::string> Walk(int calls) {
    // Each call moves the handler's shared cursor, so a second Walk goes on where the first one
    // stopped.
    std::vector<std::string> taken;
    for (int i = 0; i < calls; ++i) {
        CTOCActiveSequenceRow row;
        int replicate = 0;
        const int result = CActiveSeqHandler::GetInstance()->GetSampleRowAndReplToProcess(row, replicate);
        // A result code is kept as text among the names: "-2" for the end of the rows and "-1" for
        // a sequence without rows.
        taken.push_back(result == 0 ? row.strSmplID.ToUtf8() + "/" + std::to_string(replicate)
                                    : std::to_string(result));
    }
    return taken;
}

class ActiveSeqCursorTest : public ActiveSeqTest {
protected:
    void SetUp() override {
        ActiveSeqTest::SetUp();
        Start();
    }
};

// A gives two replicates and B one, while DIL and Z have none and are passed over. The end is
// reported once, and the call after it starts at A again.
TEST_F(ActiveSeqCursorTest, HandsOutEveryReplicateSkipsRowsWithoutReplicatesAndStartsAgainAfterTheEnd) {
    CTOCActiveSequence sequence =
        Sequence({Held(SMPL_TYPE_SAMPLE, _T("A"), 2), Held(SMPL_TYPE_EMPTY, _T("DIL"), 0),
                  Held(SMPL_TYPE_SAMPLE, _T("Z"), 0), Held(SMPL_TYPE_SAMPLE, _T("B"), 1)});
    LoadHeld(sequence);
    // A, Z and B count as samples even though Z has no replicates; the empty vial does not.
    EXPECT_EQ(3, Handler().GetTotalSamples());
    EXPECT_EQ((std::vector<std::string>{"A/1", "A/2", "B/1", "-2", "A/1"}), Walk(5));
    // The fifth call has wrapped round, so the sample number is back at 1.
    EXPECT_EQ(1, Handler().GetActiveSequence()->nCurrentSmplNo);

    // The cursor row again from its first replicate, without a new sample.
    Handler().ResetCurrentSmplReplCtr();
    EXPECT_EQ((std::vector<std::string>{"A/1", "A/2", "B/1"}), Walk(3));
    // B is sample 2: neither repeating A nor passing over Z adds to the number.
    EXPECT_EQ(2, Handler().GetActiveSequence()->nCurrentSmplNo);
}

// No rows at all gives -1. Rows with nothing to run give -2, on a repeated call as well.
TEST_F(ActiveSeqCursorTest, AnEmptySequenceOrOneOfOnlyEmptyVialsEndsAtOnce) {
    CTOCActiveSequenceRow row;
    int replicate = 0;
    EXPECT_EQ(-1, Handler().GetSampleRowAndReplToProcess(row, replicate));
    CTOCActiveSequence sequence = Sequence({Held(SMPL_TYPE_EMPTY, _T("DIL"), 0)});
    LoadHeld(sequence);
    EXPECT_EQ((std::vector<std::string>{"-2", "-2"}), Walk(2));
}

// The rewind goes back to the first row of the SST group and lowers the sample number by the rows
// it steps over. In the first case the cursor is on the third row of the group, so 4 becomes 2,
// and the sample before the group is not run again.
TEST_F(ActiveSeqCursorTest, TheSSTRewindStopsAtTheGroupHeadAndNeverTakesTheCounterBelowZero) {
    struct Case {
        const char* what;
        std::vector<CTOCActiveSequenceRow> rows;
        int calls; // replicates taken before the rewind
        std::vector<std::string> after;
        int counterBefore;
        int counterAfter;
    };
    const std::vector<Case> cases = {
        {"after the sucrose row",
         {Held(SMPL_TYPE_SAMPLE, _T("S"), 1), Held(SMPL_TYPE_SST_RW, _T("RW"), 1),
          Held(SMPL_TYPE_SST_BENZOQUINONE, _T("BQ"), 1), Held(SMPL_TYPE_SST_SUCROSE, _T("SU"), 1)},
         4,
         {"RW/1", "BQ/1", "SU/1", "-2"},
         4,
         2},
        {"one row into a group at the head",
         {Held(SMPL_TYPE_SST_RW, _T("RW"), 2), Held(SMPL_TYPE_SST_BENZOQUINONE, _T("BQ"), 2),
          Held(SMPL_TYPE_SST_SUCROSE, _T("SU"), 2)},
         3,
         {"RW/1", "RW/2", "BQ/1"},
         2,
         1},
        {"on the head itself",
         {Held(SMPL_TYPE_SST_RW, _T("RW"), 1), Held(SMPL_TYPE_SST_BENZOQUINONE, _T("BQ"), 1)},
         1,
         {"RW/1", "BQ/1"},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTOCActiveSequence sequence = Sequence(c.rows);
        LoadHeld(sequence);
        Walk(c.calls);
        EXPECT_EQ(c.counterBefore, Handler().GetActiveSequence()->nCurrentSmplNo);
        Handler().SetToSSTSampleHead();
        // Moving the cursor to the group's head is not enough on its own: the replicate count must
        // be reset too, so that the head starts from its first replicate.
        Handler().ResetCurrentSmplReplCtr();
        EXPECT_EQ(c.counterAfter, Handler().GetActiveSequence()->nCurrentSmplNo);
        EXPECT_EQ(c.after, Walk(static_cast<int>(c.after.size())));
    }
}

TEST_F(ActiveSeqCursorTest, TwoThreadsTakeEveryReplicateExactlyOnce) {
    std::vector<CTOCActiveSequenceRow> rows;
    // The replicates run from 1 to 3 and add up to 80. An even total matters, because each thread
    // takes half and together they must take all.
    for (int i = 1; i <= 40; ++i) {
        rows.push_back(Held(SMPL_TYPE_SAMPLE, CString(std::to_string(i).c_str()), 1 + i % 3, i));
    }
    CTOCActiveSequence sequence = Sequence(rows);
    LoadHeld(sequence);
    int total = 0;
    for (const CTOCActiveSequenceRow& row : rows) {
        total += row.usReps;
    }
    std::mutex lock;
    std::map<std::string, int> taken;
    // Each machine takes half of all replicates; neither reaches the end,
    // after which the cursor would start again at the head.
    const auto take = [&] {
        for (int call = 0; call < total / 2; ++call) {
            CTOCActiveSequenceRow row;
            int replicate = 0;
            ASSERT_EQ(0, Handler().GetSampleRowAndReplToProcess(row, replicate));
            // The lock covers only the map. The handler is called outside it, so the two threads
            // really compete for the cursor.
            std::lock_guard held(lock);
            ++taken[row.strSmplID.ToUtf8() + "/" + std::to_string(replicate)];
        }
    };
    std::thread first(take);
    std::thread second(take);
    first.join();
    second.join();
    // The end mark shows that the two halves left no replicate over.
    EXPECT_EQ((std::vector<std::string>{"-2"}), Walk(1));
    int expected = 0;
    for (int i = 1; i <= 40; ++i) {
        for (int replicate = 1; replicate <= 1 + i % 3; ++replicate, ++expected) {
            // Looking up a missing name adds it with a count of 0, which fails here. The size
            // check after the loop catches names that should not exist.
            EXPECT_EQ(1, taken[std::to_string(i) + "/" + std::to_string(replicate)]) << i << "/" << replicate;
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(expected), taken.size());
}

TEST_F(ActiveSeqCursorTest, ConcurrentFirstCallsMakeOneHandler) {
    // Without the release the handler would already exist and the threads would not race to create
    // it.
    CActiveSeqHandler::Release();
    std::vector<CActiveSeqHandler*> seen(8, nullptr);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Every thread writes only its own slot of a vector that no longer grows, so no lock is
        // needed.
        callers.emplace_back([&seen, i] { seen[i] = CActiveSeqHandler::GetInstance(); });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (CActiveSeqHandler* handler : seen) {
        EXPECT_EQ(&Handler(), handler);
    }
}

// Four rows stand for reagent water, number 0, and the standards 1 to 3, in the vials 10 to 13.
// Asking with row 0 is refused; asking with Std 1 lists the vials 11 to 13.
TEST_F(ActiveSeqCursorTest, TheAutoGeneratedStandardsOfACurveAreListedFromStdOne) {
    std::vector<CTOCActiveSequenceRow> rows;
    for (int i = 0; i < 4; ++i) {
        CTOCActiveSequenceRow row = Held(SMPL_TYPE_STANDARD, _T("Std"), 1, i + 1);
        row.nStdNo = i;
        row.nVialNum = 10 + i;
        row.bLastStdOfCurve = i == 3 ? 1 : 0;
        rows.push_back(row);
    }
    CTOCActiveSequence sequence = Sequence(rows);
    LoadHeld(sequence);
    CalibAutoGenerationInfo info;
    EXPECT_EQ(-1, Handler().GetCalibAutoGenerationInfo(&rows[0], &info));
    EXPECT_EQ(0, Handler().GetCalibAutoGenerationInfo(&rows[1], &info));
    ASSERT_EQ(3, info.arrVials.GetSize());
    EXPECT_EQ(11, info.arrVials[0]);
    EXPECT_EQ(13, info.arrVials[2]);
}

TEST_F(ActiveSeqCursorTest, SettingASequenceCopiesItIntoTheHeldRecordAndPutsTheCursorAtRest) {
    CActiveSeqHandler& handler = Handler();
    // The odd name and count let the test see that a failing call leaves the caller's row alone.
    CTOCActiveSequenceRow row = Held(SMPL_TYPE_SAMPLE, _T("untouched"), 9);
    EXPECT_EQ(nullptr, handler.GetSM1SeqPos());
    EXPECT_EQ(-1, handler.GetCurrentSampleRow(row));
    EXPECT_EQ("untouched", row.strSmplID.ToUtf8());

    CTOCActiveSequence first =
        Sequence({Held(SMPL_TYPE_SAMPLE, _T("A"), 2), Held(SMPL_TYPE_SAMPLE, _T("B"), 1)});
    LoadHeld(first);
    // The pointer is kept to show that later changes refill this same record and never replace it.
    CTOCActiveSequence* held = handler.GetActiveSequence();
    EXPECT_EQ((std::vector<std::string>{"A/1", "A/2", "B/1"}), Walk(3));
    EXPECT_NE(nullptr, handler.GetSM1SeqPos());
    ASSERT_EQ(0, handler.GetCurrentSampleRow(row));
    EXPECT_EQ("B", row.strSmplID.ToUtf8());

    {
        // Mid-run: the replaced rows are gone, the caller's record stays its own.
        CTOCActiveSequence second = Sequence({Held(SMPL_TYPE_SAMPLE, _T("C"), 1)}, _T("Second"));
        handler.SetActiveSequence(&second);
        // Changing the caller's row after the call must not show in the held sequence, which still
        // hands out C.
        second.lstRows.GetHead()->strSmplID = _T("changed by the caller");
    }
    EXPECT_EQ(held, handler.GetActiveSequence());
    EXPECT_EQ("Second", held->strSeqNm.ToUtf8());
    // The old position pointed into rows that are gone, so it has to be null until the next row is
    // taken.
    EXPECT_EQ(nullptr, handler.GetSM1SeqPos());
    EXPECT_EQ(-1, handler.GetCurrentSampleRow(row));
    EXPECT_EQ((std::vector<std::string>{"C/1", "-2"}), Walk(2));

    // Null empties the held sequence but keeps the record, and the cursor then answers -1 as for
    // any sequence without rows.
    handler.SetActiveSequence(nullptr);
    EXPECT_EQ(held, handler.GetActiveSequence());
    EXPECT_EQ(0, handler.GetTotalSamples());
    EXPECT_EQ((std::vector<std::string>{"-1"}), Walk(1));
}

// One thread takes rows while the other swaps two sequences of different length. Whatever the
// timing, a row handed out must carry one of the two names.
TEST_F(ActiveSeqCursorTest, ReplacingTheSequenceWhileAMachineRunsNeverHandsOutAFreedRow) {
    const CTOCActiveSequence day =
        Sequence({Held(SMPL_TYPE_SAMPLE, _T("day"), 2), Held(SMPL_TYPE_SAMPLE, _T("day"), 1)});
    const CTOCActiveSequence night = Sequence({Held(SMPL_TYPE_SAMPLE, _T("night"), 3)});
    Handler().SetActiveSequence(&day);
    std::thread runner([] {
        for (int call = 0; call < 2000; ++call) {
            CTOCActiveSequenceRow row;
            int replicate = 0;
            // Other results are accepted, since the end of the rows can come at any call.
            if (Handler().GetSampleRowAndReplToProcess(row, replicate) == 0) {
                ASSERT_TRUE(row.strSmplID == _T("day") || row.strSmplID == _T("night"))
                    << row.strSmplID.ToUtf8();
            }
            if (Handler().GetCurrentSampleRow(row) == 0) {
                ASSERT_TRUE(row.strSmplID == _T("day") || row.strSmplID == _T("night"))
                    << row.strSmplID.ToUtf8();
            }
        }
    });
    for (int swap = 0; swap < 300; ++swap) {
        Handler().SetActiveSequence(swap % 2 == 0 ? &night : &day);
    }
    // The join must come before the test ends, as the runner still uses the handler.
    runner.join();
}

TEST_F(ActiveSeqCursorTest, ACorruptStoredCopyGivesItsCodeAndKeepsTheHeldSequence) {
    CTOCActiveSequence sequence = Sequence({Held(SMPL_TYPE_SAMPLE, _T("A"), 1)}, _T("Kept"));
    LoadHeld(sequence);
    // A failed load must leave the change counter alone, or the held sequence would seem to be a
    // new one.
    const int stamp = Handler().GetActiveSequence()->nActvSeqChangeCnt;
    std::ofstream(ActiveFile(), std::ios::binary | std::ios::trunc) << "not an archive image";
    EXPECT_LT(Handler().LoadActiveSeq(), 0);
    EXPECT_EQ("Kept", Handler().GetActiveSequence()->strSeqNm.ToUtf8());
    EXPECT_EQ(1, Handler().GetTotalSamples());
    EXPECT_EQ(stamp, Handler().GetActiveSequence()->nActvSeqChangeCnt);
    std::filesystem::remove(ActiveFile());
    // A missing stored copy has a code of its own, -15, while a corrupt one is only required to be
    // negative.
    EXPECT_EQ(-15, Handler().LoadActiveSeq());
}

TEST_F(ActiveSeqCursorTest, OddStoredSequencesLoadAndRunWithoutHarm) {
    // Too many rows, vials out of every range, an empty vial with no sample before it.
    std::vector<CTOCActiveSequenceRow> rows = {Held(SMPL_TYPE_EMPTY, _T("DIL"), 0, -1)};
    for (int i = 1; i <= 250; ++i) {
        CTOCActiveSequenceRow row = Held(SMPL_TYPE_SAMPLE, _T("S"), 1, i);
        // Even rows get numbers above a million and odd rows -5000, so no sample has a usual vial.
        row.nVialNum = i % 2 == 0 ? 1000000 + i : -5000;
        rows.push_back(row);
    }
    CTOCActiveSequence sequence = Sequence(rows);
    LoadHeld(sequence);
    EXPECT_EQ(250, Handler().GetTotalSamples());
    // 250 calls take the samples, the next gives the end mark at index 250, and the last one
    // starts again.
    const std::vector<std::string> walked = Walk(252);
    EXPECT_EQ("S/1", walked.front());
    EXPECT_EQ("-2", walked[250]);

    // Turned back into stored rows for the check before a run, it is refused.
    CTOCSequence stored;
    stored.strSeqNm = _T("Run");
    const CString method = AddMethod(_T("Plain"), AM_NPOC);
    for (const CTOCActiveSequenceRow& row : rows) {
        // Only type and replicates are carried over, not the odd vials, so the refusal comes from
        // the number of rows.
        CTOCSequenceRow back = Row(row.smplType, method, row.usReps);
        stored.lstRows.AddTail(new CTOCSequenceRow(back));
    }
    CString error;
    EXPECT_EQ(-1, Handler().CheckPreLoadSanity(&stored, 0, 1, error));
    EXPECT_NE(std::string::npos, error.ToUtf8().find("more than 200 rows cannot be loaded"));
}

TEST_F(ActiveSeqCursorTest, UnloadingNamesTheSequenceItHadAndRemovesTheStoredCopy) {
    // The name holds format specifiers and angle brackets to show that it reaches the log line as
    // plain text.
    CTOCActiveSequence sequence = Sequence({Held(SMPL_TYPE_SAMPLE, _T("A"), 1)}, _T("Night <%s%d>"));
    LoadHeld(sequence);
    CString error;
    ASSERT_EQ(0, Handler().UnloadActiveSeq(_T("tester"), error)) << error.ToUtf8();
    EXPECT_FALSE(std::filesystem::exists(ActiveFile()));
    EXPECT_TRUE(Handler().GetActiveSequence()->lstRows.IsEmpty());
    ASSERT_EQ(1U, m_runLog.size());
    EXPECT_EQ("[N.01.0550] Sequence Night <%s%d> has been unloaded.", m_runLog[0]);
    CTOCActiveSequenceRow row;
    int replicate = 0;
    // After unloading there are no rows left, so the code is -1 and not the end mark -2.
    EXPECT_EQ(-1, Handler().GetSampleRowAndReplToProcess(row, replicate));
    // Nothing stored any more: the service's code, nothing else changes.
    EXPECT_EQ(-15, Handler().UnloadActiveSeq(_T("tester"), error));
    EXPECT_EQ(1U, m_runLog.size());
}

} // namespace
} // namespace active_seq_test
