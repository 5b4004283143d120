/*
 * Checks the run log, a single file of numbered entries that works as a ring: each addition gets
 * the next id and, once the log is full, pushes out the oldest entry. Tests either add through the
 * service or write a prepared list straight to the file, which allows id sequences that normal use
 * would take long to reach. Readers pass the last id they have seen and get what was inserted
 * after it, with 0 asking for everything. Adding repairs a damaged file, while reading leaves it
 * as it is.
 */
#include "records_test_support.h"

namespace records_test {
namespace {

using RunLogList = CTOCRunLogService::RunLogList;

constexpr const char* kFile = "RunLog/RunLog.log";
// The same file as kFile, written with backslashes for StoreList; the helpers that work on the
// host's files take the other form.
constexpr LPCTSTR kDeviceFile = _T("\\RunLog\\RunLog.log");

class RunLogTest : public RecordsTest {
protected:
    CTOCRunLogService& Service() { return *CTOCRunLogService::GetInstance(); }

    // A stored log with one entry per id, oldest first.
    void StoreIds(const std::vector<int>& ids) {
        OwnedEntries<RunLogList> entries;
        for (int id : ids) {
            auto* entry = new CTOCRunLogStruct;
            CString text;
            text.Format(_T("entry %d"), id);
            entry->CreateLog(id, RUNLOG_INFO, COleDateTime(2024, 1, 2, 3, 4, 5), _T("op"), text);
            entries.list.AddTail(entry);
        }
        StoreList(kDeviceFile, entries.list);
    }

    // Returns just the ids of the entries after the given one, in log order. The return code goes
    // to result when a caller wants to tell "nothing new" from "id not found", since both give an
    // empty vector.
    std::vector<int> IdsAfter(int id, int* result = nullptr) {
        OwnedEntries<RunLogList> entries;
        CString error;
        const int got = Service().GetLogDetails(_T("op"), id, entries.list, error);
        if (result != nullptr) {
            *result = got;
        }
        std::vector<int> ids;
        for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
            ids.push_back(entries.list.GetNext(position)->nRunLogID);
        }
        return ids;
    }

    // The entry goes in with id 0 and the service writes the assigned id back into it, which is
    // what this returns.
    int Add(const char* text = "new") {
        CTOCRunLogStruct entry;
        entry.CreateLog(0, RUNLOG_WARNING, COleDateTime::GetCurrentTime(), _T("op"), CString(text));
        CString error;
        EXPECT_EQ(0, Service().AddLog(RUNLOG_ERROR, _T("op"), entry, error));
        return entry.nRunLogID;
    }

    static std::vector<int> Range(int first, int last) {
        std::vector<int> ids;
        for (int id = first; id <= last; ++id) {
            ids.push_back(id);
        }
        return ids;
    }
};

TEST_F(RunLogTest, NoInstanceBeforeAModeIsSet) {
    // The instance is released before the mode is cleared, so that GetInstance has to decide anew
    // whether to create one.
    CTOCRunLogService::Release();
    CTOCRunLogService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    EXPECT_EQ(nullptr, CTOCRunLogService::GetInstance());
    // The mode is static, so it has to be put back for the tests that follow.
    CTOCRunLogService::SetOxidationMode(kMode);
}

TEST_F(RunLogTest, FirstEntryCreatesTheFileWithIdOneAndKeepsItsType) {
    CTOCRunLogStruct entry;
    // The id 77 is ignored and replaced by 1. The type passed to AddLog below differs from the
    // entry's own, which shows that the entry's type is the one stored.
    entry.CreateLog(77, RUNLOG_WARNING, COleDateTime(2024, 5, 6, 7, 8, 9), _T("anna"), _T("hello"));
    // A marker text: it proves that a successful addition does not touch the error string.
    CString error = _T("untouched");
    ASSERT_EQ(0, Service().AddLog(RUNLOG_ERROR, _T("anna"), entry, error));
    EXPECT_EQ(1, entry.nRunLogID);
    EXPECT_EQ(CString(_T("untouched")), error);
    OwnedEntries<RunLogList> entries;
    ASSERT_EQ(0, Service().GetLogDetails(_T("anna"), 0, entries.list, error));
    ASSERT_EQ(1, entries.list.GetCount());
    EXPECT_EQ(RUNLOG_WARNING, entries.list.GetHead()->typeRunLog);
    EXPECT_EQ(CString(_T("hello")), entries.list.GetHead()->strDescription);
}

TEST_F(RunLogTest, IdsWrapAfterTenThousand) {
    // Starting just below the limit gives 9999, 10000, 1, 2: id 10000 is still used, and 0 is
    // skipped when the count starts over.
    StoreIds({9998, 9999});
    EXPECT_EQ(10000, Add());
    EXPECT_EQ(1, Add());
    EXPECT_EQ(2, Add());
}

TEST_F(RunLogTest, RingDropsOneOldestEntryPerAddition) {
    // With 300 stored, an addition makes 301 and the oldest is dropped, leaving ids 2 to 301. A
    // log that already holds 310 stays at 310 and is not cut back to 300, because one addition
    // removes one entry.
    for (int stored : {300, 310}) {
        SCOPED_TRACE(stored);
        StoreIds(Range(1, stored));
        EXPECT_EQ(stored + 1, Add());
        const std::vector<int> ids = IdsAfter(0);
        ASSERT_EQ(static_cast<std::size_t>(stored), ids.size());
        EXPECT_EQ(2, ids.front());
        EXPECT_EQ(stored + 1, ids.back());
    }
}

TEST_F(RunLogTest, DamagedFileKeepsWhatWasReadAddsTheNoticeAndContinuesTheIds) {
    StoreIds({1, 2, 3});
    // The cut damages the third entry, so ids 1 and 2 can still be read.
    CutShort(kFile, 5);
    CTOCRunLogStruct entry;
    entry.CreateLog(0, RUNLOG_ERROR, COleDateTime::GetCurrentTime(), _T("op"), _T("after damage"));
    CString error;
    ASSERT_EQ(0, Service().AddLog(RUNLOG_ERROR, _T("anna"), entry, error));
    // The ids go on from the last entry that survived, so a reader that has
    // seen id 1 or 2 is not shown them again.
    EXPECT_EQ(3, entry.nRunLogID);
    OwnedEntries<RunLogList> entries;
    ASSERT_EQ(0, Service().GetLogDetails(_T("op"), 0, entries.list, error));
    ASSERT_EQ(4, entries.list.GetCount());
    // Index 2 is the place right after the two surviving entries and before the new one.
    POSITION position = entries.list.FindIndex(2);
    const CTOCRunLogStruct* notice = entries.list.GetAt(position);
    EXPECT_EQ(0, notice->nRunLogID);
    EXPECT_EQ(RUNLOG_INFO, notice->typeRunLog);
    // The notice carries the user passed to AddLog, not the "op" of the added entry, and has id 0
    // so that it uses up no number.
    EXPECT_EQ(CString(_T("anna")), notice->strUserID);
    EXPECT_EQ(CString(_T("A Bad/Corrupted RunLog file has been detected.\nThe file has been deleted.")),
              notice->strDescription);
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3}), IdsAfter(0));
    // The notice is returned although its id 0 is lower than 2: entries are picked by their
    // position after the match, not by comparing ids.
    EXPECT_EQ((std::vector<int>{0, 3}), IdsAfter(2));
}

