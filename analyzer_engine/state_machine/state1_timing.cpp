// The state base's times: the estimated duration, the timer that the
// state-time updater advances (and freezes while the machine is paused),
// the waits that honour an abort request, and the state memory dump header.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/diagnostic_files.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "platform/os/clock.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/status/time_span_ext.h"

namespace {

constexpr DWORD kPollMs = 500;

// Whole minutes and the remaining whole seconds; milliseconds are dropped.
CTimeSpanExt SpanOf(DWORD ms) {
    const DWORD seconds = ms / 1000;
    return CTimeSpanExt(0, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

} // namespace

DWORD CState1::GetTotalEstimatedTime() const {
    // A state may reduce its extra time below zero; the total never wraps.
    const std::int64_t total = static_cast<std::int64_t>(m_nBaseTime.load()) + m_nMethodTime.load() +
                               m_nExtraTime.load();
    return static_cast<DWORD>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<DWORD>::max()));
}

void CState1::SetBaseTime(int ms) {
    m_nBaseTime.store(ms);
}

void CState1::SetMethodTime(int ms) {
    m_nMethodTime.store(ms);
}

void CState1::SetExtraTime(int ms) {
    m_nExtraTime.store(ms);
}

void CState1::ReduceExtraTime(int ms) {
    m_nExtraTime.fetch_sub(ms);
}

int CState1::ResetStateTimes() {
    m_dwStartTick.store(0);
    m_nPausedTime.store(0);
    m_dwElapsedTime.store(0);
    m_bTimerRunning.store(false);
    return 0;
}

int CState1::BeginStateTimer() {
    m_bTimerRunning.store(true);
    return IsAbortRequested() ? -1 : 0;
}

int CState1::UpdateStateTime(DWORD now) {
    const StateMachineID id = MachineID();
    if (m_bTimerRunning.load() && m_pStateMachine != nullptr) {
        const int runStatus = m_pStateMachine->GetRunStatus();
        DWORD start = m_dwStartTick.load();
        if ((runStatus == SM_RUNNING || runStatus == SM_ABORTING) && start != 0) {
            // Fold the time spent paused into the start tick; a reset by the
            // machine's thread meanwhile wins over this update.
            const DWORD moved = start + static_cast<DWORD>(m_nPausedTime.load());
            if (m_dwStartTick.compare_exchange_strong(start, moved)) {
                m_nPausedTime.store(0);
                m_dwElapsedTime.store(std::min<DWORD>(now - moved, GetTotalEstimatedTime()));
            }
        } else if (runStatus == SM_PAUSED && start != 0) {
            // Keeps now - start - paused equal to the elapsed time, so the
            // elapsed time stands still while paused.
            m_nPausedTime.store(static_cast<int>(now - m_dwElapsedTime.load() - start));
        }
    }
    PublishStateTimes(id, GetTotalEstimatedTime(), m_dwElapsedTime.load());
    return 0;
}

void CState1::PublishStateTimes(StateMachineID id, DWORD total, DWORD elapsed) const {
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetTotTmForSt(SpanOf(total), id);
    status->SetTmRemainingForSt(SpanOf(elapsed), id);
}

int CState1::WaitForStateTimeToElapse() {
    bool waited = false;
    while (!IsStateTimeElapsed()) {
        platform::Clock::Sleep(kPollMs);
        waited = true;
    }
    const DWORD start = m_dwStartTick.load();
    if (state_wait_record::Keeping() && start != 0) {
        // The state lasts its estimated time from the timer's start however
        // quickly its work is done, and until the updater has seen that time
        // pass once the work was quicker.
        const DWORD ms = waited ? platform::Clock::GetTickCount() - start : GetTotalEstimatedTime();
        if (ms > 0) {
            state_wait_record::Note({start, ms, static_cast<int>(MachineID()), static_cast<int>(GetStateID()),
                                     state_wait_record::Kind::kStateTime});
        }
    }
    return 0;
}

bool CState1::IsStateTimeElapsed() {
    return m_dwElapsedTime.load() >= GetTotalEstimatedTime() || IsAbortRequested();
}

int CState1::WaitWithAbortCheck(DWORD ms) {
    const DWORD begin = platform::Clock::GetTickCount();
    state_wait_record::Note({begin, ms, static_cast<int>(MachineID()), static_cast<int>(GetStateID())});
    for (DWORD waited = 0; waited < ms; waited = platform::Clock::GetTickCount() - begin) {
        if (IsAbortRequested()) {
            return -1;
        }
        // The last sleep ends with the wait, not up to a poll later.
        platform::Clock::Sleep(std::min(kPollMs, ms - waited));
    }
    return 0;
}

int CState1::WriteStateMemDumpHeader() {
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    if (!settings->UseStateMemoryUsageLog) {
        return 1;
    }
    const std::string path = CFilePath::GetStateMemDumpFilePath().ToUtf8();
    switch (diagnostic_files::Inspect(path)) {
    case diagnostic_files::PathKind::Folder:
        settings->UseStateMemoryUsageLog = false;
        return -2;
    case diagnostic_files::PathKind::ReadOnlyFile:
        settings->UseStateMemoryUsageLog = false;
        return -3;
    default:
        break;
    }
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    const CString rule(_T("================================================\n"));
    CString started;
    started.Format(_T("DEVICE STARTED AT : [%d%02d%d] %02d:%02d\n"), static_cast<int>(now.wYear),
                   static_cast<int>(now.wMonth), static_cast<int>(now.wDay), static_cast<int>(now.wHour),
                   static_cast<int>(now.wMinute));
    if (!diagnostic_files::CreateEmpty(path)) {
        return -1;
    }
    diagnostic_files::Append(path, (rule + started + rule).ToUtf8(), false);
    return 0;
}
