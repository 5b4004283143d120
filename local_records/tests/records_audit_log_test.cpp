/*
 * Exercises the audit log service against its local file, the queue of entries bound for the RSX
 * PC, the audit counter and the run log that takes failures. The base fixture writes a log file
 * directly, adds entries through the service and reads back ids, so a test can start from a chosen
 * file state. Two fixtures build on it: one runs a simulated PC to see where an entry is routed,
 * the other checks which text each audit level stores. Transfer stays off unless the routing
 * fixture turns it on.
 */
#include "records_test_support.h"

#include "platform/com/registration.h"
#include "platform/os/clock.h"
#include "platform/os/tests/build_bin.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"

#include <cstdlib>

namespace records_test {
namespace {

using AuditLogList = CTOCAuditLogService::AuditLogList;

// The same log file in two notations: relative for the helpers that work on host files, and as a
// device path for the code that stores the list.
constexpr const char* kFile = "Maint/AuditLog.aul";
constexpr LPCTSTR kDeviceFile = _T("\\Maint\\AuditLog.aul");

class AuditLogTest : public RecordsTest {
protected:
    CTOCAuditLogService& Service() { return *CTOCAuditLogService::GetInstance(); }

    // Writes the file without going through AddLog, so ids and size can be chosen freely. Both
    // bounds are included: StoreIds(9999, 10000) stores two entries. A previous file is replaced.
    void StoreIds(int first, int last) {
        OwnedEntries<AuditLogList> entries;
        for (int id = first; id <= last; ++id) {
            auto* entry = new CTOCAuditLog;
            entry->m_lLogID = id;
            entry->m_strDescription = _T("stored");
            entries.list.AddTail(entry);
        }
        StoreList(kDeviceFile, entries.list);
    }

    // Ids in stored order, not sorted. The service must return 0 even for a damaged file, so a
    // caller that expects damage passes `error` and checks the text.
    std::vector<LONG> LocalIds(CString* error = nullptr) {
        OwnedEntries<AuditLogList> entries;
        CString text;
        EXPECT_EQ(0, Service().GetLogDetails(_T("op"), 0, entries.list, error != nullptr ? *error : text));
        std::vector<LONG> ids;
        for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
            ids.push_back(entries.list.GetNext(position)->m_lLogID);
        }
        return ids;
    }

    // The entry goes in without an id; AddLog writes the assigned one back into it.
    LONG Add() {
        CTOCAuditLog entry;
        CString error;
        EXPECT_EQ(0, Service().AddLog(_T("op"), entry, error));
        return entry.m_lLogID;
    }

    static DWORD AuditCounter() {
        CTOCCounterData counters;
        CString error;
        CTOCCounterService::GetInstance()->GetCounterDataInfo(_T("op"), &counters, error);
        return counters.GetCounterVal(CT_AUDIT_TRAIL_ENTRIES);
    }

    // Descriptions from the run log, which is how the tests see that an audit failure was passed
    // on.
    std::vector<CString> RunLogTexts() {
        OwnedEntries<CTOCRunLogService::RunLogList> entries;
        CString error;
        CTOCRunLogService::GetInstance()->GetLogDetails(_T("op"), 0, entries.list, error);
        std::vector<CString> texts;
        for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
            texts.push_back(entries.list.GetNext(position)->strDescription);
        }
        return texts;
    }
};

// The preset error text shows that a successful add leaves the caller's string alone.
TEST_F(AuditLogTest, FirstLocalEntryGetsIdOne) {
    CTOCAuditLog entry;
    CString error = _T("untouched");
    ASSERT_EQ(0, Service().AddLog(_T("op"), entry, error));
    EXPECT_EQ(1, entry.m_lLogID);
    EXPECT_EQ(CString(_T("untouched")), error);
    EXPECT_EQ((std::vector<LONG>{1}), LocalIds());
}

// With ids 1 to 300 stored, the add gets 301 and drops id 1, leaving 2 to 301. A file that already
// holds 310 also loses just one entry and stays at 310: an addition does not trim it down to 300.
TEST_F(AuditLogTest, RingDropsOneOldestEntryPerAddition) {
    for (int stored : {300, 310}) {
        SCOPED_TRACE(stored);
        StoreIds(1, stored);
        EXPECT_EQ(stored + 1, Add());
        const std::vector<LONG> ids = LocalIds();
        ASSERT_EQ(static_cast<std::size_t>(stored), ids.size());
        EXPECT_EQ(2, ids.front());
        EXPECT_EQ(stored + 1, ids.back());
    }
}