TEST_F(RunLogTest, EntriesSinceAnIdFollowInsertionOrder) {
    // A log whose ids recur: the reader has seen the newest 2, not the old one.
    StoreIds({1, 2, 3, 0, 1, 2});
    // The search takes the last match. Id 2 is last in the list, so nothing follows; the last 1 is
    // followed by 2; and the single 3 is followed by 0, 1 and 2.
    EXPECT_EQ((std::vector<int>{}), IdsAfter(2));
    EXPECT_EQ((std::vector<int>{2}), IdsAfter(1));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), IdsAfter(3));
    // New entries continue from the newest numbered entry.
    EXPECT_EQ(3, Add());
}

TEST_F(RunLogTest, EntriesSinceAnIdThatIsNotThere) {
    StoreIds({4, 5, 6});
    int result = 0;
    EXPECT_TRUE(IdsAfter(9, &result).empty());
    EXPECT_EQ(-1, result);
    OwnedEntries<RunLogList> entries;
    CString error;
    EXPECT_EQ(-1, Service().GetLogDetails(_T("op"), 9, entries.list, error));
    EXPECT_EQ(settings_test::Text(92), error.ToUtf8());
    // The newest id also gives an empty list, but with result 0: the reader is up to date, whereas
    // the unknown id 9 is an error.
    EXPECT_EQ((std::vector<int>{}), IdsAfter(6, &result));
    EXPECT_EQ(0, result);
    EXPECT_EQ((std::vector<int>{5, 6}), IdsAfter(4));
}

TEST_F(RunLogTest, ReadingAMissingOrDamagedFileGivesNothingAndRepairsNothing) {
    EXPECT_TRUE(IdsAfter(0).empty());
    StoreIds({1, 2});
    CutShort(kFile, 3);
    const auto before = ReadFile(Host(Db(kFile)));
    // Starts from a value the service is not expected to return, so the 0 below must come from the
    // call.
    int result = -5;
    EXPECT_TRUE(IdsAfter(0, &result).empty());
    EXPECT_EQ(0, result);
    // Repair is left to AddLog; a read must not change the bytes on disk.
    EXPECT_EQ(before, ReadFile(Host(Db(kFile))));
}

TEST_F(RunLogTest, ClearTwice) {
    Add();
    EXPECT_EQ(0, Service().ClearLog());
    // The first call removed the log, so there is nothing left to clear. The next addition starts
    // a new one with id 1.
    EXPECT_EQ(-1, Service().ClearLog());
    EXPECT_EQ(1, Add());
}

TEST_F(RunLogTest, MissingFolderFailsTheStore) {
    std::filesystem::remove_all(Host(Db("RunLog")));
    CTOCRunLogStruct entry;
    CString error;
    // Any negative code passes here; the message below says which failure it was.
    EXPECT_GT(0, Service().AddLog(RUNLOG_INFO, _T("op"), entry, error));
    EXPECT_EQ(settings_test::Text(94), error.ToUtf8());
    EXPECT_FALSE(std::filesystem::exists(Host(Db("RunLog"))));
}

} // namespace
} // namespace records_test
