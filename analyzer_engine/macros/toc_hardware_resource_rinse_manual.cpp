// A drain followed by the chamber's rinse for the detection states, and the
// operator's rinse on a thread of its own.
#include <cmath>
#include <limits>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "platform/os/thread.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"

namespace {

constexpr LPCTSTR kMacroFamily = _T("\n\t\t MACRO");
constexpr LPCTSTR kRinseProcName = _T("CTOCHardwareResource::ChamberRinseThreadProc");
constexpr LPCTSTR kRinseFileBase = _T("ChamberRinseThreadException");
// Ten minutes, the limit handed to the syringe wait that follows a chase.
constexpr DWORD kSyringeWaitMs = 600000;
// Windows CE priority 3: normal.
constexpr int kRinseThreadPriority = 3;
// The activity the command interface sets for the operator's rinse.
constexpr int kManualRinseActivity = 45;

// The first negative of two results, else 0.
int FirstFailure(int first, int second) {
    // Results of -3 and -5 give -3, while 2 and 4 give 0, so a positive result never gets through
    // as a value.
    return first < 0 ? first : second < 0 ? second : 0;
}

// The operator's rinse volume in uL; 0 (refused by the rinse) when the
// setting is no usable number.
int ManualRinseMicrolitres() {
    const double millilitres = CTOCQ750IniConfig::GetInstance()->ManualRinseVolume;
    const double microlitres = millilitres * 1000.0;
    // The range is tested before the cast because converting a NaN, an infinity or a number beyond
    // the int range to int is undefined. A setting of 2.5 mL passes as 2500 uL.
    if (!std::isfinite(microlitres) || microlitres <= 0.0 ||
        microlitres > static_cast<double>(std::numeric_limits<int>::max())) {
        return 0;
    }
    // The cast drops the fraction, so 0.0005 mL, which is 0.5 uL, also ends as 0.
    return static_cast<int>(microlitres);
}

// The end of the operator's rinse, however its thread ends.
void EndManualRinse() {
    CTOCHardwareResource::GetStatusStruct()->SetManualRinseStatus(0);
    CString ignored;
    CCoreInterface::ResetActivityToController(kManualRinseActivity, ignored);
}

} // namespace

// Runs the drain and then the rinse even when an earlier step failed, and reports the first
// negative result of backfill, drain and rinse in that order. A chamber of 0 is refused before
// anything moves.
int CTOCHardwareResource::DrainAndRinseChamber(CStateMachine1* machine, int chamber, bool chase, int extraDrainMs,
                                               int rinses, int rinseMicrolitres, bool abortable) {
    WriteMacroMarker(kMacroFamily, _T("DrainAndRinseChamber"), _T("BEGINS"));
    if (chamber == 0) {
        return -1;
    }
    CString scratch;
    const int readied = ReadyAndBackfillSyringe(1, scratch);
    // A negative time would turn into a huge unsigned one, so the drain gets 0 instead.
    const UINT extra = static_cast<UINT>(extraDrainMs < 0 ? 0 : extraDrainMs);
    // The syringe is readied in a statement of its own, so it is finished before the drain starts.
    int result = FirstFailure(readied, ChamberDrainProc(chamber, chase, extra, false, abortable));
    if (chase) {
        WaitTillSyringeReady(kSyringeWaitMs, CString());
    }
    if (rinses > 0) {
        // Without a state machine the rinse runs under id 0, as the operator's rinse does.
        const int id = machine != nullptr ? static_cast<int>(machine->GetStateMachineID()) : 0;
        int rinsed = 0;
        if (chamber == 1) {
            rinsed = C1Rinse(rinses, rinseMicrolitres, extraDrainMs, id, scratch);
        } else if (chamber == 2) {
            rinsed = C2Rinse(rinses, rinseMicrolitres, extraDrainMs, id, scratch);
        } else if (chamber == kBothChambers) {
            rinsed = C1C2Rinse(rinses, rinseMicrolitres, extraDrainMs, id, scratch);
        }
        result = FirstFailure(result, rinsed);
    }
    WriteMacroMarker(kMacroFamily, _T("DrainAndRinseChamber"), _T("ENDS"));
    return result;
}

// Returns once the thread is released, without waiting for the rinse: 0 means started, not rinsed.
// The request passes to the thread, which deletes it.
int CTOCHardwareResource::ScheduleChamberRinse(int chamber, int extraDrainMs) {
    auto* request = new ChamberDrainRequest;
    request->nRinseChamber = chamber;
    request->nRinses = 1;
    request->nRinseVolume = ManualRinseMicrolitres();
    request->nExtraDrainMs = extraDrainMs;
    const bool first = chamber == 1;
    WriteDebugLine(CString(first ? _T("Requesting to Start Chamber1 Rinse ...\n")
                                 : _T("Requesting to Start Chamber2 Rinse ...\n")));
    platform::Thread thread(
        "ChamberRinseThreadProc", [request]() -> DWORD { return ChamberRinseThreadProc(request); },
        platform::ThreadStart::Suspended, kRinseThreadPriority);
    // No thread will take the request over, so it is freed here and the caller gets -2.
    if (!thread.IsValid()) {
        delete request;
        WriteDebugLine(CString(first ? _T("[ERROR] Failed to Start Chamber1 Rinse Thread ...\n")
                                     : _T("[ERROR] Failed to Start Chamber2 Rinse Thread ...\n")));
        return -2;
    }
    WriteDebugLine(CString(first ? _T("Chamber1 Rinse successfully scheduled...\n")
                                 : _T("Chamber2 Rinse successfully scheduled...\n")));
    // The thread was created suspended, so the success line is logged before the rinse can write
    // its own lines.
    thread.Resume();
    return 0;
}

int CTOCHardwareResource::ChamberRinseThreadProc(void* argument) {
    auto* request = static_cast<ChamberDrainRequest*>(argument);
    bool ended = false;
    // The guard keeps an exception inside the thread procedure, so the code below still runs and
    // the request is freed.
    RunGuarded(kRinseProcName, kRinseFileBase, [&] {
        CallRinseThreadProc1(request);
        // Reached only when the rinse came back normally, in which case it has already called
        // EndManualRinse itself.
        ended = true;
    });
    // A rinse that threw still gives the operator the rinse back.
    if (!ended) {
        EndManualRinse();
    }
    delete request;
    return 0;
}

// The results of the rinse are dropped, so a refused or failed rinse also ends the operator's
// activity normally. A null request skips the rinse but still ends the activity.
int CTOCHardwareResource::CallRinseThreadProc1(ChamberDrainRequest* request) {
    CString line;
    line.Format(_T("[THREAD] CTOCHardwareResource::CallRinseThreadProc1\t{ThreadID - [%08x]}\n"),
                platform::CurrentThreadId());
    WriteDebugLine(line);
    if (request != nullptr) {
        CString scratch;
        // Any chamber number other than 1 is rinsed as chamber 2, matching the log lines of
        // ScheduleChamberRinse.
        if (request->nRinseChamber == 1) {
            C1Rinse(request->nRinses, request->nRinseVolume, request->nExtraDrainMs, 0, scratch);
        } else {
            C2Rinse(request->nRinses, request->nRinseVolume, request->nExtraDrainMs, 0, scratch);
        }
    }
    EndManualRinse();
    return 0;
}

void CTOCHardwareResource::LogChamberRinseThreadException() {
    CCoreInterface::LogExceptionFileGenerate(CString(kRinseProcName), CString(kRinseFileBase), 0, 0, 0);
}
