// Activating a named configuration: storing its name as the active one and
// driving heaters, valve banks, pressure and flow controllers and the
// sample-introduction device to its standby settings.
#include <algorithm>
#include <iterator>

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/records/config_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/sample_intro_services.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kUnableToSetActiveText = 2134;
constexpr UINT kRotaryInitFailedText = 3092;
constexpr int kNoSolidsAnalysisMode = 34;

// The values that GetOxidationMode is compared with. Any other mode gets no chamber or furnace set
// points, no valve states and an empty heater mask.
constexpr int kWetChemistry = 1;
constexpr int kCombustion = 2;

// Each index serves twice: as the heater number for SetHeaterSetpoint and as the bit position in
// the enable mask, where heater 4 is 1 << 4, or 0x10.
constexpr int kChamber1Heater = 0;
constexpr int kChamber2Heater = 1;
constexpr int kPOCHeater = 2;
constexpr int kTCFurnaceHeater = 4;

// Fills the bank positions of valves to which the standby setting assigns no state of its own.
constexpr int kUnchanged = -1;

void DebugLog(const CString& text) {
    TOCGenUtil::WriteToDebugFile(text);
}

void LogActivationFailure(const CString& lead, const CString& error) {
    DebugLog(lead + error + _T("\n"));
}

// Valve banks A and B for the chambers in use (wet chemistry) or the
// combustion path; false when nothing is to be set (no chamber in use).
bool StandbyValveBanks(const TOCConfigStruct& config, int mode, int (&a)[8], int (&b)[8]) {
    const int solids = config.siActvIntroDevice == SI_SOLIDS ? 1 : 0;
    // These starting values are the ones for combustion; only wet chemistry replaces them with the
    // chamber switches of the configuration.
    int chamber1 = 1;
    int chamber2 = 1;
    int flow5 = 1;
    if (mode == kWetChemistry) {
        chamber1 = config.m_bEnableChamber1 ? 1 : 0;
        chamber2 = config.m_bEnableChamber2 ? 1 : 0;
        flow5 = 0;
        // The arrays are not written on this path, so the caller may read them only after a true
        // result.
        if (chamber1 == 0 && chamber2 == 0) {
            return false;
        }
    } else if (mode != kCombustion) {
        return false;
    }
    // Wet chemistry with chamber 1 alone and no solids gives A = 0, 1, 0, 0, 0, 0, -1, -1 and B =
    // 0, 1, 0, -1, -1, -1, -1, 1. Combustion with solids gives A = 0, 1, 1, 0, 1, 1, -1, -1.
    const int bankA[8] = {0, chamber1, solids, 0, chamber2, flow5, kUnchanged, kUnchanged};
    const int bankB[8] = {0, chamber1, chamber2, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1};
    std::copy(std::begin(bankA), std::end(bankA), a);
    std::copy(std::begin(bankB), std::end(bankB), b);
    return true;
}

// Stops at the first negative answer of the board, which leaves the heaters set so far at their
// new values. Answers of 0 or more count as success.
int SetStandbyHeaters(const TOCConfigStruct& config, int mode, CString& error) {
    CHardware& board = *CHardware::GetInstance();
    int result = 0;
    if (mode == kCombustion) {
        result = board.SetHeaterSetpoint(kChamber1Heater, config.wTICStandbyTemp, 0, error);
        if (result < 0) {
            return result;
        }
        result = board.SetHeaterSetpoint(kTCFurnaceHeater, config.wTOCTCStandbyTemp, 0, error);
    } else if (mode == kWetChemistry) {
        // A chamber that is switched off gets set point 0 instead of being skipped, so it does not
        // keep the temperature of an earlier configuration.
        result = board.SetHeaterSetpoint(kChamber1Heater,
                                         config.m_bEnableChamber1 ? config.wTICStandbyTemp : 0, 0, error);
        if (result < 0) {
            return result;
        }
        result = board.SetHeaterSetpoint(kChamber2Heater,
                                         config.m_bEnableChamber2 ? config.wTOCTCStandbyTemp : 0, 0, error);
    }
    // Catches the last call of either branch, before the POC step below overwrites `result`.
    if (result < 0) {
        return result;
    }
    // Without the POC module its set point is left alone; EnableActiveHeaters keeps that heater's
    // bit out of the mask instead.
    if (config.bUsePOCModule == 1) {
        result = board.SetHeaterSetpoint(kPOCHeater, config.wPOCReactorTemp, 0, error);
        if (result < 0) {
            error += _T("Failed to set standby temperature to POC Heater");
            return result;
        }
    }
    return 0;
}

