// The CRDS steps of the CRDS states and the Detect states' CRDS process.
#include "analyzer_engine/states/crds_measurement.h"

#include <algorithm>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace crds_measurement {

namespace {

// The Solids-EFC split texts of the CRDS macros' family.
constexpr UINT kSplitFailed = 9724;
constexpr UINT kSplitFailedSystemError = 9725;

// The floor at 0 comes before the cast to unsigned: a span of -1 ms would otherwise turn into
// 4294967295 ms, a wait of about 49 days.
DWORD SpanMs(const CTimeSpanExt& span, const char* field) {
    return static_cast<DWORD>(std::max(0, state_settings::SpanToMs(span, field, SM_NONE)));
}

// Only a negative result is a failure. Zero and positive results clear the same bit, so a step
// that works again withdraws the error its earlier failure raised.
void ReportStep(int result, DWORD bit, const CString& message, const CString& operatorMessage) {
    if (result < 0) {
        CSystemErrorHandler::RaiseExtendedSystemError(message, operatorMessage, RUNLOG_ERROR, 1, bit);
    } else {
        CSystemErrorHandler::ClearExtendedSystemError(bit);
    }
}

void Debug(const CString& line) {
    CStateMachineController1::WriteToDebugFile(line);
}

} // namespace

RingdownTimes ReadRingdownTimes() {
    CTOCCnfgSolidsRingdown settings;
    // The defaults go in before the read, so the times below have values even when the block is
    // missing.
    CTOCCnfgSolidsRingdown::Initialize(settings);
    if (!state_settings::ReadUnnamedBlock(UCT_CnfgSolidsRingdown, settings)) {
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kRingdownSettingsMissing), RUNLOG_WARNING, 0);
    }
    RingdownTimes times;
    times.sniffMs = SpanMs(settings.ctsSniffDetectTime, "ctsSniffDetectTime");
    times.baselineMs = SpanMs(settings.ctsBaselineReturnDelay, "ctsBaselineReturnDelay");
    times.pulseMs = SpanMs(settings.ctsPulseDetectTime, "ctsPulseDetectTime");
    // Only the value 1 switches the option on.
    times.firstSniffForAll = settings.bUseFirstSniffForAll == 1;
    return times;
}

DWORD DrainPressurizeMs() {
    CTOCCnfgDrainSettings settings;
    settings.Initialize();
    if (!state_settings::ReadUnnamedBlock(UCT_CnfgDrainSettings, settings)) {
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kDrainSettingsMissing), RUNLOG_WARNING, 0);
    }
    return static_cast<DWORD>(std::max(0, state_settings::SecondsToMs(settings.DrainPressurizeTimeInSec,
                                                                      "DrainPressurizeTimeInSec", SM_NONE)));
}

bool SniffNeeded() {
    CTOCCnfgSolidsRingdown settings;
    // The three conditions are joined so that one missing piece is enough for a new sniff: no
    // settings block, the option off, or no split measured yet in the run.
    return !(state_settings::ReadUnnamedBlock(UCT_CnfgSolidsRingdown, settings) &&
             settings.bUseFirstSniffForAll == 1 && RunFlags::sniffSplitAvailable.load());
}

bool UsableSplit(float split) {
    // Both limits belong to the range: 5.0 and 100.0 pass, 4.9 does not. A NaN fails both
    // comparisons and is refused too.
    return split >= kLowestSplit && split <= kHighestSplit;
}

int Sniff(const std::function<bool()>& aborted) {
    float split = 0.0f;
    float lastC12 = 0.0f;
    CString error;
    const int measured = CTOCHardwareResource::TOCRingdownCRDSSniff(split, lastC12, error);
    // The abort is looked for before the result, so a split measured while an abort came in is
    // neither stored nor sent.
    if (aborted()) {
        return -1;
    }
    if (measured < 0 || !UsableSplit(split)) {
        CString line;
        line.Format(_T(" CRDS sniff gave no usable split (result %d, split %.2f): the split stays unset\n"),
                    measured, static_cast<double>(split));
        Debug(line);
        // The macro's own result goes back, not an error of this function. A result of 0 with a
        // split of 3 % therefore returns 0, and the CRDS process still waits for the baseline
        // return after it.
        return measured;
    }
    // The value is stored before the flag, so whoever sees the flag set and then reads the split
    // gets this sniff's value.
    RunFlags::sniffSplitFraction.store(split);
    RunFlags::sniffSplitAvailable.store(true);
    Debug(CString(_T(" Setting Solids EFC Split Fraction\n")));
    return SendSplit(split);
}

int SendSplit(float split) {
    CRingdownDevice* device = CRingdownDevice::GetInstance();
    CString error;
    // Without a device the send counts as failed with -1 and raises the same system error as a
    // refused command.
    const int result = device != nullptr ? device->SetEFCSplit(split, error) : -1;
    ReportStep(result, CTOCHardwareResource::kSolidsEfcErrorBit, TOCGenUtil::LoadStringW(kSplitFailed),
               TOCGenUtil::LoadStringW(kSplitFailedSystemError));
    return result;
}

int Pulse() {
    const float split = RunFlags::sniffSplitFraction.load();
    if (RunFlags::sniffSplitAvailable.load()) {
        Debug(CString(_T(" Setting Solids EFC Split Fraction\n")));
        const int sent = SendSplit(split);
        if (sent < 0) {
            return sent;
        }
    }
    CString error;
    // The second argument is true only for a split of exactly 100 %; 99.9 gives false.
    const int result = CTOCHardwareResource::TOCRingdownCRDSPulseExecute(error, split == kHighestSplit);
    ReportStep(result, kPulseExecuteBit, CString(_T("Ringdown CRDS PulseExecute Macro failed. .")),
               CString(_T("[System Error] Ringdown CRDS PulseExecute Macro failed.")));
    return result;
}

int PulseResponse() {
    CString error;
    // The response has a bit of its own, so its success does not clear an error that the pulse
    // itself raised.
    const int result = CTOCHardwareResource::TOCRingdownCRDSPulseResponse(error);
    ReportStep(result, kPulseResponseBit, CString(_T("Ringdown CRDS PulseResponse Macro failed. .")),
               CString(_T("[System Error] Ringdown CRDS PulseResponse Macro failed.")));
    return result;
}

} // namespace crds_measurement
