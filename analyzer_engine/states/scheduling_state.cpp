// The shared rules and checks of the states at the head of a replicate.
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/mode_groups.h"

#include <cmath>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

namespace {

// Gives the states at the head of a replicate their run data, the carrier gas check and the rules
// that decide how a row is handled. The lookups ask the run parameters handler by machine ID on
// each call and cache nothing. CheckCarrierGas works through pressure status, set point, actual
// pressure and flow control, raising errors as it goes. The rules work on the row, method and
// configuration passed in, with a few consulting shared run state.
constexpr DWORD kEPCBit = 0x40000;
constexpr DWORD kEFCBit = 0x80000;
constexpr float kLowestSetpoint = 0.001f;
constexpr double kVariancePercent = 20.0;

void RaiseCarrierGas(DWORD bit, const CString& detail) {
    const CString title = CAnalysisState::Text(1683) + _T(" ") + detail;
    CSystemErrorHandler::RaiseSystemError(title, title + CAnalysisState::Text(1684), RUNLOG_ERROR, 1, bit);
}

} // namespace

int CSchedulingState::GetTCFurnaceTemperature(short* temperature) {
    const TOCMethodStruct* method = Method();
    // With no active method the caller's temperature is left as it was, so it may be used only
    // after a result of 0.
    if (method == nullptr) {
        return -1;
    }
    *temperature = static_cast<short>(method->wTOCTCDetectTemp);
    return 0;
}

CTOCActiveSequenceRow* CSchedulingState::Row() const {
    return CTOCActiveRunParamsHandler::GetInstance()->GetActiveSeqRowForStateMC(MachineID());
}

TOCMethodStruct* CSchedulingState::Method() const {
    return CTOCActiveRunParamsHandler::GetInstance()->GetActiveMethodForStateMC(MachineID());
}

int CSchedulingState::CurrentReplicate() const {
    return CTOCActiveRunParamsHandler::GetInstance()->GetCurrReplById(MachineID());
}

bool CSchedulingState::IsCombustion() const {
    return CTOCHardwareResource::GetOxidationMode() == 2;
}

void CSchedulingState::ShowReplicateImage(int intro, int syringe) {
    // The fourth value follows the oxidation mode, 1 for combustion and 6 otherwise, the same
    // choice the solids branch of AspirationByMode makes.
    UpdateStateImage(intro, syringe, 1, IsCombustion() ? 1 : 6, 1);
}

int CSchedulingState::CheckCarrierGas(const char* logPrefix) {
    CHardware* board = CHardware::GetInstance();
    BOOL ready = FALSE;
    CString detail;
    // A failed query and a board that is not ready are treated alike: the error is raised and the
    // check goes on.
    if (board->CheckEPCStatus(ready, detail) < 0 || !ready) {
        CString line;
        line.Format(_T("[CStateWaitToPrepSample] EPC checking failed: Detail(s): %s\n"), detail.GetString());
        Log(line);
        RaiseCarrierGas(kEPCBit, detail);
    }
    // A failed checkpoint ends the check with -1; errors raised before it stay raised.
    if (!Checkpoint()) {
        return -1;
    }
    // Starts at 0, so a call that leaves it unchanged is reported below as a missing set point.
    float setpoint = 0.0f;
    board->GetEPCPressureSetPoint(setpoint);
    if (setpoint < kLowestSetpoint) {
        Log(CString(_T("[CStateWaitToPrepSample] EPC checking failed: Detail(s): EPC Setpoint is set to '0'\n")));
        RaiseCarrierGas(kEPCBit, Text(3183));
    }
    if (!Checkpoint()) {
        return -1;
    }
    // Without a set point there is nothing to compare the pressure with.
    const float current = CTOCHardwareResource::GetStatusStruct()->GetEPC();
    // With a set point of 50, a pressure of 39 is 22 percent off and raises the error; 40 is
    // exactly 20 percent off and passes.
    if (setpoint >= kLowestSetpoint &&
        100.0 * std::fabs(static_cast<double>(current) - setpoint) / setpoint > kVariancePercent) {
        CString line;
        line.Format((CString(logPrefix) + _T(" EPC not in permissible range. Detail(s): Setpoint=%f Current=%f\n"))
                        .GetString(),
                    static_cast<double>(setpoint), static_cast<double>(current));
        Log(line);
        RaiseCarrierGas(kEPCBit, Text(3184));
    }
    BOOL attached = FALSE;
    detail.Empty();
    // A failed attachment query is the one hardware answer that ends the check with -1; the other
    // findings raise an error and still return 0.
    if (board->IsEFCAttached(attached, detail) != 0) {
        return -1;
    }
    if (attached) {
        detail.Empty();
        // The variable still holds the pressure controller's answer, so it counts only after a
        // successful call. A failed status query raises nothing here, unlike the pressure check
        // above.
        if (board->CheckEFCStatus(ready, detail) == 0 && !ready) {
            RaiseCarrierGas(kEFCBit, detail);
        }
    }
    return 0;
}