// After id 10000 numbering restarts at 1, while the file keeps the order of addition. The newest
// entry is therefore the last one, not the one with the highest id.
TEST_F(AuditLogTest, IdsWrapAfterTenThousand) {
    StoreIds(9999, 10000);
    EXPECT_EQ(1, Add());
    EXPECT_EQ(2, Add());
    EXPECT_EQ((std::vector<LONG>{9999, 10000, 1, 2}), LocalIds());
}

// The cut damages the third entry. Listing then gives no entries and an error text, yet adding
// still recovers entries 1 and 2 and continues from the last id read, so the new entry gets 3.
TEST_F(AuditLogTest, DamagedTailIsReportedAndTheNextEntryKeepsWhatWasRead) {
    StoreIds(1, 3);
    CutShort(kFile, 4);
    CString error;
    EXPECT_TRUE(LocalIds(&error).empty());
    EXPECT_EQ(settings_test::Text(89), error.ToUtf8());
    EXPECT_EQ(3, Add());
    EXPECT_EQ((std::vector<LONG>{1, 2, 3}), LocalIds());
}

// Clearing gives -1 while no log has been stored. After a successful clear the numbering starts
// again at 1, because the next id follows from the stored entries.
TEST_F(AuditLogTest, Clear) {
    EXPECT_EQ(-1, Service().ClearLog());
    Add();
    EXPECT_EQ(0, Service().ClearLog());
    EXPECT_TRUE(LocalIds().empty());
    EXPECT_EQ(1, Add());
}

TEST_F(AuditLogTest, TransferOffKeepsTheEntryLocallyAndCountsIt) {
    CTOCAuditLog entry;
    entry.m_strDescription = _T("changed");
    CString error;
    EXPECT_EQ(0, Service().CreateAuditLog(_T("op"), &entry, error));
    EXPECT_EQ(1, entry.m_lLogID);
    EXPECT_EQ((std::vector<LONG>{1}), LocalIds());
    EXPECT_EQ(0u, FilesIn(Db("DTSBuffer")));
    EXPECT_EQ(1u, AuditCounter());
}

// Removing the folder makes the local store fail, and with transfer off no other place is left for
// the entry. Its description survives in the run log, after the error text and a line break.
TEST_F(AuditLogTest, TransferOffAndNoLocalStoreIsAFailureInTheRunLog) {
    std::filesystem::remove_all(Host(Db("Maint")));
    CTOCAuditLog entry;
    entry.m_strDescription = _T("lost?");
    CString error;
    EXPECT_GT(0, Service().CreateAuditLog(_T("op"), &entry, error));
    EXPECT_EQ(settings_test::Text(94), error.ToUtf8());
    const std::vector<CString> texts = RunLogTexts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(CString(error + _T("\nlost?")), texts.front());
}

class AuditRoutingTest : public AuditLogTest {
protected:
    // The order matters: the simulator must be running before its port is read, and address, port
    // and the enabled flag are set before the sender instance is requested.
    void SetUp() override {
        AuditLogTest::SetUp();
        ASSERT_EQ(S_OK, platform::RegisterServer(platform::testing::BuildBin() + "/libsocket_bridge.so"));
        ASSERT_TRUE(m_pc.Start());
        CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
        transfer->SetRSXIPAddress(_T("127.0.0.1"));
        transfer->SetRSXLPort(m_pc.Port());
        transfer->SetDTSEnabled(1);
        ASSERT_NE(nullptr, CTOCDTSSender::GetInstance());
    }

    // The sender is reached through static calls and outlives the fixture, so its connection is
    // closed here, before the simulator stops, and does not carry over into the next test.
    void TearDown() override {
        CTOCDTSSender::Disconnect();
        m_pc.Stop();
        AuditLogTest::TearDown();
    }

    // The entry is local to this helper, so tests judge the outcome by the queue folder, the log
    // file and the counter.
    int Create(CString& error) {
        CTOCAuditLog entry;
        entry.m_strDescription = _T("routed");
        return Service().CreateAuditLog(_T("op"), &entry, error);
    }

    rsx_pc::RsxPcSimulator m_pc;
};

