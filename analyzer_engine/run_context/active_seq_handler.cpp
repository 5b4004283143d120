// The holder of the active sequence and its cursor.
#include "analyzer_engine/run_context/active_seq_handler.h"

#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "local_records/settings/active_service.h"
#include "shared_types/status/status_struct.h"

namespace {

// A static inside a function is built on first use, so the lock is ready even if another static
// object asks for it during start-up.
std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

// Returns a reference so that GetInstance and Release can assign the pointer itself. Call it only
// while holding InstanceLock.
CActiveSeqHandler*& Instance() {
    static CActiveSeqHandler* instance = nullptr;
    return instance;
}

constexpr UINT kServiceFailed = 2454;
constexpr UINT kUnloaded = 2484;

// The rows the cursor passes over: null entries, empty vials and rows with no replicates.
bool IsSkipped(const CTOCActiveSequenceRow* row) {
    return row == nullptr || row->smplType == SMPL_TYPE_EMPTY || row->usReps == 0;
}

} // namespace

// Creates the handler on first use, and again after a Release, then with an empty sequence. The
// lock covers only the lookup and creation, so a pointer obtained earlier must not be used once
// Release has run.
CActiveSeqHandler* CActiveSeqHandler::GetInstance() {
    std::lock_guard lock(InstanceLock());
    if (Instance() == nullptr) {
        Instance() = new CActiveSeqHandler;
    }
    return Instance();
}

// Deleting a null pointer does nothing, so a repeated call is harmless.
void CActiveSeqHandler::Release() {
    std::lock_guard lock(InstanceLock());
    delete Instance();
    Instance() = nullptr;
}

// The sequence object exists for the handler's whole life. Loading and unloading change its
// contents, never the pointer, so the methods use it without a null test.
CActiveSeqHandler::CActiveSeqHandler() : m_pActiveSequence(new CTOCActiveSequence) {}

CActiveSeqHandler::~CActiveSeqHandler() {
    m_pActiveSequence->CleanUp();
    delete m_pActiveSequence;
}

// Rewinds the cursor and counters but keeps the rows; the next request for work starts at the
// head.
void CActiveSeqHandler::Initialize() {
    CSingleLock lock(&m_csSeqLock, TRUE);
    m_posSM1Seq = nullptr;
    m_nLastReplSent = 0;
    m_nCurRowReps = 0;
    m_nSmplCounter = 0;
}

void CActiveSeqHandler::ReplaceActiveSequence(const CTOCActiveSequence* sequence) {
    // The cursor points into the rows being replaced: it starts again at the head.
    CSingleLock lock(&m_csSeqLock, TRUE);
    // The held sequence is cleaned before the copy is made, so the argument must be a different
    // object. Null leaves the held sequence cleaned with nothing copied in.
    m_pActiveSequence->CleanUp();
    if (sequence != nullptr) {
        *m_pActiveSequence = *sequence;
    }
    m_posSM1Seq = nullptr;
    m_nLastReplSent = 0;
    m_nCurRowReps = 0;
    m_nSmplCounter = 0;
}

// Passes the stamp on to the shared status. Callers update the held sequence first, so the status
// does not announce a change that is not yet in place.
void CActiveSeqHandler::PublishChangeStamp(int stamp) {
    CTOCHardwareResource::GetStatusStruct()->SetActvSeqChangeCnt(stamp);
}

// Only a result of 0 replaces the held rows, which also rewinds the cursor. Returns -1 without a
// service, otherwise the service's own result.
int CActiveSeqHandler::LoadActiveSeq() {
    CActiveService* service = CActiveService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    // Read into a record of its own: a stored copy that cannot be read
    // leaves the held sequence as it was.
    CTOCActiveSequence loaded;
    CString ignored;
    const int result = service->GetActiveSequence(&loaded, ignored);
    if (result == 0) {
        ReplaceActiveSequence(&loaded);
        PublishChangeStamp(loaded.nActvSeqChangeCnt);
    }
    return result;
}