namespace scheduling_rules {

// The accepted modes have gaps: 5, 18 and 22, for example, are refused.
bool IsRunnableMode(int mode) {
    return mode == 4 || mode == 6 || mode == 7 || mode == 8 || mode == 17 || IsInRange(mode, 19, 21) ||
           IsInRange(mode, 23, 48);
}

bool IsAnyExpansionRelayActionActive(const TOCConfigStruct& config) {
    const std::pair<BOOL, RelayAction> relays[] = {
        {config.bExpansionOutputExternalRelay3, config.ExpansionOutputExternalRelay3Action},
        {config.bExpansionOutputExternalRelay4, config.ExpansionOutputExternalRelay4Action},
        {config.bExpansionOutputExternalRelay5, config.ExpansionOutputExternalRelay5Action},
        {config.bExpansionOutputExternalRelay6, config.ExpansionOutputExternalRelay6Action},
    };
    for (const auto& [enabled, action] : relays) {
        // A relay counts only when it is enabled and its action is something other than 1.
        if (enabled == 1 && action != 1) {
            return true;
        }
    }
    return false;
}

bool HasCalibCriteriaWithFailAction(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method) {
    // Only the last standard of a curve can qualify; other rows return false whatever the criteria
    // say.
    if (row.smplType != 17 || row.bLastStdOfCurve != 1) {
        return false;
    }
    const TOCMthCalibPassFail& criteria = method.calibPassFail;
    const std::pair<BOOL, CalibFailure> pairs[] = {
        {criteria.bRgntBlank, criteria.cfRgntBlankFailure}, {criteria.bRF, criteria.cfRFFailure},
        {criteria.bR2, criteria.cfR2Failure},               {criteria.bOffsetArea, criteria.cfOffsetAreaFailure},
        {criteria.bOffsetMass, criteria.cfOffsetMassFailure},
    };
    for (const auto& [enabled, action] : pairs) {
        // Both halves are needed: an enabled criterion with action 0 does not count, nor does an
        // action whose criterion is off.
        if (enabled != 0 && action != 0) {
            return true;
        }
    }
    return false;
}

bool NeedsMultiplexingForCheckRow(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method,
                                  const TOCConfigStruct& config) {
    const TOCMthCalibPassFail& criteria = method.calibPassFail;
    const int type = row.smplType;
    int action = 0;
    if (IsInRange(type, 2, 5)) {
        // For QC rows an unusable calibration returns false at once, even when an expansion relay
        // action is active.
        if (CStateMachineController1::IsMethodCalibEntryUsable(&method) == 0) {
            return false;
        }
        const CalibFailure qc[] = {criteria.cfQC11stFailure, criteria.cfQC21stFailure, criteria.cfQC31stFailure,
                                   criteria.cfQC41stFailure};
        // Types 2 to 5 map to entries 0 to 3, so type 3 takes cfQC21stFailure. The range test
        // above keeps the index inside the table.
        action = qc[type - 2];
    } else if (IsInRange(type, 6, 15) || type == 26 || type == 27) {
        action = criteria.cfChkStd1stFailure;
    } else if (type == 18 && criteria.bQCBlank) {
        action = criteria.cfQCBlankFailure;
    } else if (type == 24) {
        action = criteria.cfSST1stFailure;
    }
    // Row types without a branch keep action 0, so the relays alone decide for them.
    return action != 0 || IsAnyExpansionRelayActionActive(config);
}

bool IsAutoGeneratedWaterStandard(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method) {
    return row.smplType == 17 && row.nStdNo == 0 && method.bIsAutoGenerated == 1;
}

bool IsCRDSBagFlushDue(int analysisMode, int replicate, const CTOCActiveSequenceRow& row,
                       const TOCMethodStruct& method, const TOCConfigStruct& config) {
    // Only the first replicate can ask for a flush, which keeps later replicates of a row from
    // repeating it.
    if (!IsIn(analysisMode, sm_mode::kCRDS) || replicate != 1) {
        return false;
    }
    // These rows flush without comparing the row ID with the last sample prepared.
    if (row.smplType == 16 || config.siActvIntroDevice == SI_MANUAL_SYRINGE) {
        return true;
    }
    // A generated water standard flushes only when its row is not the one last prepared, so coming
    // back to the same row does not flush again.
    return row.nSeqRowID != RunFlags::lastSamplePrepared.load() && IsAutoGeneratedWaterStandard(row, method);
}

} // namespace scheduling_rules
