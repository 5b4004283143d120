// One CRDS measurement of a solids sample: the sniff at the initial split,
// from which the pulse's split is chosen; the pulse, during which the
// analyser collects the gas; the pulse response, which waits for the
// analyser's pulse data, stores them and sets the split back; and the bag
// flush before a CRDS sample. Every device command is followed by a look at
// the abort flag.
#include <atomic>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_crds_steps.h"
#include "analyzer_engine/macros/toc_hardware_resource_solids_steps.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "platform/os/clock.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;
using crds_steps::RingdownBlock;

constexpr DWORD kStepMs = 1000;
constexpr DWORD kPulsePollMs = 5000;
// A sniff reads about once a second; far more readings than any sniff time
// gives are not kept (only the latest count for the split).
constexpr INT_PTR kMaxSniffReadings = 4096;

constexpr UINT kNoDeviceText = 9713;
constexpr UINT kLogFailedText = 9714;
constexpr UINT kNoPulseDataText = 9715;

// The run-log text and the system message of each device step.
enum class Step { V0, Vso, Split, ClearBuffer, TriggerOn, TriggerOff, GetBuffer, GetBufferFirst, GetStatus, GetConc };
// The order of the enum fixes the texts: each step has two IDs in a row, the run-log text first.
// Split has the value 2, so it uses 9724 and 9725; GetConc, with 9, uses 9738 and 9739. A step put
// in the middle would shift the texts of those after it.
constexpr UINT kStepTexts = 9720;

constexpr LPCTSTR kSniffPrefix = _T("CTOCHardwareResource::TOCRingdownCRDSSniff - ");
constexpr LPCTSTR kExecutePrefix = _T("CTOCHardwareResource::TOCRingdownCRDSPulseExecute - ");
constexpr LPCTSTR kResponsePrefix = _T("CTOCHardwareResource::TOCRingdownCRDSPulseResponse - ");

// Start of the running sniff, with 0 for none. HasSniffDetectTimeElapsed sets it and clears it
// again when the time is up; TOCRingdownCRDSSniff also clears it before starting.
std::atomic<DWORD> ms_dwSniffStartTick{0};

// Picks the codes worth a system error. The sniff and the wait for pulse data treat other failures
// as passing ones and simply ask again.
bool IsFatal(RingdownErrorCode code) {
    return code == RINGDOWN_ERR_GENERAL_SYSTEM || code == RINGDOWN_ERR_GENERAL_MEASUREMENT ||
           code == RINGDOWN_ERR_GENERAL_GAS || code == RINGDOWN_ERR_GENERAL_EIF;
}

void Trace(LPCTSTR prefix, const CString& text) {
    HR::WriteDebugLine(CString(prefix) + text);
}

// A device step's outcome: a failure raises its bit with its texts (the
// run-log text also into `error`), a success clears the bit.
void Report(bool failed, Step step, CString& error, LPCTSTR prefix) {
    // The valve and split steps share one error bit and the analyser commands another, so a later
    // success of a step in the same group clears what an earlier one raised.
    const bool analyser = step != Step::V0 && step != Step::Vso && step != Step::Split;
    const DWORD bit = analyser ? HR::kCrdsCommandErrorBit : HR::kSolidsEfcErrorBit;
    if (!failed) {
        CSystemErrorHandler::ClearExtendedSystemError(bit);
        return;
    }
    const UINT id = kStepTexts + 2 * static_cast<UINT>(step);
    error = HR::Text(id);
    CSystemErrorHandler::RaiseExtendedSystemError(error, HR::Text(id + 1), RUNLOG_ERROR, 0, bit);
    Trace(prefix, error);
}

struct Devices {
    CRingdownCRD* analyser = nullptr;
    CRingdownDevice* efc = nullptr;
};

// Both pointers are set and not null when this returns true, so the macros use them without
// further tests.
bool GetDevices(Devices& devices, LPCTSTR prefix, CString& error) {
    devices.analyser = CRingdownCRD::GetInstance();
    devices.efc = CRingdownDevice::GetInstance();
    if (devices.analyser != nullptr && devices.efc != nullptr) {
        return true;
    }
    error = HR::Text(kNoDeviceText);
    Trace(prefix, error);
    return false;
}

