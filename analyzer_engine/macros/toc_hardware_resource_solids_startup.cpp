// The start-up activity of a solids module that was switched off and on:
// clear its reset bit, bring it to standby, give it its purge-bag settings
// and flush the bag, on a worker thread of its own. The status poll asks
// for it every fifth poll while the reset bit stays set; only one runs at a
// time.
#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_solids_steps.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "platform/os/thread.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kMacroTimeoutLogText = 9740;
constexpr UINT kMacroTimeoutMessageText = 9741;

std::atomic<bool> g_running{false};
std::mutex g_threadLock;
platform::Thread g_thread;

void Line(LPCTSTR text) {
    HR::WriteDebugLine(CString(text));
}

} // namespace

int CTOCHardwareResource::PerformSolidsStartupActivity() {
    Line(_T("\n\tSOLIDS MODULE - PerformSolidsStartupActivity - START\n"));
    Line(_T("\n\t\t\tSOLIDS MODULE - Checking whether State Machines are idle or not\n"));
    Line(_T("\n\t\t\tSOLIDS MODULE - State Machines are idle.\n"));
    // A second request while one activity runs would clear and flush twice.
    bool idle = false;
    if (g_running.compare_exchange_strong(idle, true)) {
        std::lock_guard lock(g_threadLock);
        g_thread = platform::Thread("SolidsStartupActivityThreadProc",
                                    []() -> DWORD { return SolidsStartupActivityThreadProc(nullptr); });
        if (!g_thread.IsValid()) {
            g_running.store(false);
        }
    }
    Line(_T("\n\tSOLIDS MODULE - PerformSolidsStartupActivity - END\n"));
    return 0;
}

int CTOCHardwareResource::SolidsStartupActivityThreadProc(void* /*unused*/) {
    RunGuarded(_T("CTOCHardwareResource::ProcSolidsStartupActivity"), _T("SolidsStartupActivityThreadException"),
               [] { ProcSolidsStartupActivity(); });
    g_running.store(false);
    return 0;
}

bool CTOCHardwareResource::WaitForSolidsStartupActivity(DWORD ms) {
    platform::Thread thread;
    {
        std::lock_guard lock(g_threadLock);
        thread = g_thread;
    }
    return !thread.IsValid() || thread.Wait(ms);
}

int CTOCHardwareResource::ProcSolidsStartupActivity() {
    Line(_T("\n\tSOLIDS MODULE - ProcSolidsStartupActivity - START.\n"));
    CSolidsModule* module = CSolidsModule::GetInstance();
    CString error;
    if (module != nullptr) {
        Line(_T("\n\t\t\tSOLIDS MODULE - Clearing the reset bit.\n"));
        if (module->RunMacroCommands(solids_steps::kMacroClearReset, error) >= 0) {
            Line(_T("\n\t\t\tSOLIDS MODULE - Moving Solids Module to Standby state.\n"));
            SOLIDSGoToStandBy(error, false);
            const SolidsTimes times = ReadSolidsTimes();
            if (times.bFromBlock) {
                module->SetPurgeBagConfig(times.nFillTimeMs / 1000, times.nPurgeTimeMs / 1000, times.nPurgeCycles,
                                          error);
            } else {
                module->SetPurgeBagConfig(0, 0, 0, error);
            }
            DWORD flushMs = 0;
            GetSolidsFlushBagTime(flushMs, error);
            if (WaitTillSolidsModuleReady(flushMs, error, false) == -2) {
                error = Text(kMacroTimeoutLogText);
                CSystemErrorHandler::RaiseExtendedSystemError(error, Text(kMacroTimeoutMessageText), RUNLOG_ERROR, 0,
                                                              kSolidsMacroTimeoutBit);
            } else {
                CSystemErrorHandler::ClearExtendedSystemError(kSolidsMacroTimeoutBit);
            }
            module->RunMacroCommands(solids_steps::kMacroBagFlush, error);
        }
    }
    Line(_T("\n\tSOLIDS MODULE - ProcSolidsStartupActivity - END.\n"));
    return 0;
}
