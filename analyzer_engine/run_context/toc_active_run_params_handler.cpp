/*
 * Keeps what the two state machines work from during a run: a method and a sequence row for each,
 * the current methods of the run and of calibration, and the replicate counters, which are
 * mirrored into the life-line status record. A method set by name is read into a new object and
 * swapped into its slot by Install under the method lock. Callers hold raw pointers, so the
 * displaced object is retired, not freed. InitializeRunParameters begins a run by clearing
 * counters and names and dropping the older retired objects. Sequence rows are fixed objects whose
 * content is overwritten instead.
 */
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"

#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

// A pointer rather than a static object, so that Release can delete the handler and the next
// GetInstance builds a new one.
CTOCActiveRunParamsHandler*& Instance() {
    static CTOCActiveRunParamsHandler* instance = nullptr;
    return instance;
}

constexpr DWORD kDefaultDrainTimeMs = 15000;

CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

template <class... Args> void Trace(LPCTSTR format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    TOCGenUtil::WriteToDebugFile(text);
}

} // namespace

// Each slot starts with its own default method, so the getters return a usable pointer before a
// method is set. Only CleanupActiveMethodForStateMC and SetDuplicateMethodPointersNull can leave a
// slot empty.
CTOCActiveRunParamsHandler::CTOCActiveRunParamsHandler()
    : m_pCalibStdInfo(std::make_unique<TOCMthCalibAnaStd>()),
      m_pCalibStdReplInfo(std::make_unique<TOCMthCalibAnaStdRepl>()),
      m_pActiveMethodSM1(std::make_shared<TOCMethodStruct>()),
      m_pActiveMethodSM2(std::make_shared<TOCMethodStruct>()),
      m_pCurrCalibActiveMethod(std::make_shared<TOCMethodStruct>()),
      m_pCurrActiveMethod(std::make_shared<TOCMethodStruct>()),
      m_pActiveSeqRowSM1(std::make_unique<CTOCActiveSequenceRow>()),
      m_pActiveSeqRowSM2(std::make_unique<CTOCActiveSequenceRow>()),
      m_pDiffModeRow(std::make_unique<CTOCActiveSequenceRow>()),
      m_pRgntBlankRow(std::make_unique<CTOCActiveSequenceRow>()) {}

CTOCActiveRunParamsHandler::~CTOCActiveRunParamsHandler() {
    // The shared slots release each method object once, with its last owner.
    SetDuplicateMethodPointersNull();
}

CTOCActiveRunParamsHandler* CTOCActiveRunParamsHandler::GetInstance() {
    std::lock_guard lock(InstanceLock());
    if (Instance() == nullptr) {
        Instance() = new CTOCActiveRunParamsHandler;
    }
    return Instance();
}

// Takes the methods, the retired methods and the rows with it, so pointers handed out earlier must
// not be used after it. Does nothing when no handler exists.
void CTOCActiveRunParamsHandler::Release() {
    std::lock_guard lock(InstanceLock());
    delete Instance();
    Instance() = nullptr;
}

// Any value but SM_FIRST selects the second machine. The result is the slot itself, so use it only
// while the method lock is held.
CTOCActiveRunParamsHandler::MethodPtr& CTOCActiveRunParamsHandler::MethodSlot(StateMachineID sm) {
    return sm == SM_FIRST ? m_pActiveMethodSM1 : m_pActiveMethodSM2;
}

CTOCActiveSequenceRow& CTOCActiveRunParamsHandler::RowSlot(StateMachineID sm) {
    return sm == SM_FIRST ? *m_pActiveSeqRowSM1 : *m_pActiveSeqRowSM2;
}

std::atomic<int>& CTOCActiveRunParamsHandler::CurrRepl(StateMachineID sm) {
    return sm == SM_FIRST ? m_nCurrReplSM1 : m_nCurrReplSM2;
}