// Callers change one valve at a time and pass -1 for the other. The valve that is not -1 also
// decides which step's texts are reported, so changing both in one call would report V0 only.
int SetValves(CRingdownDevice& efc, int v0, int vso, CString& error, LPCTSTR prefix) {
    const int result = efc.SetIOCommandMask(error, v0, -1, vso);
    Report(result < 0, v0 >= 0 ? Step::V0 : Step::Vso, error, prefix);
    return result;
}

// Used before a sniff and after a pulse response. If the setting cannot be read, the trace says so
// and a split of 0 is sent.
int SetInitialSplit(CRingdownDevice& efc, CString& error, LPCTSTR prefix) {
    float split = 0.0f;
    if (HR::GetInitialSplitFraction(split) < 0) {
        Trace(prefix, _T("Failed to read the Initial Sample Split Fraction\n"));
    }
    const int result = efc.SetEFCSplit(split, error);
    Report(result < 0, Step::Split, error, prefix);
    return result;
}

bool DebugLogEnabled() {
    return CTOCQ750IniConfig::GetInstance()->RingdownDebugLogEnabled != 0;
}

int WriteDataLog(const CString& text, RINGDOWN_CRDS_MACROS kind, CString& error) {
    const int result = CRingdownCRD::GetInstance()->WriteToRingdownDebugFile(text, kind);
    if (result < 0) {
        error = HR::Text(kLogFailedText);
    }
    return result;
}

CString Number(double value, LPCTSTR format) {
    CString text;
    text.Format(format, value);
    return text;
}

// The loop of the pulse response: the last reply and result of
// "_Pulse_GetBufferFirst", and whether the pulse data came.
struct PulseWait {
    Ringdown_Pulse_GetBufferFirst reply;
    int result = 0;
    bool dataFound = false;
};

bool HasPulseData(const Ringdown_Pulse_GetBufferFirst& reply) {
    POSITION at = reply.m_listEntries.GetHeadPosition();
    for (int i = 0; i < 2 && at != nullptr; ++i) {
        if (reply.m_listEntries.GetNext(at).m_dValue != 0.0) {
            return true;
        }
    }
    return false;
}

// Asks until data come, a fatal code is returned, the run is aborted or the time limit is reached.
// The limit is tested after the sleep, so even a limit of 0 allows one request. After a timeout,
// result is that of the last request, which may be a success with no data in it.
void WaitForPulseData(CRingdownCRD& analyser, PulseWait& wait, CString& error) {
    const DWORD limitMs = static_cast<DWORD>(CTOCQ750IniConfig::GetInstance()->PULSE_MAX_TIMEOUT);
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        // Entries of the previous reply are dropped, so that HasPulseData cannot judge by old
        // values.
        wait.reply.m_listEntries.RemoveAll();
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        wait.result = analyser.Command_Pulse_GetBufferFirst(wait.reply, error, code);
        // The fatal case leaves at once with a negative result, which TOCRingdownCRDSPulseResponse
        // hands on to its caller.
        if (wait.result < 0 && IsFatal(code)) {
            Report(true, Step::GetBufferFirst, error, kResponsePrefix);
            return;
        }
        if (wait.result >= 0) {
            Report(false, Step::GetBufferFirst, error, kResponsePrefix);
            if (HasPulseData(wait.reply)) {
                wait.dataFound = true;
                return;
            }
        }
        // A refused request waits its turn too, so that an analyser without
        // data yet is not asked without pause.
        HR::SleepUnlessAborted(kPulsePollMs, kStepMs);
        // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFF00
        // and a current tick of 0x100 give 0x200, that is 512 ms.
        if (HR::IsSystemAbort() || platform::Clock::GetTickCount() - start >= limitMs) {
            return;
        }
    }
}

} // namespace

// On -1 the output is left untouched, so callers set it beforehand; SetInitialSplit starts from 0.
int CTOCHardwareResource::GetInitialSplitFraction(float& percent) {
    CString ignored;
    const CTOCCnfgSolidsRingdown* block = RingdownBlock(ignored);
    if (block == nullptr) {
        return -1;
    }
    percent = static_cast<float>(block->nInitialSplitFraction);
    return 0;
}

