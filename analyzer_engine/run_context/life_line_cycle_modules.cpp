// The five-cycle block of the status poll: the solids module, the Solids-EFC
// module and the CRDS analyser, with the warning the status screen shows
// while one of them fails; and the maintenance screens' requests for the
// full Solids-EFC status.
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/core_util_crds.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/crds_commands.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// The values 0x100 and 0x40000 also occur in life_line_cycle.cpp, where they go through
// RaiseSystemError. The bits here go through the extended calls, so a bit must be raised and
// cleared with the same pair of calls.
constexpr DWORD kSolidsModuleBit = 0x80;
constexpr DWORD kSolidsPowerCycleBit = 0x100;
constexpr DWORD kSolidsEFCBit = 0x10000;
constexpr DWORD kCRDSBit = 0x20000;
constexpr DWORD kCRDSNotStableBit = 0x40000;
constexpr WORD kPowerCycledStatus = 0x40;

// Tested against nCRDSStatus in PollCRDS; seeing it set ends the wait for stabilisation.
constexpr int kPressureStable = 0x80;

void Trace(const CString& text) {
    TOCGenUtil::WriteToDebugFile(text);
}

// Only the states 1 and 2 count here, whereas the heater checks of the poll cycle take any nonzero
// state as running.
bool MachineRunningOrPaused() {
    const int running = CStateMachineController1::IsStateMachineRunning();
    return running == 1 || running == 2;
}

void ShowWarning(CTOCStatusStruct& status, const CString& detail) {
    status.SetStatusMsg(_T("Warning..."), MSG_TYPE_TEXT);
    status.SetDtldStatusMsg(detail);
    status.SetFlashWarning(1);
}

// The flash flag marks a status text set by ShowWarning. With the flag at 0 the text is left
// alone, so an ordinary status message is not wiped by a poll that finds nothing wrong.
void ClearWarning(CTOCStatusStruct& status) {
    if (status.GetFlashWarning() == 1) {
        status.SetStatusMsg(CString(), MSG_TYPE_TEXT);
        status.SetFlashWarning(0);
    }
}

// Raises the bit with the message as the error text and shows the warning.
void RaiseModuleWarning(CTOCStatusStruct& status, CString& error, const CString& message,
                        const CString& detail, RunLogType type, DWORD bit) {
    error = message;
    CSystemErrorHandler::RaiseExtendedSystemError(message, detail, type, 0, bit);
    ShowWarning(status, detail);
}

// Which of the two devices answered a refresh.
struct RingdownRefresh {
    bool efcAnswered = false;
    bool crdsAnswered = false;
};

// Asks both devices in turn and reports each answer separately, so a silent EFC module does not
// keep the CRDS from being read. The record is written only from a successful read. If both fail,
// error ends up with the CRDS text.
RingdownRefresh RefreshRingdown(CTOCStatusStruct& status, CString& error, int maskOnly) {
    RingdownRefresh refresh;
    CRingdownDevice& efc = *CRingdownDevice::GetInstance();
    if (maskOnly != 0) {
        RingdownDeviceStatusMask mask;
        // A flag that the read does not fill stays at -1 instead of holding a random value.
        for (int& flag : mask.anStatusBit) {
            flag = -1;
        }
        if (efc.GetDeviceStatusMask(mask, error) == 0) {
            RingdownUIStatusStruct ui;
            // The stored structure is fetched first and only its mask replaced; writing a fresh
            // one would lose the other values of the last full read.
            status.GetRingdownUIStruct(ui);
            ui.statusMask = mask;
            status.SetRingdownUIStruct(ui);
            refresh.efcAnswered = true;
        }
    } else {
        RingdownUIStatusStruct ui;
        if (efc.GetUIStatus(ui, error) == 0) {
            status.SetRingdownUIStruct(ui);
            refresh.efcAnswered = true;
        }
    }
    if (!refresh.efcAnswered) {
        // The device's own reason goes to the trace first, because the next line replaces it with
        // the general text.
        Trace(_T("Ringdown Device UI Status struct could not populate.\n Reason(s):") + error);
        error = _T("Solids EFC Module is not connected.");
    }
    RingdownCRDSStatusStruct crds;
    crds.nCRDSStatus = -1;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    if (CRingdownCRD::GetInstance()->Command_Instr_GetStatus(crds, error, code) == 0) {
        status.SetRingdownCRDSStruct(crds);
        refresh.crdsAnswered = true;
    } else {
        Trace(_T("Ringdown Device CRDS struct could not set.\n Reason(s):") + error);
        error = _T("CRDS is not connected.");
    }
    return refresh;
}

} // namespace