std::atomic<int>& CTOCActiveRunParamsHandler::TotalRepl(StateMachineID sm) {
    return sm == SM_FIRST ? m_nTotalReplSM1 : m_nTotalReplSM2;
}

// The getters' raw pointers carry no ownership, so the old object has to live on in the retired
// list while a thread may still read it. An empty slot retires nothing; a null method empties the
// slot. The caller holds the method lock, which also guards the list.
void CTOCActiveRunParamsHandler::Install(MethodPtr& slot, MethodPtr method) {
    if (slot) {
        m_retiredMethods.push_back(slot);
    }
    slot = std::move(method);
}

// Reads into a new object, so a failed lookup leaves the slots as they were. Without a service it
// gives -1 and no error text.
int CTOCActiveRunParamsHandler::ReadMethod(const CString& name, MethodPtr& method, CString& error) {
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    method = std::make_shared<TOCMethodStruct>();
    return service->FindMethodByName(name.GetString(), method.get(), error);
}

// The methods and sequence rows stay in their slots; only counters, names, flow paths and the
// matching status fields go back to their start values. The lock is held throughout, so no Install
// can run while the retired lists change hands.
void CTOCActiveRunParamsHandler::InitializeRunParameters() {
    CSingleLock held(&m_csMethodLock, TRUE);
    CActiveSeqHandler::GetInstance()->Initialize();
    m_nCurrReplSM1.store(0);
    m_nCurrReplSM2.store(0);
    m_nTotalReplSM1.store(0);
    m_nTotalReplSM2.store(0);
    m_bSeqCompleted = 0;
    m_nWakeUpReplDone = 0;
    m_strCurrMthNm.Empty();
    m_strPrevMthNm.Empty();
    m_eDiffModeFlowPath = SM_FLOW_PATH_SINGLE;
    m_eRgntBlankFlowPath = SM_FLOW_PATH_SINGLE;
    m_nDiffModeRepl = 0;
    m_nRgntBlankRepl = 0;
    // Objects displaced before the run now ending have had a whole run for
    // their readers to let go.
    m_retiredMethodsBefore = std::move(m_retiredMethods);
    // A method displaced in run 1 moves to the older list when run 2 is initialized and is
    // released when run 3 overwrites that list. The clear is needed because a moved-from container
    // is not guaranteed to be empty.
    m_retiredMethods.clear();
    CTOCStatusStruct* status = Status();
    for (StateMachineID sm : {SM_FIRST, SM_SECOND}) {
        status->SetCurRepl(0, sm);
        status->SetTotRepl(0, sm);
        status->SetCurSmpl(0, sm);
    }
    status->SetTotSmpl(0);
}

CString CTOCActiveRunParamsHandler::GetCurrMthNm() const {
    CSingleLock held(&m_csMethodLock, TRUE);
    return m_strCurrMthNm;
}

CString CTOCActiveRunParamsHandler::GetPrevMthNm() const {
    CSingleLock held(&m_csMethodLock, TRUE);
    return m_strPrevMthNm;
}

void CTOCActiveRunParamsHandler::SetCurrMthNm(CString name) {
    CSingleLock held(&m_csMethodLock, TRUE);
    m_strCurrMthNm = std::move(name);
}

void CTOCActiveRunParamsHandler::SetPrevMthNm(CString name) {
    CSingleLock held(&m_csMethodLock, TRUE);
    m_strPrevMthNm = std::move(name);
}

// The pointer may be used after the lock is released: even if the method is displaced at once, the
// object lasts through the next InitializeRunParameters and goes with the one after that.
TOCMethodStruct* CTOCActiveRunParamsHandler::GetCurrActiveMethod() const {
    CSingleLock held(&m_csMethodLock, TRUE);
    return m_pCurrActiveMethod.get();
}

TOCMethodStruct* CTOCActiveRunParamsHandler::GetCurrCalibActiveMethod() const {
    CSingleLock held(&m_csMethodLock, TRUE);
    return m_pCurrCalibActiveMethod.get();
}