// Pressure and flow controllers to automatic control at their standby set
// points.
int SetStandbyGas(const TOCConfigStruct& config, CString& error) {
    CHardware& board = *CHardware::GetInstance();
    // Automatic control is switched on before the set point is given, for the pressure here and
    // for the flow below. On failure the board's own text is replaced by the numbered message.
    int result = board.SetEPCEnabled(TRUE, error);
    if (result < 0) {
        error = _T("[E.01.0876] Failed to switch EPC to Auto-Control mode.");
        return result;
    }
    result = CCoreInterface::SetEPCPressureSetPoint(config.m_fStandBySystemPressure);
    if (result < 0) {
        error = _T("[E.01.0366] Unable to set the Standby Pressure.");
        return result;
    }
    // Without an EFC the driver answers 1, which is no failure.
    result = board.SetEFCAutoMode(TRUE, error);
    if (result < 0) {
        error = _T("[E.01.0878] Failed to switch EFC to Auto-Control mode.");
        return result;
    }
    BOOL attached = FALSE;
    if (board.IsEFCAttached(attached, error) < 0) {
        return -1;
    }
    // Written in both cases, so a 1 left from an earlier activation is cleared when no EFC is
    // attached.
    CLifeLineDataHandler::GetInstance()->GetStatusStruct()->SetEFCEnableStatus(attached ? 1 : 0);
    if (attached) {
        // The answer to enabling the EFC is not looked at; in this block only the flow set point
        // can fail the activation.
        CString ignored;
        board.EnableEFC(TRUE, ignored);
        result = CCoreInterface::SetEFCFlowRateSetPoint(config.m_fStandbyFlowrate);
        if (result < 0) {
            error = _T("[E.01.0367] Unable to set the Standby Flowrate.\n Details:");
            return result;
        }
    }
    return 0;
}

// The only failure is a missing module configuration while the TNb module is in use. The board's
// answers to the set points are ignored, and without the module the furnace is set to 0.
int SetNOxFurnace(const TOCConfigStruct& config, CString& error) {
    CHardware& board = *CHardware::GetInstance();
    CString ignored;
    if (!config.bUseTNbModule) {
        board.SetNOxFurnaceSetpoint(0, 0, ignored);
        return 0;
    }
    // The cast gives null both for a missing structure and for one of another type, so the single
    // test below covers both.
    const auto* tnb = dynamic_cast<const CTOCCnfgTNbModule*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgTNbModule, error));
    if (tnb == nullptr) {
        return -1;
    }
    board.SetNOxFurnaceSetpoint(tnb->m_wNOxTempValue, 0, ignored);
    return 0;
}

// Starts the sample-introduction device of a full activation.
int StartSampleIntroDevice(const TOCConfigStruct& config, CString& error, bool reportIntroFailures) {
    switch (config.siActvIntroDevice) {
    case SI_XYZ_AS: {
        // A negative result ends the activation only if `reportIntroFailures` is set. Otherwise
        // this returns 0 and `error` keeps whatever text the sampler left in it. SetActiveConfig
        // passes false, so there a sampler that does not start does not fail the activation. The
        // rotary sampler follows the same rule.
        const int result = CXYSampler::GetInstance()->InitializeXYZSampler(error);
        if (result < 0 && reportIntroFailures) {
            LogActivationFailure(
                _T("FAILED TO ACTIVATE CONFIGURATION (DETAILS) -> XYZ A/s Initialization failed "), error);
            return result;
        }
        return 0;
    }
    case SI_ROTARY_AS: {
        const int result = CRotarySampler::GetInstance()->InitializeRotarySampler(error);
        if (result < 0 && reportIntroFailures) {
            LogActivationFailure(TOCGenUtil::LoadStringW(kRotaryInitFailedText), error);
            return result;
        }
        return 0;
    }
    case SI_ATLINE_AS: {
        CString reason;
        // Three outcomes: 0 means not installed and gives -1, a negative status means the check
        // itself failed and gives -2, and a positive one is success. `reportIntroFailures` has no
        // influence here or in the solids case.
        const int status = CExtIOModule::GetInstance()->GetAtLineSamplerStatus(reason);
        if (status == 0) {
            error = _T("[E.01.0337] At-Line A/S is not installed in the system.");
            return -1;
        }
        if (status < 0) {
            error = _T("[E.01.0877 Unable to verify whether AT Line A/s is attached or not. ") + reason;
            return -2;
        }
        return 0;
    }
    case SI_SOLIDS:
        // The setting is tested before the connection, so a system set up without the module
        // reports that and not a lost connection.
        if (!CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
            error = _T("[E.02.0039] Solids Module is not present in the System");
            LogActivationFailure(_T("FAILED TO ACTIVATE CONFIGURATION (DETAILS) ->"), error);
            return -2;
        }
        if (!CSolidsModule::IsConnected()) {
            error = _T("[E.02.0036] Solids Module is not connected in the System");
            return -2;
        }
        // The module's own answer does not decide the activation.
        CTOCHardwareResource::SOLIDSGoToStandBy(error, true);
        return 0;
    default:
        return 0;
    }
}

} // namespace

