// The frame of the CRDS states.
#include "analyzer_engine/states/crds_state.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace {

CString Quoted(const char* format, const CString& name) {
    CString text;
    text.Format(CString(format).GetString(), name.GetString());
    return text;
}

} // namespace

int CCRDSState::Prepare() {
    ShowPreparing();
    SetDetailedStateMessage(Quoted("Initializing for \"%s\"", RunningText()));
    SetAbortCheck(true);
    return IsAbortRequested() ? -1 : 0;
}

void CCRDSState::BeginVisit() {
    ShowRunning();
    const CString detail = Quoted("Performing \"%s\"", RunningText());
    SetDetailedStateMessage(detail);
    Log(detail);
    m_startTick = platform::Clock::GetTickCount();
}

void CCRDSState::EndVisit() {
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFF00 and an
    // end of 0x100 give 512 ms.
    const DWORD elapsed = platform::Clock::GetTickCount() - m_startTick;
    const DWORD estimate = GetTotalEstimatedTime();
    // A visit that overran gives nothing back. With an estimate of 60000 ms and 42000 ms used,
    // 18000 ms are returned; the cap keeps the value within int.
    if (estimate > elapsed) {
        ReduceExtraTime(static_cast<int>(std::min<DWORD>(estimate - elapsed, 0x7FFFFFFF)));
    }
}