int CLifeLineDataHandler::UpdateRingdownDeviceStatus(CString& error, int maskOnly) {
    const RingdownRefresh refresh = RefreshRingdown(m_statusStruct, error, maskOnly);
    // The CRDS failure wins: with both devices silent the result is -2, so -2 does not mean that
    // the Solids-EFC module answered.
    return !refresh.crdsAnswered ? -2 : !refresh.efcAnswered ? -1 : 0;
}

// Text is appended, never reset, so the caller decides what stands before it. The result is 0 even
// when problems were added; a caller has to look at the text to find them.
int CLifeLineDataHandler::CheckCRDSCommunicationStatus(RingdownCRDSStatusStruct status, CString& text) {
    const int word = status.nCRDSStatus;
    const auto add = [&text](const CString& line) { text += line + _T("\n"); };
    crds_status::AppendNotReadyConditions(word, false, text);
    if (crds_status::IsErrorPending(word)) {
        CRingdownCRD* crds = CRingdownCRD::GetInstance();
        if (crds == nullptr) {
            add(_T("Invalid RingdownCRDS instance"));
            return -1;
        }
        PulseInstr_GetErrorStruct pending;
        CString description;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        crds->Commane_Instr_GetError(pending, description, code);
        add(description);
    }
    return 0;
}

int CLifeLineDataHandler::StartStopMaintDataPolling(int request, CString& error) {
    const int before = m_nMaintDataPollingRequests.load();
    // The verb is empty when a close arrives with no request open, which shows up in the trace as
    // a request that changes nothing.
    const CString verb = request == 1 ? _T("Start") : before > 0 ? _T("Stop") : _T("");
    CString line;
    line.Format(_T("\nRequested to %s MaintDataPolling [Current Request Count = %d]\n"), verb, before);
    Trace(line);
    int result = 0;
    int count = before;
    if (request == 1) {
        // fetch_add gives the count before the addition, so of two screens opening at once only
        // one gets 1 and does the full refresh, on its own thread. The later ones return 0 without
        // touching the device.
        count = m_nMaintDataPollingRequests.fetch_add(1) + 1;
        if (count == 1) {
            result = UpdateRingdownDeviceStatus(error, 0);
        }
    } else {
        // Never below 0, also when two requests close at once.
        int current = m_nMaintDataPollingRequests.load();
        // A failed exchange reloads current, so the test against 0 is repeated with the fresh
        // count. With one request open and two closes at once, one swaps 1 for 0, the other
        // reloads 0 and leaves the loop.
        while (current > 0 && !m_nMaintDataPollingRequests.compare_exchange_weak(current, current - 1)) {
        }
        // After a successful exchange current still holds the old count, for example 3, so the new
        // count is 2.
        count = current > 0 ? current - 1 : 0;
    }
    line.Format(_T("\nEND: Requested to %s MaintDataPolling [Current Request Count = %d]\n"), verb, count);
    Trace(line);
    return result;
}

void CLifeLineDataHandler::ResetPollCycle() {
    m_dwThreeCycleCount = 0;
    m_dwFiveCycleCount = 0;
    m_dwTenCycleCount = 0;
    m_bCRDSStabilisationPending = true;
    m_nMaintDataPollingRequests.store(0);
    m_nAutoRunSequence.store(0);
    // DelayElapsed multiplies in 64 bits: 4294967295 seconds become about 4.29e12 ms, more than a
    // 32-bit tick difference can reach. This delay therefore never runs out, even with a start
    // tick set.
    m_dwAutoRunDelaySecond.store(kNoDelay);
    m_dwAutoRunStartTick.store(0);
    m_dwAutoShutdownDelaySecond.store(kNoDelay);
    m_dwAutoShutdownStartTick.store(0);
}

void CLifeLineDataHandler::PollSolidsAndCRDS(CString& error) {
    const TOCConfigStruct* config = CTOCHardwareResource::GetActiveConfig();
    // Without an active configuration the CRDS counts as absent.
    const bool withCRDS = config != nullptr && config->bWithSolidsCRDS == 1;
    const bool solidsIntro = CTOCHardwareResource::GetActiveSampleIntroDevice() == SI_SOLIDS;
    if (solidsIntro || withCRDS) {
        PollSolidsModule(error);
    }
    // The CRDS comes second on purpose: a good solids reading clears the shown warning, and
    // PollCRDS then puts its own back if it still applies. In the reverse order the solids poll
    // would wipe a CRDS warning just shown.
    if (withCRDS) {
        PollCRDS(error);
    }
    // Neither poll runs in this case, so a warning left from an earlier configuration is taken
    // down here.
    if (!solidsIntro && !withCRDS) {
        ClearWarning(m_statusStruct);
    }
}