// True only when exactly one of the two is solids: XYZ to solids and solids to rotary are changes,
// XYZ to rotary and solids to solids are not.
bool CActiveConfigHandler::IsSolidNonSolidSampleIntroChanged(SampleIntro previous, SampleIntro next) {
    return (previous == SI_SOLIDS) != (next == SI_SOLIDS);
}

// Runs in the order look up, validate, store the name, drive the hardware. A failure in the first
// three leaves both the held configuration and the hardware as they were; a later one leaves the
// new configuration stored and held, with the hardware partly set.
int CActiveConfigHandler::SetActiveConfig(CString name, CString user, CString reason, int auditLevel,
                                          CString& error, bool allowSolids) {
    // Copied before the held configuration is replaced below; the solids comparison at the end
    // needs the old sample-introduction device.
    TOCConfigStruct previous;
    CCoreInterface::GetActiveConfig(previous);

    CConfigService* configs = CConfigService::GetInstance();
    if (configs == nullptr) {
        return -15;
    }
    TOCConfigStruct found;
    int result = configs->FindConfigByName(name.GetString(), &found, error);
    if (result < 0) {
        return result;
    }
    // A failed validation is let through only for a solids configuration, and only when the caller
    // set `allowSolids`. The validation runs in either case and may leave text in `error`.
    if (ValidateConfigParams(found, error, false) < 0 &&
        !(allowSolids && found.siActvIntroDevice == SI_SOLIDS)) {
        return -1;
    }

    // A configuration whose name cannot be recorded would be lost at the
    // next start-up: nothing is driven then.
    CActiveService* active = CActiveService::GetInstance();
    CString storeError;
    result = active != nullptr ? active->SetActiveConfiguration(user.GetString(), name.GetString(),
                                                                auditLevel, reason, storeError)
                               : -1;
    // Anything but 0 is a failure here, positive values too. Those are turned into -1 so that
    // callers testing for a negative result notice them: a store result of 3 comes back as -1.
    if (result != 0) {
        error.Format(TOCGenUtil::LoadStringW(kUnableToSetActiveText), name, storeError);
        return result < 0 ? result : -1;
    }

    CString ignored;
    // Either branch acts, so switching to a configuration without the CRDS also shuts down one
    // started earlier. The outcome does not affect the activation.
    if (found.bWithSolidsCRDS == 1) {
        CCoreInterface::InitializeCRDSInstrument(ignored, 1);
    } else {
        CCoreInterface::DeInitializeCRDSInstrument(ignored);
    }

    // Has to come before ActivateConfigParams, which reads the syringe and the heater switches
    // from the held configuration and not from its argument.
    SetActiveConfig(&found);
    // The result is kept and returned only at the end: the firmware versions, the status packet
    // and the clearing of results below follow even when the activation failed.
    result = ActivateConfigParams(1, found, error, false);
    CTOCHardwareResource::RetrieveFirmwareVersions(error);
    UpdateStatusPacket();

    if (IsSolidNonSolidSampleIntroChanged(previous.siActvIntroDevice, found.siActvIntroDevice)) {
        CSampleResultsHandler* results = CSampleResultsHandler::GetInstance();
        // The data is cleared before the change counters move, so a reader that reacts to a
        // counter finds the old results already gone.
        results->CleanUpData();
        CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
        status->UpdateEOReplChangeCnt();
        status->UpdateEOSmplChangeCnt();
        status->UpdateSmplReplDataClearedChangeCnt();
        results->SetSampleAnalysisMode(static_cast<AnalysisMode>(kNoSolidsAnalysisMode));
    }
    return result;
}

