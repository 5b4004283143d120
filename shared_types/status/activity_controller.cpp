/*
 * Holds the running activities as bits of one 64-bit mask, normally in the shared instance that
 * GetInstance hands out. SetActivity and CanPerformOperation both ask RefuseIfBlocked, which
 * intersects the activity's blockers with that mask and, on a match, has GetActivityList name them
 * for the refusal text. A caller that got 0 from SetActivity clears its bit later with
 * ResetActivity. These calls nest while holding m_lock, so that lock must be re-entrant on one
 * thread.
 */
#include "shared_types/status/activity_controller.h"

#include <mutex>

namespace {

std::mutex g_instanceLock;
CActivityController* g_instance = nullptr;

} // namespace

CActivityController::CActivityController() = default;

CActivityController::CActivityController(const CActivityController& other) {
    *this = other;
}

CActivityController& CActivityController::operator=(const CActivityController& other) {
    if (this == &other) {
        return *this;
    }
    // Going through a local means the two objects' locks are never held together, so a = b on one
    // thread and b = a on another cannot deadlock. The local must be default-constructed, because
    // the copy constructor calls this operator.
    CActivityController copy;
    {
        CSingleLock lock(&other.m_lock, TRUE);
        copy.m_ullActivityMask = other.m_ullActivityMask;
        copy.m_eActiveAutoSampler = other.m_eActiveAutoSampler;
        copy.m_nAttachPrinter = other.m_nAttachPrinter;
        copy.m_nWithCRDSModule = other.m_nWithCRDSModule;
        for (int activity = 0; activity < kActivityCount; ++activity) {
            copy.m_astrActivityName[activity] = other.m_astrActivityName[activity];
        }
    }
    CSingleLock lock(&m_lock, TRUE);
    m_ullActivityMask = copy.m_ullActivityMask;
    m_eActiveAutoSampler = copy.m_eActiveAutoSampler;
    m_nAttachPrinter = copy.m_nAttachPrinter;
    m_nWithCRDSModule = copy.m_nWithCRDSModule;
    for (int activity = 0; activity < kActivityCount; ++activity) {
        m_astrActivityName[activity] = std::move(copy.m_astrActivityName[activity]);
    }
    return *this;
}

CActivityController::~CActivityController() = default;

CActivityController* CActivityController::GetInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new CActivityController;
        g_instance->LoadActivityName();
        g_instance->ResetAllFlag();
    }
    return g_instance;
}

// A later GetInstance builds a new controller with an empty mask, SI_NONE, no printer and no CRDS
// module.
void CActivityController::Release() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

int CActivityController::SetActivity(ACTIVITY_MASK activity, CString& message) {
    // Check and set are one step, so two conflicting activities cannot both start.
    CSingleLock lock(&m_lock, TRUE);
    if (RefuseIfBlocked(activity, message) != 0) {
        return -1;
    }
    m_ullActivityMask |= GetBitMask(activity);
    return 0;
}

int CActivityController::ResetActivity(ACTIVITY_MASK activity, CString& /*message*/) {
    CSingleLock lock(&m_lock, TRUE);
    // Starts are not counted: activity 20 has no blockers, so it can be set twice, and one reset
    // then clears it for both callers.
    m_ullActivityMask &= ~GetBitMask(activity);
    return 0;
}

int CActivityController::ResetAllFlag() {
    SetActivityMask(0);
    return 0;
}

int CActivityController::IsExecutingActivity(ACTIVITY_MASK activity) const {
    return (GetActivityMask() & GetBitMask(activity)) != 0 ? 1 : 0;
}

int CActivityController::CanPerformOperation(ACTIVITY_MASK activity, CString& message) const {
    return RefuseIfBlocked(activity, message);
}

ULONGLONG CActivityController::GetActivityMask() const {
    CSingleLock lock(&m_lock, TRUE);
    return m_ullActivityMask;
}

void CActivityController::SetActivityMask(ULONGLONG mask) {
    CSingleLock lock(&m_lock, TRUE);
    m_ullActivityMask = mask;
}

void CActivityController::SetActiveAutoSampler(SampleIntro autoSampler) {
    CSingleLock lock(&m_lock, TRUE);
    m_eActiveAutoSampler = autoSampler;
}

void CActivityController::SetAttachPrinterFlag(int attached) {
    CSingleLock lock(&m_lock, TRUE);
    m_nAttachPrinter = attached;
}

// The rules test this flag for exactly 1, while any nonzero printer flag counts as attached.
void CActivityController::SetWithCRDSModule(int withCRDS) {
    CSingleLock lock(&m_lock, TRUE);
    m_nWithCRDSModule = withCRDS;
}

int CActivityController::GetActivityList(ULONGLONG mask, CString& list) const {
    CSingleLock lock(&m_lock, TRUE);
    int appended = 0;
    for (int activity = 0; activity < kActivityCount; ++activity) {
        // The 1ULL matters: activities run up to 60, too far for an int shift. Mask 5 lists
        // activities 0 and 2.
        if ((mask & (1ULL << activity)) != 0) {
            list += _T("   ");
            list += m_astrActivityName[activity];
            list += _T("\n");
            ++appended;
        }
    }
    return appended > 0 ? 0 : -1;
}
