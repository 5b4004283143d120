// The building blocks of the solids-module macros: the settings they keep
// a copy of, the waits on the module's busy bits and furnace, the loader
// move, and the two ways of flushing the sample bag (step by step from here,
// or by the module's own firmware macro).
#include <atomic>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_solids_steps.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/clock.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;

constexpr DWORD kPollMs = 1000;
constexpr DWORD kNoBlockFlushMs = 30000;
// Added to the worked-out flush time, so that a flush somewhat slower than its settings is not
// taken for a timeout.
constexpr int kFlushMarginSeconds = 300;
// Allowed on both sides of the target, ends included: a target of 900 accepts 880 to 920.
constexpr int kFurnaceWindowC = 20;
constexpr DWORD kDepressurizeMs = 2000;

constexpr UINT kHardwareStatusText = 4071;
constexpr UINT kSqueezeFailedText = 4072;
constexpr UINT kFillFailedText = 4073;
constexpr UINT kDepressurizeFailedText = 4074;
constexpr UINT kFurnaceTimeoutText = 4099;
constexpr UINT kLoaderTimeoutText = 4100;

// The last settings read; they serve while the block is missing.
std::atomic<int> ms_nSolidsStandbyTemp{0};
std::atomic<int> ms_nSolidsFillTimeMs{0};
std::atomic<int> ms_nSolidsPurgeTimeMs{0};
std::atomic<int> ms_nSolidsPurgeCycles{0};

struct ErrorTexts {
    UINT runLog;
    UINT message;
};

// kSolidsFurnaceSetBit has no case of its own, so a step reported with it gets the default pair.
ErrorTexts TextsOf(DWORD bit) {
    switch (bit) {
    case HR::kSolidsLoaderTimeoutBit:
        return {4110, 4111};
    case HR::kSolidsFurnaceTimeoutBit:
        return {4104, 4105};
    case HR::kSolidsMacroTimeoutBit:
        return {4106, 4107};
    case HR::kSolidsOutputsBit:
        return {4108, 4109};
    case HR::kSolidsLoaderCommandBit:
        return {4112, 4113};
    case HR::kSolidsMacroCommandBit:
        return {4114, 4115};
    default:
        return {4124, 4125};
    }
}

// Zero, negative and too long durations give 0, that is no hold. The bound keeps the product
// inside an int: 2147482 s becomes 2147482000 ms.
int ToMs(LONGLONG seconds) {
    return seconds > 0 && seconds < 2147483 ? static_cast<int>(seconds * 1000) : 0;
}

// The shared loop of the busy-bit waits: `busy` says whether the move state
// still means waiting.
template <class Busy, class Sleep>
int WaitOnMoveState(DWORD timeoutMs, CString& error, bool abortable, UINT readFailedText, Busy busy,
                    Sleep sleep) {
    // Gives 0 when the state is no longer busy, -1 for a missing module or a failed read, and -2
    // on timeout. An abort also gives 0, so callers must ask IsSystemAbort before they take 0 for
    // success.
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        return -1;
    }
    const DWORD start = platform::Clock::GetTickCount();
    int state = 0;
    if (module->GetLoaderMoveState(state) < 0) {
        error += HR::Text(readFailedText);
        return -1;
    }
    while (busy(state)) {
        // Checked only after a read that still says busy, so a move that ends just at the limit
        // counts as finished.
        if (platform::Clock::GetTickCount() - start >= timeoutMs) {
            return -2;
        }
        if (abortable && HR::IsSystemAbort()) {
            return 0;
        }
        sleep();
        if (module->GetLoaderMoveState(state) < 0) {
            error += HR::Text(readFailedText);
            return -1;
        }
    }
    return 0;
}

// A flush step: outputs set, then held; the step's text is appended when
// the write fails, and an abort seen after the write skips the hold.
int HoldAfter(int written, DWORD holdMs, UINT failedText, CString& error) {
    if (written < 0) {
        error += HR::Text(failedText);
        return written;
    }
    if (HR::IsSystemAbort()) {
        return 0;
    }
    HR::SleepUnlessAborted(holdMs, kPollMs);
    return 0;
}

} // namespace

namespace solids_steps {

// Callers give 0 or 1 per output, or -1 where the step does not set it; the seventh value is fixed
// at -1. A missing module fails without touching the error text.
int SetOutputs(CString& error, int o1, int o2, int o3, int o4, int o5, int o6) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        return -1;
    }
    return module->SetIOCommand(error, o1, o2, o3, o4, o5, o6, -1);
}

DWORD LoaderTimeoutMs() {
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    return ini != nullptr ? static_cast<DWORD>(ini->SolidLoaderTimeout) * 1000 : 30000;
}

// The macros return early on an abort without their ENDS marker, so BEGINS alone in the trace
// points to an abort.
void Marker(LPCTSTR name, LPCTSTR word) {
    HR::WriteMacroMarker(_T("\n\tSOLIDS MODULE MACRO"), name, word);
}

} // namespace solids_steps