int CTOCHardwareResource::GetPulseDetectTime(DWORD& ms) {
    CString ignored;
    const CTOCCnfgSolidsRingdown* block = RingdownBlock(ignored);
    if (block == nullptr) {
        return -1;
    }
    const LONGLONG seconds = block->ctsPulseDetectTime.GetTotalSeconds();
    // The bound keeps the product within a DWORD: 30 s gives 30000 ms. Zero, negative and larger
    // times all give 0, and the function still returns 0 for success.
    ms = seconds > 0 && seconds < 4294967 ? static_cast<DWORD>(seconds * 1000) : 0;
    return 0;
}

// The first call starts the timer and returns 0, and later calls compare against that start. When
// the time is up the timer is cleared along with the answer 1, so one more call would start a new
// sniff time.
int CTOCHardwareResource::HasSniffDetectTimeElapsed() {
    const DWORD now = platform::Clock::GetTickCount();
    const DWORD start = ms_dwSniffStartTick.load();
    if (start == 0) {
        // 0 means "not started": a start that falls on tick 0 takes tick 1.
        ms_dwSniffStartTick.store(now == 0 ? 1 : now);
        return 0;
    }
    CString ignored;
    const CTOCCnfgSolidsRingdown* block = RingdownBlock(ignored);
    // A missing block or a time out of range gives a limit of 0, so the sniff ends at the next
    // call made on a later tick.
    const LONGLONG seconds = block != nullptr ? block->ctsSniffDetectTime.GetTotalSeconds() : 0;
    const DWORD limitMs = seconds > 0 && seconds < 4294967 ? static_cast<DWORD>(seconds * 1000) : 0;
    // The time must be exceeded, not just reached: with a start of 5000 and a limit of 10000, tick
    // 15000 still returns 0 and tick 15001 returns 1.
    if (now - start > limitMs) {
        ms_dwSniffStartTick.store(0);
        return 1;
    }
    return 0;
}

// Sets valves and split, collects readings until the detect time is over, then works out the new
// split and stores it. Failed device steps are reported but do not end the sniff. An abort returns
// 0 with both outputs still 0 if it comes before the calculation.
int CTOCHardwareResource::TOCRingdownCRDSSniff(float& newSplit, float& lastC12, CString& error) {
    newSplit = 0.0f;
    lastC12 = 0.0f;
    Devices devices;
    if (!GetDevices(devices, kSniffPrefix, error)) {
        return -1;
    }
    // Without the sniff detect time the sniff could not end.
    if (RingdownBlock(error) == nullptr) {
        Trace(kSniffPrefix, error);
        return -1;
    }
    // A sniff stopped by an abort left its timer running.
    ms_dwSniffStartTick.store(0);
    Trace(kSniffPrefix, _T("Setting Solids-EFC valves to Sniff\n"));
    ReportSolidsStep(solids_steps::SetOutputs(error, 0, 0, 0, -1, -1, -1) < 0, kSolidsOutputsBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kSniffPrefix, _T("Setting the Initial EFC Split Value\n"));
    SetInitialSplit(*devices.efc, error, kSniffPrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kSniffPrefix, _T("Setting Valve V0 to ON state"));
    SetValves(*devices.efc, 1, -1, error, kSniffPrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    {
        // Only the outcome of this request is used; the buffer it returns is thrown away before
        // the readings start.
        Ringdown_Pulse_GetBuffer ignored;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        Report(devices.analyser->Command_Pulse_GetBuffer(ignored, error, code) < 0, Step::GetBuffer, error,
               kSniffPrefix);
    }
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kSniffPrefix, _T("Sending _Meas_GetConc command in a loop"));
    // The list holds raw pointers that this function owns, so each way out from here on has to go
    // through DeleteAll.
    SniffReadings readings;
    do {
        Ringdown_Meas_GetConcExStruct reading;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        // A reading is kept only on success. A failure that is not fatal leaves no trace here and
        // the loop simply tries again a second later.
        if (devices.analyser->Command_Meas_GetConcEx(reading, error, code) >= 0) {
            // At the limit the oldest reading is deleted before the new one is added, so the list
            // never grows past 4096 and the latest is at the tail.
            if (readings.GetCount() >= kMaxSniffReadings) {
                delete readings.RemoveHead();
            }
            readings.AddTail(new Ringdown_Meas_GetConcExStruct(reading));
            Report(false, Step::GetConc, error, kSniffPrefix);
        } else if (IsFatal(code)) {
            Report(true, Step::GetConc, error, kSniffPrefix);
        }
        if (IsSystemAbort()) {
            owned_list::DeleteAll(readings);
            return 0;
        }
        // The timer starts only when the loop condition is first evaluated, after the first
        // reading and this sleep. There is thus at least one attempt, and the sniff lasts about a
        // second longer than the detect time.
        SleepUnlessAborted(kStepMs, kStepMs);
        if (IsSystemAbort()) {
            owned_list::DeleteAll(readings);
            return 0;
        }
    } while (HasSniffDetectTimeElapsed() != 1);
    Trace(kSniffPrefix, _T("Setting Valve V0 to OFF state"));
    SetValves(*devices.efc, 0, -1, error, kSniffPrefix);
    if (IsSystemAbort()) {
        owned_list::DeleteAll(readings);
        return 0;
    }
    Trace(kSniffPrefix, _T("Calculating new EFC split ration value"));
    CString calculation;
    // A failed calculation is only traced; logging and storing go on with whatever newSplit and
    // lastC12 then hold.
    if (CalculateEFCSplitRatio(readings, newSplit, lastC12, calculation) < 0) {
        Trace(kSniffPrefix, calculation);
    }
    int result = 0;
    if (DebugLogEnabled()) {
        Trace(kSniffPrefix, _T("Log Data to Debug file"));
        result = WriteSniffDataToDebugFile(readings, newSplit, lastC12, error);
    }
    // With debug logging on, a log file that cannot be written also keeps the results from being
    // stored, and its code is returned.
    if (result >= 0) {
        result = StoreSniffResults(readings, newSplit, lastC12, error);
    }
    owned_list::DeleteAll(readings);
    return result;
}