void CLifeLineDataHandler::PollSolidsModule(CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        return;
    }
    CTOCStatusStruct& status = m_statusStruct;
    SolidsModuleInfo info;
    const int result = module->GetModuleInfo(info, error);
    if (result == -1) {
        RaiseModuleWarning(
            status, error, _T("Unable to communicate with Solids Module."),
            MachineRunningOrPaused()
                ? _T("[System Error] Unable to communicate with Solids Module.\nThe current \"Run\" ")
                  _T("has been \"Aborted\".")
                : _T("[System Error] Unable to communicate with Solids Module.\n"),
            RUNLOG_ERROR, kSolidsModuleBit);
        return;
    }
    // Any result but -1 counts as an answer and ends the communication error. A nonzero one still
    // brings no usable values, so the record and the shown warning stay as they are.
    CSystemErrorHandler::ClearExtendedSystemError(kSolidsModuleBit);
    if (result != 0) {
        return;
    }
    status.SetSolidsModuleStatusMask(info.wStatusMask);
    status.SetSolidsModuleErrorMask(info.wErrorMask);
    status.SetSolidsModuleTCTemp(info.wTCTemp);
    status.SetSolidsModuleAuxTemp(info.wAuxTemp);
    ClearWarning(status);
    // A status mask of 0x43 contains 0x40 and goes on to the power-cycle handling; 0x03 does not,
    // and clears the error bit.
    if (!(info.wStatusMask & kPowerCycledStatus)) {
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsPowerCycleBit);
        return;
    }
    // The module restarts while the device starts up: that is no fault.
    if (CActivityController::GetInstance()->IsExecutingActivity(CActivityController::POWER_UP)) {
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsPowerCycleBit);
        status.SetFlashWarning(0);
        return;
    }
    error = _T("Solids Module has been powered OFF and ON.");
    CSystemErrorHandler::RaiseExtendedSystemError(error,
                                                  _T("[System Error] Solids Module has been powered OFF and ")
                                                  _T("ON.\nThe current \"Run\" has been \"Aborted\"."),
                                                  RUNLOG_ERROR, 0, kSolidsPowerCycleBit);
    // The startup activity is kept out of a running or paused run; there only the error bit is
    // raised.
    if (!MachineRunningOrPaused()) {
        CTOCHardwareResource::PerformSolidsStartupActivity();
    }
}

void CLifeLineDataHandler::PollCRDS(CString& error) {
    CTOCStatusStruct& status = m_statusStruct;
    const int requests = m_nMaintDataPollingRequests.load();
    // An idle instrument leaves both devices alone once the CRDS has been stable, unless a
    // maintenance screen is open. Their communication bits are cleared because without polling no
    // answer could clear them.
    if (requests <= 0 && !m_bCRDSStabilisationPending && !MachineRunningOrPaused()) {
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsEFCBit | kCRDSBit);
        ClearWarning(status);
        return;
    }
    // Each device raises its own bit and clears it when it answers again.
    const RingdownRefresh refresh = RefreshRingdown(status, error, requests <= 0 ? 1 : 0);
    if (refresh.efcAnswered) {
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsEFCBit);
    } else {
        // No return here: the CRDS is still judged. If it fails too, its warning replaces this one
        // on the screen, while both error bits stay raised.
        RaiseModuleWarning(status, error, _T("Unable to communicate with Solids EFC Module."),
                           _T("[System Error] Unable to communicate with Solids EFC Module.\n"), RUNLOG_ERROR,
                           kSolidsEFCBit);
    }
    if (!refresh.crdsAnswered) {
        RaiseModuleWarning(status, error, _T("Unable to communicate with Solids CRDS Module."),
                           _T("[System Error] Unable to communicate with Solids CRDS Module.\n"),
                           RUNLOG_ERROR, kCRDSBit);
        return;
    }
    CSystemErrorHandler::ClearExtendedSystemError(kCRDSBit);
    // The read succeeded, so the record now holds this cycle's CRDS status.
    RingdownCRDSStatusStruct crds;
    status.GetRingdownCRDSStruct(crds);
    CheckCRDSCommunicationStatus(crds, error);
    if (crds.nCRDSStatus & kPressureStable) {
        // Only ResetPollCycle sets this again, so a later loss of stability does not by itself
        // restart idle polling.
        m_bCRDSStabilisationPending = false;
        CSystemErrorHandler::ClearExtendedSystemError(kCRDSNotStableBit);
        return;
    }
    // A warning: it never aborts a run.
    RaiseModuleWarning(status, error, _T("CRDS is not stabilized."),
                       _T("[System Error] CRDS is not stabilized.\n"), RUNLOG_WARNING, kCRDSNotStableBit);
}