// Drives the hardware again from the held configuration. With `full` at 0 the syringe is not
// followed and the sample-introduction device is not started.
int CActiveConfigHandler::RestoreActiveConfigParams(CString& error) {
    const TOCConfigStruct config = *GetActiveConfig();
    return ActivateConfigParams(0, config, error, true);
}

// Builds the mask from the held configuration, so that one must be current before the call.
// Returns 0 whatever the board answers.
int CActiveConfigHandler::EnableActiveHeaters(CString& /*error*/) {
    const TOCConfigStruct& config = *GetActiveConfig();
    WORD mask = 0;
    switch (CTOCHardwareResource::GetOxidationMode()) {
    case kWetChemistry:
        // Each heater in use adds its bit: chamber 1 with the POC module gives 1 + 4 = 5.
        mask |= config.m_bEnableChamber1 ? 1U << kChamber1Heater : 0U;
        mask |= config.m_bEnableChamber2 ? 1U << kChamber2Heater : 0U;
        mask |= config.bUsePOCModule ? 1U << kPOCHeater : 0U;
        break;
    case kCombustion:
        mask |= 1U << kChamber1Heater;
        // In combustion the bit of heater 1 follows the TNb module and not the chamber 2 switch.
        // With that module and no POC the mask is 1 + 2 + 16 = 19.
        mask |= config.bUseTNbModule ? 1U << kChamber2Heater : 0U;
        mask |= config.bUsePOCModule ? 1U << kPOCHeater : 0U;
        mask |= 1U << kTCFurnaceHeater;
        break;
    // An unknown mode leaves the mask at 0, which enables no heater.
    default:
        break;
    }
    CHardware::GetInstance()->SetHeaterEnableMask(mask);
    return 0;
}

// Brings the instrument to standby step by step and returns at the first negative result, without
// undoing earlier steps. `config` is expected to equal the held configuration, since some steps
// read the one and some the other.
int CActiveConfigHandler::ActivateConfigParams(int full, const TOCConfigStruct& config, CString& error,
                                               bool reportIntroFailures) {
    CStateMachineController1::UpdateGUISMInformation();
    if (full == 1) {
        // The held configuration is `config` by now: its syringe is the one
        // read. Nobody changed the syringe settings, so the run log hears
        // nothing of them.
        CString ignored;
        CUnnamedActiveConfigHandler::GetInstance()->FollowActiveSyringe(ignored);
    }
    CHardware& board = *CHardware::GetInstance();
    // The status masks are reset before the new enable mask is set; if that fails, no heater,
    // valve or gas setting is touched.
    int result = board.ResetHeaterStatusMasks(error);
    if (result < 0) {
        return result;
    }
    // The mask is derived from the held configuration, which is the one
    // being activated here.
    EnableActiveHeaters(error);

    const int mode = CTOCHardwareResource::GetOxidationMode();
    int bankA[8];
    int bankB[8];
    // The arrays have no values until this returns true. Errors of the two valve calls are
    // dropped, so valves cannot fail the activation.
    if (StandbyValveBanks(config, mode, bankA, bankB)) {
        CString ignored;
        board.SetValveAStates(bankA[0], bankA[1], bankA[2], bankA[3], bankA[4], bankA[5], bankA[6], bankA[7],
                              ignored);
        board.SetValveBStates(bankB[0], bankB[1], bankB[2], bankB[3], bankB[4], bankB[5], bankB[6], bankB[7],
                              ignored);
    }
    // The second call runs only if the first succeeded, so the gas controllers are left alone
    // after a heater failure.
    if ((result = SetStandbyHeaters(config, mode, error)) < 0 ||
        (result = SetStandbyGas(config, error)) < 0) {
        return result;
    }
    // Reached in combustion mode only; in wet chemistry the NOx furnace keeps its set point.
    if (mode == kCombustion && (result = SetNOxFurnace(config, error)) < 0) {
        return result;
    }
    // Comes last among the hardware steps, so the device is started only once heaters and gas have
    // accepted their settings.
    if (full == 1 && (result = StartSampleIntroDevice(config, error, reportIntroFailures)) < 0) {
        return result;
    }
    // Published only when all steps before it succeeded; after a failure the status record still
    // shows the earlier syringe size.
    CLifeLineDataHandler::GetInstance()->GetStatusStruct()->SetActiveSyringeSize(config.syringeSizeActive);
    return 0;
}