TEST_F(AuditRoutingTest, ConnectedQueuesOnly) {
    CString error;
    EXPECT_EQ(0, Create(error));
    EXPECT_TRUE(CTOCDTSSender::IsConnected());
    EXPECT_EQ(1u, FilesIn(Db("DTSBuffer")));
    EXPECT_FALSE(std::filesystem::exists(Host(Db(kFile))));
    EXPECT_EQ(1u, AuditCounter());
}

// The simulator stops after the fixture has configured it, so transfer is enabled but the
// connection fails. That still counts as success: the entry waits in the queue and is also kept
// locally.
TEST_F(AuditRoutingTest, UnreachableQueuesAndKeepsLocally) {
    m_pc.Stop();
    CString error;
    EXPECT_EQ(0, Create(error));
    EXPECT_FALSE(CTOCDTSSender::IsConnected());
    EXPECT_EQ(1u, FilesIn(Db("DTSBuffer")));
    EXPECT_EQ((std::vector<LONG>{1}), LocalIds());
    EXPECT_EQ(1u, AuditCounter());
}

// Without the queue folder the result is -3 although the PC is running. The local log takes over,
// and the run log receives the error together with the description.
TEST_F(AuditRoutingTest, QueueFailureKeepsTheEntryLocallyAndTellsTheRunLog) {
    std::filesystem::remove_all(Host(Db("DTSBuffer")));
    CString error;
    EXPECT_EQ(-3, Create(error));
    EXPECT_EQ((std::vector<LONG>{1}), LocalIds());
    const std::vector<CString> texts = RunLogTexts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(CString(error + _T("\nrouted")), texts.front());
    // The entry is kept, so it counts.
    EXPECT_EQ(1u, AuditCounter());
}

class AuditConventionTest : public AuditLogTest {
protected:
    // Besides collecting the texts, checks that each entry carries the user id passed to
    // AuditOperation.
    std::vector<CString> Descriptions() {
        OwnedEntries<AuditLogList> entries;
        CString error;
        Service().GetLogDetails(_T("op"), 0, entries.list, error);
        std::vector<CString> texts;
        for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
            const CTOCAuditLog* entry = entries.list.GetNext(position);
            EXPECT_EQ(CString(_T("anna")), entry->m_strUserID);
            texts.push_back(entry->m_strDescription);
        }
        return texts;
    }
};

TEST_F(AuditConventionTest, LevelsDecideWhatTheEntrySays) {
    CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("QX-7"));
    const CString headline = _T("Config 'A' created");
    const CString changes = _T("\r\n\tVolume: 1 -> 2");
    const CString reason = _T("new lot");
    // Neither call may leave an entry: the first reports a failed operation (-1), the second has
    // level 0.
    CTOCAuditLogService::AuditOperation(-1, _T("anna"), 3, reason, headline, changes);
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 0, reason, headline, changes);
    EXPECT_TRUE(Descriptions().empty());

    // Level 1 stores the headline, level 2 adds the changes and level 3 adds the reason as well.
    // An empty reason at level 3 leaves its heading out, so that entry equals the one of level 2.
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 1, reason, headline, changes);
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 2, reason, headline, changes);
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 3, CString(), headline, changes);
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 3, reason, headline, changes);
    // Levels beyond 3 say no more than the headline.
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 4, reason, headline, changes);
    // Services that always show the reasons heading at level 3.
    CTOCAuditLogService::AuditOperation(0, _T("anna"), 3, CString(), headline, CString(),
                                        CTOCAuditLogService::EmptyReason::Shown);
    // The expected reason text is built from the same string resource, so the comparison does not
    // depend on its wording.
    CString reasons;
    reasons.Format(TOCGenUtil::LoadStringW(162), reason);
    CString emptyReasons;
    emptyReasons.Format(TOCGenUtil::LoadStringW(162), CString());
    EXPECT_EQ((std::vector<CString>{headline, headline + changes, headline + changes,
                                    headline + changes + reasons, headline, headline + emptyReasons}),
              Descriptions());

    // The instrument id set at the start must have been copied into the stored entry.
    OwnedEntries<AuditLogList> entries;
    CString error;
    Service().GetLogDetails(_T("op"), 0, entries.list, error);
    EXPECT_EQ(CString(_T("QX-7")), entries.list.GetHead()->m_strInstrumentID);
}

} // namespace
} // namespace records_test