// Removes the stored sequence first; if that gives a negative result, the held one stays loaded.
int CActiveSeqHandler::UnloadActiveSeq(CString user, CString& error) {
    CActiveService* service = CActiveService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceFailed);
        return -1;
    }
    const int result = service->RemoveActiveSeq(user, error);
    if (result < 0) {
        return result;
    }
    // The text is built before the replacement, which clears the name it contains.
    const CString notice = active_seq::Text(kUnloaded, m_pActiveSequence->strSeqNm);
    ReplaceActiveSequence(nullptr);
    // The emptied sequence gets a stamp of its own, so that unloading is published as a change
    // too.
    m_pActiveSequence->nActvSeqChangeCnt = TOCGenUtil::GetShortDTS();
    PublishChangeStamp(m_pActiveSequence->nActvSeqChangeCnt);
    CCoreInterface::AddLog(notice, RUNLOG_INFO, 0);
    return result;
}

// Changes the held sequence only: nothing is stored and no stamp is published. Cursor and counters
// start again, also when null is passed.
void CActiveSeqHandler::SetActiveSequence(const CTOCActiveSequence* sequence) {
    ReplaceActiveSequence(sequence);
}

// The position refers to the held list and is good only until an edit or a replacement renews the
// rows.
POSITION CActiveSeqHandler::GetSM1SeqPos() const {
    CSingleLock lock(&m_csSeqLock, TRUE);
    return m_posSM1Seq;
}

// Hands back a copy, which stays usable after the held rows are replaced. Returns -1 if the cursor
// is on no row.
int CActiveSeqHandler::GetCurrentSampleRow(CTOCActiveSequenceRow& row) const {
    CSingleLock lock(&m_csSeqLock, TRUE);
    const CTOCActiveSequenceRow* current =
        m_posSM1Seq != nullptr ? m_pActiveSequence->lstRows.GetAt(m_posSM1Seq) : nullptr;
    if (current == nullptr) {
        return -1;
    }
    row = *current;
    return 0;
}

// Hands out the next replicate, moving to the next row once the current one is used up. Rows with
// 2, 0 and 1 replicates give row 1 twice, then row 3 once, then -2. An empty list gives -1.
int CActiveSeqHandler::GetSampleRowAndReplToProcess(CTOCActiveSequenceRow& row, int& replicate) {
    CSingleLock lock(&m_csSeqLock, TRUE);
    RowList& rows = m_pActiveSequence->lstRows;
    if (rows.IsEmpty()) {
        return -1;
    }
    // A zero counter marks the start of a run, so a cursor left over from before is dropped and
    // the walk begins at the head.
    if (m_nSmplCounter == 0) {
        m_posSM1Seq = nullptr;
    }
    // Compares with the replicate count noted when the row was first handed out. The row itself is
    // copied afresh each time.
    if (m_posSM1Seq != nullptr && m_nLastReplSent < m_nCurRowReps) {
        row = *rows.GetAt(m_posSM1Seq);
        replicate = ++m_nLastReplSent;
        return 0;
    }
    if (!AdvanceCursor()) {
        // At the end of the list everything is rewound, so a further call starts again with the
        // first row.
        m_posSM1Seq = nullptr;
        m_nCurRowReps = 0;
        m_nLastReplSent = 0;
        m_nSmplCounter = 0;
        return -2;
    }
    return HandOutNewRow(row, replicate);
}

// Without a cursor it starts at the head, otherwise one row further on. False means the end was
// reached and the cursor is null. The caller must hold the sequence lock.
bool CActiveSeqHandler::AdvanceCursor() {
    RowList& rows = m_pActiveSequence->lstRows;
    POSITION position = m_posSM1Seq;
    if (position == nullptr) {
        position = rows.GetHeadPosition();
    } else {
        rows.GetNext(position);
    }
    // A row without replicates (an empty dilution vial among them) is never
    // handed out: it could never be finished.
    while (position != nullptr && IsSkipped(rows.GetAt(position))) {
        rows.GetNext(position);
    }
    m_posSM1Seq = position;
    return position != nullptr;
}

// Needs the cursor on a row, as it is after AdvanceCursor returned true. Such a row has at least
// one replicate, so handing out number 1 is always valid.
int CActiveSeqHandler::HandOutNewRow(CTOCActiveSequenceRow& row, int& replicate) {
    const CTOCActiveSequenceRow* current = m_pActiveSequence->lstRows.GetAt(m_posSM1Seq);
    row = *current;
    // Counts the rows handed out, which need not equal nSeqRowID, since rows without replicates
    // are numbered but skipped.
    m_pActiveSequence->nCurrentSmplNo = ++m_nSmplCounter;
    m_nLastReplSent = 1;
    m_nCurRowReps = current->usReps;
    replicate = 1;
    return 0;
}

