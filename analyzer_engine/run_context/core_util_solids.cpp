// Readiness of the solids devices of a configuration with the CRDS analyser:
// the Solids-EFC module and the CRDS analyser's status word.
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/run_context/core_util.h"
#include "shared_types/records/crds_commands.h"
#include "shared_types/status/module_status.h"

namespace {

// The analyser's status bits and the text of each condition that keeps it
// from measuring.
constexpr int kPressureReady = 0x1;
constexpr int kMeasurementActive = 0x2;
constexpr int kGasFlowing = 0x40;
constexpr int kPressureStable = 0x80;
constexpr int kWarmingUp = 0x2000;
constexpr int kErrorPending = 0x4000;

const TCHAR* const kWarmingUpText = _T("[E.02.0040] CRDS Warming Up");
const TCHAR* const kPressureNotReadyText = _T("[E.02.0041] CRDS Pressure Not Ready");
const TCHAR* const kNotActiveText = _T("[E.02.0042] CRDS Measurement System Not Active");
const TCHAR* const kGasNotFlowingText = _T("[E.02.0043] CRDS Gas Not Flowing");
const TCHAR* const kPressureNotStableText = _T("[E.02.0044] CRDS Pressure Not Stable");
const TCHAR* const kNoAnalyserText = _T("Invalid RingdownCRDS instance");
const TCHAR* const kNoEFCText = _T("Invalid RingdownDevice instance");
const TCHAR* const kEFCSilentText = _T("[E.02.0038] Solids EFC is not communicating");
const TCHAR* const kAnalyserSilentText = _T("[E.02.0039] Solids CRDS is not connected");

void AddLine(CString& error, const CString& text) {
    error += text;
    error += _T('\n');
}

} // namespace

int CCoreUtil::CheckCRDSCommunicationStatus(const RingdownCRDSStatusStruct& status, CString& error) {
    const int word = status.nCRDSStatus;
    // An analyser that is not ready to measure fails the check, not only
    // its text.
    int result = 0;
    const auto notReady = [&](const TCHAR* text) {
        AddLine(error, text);
        result = -1;
    };
    if ((word & kWarmingUp) != 0) {
        notReady(kWarmingUpText);
    }
    if ((word & kPressureReady) == 0) {
        notReady(kPressureNotReadyText);
    }
    if ((word & kMeasurementActive) == 0) {
        notReady(kNotActiveText);
    }
    if ((word & kGasFlowing) == 0) {
        notReady(kGasNotFlowingText);
    }
    if ((word & kPressureStable) == 0) {
        notReady(kPressureNotStableText);
    }
    if ((word & kErrorPending) == 0) {
        return result;
    }
    CRingdownCRD* analyser = CRingdownCRD::GetInstance();
    if (analyser == nullptr) {
        AddLine(error, kNoAnalyserText);
        return -1;
    }
    PulseInstr_GetErrorStruct pending;
    CString text;
    RingdownErrorCode code{};
    const int queried = analyser->Commane_Instr_GetError(pending, text, code);
    if (queried == 0) {
        CString number;
        number.Format(_T("%d"), pending.m_nErrorCode);
        CRingdownCRD::GetErrorMessage(number, text, code);
    }
    AddLine(error, text);
    return queried != 0 ? queried : -1;
}

int CCoreUtil::CheckPreRunSanityForSolidsCRDS(CString& error) {
    int result = 0;
    CRingdownDevice* efc = CRingdownDevice::GetInstance();
    CString ignored;
    if (efc == nullptr) {
        AddLine(error, kNoEFCText);
        result = -1;
    } else if (CString version; efc->GetFirmwareVersion(version, ignored, TRUE) != 0) {
        AddLine(error, kEFCSilentText);
        result = -1;
    }
    CRingdownCRD* analyser = CRingdownCRD::GetInstance();
    if (analyser == nullptr) {
        AddLine(error, kNoAnalyserText);
        return -1;
    }
    if (analyser->IsRingdownConnected(ignored) != 1) {
        AddLine(error, kAnalyserSilentText);
        return -1;
    }
    RingdownCRDSStatusStruct status;
    CString text;
    RingdownErrorCode code{};
    if (const int queried = analyser->Command_Instr_GetStatus(status, text, code); queried != 0) {
        AddLine(error, text);
        return queried;
    }
    const int checked = CheckCRDSCommunicationStatus(status, error);
    return checked != 0 ? checked : result;
}