using namespace solids_steps;

// Refreshes the kept copies when the settings block is there, then answers from the copies in both
// cases. bFromBlock tells callers whether the values are current or left from an earlier read,
// which before the first successful read means zeros.
CTOCHardwareResource::SolidsTimes CTOCHardwareResource::ReadSolidsTimes() {
    CString ignored;
    const auto* block = dynamic_cast<const CTOCCnfgSolids*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolids, ignored));
    if (block != nullptr) {
        ms_nSolidsStandbyTemp.store(block->nStandbyTemp);
        ms_nSolidsFillTimeMs.store(ToMs(block->ctsFlushFillTime.GetTotalSeconds()));
        ms_nSolidsPurgeTimeMs.store(ToMs(block->ctsFlushSqueezeTime.GetTotalSeconds()));
        ms_nSolidsPurgeCycles.store(block->nFlushCycles);
    }
    SolidsTimes times;
    times.nStandbyTemp = ms_nSolidsStandbyTemp.load();
    times.nFillTimeMs = ms_nSolidsFillTimeMs.load();
    times.nPurgeTimeMs = ms_nSolidsPurgeTimeMs.load();
    times.nPurgeCycles = ms_nSolidsPurgeCycles.load();
    times.bFromBlock = block != nullptr;
    return times;
}

// The time limit SolidsPrepSample sets for a bag flush, not a measured time. Without the block it
// is a fixed 30 seconds, even if copies of older settings exist.
int CTOCHardwareResource::GetSolidsFlushBagTime(DWORD& ms, CString& /*error*/) {
    const SolidsTimes times = ReadSolidsTimes();
    if (!times.bFromBlock) {
        ms = kNoBlockFlushMs;
        return 0;
    }
    const long long purge = times.nPurgeTimeMs / 1000;
    const long long fill = times.nFillTimeMs / 1000;
    const long long cycles = times.nPurgeCycles < 0 ? 0 : times.nPurgeCycles;
    // One squeeze and fill per cycle, one closing squeeze, then the margin. With 10 s purge, 20 s
    // fill and 3 cycles: 10 + 3 * 30 + 300 = 400 s, so 400000 ms.
    const long long total = (purge + cycles * (purge + fill) + kFlushMarginSeconds) * 1000;
    ms = static_cast<DWORD>(total > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : total);
    return 0;
}

// Waits only while the state is 1, so a module in state 2 does not hold it up. The sleep is a
// plain one: an abort is seen at the next poll.
int CTOCHardwareResource::WaitTillSolidsLoaderStopped(DWORD timeoutMs, CString& error, bool abortable) {
    return WaitOnMoveState(timeoutMs, error, abortable, kLoaderTimeoutText, [](int state) { return state == 1; },
                           [] { platform::Clock::Sleep(kPollMs); });
}

// Waits only while the state is 2, which the macros use to see a bag flush to its end.
int CTOCHardwareResource::WaitTillSolidsModuleReady(DWORD timeoutMs, CString& error, bool abortable) {
    return WaitOnMoveState(timeoutMs, error, abortable, kHardwareStatusText, [](int state) { return state == 2; },
                           [] { platform::Clock::Sleep(kPollMs); });
}

int CTOCHardwareResource::WaitTillSolidsModuleIdle(DWORD timeoutMs, CString& error) {
    return WaitOnMoveState(timeoutMs, error, true, kHardwareStatusText,
                           [](int state) { return state == 1 || state == 2; },
                           [] { SleepUnlessAborted(kPollMs, kPollMs); });
}

// Returns 0 inside the window or on an abort, -1 without a module, -2 on timeout. A furnace that
// is too hot is waited for as well, until it has cooled into the window.
int CTOCHardwareResource::WaitTillSolidsFurnaceTemp(int targetC, CString& error) {
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    const DWORD timeoutMs = ini != nullptr ? static_cast<DWORD>(ini->SolidFurnaceTimeout) * 1000 : 600000;
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        error = Text(kFurnaceTimeoutText);
        return -1;
    }
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        // The status poll refreshes the cached reading once a second.
        SolidsModuleInfo info;
        module->GetCachedModuleInfo(info);
        const int temperature = info.wTCTemp;
        if (temperature >= targetC - kFurnaceWindowC && temperature <= targetC + kFurnaceWindowC) {
            return 0;
        }
        if (platform::Clock::GetTickCount() - start >= timeoutMs) {
            error = Text(kFurnaceTimeoutText);
            return -2;
        }
        if (IsSystemAbort()) {
            return 0;
        }
        SleepUnlessAborted(kPollMs, kPollMs);
    }
}