TOCMthCalibAnaStd* CTOCActiveRunParamsHandler::GetCalibStdInfo() const {
    return m_pCalibStdInfo.get();
}

TOCMthCalibAnaStdRepl* CTOCActiveRunParamsHandler::GetCalibStdReplInfo() const {
    return m_pCalibStdReplInfo.get();
}

// Any failed read gives -3 and leaves the current method in place.
int CTOCActiveRunParamsHandler::SetCurrActiveMethod(CString name, StateMachineID sm, CString& error) {
    CSingleLock held(&m_csMethodLock, TRUE);
    Trace(_T("SetCurrActiveMethod - SM_%d is attempting to set method name = %s as the current active method\n"),
          static_cast<int>(sm), name);
    MethodPtr method;
    if (ReadMethod(name, method, error) != 0) {
        return -3;
    }
    Install(m_pCurrActiveMethod, std::move(method));
    // Counted after the swap, so a reader that reacts to the new count finds the new method in the
    // slot.
    Status()->UpdateActvMthChangeCnt();
    if (CActiveService* active = CActiveService::GetInstance()) {
        CString ignored;
        active->SetActiveMethod(CCoreInterface::GetActiveUserID().GetString(), name.GetString(), ignored);
    }
    Status()->SetMethodName(name, sm);
    Trace(_T("SetCurrActiveMethod - SM_%d has set %s as current active method\n"), static_cast<int>(sm), name);
    return 0;
}

// The service is read before the lock is taken, so other threads do not wait for it. Negative
// results become -2; zero and positive ones install the method and are passed on, so a caller must
// not take a positive value for a failure.
int CTOCActiveRunParamsHandler::RestoreActiveMethodFromDisk() {
    CActiveService* active = CActiveService::GetInstance();
    if (active == nullptr) {
        return -1;
    }
    auto method = std::make_shared<TOCMethodStruct>();
    CString error;
    const int result = active->GetActiveMethod(method.get(), error);
    if (result < 0) {
        return -2;
    }
    {
        CSingleLock held(&m_csMethodLock, TRUE);
        Install(m_pCurrActiveMethod, std::move(method));
    }
    Status()->UpdateActvMthChangeCnt();
    return result;
}

TOCMethodStruct* CTOCActiveRunParamsHandler::GetActiveMethodForStateMC(StateMachineID sm) {
    CSingleLock held(&m_csMethodLock, TRUE);
    TOCMethodStruct* method = MethodSlot(sm).get();
    Trace(_T("GetActiveMethodForStateMC - SM_%d - Method name = %s\n"), static_cast<int>(sm),
          method != nullptr ? method->strName : CString());
    return method;
}

// Gives the caller a copy made under the lock. The overload called here takes the same lock again,
// so that lock must be recursive. Returns -1 for a null target or an emptied slot.
int CTOCActiveRunParamsHandler::GetActiveMethodForStateMC(StateMachineID sm, TOCMethodStruct* method) {
    CSingleLock held(&m_csMethodLock, TRUE);
    const TOCMethodStruct* current = GetActiveMethodForStateMC(sm);
    if (method == nullptr || current == nullptr) {
        return -1;
    }
    *method = *current;
    return 0;
}

// Leaves the slot null, not blank: GetDrainTime then answers with its default and the queries on
// generated standards find nothing.
int CTOCActiveRunParamsHandler::CleanupActiveMethodForStateMC(StateMachineID sm) {
    CSingleLock held(&m_csMethodLock, TRUE);
    Install(MethodSlot(sm), nullptr);
    return 0;
}

