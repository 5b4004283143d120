// What every macro shares: the abort bytes, the debug-log markers, texts and
// system errors, the abortable sleep and the guard of the macro threads.
#include <algorithm>
#include <exception>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr LPCTSTR kSyringeFamily = _T("\n\tSYRINGE MACRO");
constexpr DWORD kSmallestSleepStepMs = 50;

} // namespace

bool CTOCHardwareResource::IsSystemAbort() {
    return RunFlags::systemAbort.load();
}

bool CTOCHardwareResource::IsAbortInProgress() {
    return RunFlags::abortProcessingStarted.load();
}

void CTOCHardwareResource::WriteDebugLine(const CString& text) {
    // The core installs the debug log as the writer; tests install their own.
    TOCGenUtil::WriteToDebugFile(text);
}

void CTOCHardwareResource::WriteMacroMarker(LPCTSTR family, LPCTSTR name, LPCTSTR word) {
    CString line;
    line.Format(_T("%s - %s - %s\n"), CString(family), CString(name), CString(word));
    WriteDebugLine(line);
}

void CTOCHardwareResource::WriteSyringeMacroBegins(LPCTSTR name) {
    WriteMacroMarker(kSyringeFamily, name, _T("BEGINS"));
}

void CTOCHardwareResource::WriteSyringeMacroEnds(LPCTSTR name) {
    WriteMacroMarker(kSyringeFamily, name, _T("ENDS"));
}

CString CTOCHardwareResource::Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

int CTOCHardwareResource::RaiseMacroSystemError(const CString& runLogText, const CString& statusText, DWORD bit) {
    return CSystemErrorHandler::RaiseSystemError(runLogText, statusText, RUNLOG_ERROR, 1, bit);
}

void CTOCHardwareResource::ClearMacroSystemError(DWORD bit) {
    CSystemErrorHandler::ClearSystemError(bit);
}

int CTOCHardwareResource::SleepUnlessAborted(DWORD ms, DWORD step) {
    const DWORD slice = step < kSmallestSleepStepMs ? kSmallestSleepStepMs : step;
    const DWORD start = platform::Clock::GetTickCount();
    state_wait_record::Note({start, ms, 0, 0});
    for (DWORD slept = 0; slept < ms && !IsSystemAbort(); slept = platform::Clock::GetTickCount() - start) {
        // The last slice ends with the wait, not up to a slice later.
        platform::Clock::Sleep(std::min(slice, ms - slept));
    }
    return 0;
}

void CTOCHardwareResource::RunGuarded(LPCTSTR procName, LPCTSTR fileBase, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        // The file is the whole report; the thread then ends normally.
        try {
            CCoreInterface::LogExceptionFileGenerate(CString(procName), CString(fileBase), 0, 0, 0);
        } catch (...) {
        }
    }
}

void CTOCHardwareResource::AddPersulfateChamber(int port) {
    const int chamber = port == kPortChamber1 ? 1 : port == kPortChamber2 ? 2 : 0;
    if (chamber == 0) {
        return;
    }
    int held = ms_nPersulfateInjectedChambers.load();
    while (held >= 0 && held <= 3 && !ms_nPersulfateInjectedChambers.compare_exchange_weak(held, held | chamber)) {
    }
}