// Moves the cursor back by at most two rows to the first row of its SST group. From the third row
// with the sample counter at 7, it ends on the first row with the counter at 5. The last replicate
// sent is not reset here; ResetCurrentSmplReplCtr does that.
void CActiveSeqHandler::SetToSSTSampleHead() {
    CSingleLock lock(&m_csSeqLock, TRUE);
    RowList& rows = m_pActiveSequence->lstRows;
    int moved = 0;
    for (; moved < 2 && m_posSM1Seq != nullptr; ++moved) {
        const CTOCActiveSequenceRow* current = rows.GetAt(m_posSM1Seq);
        // Never past the first row of the group.
        if (current != nullptr && current->smplType == SMPL_TYPE_SST_RW) {
            break;
        }
        POSITION previous = m_posSM1Seq;
        rows.GetPrev(previous);
        if (previous == nullptr) {
            break;
        }
        m_posSM1Seq = previous;
    }
    if (m_posSM1Seq != nullptr && rows.GetAt(m_posSM1Seq) != nullptr) {
        // The noted replicate count belonged to the row just left.
        m_nCurRowReps = rows.GetAt(m_posSM1Seq)->usReps;
    }
    // Kept from going below zero. At zero, the next request for work starts from the head of the
    // list.
    m_nSmplCounter = m_nSmplCounter > moved ? m_nSmplCounter - moved : 0;
    m_pActiveSequence->nCurrentSmplNo = m_nSmplCounter;
}

// Clears only the figures shown in the status; the cursor and the handler's own counters stay as
// they are.
int CActiveSeqHandler::ResetCounters() {
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetTotSmpl(0);
    status->SetTotRepl(0, SM_FIRST);
    status->SetCurSmpl(0, SM_FIRST);
    status->SetCurRepl(0, SM_FIRST);
    return 0;
}

// The cursor stays on its row. If a row is in progress, the next request hands out its replicate 1
// again.
int CActiveSeqHandler::ResetCurrentSmplReplCtr() {
    CSingleLock lock(&m_csSeqLock, TRUE);
    m_nLastReplSent = 0;
    return 0;
}

int CActiveSeqHandler::GetLastReplicateSent() const {
    CSingleLock lock(&m_csSeqLock, TRUE);
    return m_nLastReplSent;
}

// Counts rows with zero replicates too, although the cursor passes over them; only empty vials and
// null entries are left out.
int CActiveSeqHandler::GetTotalSamples() const {
    CSingleLock lock(&m_csSeqLock, TRUE);
    int total = 0;
    const RowList& rows = m_pActiveSequence->lstRows;
    for (POSITION position = rows.GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* row = rows.GetNext(position);
        if (row != nullptr && row->smplType != SMPL_TYPE_EMPTY) {
            ++total;
        }
    }
    return total;
}

// Collects the vial numbers of a curve, from its first standard to the row marked as the last.
// `row` must have standard number 1 and is matched by sequence number. Vials are appended to what
// `info` already holds, and if no end mark follows, the result is -1 with the vials gathered so
// far left in it.
int CActiveSeqHandler::GetCalibAutoGenerationInfo(const CTOCActiveSequenceRow* row,
                                                  CalibAutoGenerationInfo* info) const {
    if (row == nullptr || info == nullptr || row->nStdNo != 1) {
        return -1;
    }
    CSingleLock lock(&m_csSeqLock, TRUE);
    const RowList& rows = m_pActiveSequence->lstRows;
    bool found = false;
    for (POSITION position = rows.GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* current = rows.GetNext(position);
        if (current == nullptr) {
            continue;
        }
        // Stays true once the first standard has been met, so every later row is collected up to
        // the end mark. A curve from vial 4 to vial 6 gives 4, 5, 6.
        found = found || current->nSeqRowID == row->nSeqRowID;
        if (found) {
            info->arrVials.Add(current->nVialNum);
            if (current->bLastStdOfCurve == 1) {
                return 0;
            }
        }
    }
    return -1;
}