// The blank method goes to the other machine's slot: SM_FIRST renews that of SM_SECOND, and the
// reverse. For any other value only the calibration method is renewed.
int CTOCActiveRunParamsHandler::CreateMethodStructforSequenceRun(StateMachineID sm) {
    CSingleLock held(&m_csMethodLock, TRUE);
    if (sm == SM_FIRST || sm == SM_SECOND) {
        Install(MethodSlot(sm == SM_FIRST ? SM_SECOND : SM_FIRST), std::make_shared<TOCMethodStruct>());
        Install(m_pCurrActiveMethod, std::make_shared<TOCMethodStruct>());
    }
    Install(m_pCurrCalibActiveMethod, std::make_shared<TOCMethodStruct>());
    return 0;
}

// The read comes before the test of sm, so an unknown machine gives -3 for an unreadable name and
// -1 for a readable one. Neither changes a slot.
int CTOCActiveRunParamsHandler::SetActiveMethodForStateMc(CString name, StateMachineID sm, CString& error) {
    Trace(_T("SetActiveMethodForStateMc - SM_%d Attempting to activate method name = %s\n"), static_cast<int>(sm),
          name);
    CSingleLock held(&m_csMethodLock, TRUE);
    MethodPtr method;
    if (ReadMethod(name, method, error) != 0) {
        Trace(_T("SetActiveMethodForStateMc - SM_%d could not find the method = %s from the DB\n"),
              static_cast<int>(sm), name);
        return -3;
    }
    if (sm != SM_FIRST && sm != SM_SECOND) {
        return -1;
    }
    // Taken before the move, which leaves the local pointer null.
    const AnalysisMode mode = method->amActive;
    Install(MethodSlot(sm), std::move(method));
    Status()->SetCurrentAnaMode(mode, sm);
    Trace(_T("SetActiveMethodForStateMc - SM_%d successfully activated method = %s\n"), static_cast<int>(sm), name);
    return 0;
}

// Installs a copy, so the caller's object may change or go afterwards. Unlike the overload by
// name, it leaves the analysis mode in the status record alone.
int CTOCActiveRunParamsHandler::SetActiveMethodForStateMc(const TOCMethodStruct& method, StateMachineID sm) {
    CSingleLock held(&m_csMethodLock, TRUE);
    Install(MethodSlot(sm), std::make_shared<TOCMethodStruct>(method));
    return 0;
}

// The address stays the same for the life of the handler; a kept pointer shows whatever row was
// set last.
CTOCActiveSequenceRow* CTOCActiveRunParamsHandler::GetActiveSeqRowForStateMC(StateMachineID sm) {
    return &RowSlot(sm);
}

int CTOCActiveRunParamsHandler::SetActiveSeqRowForStateMc(const CTOCActiveSequenceRow* row, StateMachineID sm,
                                                          CString /*text*/) {
    if (row != nullptr) {
        CSingleLock held(&m_csMethodLock, TRUE);
        // The caller may hand back the row it got from GetActiveSeqRowForStateMC; there is nothing
        // to copy then.
        if (row != &RowSlot(sm)) {
            RowSlot(sm) = *row;
        }
    }
    return 0;
}

int CTOCActiveRunParamsHandler::GetCurrReplById(StateMachineID sm) const {
    return sm == SM_FIRST ? m_nCurrReplSM1.load() : m_nCurrReplSM2.load();
}

void CTOCActiveRunParamsHandler::SetCurrReplById(StateMachineID sm, int replicate) {
    CurrRepl(sm).store(replicate);
    Status()->SetCurRepl(replicate, sm);
}

int CTOCActiveRunParamsHandler::GetTotalReplById(StateMachineID sm) const {
    switch (sm) {
    case SM_FIRST: return m_nTotalReplSM1.load();
    case SM_SECOND: return m_nTotalReplSM2.load();
    default: return 0;
    }
}

// For an unknown machine both counters stay as they are, but the status record is still told the
// total.
void CTOCActiveRunParamsHandler::SetTotalReplById(StateMachineID sm, int total) {
    if (sm == SM_FIRST || sm == SM_SECOND) {
        TotalRepl(sm).store(total);
    }
    Status()->SetTotRepl(total, sm);
}