// Pairs raising and clearing: a step that works again removes the error it raised earlier. A
// failure replaces the text in error with its own, so details gathered before are dropped.
void CTOCHardwareResource::ReportSolidsStep(bool failed, DWORD bit, CString& error) {
    if (!failed) {
        CSystemErrorHandler::ClearExtendedSystemError(bit);
        return;
    }
    const ErrorTexts texts = TextsOf(bit);
    error = Text(texts.runLog);
    CSystemErrorHandler::RaiseExtendedSystemError(error, Text(texts.message), RUNLOG_ERROR, 0, bit);
}

// Lets a running move end, sends the command, then waits for the new move. The return value is
// that of the last wait; a refused command shows through its error bit.
int CTOCHardwareResource::SOLIDSMoveLoader(int command, CString& error) {
    Marker(_T("SOLIDSMoveLoader"), _T("BEGINS"));
    const DWORD timeoutMs = LoaderTimeoutMs();
    int result = WaitTillSolidsLoaderStopped(timeoutMs, error, true);
    ReportSolidsStep(result == -2, kSolidsLoaderTimeoutBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Commands outside the known range are not sent, though both waits still run.
    if (command >= 0 && command <= kLoaderReactor) {
        CSolidsModule* module = CSolidsModule::GetInstance();
        const int written = module != nullptr ? module->SetLoaderCommand(command, error) : -1;
        ReportSolidsStep(written < 0, kSolidsLoaderCommandBit, error);
    }
    if (IsSystemAbort()) {
        return 0;
    }
    result = WaitTillSolidsLoaderStopped(timeoutMs, error, true);
    ReportSolidsStep(result == -2, kSolidsLoaderTimeoutBit, error);
    Marker(_T("SOLIDSMoveLoader"), _T("ENDS"));
    return result;
}

int CTOCHardwareResource::SolidsSqueezeBag(CString& error) {
    if (IsSystemAbort()) {
        return 0;
    }
    const SolidsTimes times = ReadSolidsTimes();
    // Only the second write decides: the first merely closes valve 3 early.
    SetOutputs(error, -1, -1, 1, -1, -1, -1);
    SleepUnlessAborted(kPollMs, kPollMs);
    if (IsSystemAbort()) {
        return 0;
    }
    // The third output is passed as -1 because the first write has already set it.
    return HoldAfter(SetOutputs(error, 0, 0, -1, 1, 1, 0), static_cast<DWORD>(times.nPurgeTimeMs),
                     kSqueezeFailedText, error);
}

int CTOCHardwareResource::SolidsFillBag(CString& error) {
    if (IsSystemAbort()) {
        return 0;
    }
    const SolidsTimes times = ReadSolidsTimes();
    return HoldAfter(SetOutputs(error, 0, 1, 0, 0, 1, 0), static_cast<DWORD>(times.nFillTimeMs), kFillFailedText,
                     error);
}

int CTOCHardwareResource::SolidsDepressurizeAccumulator(CString& error) {
    if (IsSystemAbort()) {
        return 0;
    }
    // Leaves only output 5 on, the same pattern standby sets, so a finished flush ends in that
    // resting state.
    return HoldAfter(SetOutputs(error, 0, 0, 0, 0, 1, 0), kDepressurizeMs, kDepressurizeFailedText, error);
}

// Two cycles run as squeeze, fill, squeeze, fill, squeeze, depressurize; with no cycles only the
// last two steps remain.
int CTOCHardwareResource::SOLIDSFlushBag(CString& error) {
    Marker(_T("SOLIDSFlushBag"), _T("BEGINS"));
    const int cycles = ReadSolidsTimes().nPurgeCycles;
    int result = 0;
    for (int cycle = 0; cycle < cycles && result >= 0; ++cycle) {
        result = SolidsSqueezeBag(error);
        if (result < 0) {
            break;
        }
        if (IsSystemAbort()) {
            return 0;
        }
        // A failed fill ends the loop through its condition and also skips the closing steps.
        result = SolidsFillBag(error);
        if (IsSystemAbort()) {
            return 0;
        }
    }
    if (result >= 0) {
        result = SolidsSqueezeBag(error);
        if (IsSystemAbort()) {
            return 0;
        }
        if (result >= 0) {
            result = SolidsDepressurizeAccumulator(error);
        }
    }
    if (result < 0) {
        WriteDebugLine(_T("\n\tSOLIDS MODULE MACRO - SOLIDSFlushBag - ERROR :\n\t") + error);
    }
    Marker(_T("SOLIDSFlushBag"), _T("ENDS"));
    return result;
}

int CTOCHardwareResource::SolidsFlushBagFW(CString& error) {
    Marker(_T("SolidsFlushBagFW"), _T("BEGINS"));
    CSolidsModule* module = CSolidsModule::GetInstance();
    // Only starts the flush inside the module; whoever needs it finished must wait with
    // WaitTillSolidsModuleReady.
    const int result = module != nullptr ? module->RunMacroCommands(kMacroBagFlush, error) : -1;
    ReportSolidsStep(result < 0, kSolidsMacroCommandBit, error);
    Marker(_T("SolidsFlushBagFW"), _T("ENDS"));
    return result;
}
