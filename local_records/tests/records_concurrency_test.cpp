/*
 * Runs several threads that append to the run, audit and instrument logs and raise a counter at
 * the same time, then checks that no update was lost. Each thread records its failures in its own
 * slot, and the main thread reads the stored results after joining them. Lost or doubled writes
 * would show up as gaps in the ids or as wrong totals.
 */
#include "records_test_support.h"

#include <thread>

namespace records_test {
namespace {

// 8 threads with 12 rounds each give 96 entries per log, below the 300 that the audit log holds
// before it drops old ones.
constexpr int kThreads = 8;
constexpr int kPerThread = 12;
constexpr int kTotal = kThreads * kPerThread;

class ConcurrencyTest : public RecordsTest {};

TEST_F(ConcurrencyTest, AppendsAndIncrementsFromManyThreadsLoseNothing) {
    // Raises the operator log's maximum to 500, well above the 96 notes written, so that a missing
    // note means a lost write and not a dropped old entry.
    CTOCInstrumentLogSetting maxima;
    maxima.nMaxOperatorLogCount = 500;
    CString error;
    ASSERT_EQ(0, CTOCInstrumentLogSettingService::GetInstance()->UpdateInstrumentLogSetting(_T(""), &maxima,
                                                                                            error));
    // The singletons are built at start-up, before the threads.
    CTOCRunLogService* runLog = CTOCRunLogService::GetInstance();
    CTOCAuditLogService* auditLog = CTOCAuditLogService::GetInstance();
    CTOCCounterService* counters = CTOCCounterService::GetInstance();
    CTOCInstrumentLogService* instrumentLog = CTOCInstrumentLogService::GetInstance();
    CFileCleanupService::GetInstance();
    CTOCDTSWriteBuffer::GetInstance();

    std::vector<std::thread> threads;
    // One element per thread, so the threads can count without a lock. The sums are checked after
    // the join.
    std::vector<int> failures(kThreads, 0);
    for (int thread = 0; thread < kThreads; ++thread) {
        // `thread` is captured by value because the loop changes it while earlier threads are
        // still running; the rest is shared by reference and outlives them through the join.
        threads.emplace_back([&, thread] {
            for (int n = 0; n < kPerThread; ++n) {
                CString text;
                CTOCRunLogStruct run;
                run.CreateLog(0, RUNLOG_INFO, COleDateTime::GetCurrentTime(), _T("op"), _T("run"));
                CTOCAuditLog audit;
                CTOCInstrumentLogStruct note;
                note.eLogType = INST_LOG_OPERATOR;
                failures[thread] += runLog->AddLog(RUNLOG_INFO, _T("op"), run, text) != 0;
                failures[thread] += auditLog->CreateAuditLog(_T("op"), &audit, text) != 0;
                failures[thread] += counters->IncrementCounter(_T("op"), CT_SEQS_STARTED, text) != 0;
                failures[thread] += instrumentLog->AddLog(_T("op"), note, text) != 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::vector<int>(kThreads, 0), failures);

    OwnedEntries<CTOCRunLogService::RunLogList> runs;
    ASSERT_EQ(0, runLog->GetLogDetails(_T("op"), 0, runs.list, error));
    OwnedEntries<CTOCAuditLogService::AuditLogList> audits;
    ASSERT_EQ(0, auditLog->GetLogDetails(_T("op"), 0, audits.list, error));
    ASSERT_EQ(kTotal, runs.list.GetCount());
    ASSERT_EQ(kTotal, audits.list.GetCount());
    POSITION run = runs.list.GetHeadPosition();
    POSITION audit = audits.list.GetHeadPosition();
    // Ids must run from 1 to 96 in file order. Two threads that read the same last id would
    // produce a duplicate and fail here, even with the right number of entries.
    for (int id = 1; id <= kTotal; ++id) {
        EXPECT_EQ(id, runs.list.GetNext(run)->nRunLogID);
        EXPECT_EQ(id, audits.list.GetNext(audit)->m_lLogID);
    }

    CTOCCounterData data;
    counters->GetCounterDataInfo(_T("op"), &data, error);
    EXPECT_EQ(static_cast<DWORD>(kTotal), data.GetCounterVal(CT_SEQS_STARTED));
    // No thread raises this counter directly; CreateAuditLog does it once per entry.
    EXPECT_EQ(static_cast<DWORD>(kTotal), data.GetCounterVal(CT_AUDIT_TRAIL_ENTRIES));

    OwnedEntries<CTOCInstrumentLogService::InstrumentLogList> notes;
    // A range wide enough to take in the current time, so the date filter excludes none of the
    // notes.
    COleDateTime first(2000, 1, 1, 0, 0, 0);
    COleDateTime last(2100, 1, 1, 0, 0, 0);
    ASSERT_EQ(0, instrumentLog->GetLog(_T("op"), INST_LOG_OPERATOR, notes.list, first, last, error));
    EXPECT_EQ(kTotal, notes.list.GetCount());
}

} // namespace
} // namespace records_test