int CTOCActiveRunParamsHandler::GetCurrReplForSM1() const {
    return m_nCurrReplSM1.load();
}

int CTOCActiveRunParamsHandler::GetCurrReplForSM2() const {
    return m_nCurrReplSM2.load();
}

void CTOCActiveRunParamsHandler::SetCurrReplForSM1(int replicate) {
    SetCurrReplById(SM_FIRST, replicate);
}

void CTOCActiveRunParamsHandler::SetCurrReplForSM2(int replicate) {
    SetCurrReplById(SM_SECOND, replicate);
}

// The drain span in milliseconds: 1 min 30 s is 90 seconds and gives 90000. Only an empty slot
// gets the default; a blank method answers with its own span.
DWORD CTOCActiveRunParamsHandler::GetDrainTime(StateMachineID sm) {
    CSingleLock held(&m_csMethodLock, TRUE);
    const TOCMethodStruct* method = MethodSlot(sm).get();
    return method != nullptr ? static_cast<DWORD>(method->ctspDrainTm.GetTotalSeconds() * 1000) : kDefaultDrainTimeMs;
}

BOOL CTOCActiveRunParamsHandler::IsStartOfAutoGeneratedStandards(StateMachineID sm) {
    CSingleLock held(&m_csMethodLock, TRUE);
    const TOCMethodStruct* method = MethodSlot(sm).get();
    return method != nullptr && method->bIsAutoGenerated && RowSlot(sm).nStdNo == 1 ? TRUE : FALSE;
}

// The first group of tests leaves info untouched when it fails; the test of the standard number
// comes after the vial list was emptied.
int CTOCActiveRunParamsHandler::FillCalibAutoGenerationInfo(StateMachineID sm, CalibAutoGenerationInfo* info,
                                                        bool firstStandardOnly) {
    CSingleLock held(&m_csMethodLock, TRUE);
    const TOCMethodStruct* method = MethodSlot(sm).get();
    const CTOCActiveSequenceRow& row = RowSlot(sm);
    if (method == nullptr || !method->bIsAutoGenerated || row.smplType != SMPL_TYPE_STANDARD || info == nullptr) {
        return -1;
    }
    // With standard 3 and firstStandardOnly set, the caller gets -1 and an empty list; without the
    // flag the sequence handler is asked for the vials.
    info->arrVials.RemoveAll();
    if (firstStandardOnly && row.nStdNo != 1) {
        return -1;
    }
    return CActiveSeqHandler::GetInstance()->GetCalibAutoGenerationInfo(&row, info);
}

int CTOCActiveRunParamsHandler::GetCalibAutoGenerationInfo(StateMachineID sm, CalibAutoGenerationInfo* info) {
    return FillCalibAutoGenerationInfo(sm, info, true);
}

int CTOCActiveRunParamsHandler::GetAllCalibAutoGenerationInfo(StateMachineID sm, CalibAutoGenerationInfo* info) {
    return FillCalibAutoGenerationInfo(sm, info, false);
}

// An object held by several slots stays in the first of them in array order, and the later ones
// become null. If the SM1 slot and the current slot share a method, SM1 keeps it. Objects held
// once are not affected.
void CTOCActiveRunParamsHandler::SetDuplicateMethodPointersNull() {
    CSingleLock held(&m_csMethodLock, TRUE);
    MethodPtr* slots[] = {&m_pActiveMethodSM1, &m_pActiveMethodSM2, &m_pCurrCalibActiveMethod, &m_pCurrActiveMethod};
    for (std::size_t earlier = 0; earlier < std::size(slots); ++earlier) {
        if (!*slots[earlier]) {
            continue;
        }
        for (std::size_t later = earlier + 1; later < std::size(slots); ++later) {
            if (slots[later]->get() == slots[earlier]->get()) {
                slots[later]->reset();
            }
        }
    }
}
