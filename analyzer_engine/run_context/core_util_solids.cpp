// Readiness of the solids devices of a configuration with the CRDS analyser:
// the Solids-EFC module and the CRDS analyser's status word.
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/run_context/core_util_crds.h"
#include "shared_types/records/crds_commands.h"
#include "shared_types/status/module_status.h"

namespace {

// The analyser's status bits.
constexpr int kPressureReady = 0x1;
constexpr int kMeasurementActive = 0x2;
constexpr int kGasFlowing = 0x40;
constexpr int kPressureStable = 0x80;
constexpr int kWarmingUp = 0x2000;
constexpr int kErrorPending = 0x4000;

// A condition that keeps the analyser from measuring: set when `present` is
// the state of its bit.
struct Condition {
    // The bit is tested against the wanted state, which lets one table hold both kinds of
    // condition: warming up blocks when its bit is set, the other four when theirs is clear.
    int bit;
    bool present;
    const TCHAR* code;
    const TCHAR* text;
};
// The order of the rows is the order of the lines the operator reads.
constexpr Condition kConditions[] = {
    {kWarmingUp, true, _T("[E.02.0040] "), _T("CRDS Warming Up")},
    {kPressureReady, false, _T("[E.02.0041] "), _T("CRDS Pressure Not Ready")},
    {kMeasurementActive, false, _T("[E.02.0042] "), _T("CRDS Measurement System Not Active")},
    {kGasFlowing, false, _T("[E.02.0043] "), _T("CRDS Gas Not Flowing")},
    {kPressureStable, false, _T("[E.02.0044] "), _T("CRDS Pressure Not Stable")},
};

const TCHAR* const kNoAnalyserText = _T("Invalid RingdownCRDS instance");
const TCHAR* const kNoEFCText = _T("Invalid RingdownDevice instance");
const TCHAR* const kEFCSilentText = _T("[E.02.0038] Solids EFC is not communicating");
const TCHAR* const kAnalyserSilentText = _T("[E.02.0039] Solids CRDS is not connected");

void AddLine(CString& error, const CString& text) {
    error += text;
    error += _T('\n');
}

} // namespace

// Adds to the text without clearing it. A word of 0xC3 has the four ready bits set and gives no
// line, 0x20C3 gives only the warming-up line, and 0 gives the other four.
bool crds_status::AppendNotReadyConditions(int word, bool withCodes, CString& text) {
    bool found = false;
    for (const Condition& condition : kConditions) {
        if (((word & condition.bit) != 0) == condition.present) {
            // The prefix is made a CString first because two plain character pointers cannot be
            // added.
            AddLine(text, CString(withCodes ? condition.code : _T("")) + condition.text);
            found = true;
        }
    }
    return found;
}

bool crds_status::IsErrorPending(int word) {
    return (word & kErrorPending) != 0;
}

// Judges a status word that has already been read; the analyser is asked again only if the word
// shows a pending error. A pending error fails the check even when the analyser is otherwise
// ready.
int CCoreUtil::CheckCRDSCommunicationStatus(const RingdownCRDSStatusStruct& status, CString& error) {
    const int word = status.nCRDSStatus;
    // An analyser that is not ready to measure fails the check, not only
    // its text.
    int result = crds_status::AppendNotReadyConditions(word, true, error) ? -1 : 0;
    if (!crds_status::IsErrorPending(word)) {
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
    // Only an answered query has an error number to look up; otherwise the text the query left is
    // the one reported.
    if (queried == 0) {
        CString number;
        number.Format(_T("%d"), pending.m_nErrorCode);
        CRingdownCRD::GetErrorMessage(number, text, code);
    }
    AddLine(error, text);
    // A failed query returns its own code; an answered one returns -1, because the error it named
    // is still a failure.
    return queried != 0 ? queried : -1;
}

// Checks the EFC and then the analyser, appending a line for each problem. An EFC failure does not
// end the check, so both devices can be reported together; without a connected analyser there is
// no status to read, and the check stops.
int CCoreUtil::CheckPreRunSanityForSolidsCRDS(CString& error) {
    int result = 0;
    CRingdownDevice* efc = CRingdownDevice::GetInstance();
    CString ignored;
    if (efc == nullptr) {
        AddLine(error, kNoEFCText);
        // The version is not used: reading it only shows whether the module answers.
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
    // The analyser's code comes first; an EFC failure shows in the result only when the analyser
    // itself passed.
    return checked != 0 ? checked : result;
}