// Runs the steps in a fixed order: V0 on, buffer cleared, trigger on, wait, trigger off, valves
// back. A step that fails is reported and the next one still runs, so only a missing device or an
// abort ends the pulse early.
int CTOCHardwareResource::TOCRingdownCRDSPulseExecute(CString& error, bool newSplitIs100) {
    Devices devices;
    if (!GetDevices(devices, kExecutePrefix, error)) {
        return -1;
    }
    WriteDebugLine(_T("TOCRingdownCRDSPulseExecute -  STARTS\n"));
    Trace(kExecutePrefix, _T("Solids-EFC Setting Valve V0 to ON state"));
    SetValves(*devices.efc, 1, -1, error, kExecutePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    // VSO is switched off only for a split of 100, but further down it is switched on in either
    // case, so both ways end with the same valve states.
    if (newSplitIs100) {
        Trace(kExecutePrefix, _T("New EFC Split = 100 , therefore, setting EFC VSO Valve to OFF state"));
        SetValves(*devices.efc, -1, 0, error, kExecutePrefix);
        if (IsSystemAbort()) {
            return 0;
        }
    }
    CString reply;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    Trace(kExecutePrefix, _T("Sending _Pulse_ClearBuffer command"));
    // Cleared before the trigger goes on, so that the buffer read by the pulse response does not
    // start with entries from before this pulse.
    Report(devices.analyser->Command_Pulse_ClearBuffer(reply, error, code) < 0, Step::ClearBuffer, error,
           kExecutePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kExecutePrefix, _T("Sending _Pulse_Trigger_ON command"));
    Report(devices.analyser->Command_Pulse_Trigger_ON(reply, error, code) < 0, Step::TriggerOn, error,
           kExecutePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kExecutePrefix, _T("Waiting till Pulse Detect Time has expired"));
    // Stays 0 if the setting cannot be read; the trigger then goes off without a wait.
    DWORD detectMs = 0;
    if (GetPulseDetectTime(detectMs) < 0) {
        Trace(kExecutePrefix, _T("Failed to read the CRDS Pulse Detect Time\n"));
    }
    SleepUnlessAborted(detectMs, kStepMs);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kExecutePrefix, _T("Sending _Pulse_Trigger_OFF  command"));
    Report(devices.analyser->Command_Pulse_Triger_OFF(reply, error, code) < 0, Step::TriggerOff, error,
           kExecutePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kExecutePrefix, _T("Setting EFC VSO Valve to ON state"));
    SetValves(*devices.efc, -1, 1, error, kExecutePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kExecutePrefix, _T("Solids-EFC Setting Valve V0 to OFF state"));
    // The return value tells of this last valve step only. Earlier failures show in the system
    // errors and in error.
    const int result = SetValves(*devices.efc, 0, -1, error, kExecutePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    WriteDebugLine(_T("TOCRingdownCRDSPulseExecute -  ENDS\n"));
    return result;
}

// Meant to follow TOCRingdownCRDSPulseExecute, which leaves the data in the analyser. It waits for
// them, reads the status, logs if enabled, stores, and sets the initial split again.
int CTOCHardwareResource::TOCRingdownCRDSPulseResponse(CString& error) {
    Devices devices;
    if (!GetDevices(devices, kResponsePrefix, error)) {
        return -1;
    }
    WriteDebugLine(_T("TOCRingdownCRDSPulseResponse -  STARTS\n"));
    Trace(kResponsePrefix, _T("Sending _Pulse_GetBuffer command in a loop every 5 seconds"));
    PulseWait wait;
    WaitForPulseData(*devices.analyser, wait, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Covers a fatal code as well as a timeout whose last request was refused. The macro ends
    // here, before the status is read or anything is stored.
    if (wait.result < 0) {
        Trace(kResponsePrefix, error);
        return wait.result;
    }
    Ringdown_Pulse_GetStatusStruct status;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    Report(devices.analyser->Command_Pulse_GetStatus(status, error, code) < 0, Step::GetStatus, error,
           kResponsePrefix);
    if (IsSystemAbort()) {
        return 0;
    }
    if (DebugLogEnabled()) {
        Trace(kResponsePrefix, _T("Log Data to Debug file"));
        // As in the sniff, a log that cannot be written ends the macro before the results are
        // stored.
        const int logged = WritePulseDataToDebugFile(wait.reply, status, wait.dataFound, error);
        if (logged < 0) {
            return logged;
        }
    } else {
        Trace(kResponsePrefix, _T("Ringdown Debug Logging is DISABLED!!\n"));
    }
    CString storing;
    // Copies are passed, so wait.reply and status stay as they are whatever the storing does. A
    // failure to store is traced and does not change the result.
    if (StorePulseResults(Ringdown_Pulse_GetBufferFirst(wait.reply), Ringdown_Pulse_GetStatusStruct(status),
                          wait.dataFound, storing) < 0) {
        Trace(kResponsePrefix, storing);
    }
    if (IsSystemAbort()) {
        return 0;
    }
    Trace(kResponsePrefix, _T("Setting the Initial EFC Split Value\n"));
    int result = SetInitialSplit(*devices.efc, error, kResponsePrefix);
    // Tested after storing and after the split is set back, so a timeout without data still does
    // both. The -1 then replaces the result of the split step.
    if (!wait.dataFound) {
        // What was read is kept, but the pulse itself did not arrive.
        error = Text(kNoPulseDataText);
        CCoreInterface::AddLog(error, RUNLOG_ERROR, 0);
        Trace(kResponsePrefix, error);
        result = -1;
    }
    WriteDebugLine(_T("TOCRingdownCRDSPulseResponse -  ENDS\n"));
    return result;
}

// Execute and response in one call, for a split that is not 100, so VSO is not switched off. The
// result of the execute part is dropped: the response runs unless there was an abort, and its
// result is the one returned.
int CTOCHardwareResource::TOCRingdownCRDSPulse(CString& error) {
    WriteDebugLine(_T("TOCRingdownCRDSPulse -  STARTS\n"));
    TOCRingdownCRDSPulseExecute(error, false);
    if (IsSystemAbort()) {
        return 0;
    }
    const int result = TOCRingdownCRDSPulseResponse(error);
    WriteDebugLine(_T("TOCRingdownCRDSPulse -  ENDS\n"));
    return result;
}

// Waits for the solids module, starts the bag flush and waits again for it to finish. The
// configured flush time serves as the limit for both waits, and -2 from a wait means that this
// limit ran out.
int CTOCHardwareResource::RingdownFlushBag(StateMachineID /*machine*/, CString& error) {
    WriteDebugLine(_T("\n\t---------FLUSH BAG FOR RINGDOWN - START----------\n"));
    DWORD flushMs = 0;
    GetSolidsFlushBagTime(flushMs, error);
    int result = WaitTillSolidsModuleReady(flushMs, error, true);
    ReportSolidsStep(result == -2, kSolidsMacroTimeoutBit, error);
    if (IsSystemAbort()) {
        return 0;
    }
    // Replaces the result of the first wait, so a timeout there is reported but the flush is still
    // sent.
    result = SolidsFlushBagFW(error);
    if (IsSystemAbort()) {
        return 0;
    }
    // The second wait makes sense only if the module took the command; otherwise the flush's own
    // code is returned.
    if (result == 0) {
        result = WaitTillSolidsModuleReady(flushMs, error, true);
        ReportSolidsStep(result == -2, kSolidsMacroTimeoutBit, error);
        if (IsSystemAbort()) {
            return 0;
        }
    }
    if (result < 0) {
        WriteDebugLine(_T("\n\tRINGDOWN FLUSH BAG - ERROR\n\t") + error + _T("\n"));
    }
    WriteDebugLine(_T("\n\tRINGDOWN FLUSH BAG - ENDS\n"));
    return result;
}

// Writes one line per reading with its concentrations in list order, then the time, the C12 value
// and the split. A null entry is skipped.
int CTOCHardwareResource::WriteSniffDataToDebugFile(const SniffReadings& readings, float newSplit, float lastC12,
                                                    CString& error) {
    CString text = _T("-------SNIFF MACRO------- \nBUFFER CONTENTS => \n");
    for (POSITION at = readings.GetHeadPosition(); at != nullptr;) {
        const Ringdown_Meas_GetConcExStruct* reading = readings.GetNext(at);
        if (reading == nullptr) {
            continue;
        }
        for (POSITION value = reading->m_listConc.GetHeadPosition(); value != nullptr;) {
            text += Number(static_cast<double>(reading->m_listConc.GetNext(value)), _T("%.5f "));
        }
        text += _T("\n");
    }
    text += _T("SNIFF DATE TIME. => \n");
    // The time stamp is that of the latest reading, at the tail; with no readings the heading
    // stands alone.
    if (!readings.IsEmpty() && readings.GetTail() != nullptr) {
        text += readings.GetTail()->m_strTimeStamp;
    }
    text += _T("\nSNIFF CONC. => \n") + Number(static_cast<double>(lastC12), _T("%.5f\n"));
    CString ignored;
    // Without the settings block the target and the initial split are left out, headings included,
    // and the rest is still written.
    if (const CTOCCnfgSolidsRingdown* block = RingdownBlock(ignored)) {
        text += _T("TARGET 12CO2 CONCENTRATION (ppm) => \n") +
                Number(static_cast<double>(block->fTargetC12Conc), _T("%.5f\n"));
        text += _T("INTIAL SAMPLE SPLIT FRACTION (%%) => \n") +
                Number(static_cast<double>(block->nInitialSplitFraction), _T("%.5f\n"));
    }
    text += _T("CALCULATED SPLIT RATIO VALUE => \n") + Number(static_cast<double>(newSplit), _T("%.5f\n"));
    return WriteDataLog(text, RINGDOWN_SNIFF_MACRO, error);
}

// Joins two lists by position: the third entry gets the name of the third status column. If the
// columns run out, the remaining names are empty.
int CTOCHardwareResource::WritePulseDataToDebugFile(const Ringdown_Pulse_GetBufferFirst& buffer,
                                                    const Ringdown_Pulse_GetStatusStruct& status, bool dataFound,
                                                    CString& error) {
    CString text = _T("-------PULSE MACRO------- \nPULSE BUFFER CONTENTS => \nDATA POINTS => \n");
    const CList<CString>& columns = status.m_columns.m_listValues;
    POSITION column = columns.GetHeadPosition();
    for (POSITION at = buffer.m_listEntries.GetHeadPosition(); at != nullptr;) {
        const PulseGetBufferStruct& entry = buffer.m_listEntries.GetNext(at);
        CString name;
        if (column != nullptr) {
            name = columns.GetNext(column);
        }
        // Without pulse data the column names are not used and each entry is labelled "Unknown",
        // though its own label and value are still written.
        text += (dataFound ? name : CString(_T("Unknown"))) + _T("\t") + entry.m_strLabel + _T("\t") +
                Number(entry.m_dValue, _T("%f\t")) + _T("\n");
    }
    return WriteDataLog(text, RINGDOWN_PULSE_MACRO, error);
}
