// The status poll's checks: over-temperature limits and heater status bits.
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "local_records/settings/active_service.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Both checks that report an error pair a short logged message with an operator message that ends
// in the run-aborted text, so a changed wording has to fit both uses.
constexpr UINT kRunAbortedText = 1684;
constexpr UINT kNoConfigurationText = 51;
constexpr UINT kHeaterErrorText = 4032;
constexpr UINT kOverTemperatureText = 4033;
constexpr int kWetChemistry = 1;
constexpr int kCombustion = 2;

// The active configuration; false with text 51 when none can be read.
bool ActiveConfiguration(TOCConfigStruct& config, CString& text) {
    CActiveService* service = CActiveService::GetInstance();
    CString error;
    // A missing service and a non-zero return end the same way. The service's own error string is
    // dropped, and the caller sees only the fixed resource text.
    if (service == nullptr || service->GetActiveConfiguration(&config, error) != 0) {
        text = TOCGenUtil::LoadStringW(kNoConfigurationText);
        return false;
    }
    return true;
}

// Maps a heater number to the resource id of its name. The mode changes the answer only for
// heaters 0 and 1; the callers use 4 for the TC furnace, which reaches the default branch.
UINT HeaterNameText(int heater, bool combustion) {
    switch (heater) {
    case 0:
        return combustion ? 2207 : 2253; // "TIC" / "Chamber 1"
    case 1:
        return combustion ? 4030 : 2254; // "NOx" / "Chamber 2"
    case 2:
        return 2579; // "POC"
    default:
        return 2332; // "TC"
    }
}

// The format resource receives two strings, first the kind of error and then the heater name, so
// its placeholders must keep that order. The over-temperature check fills the same resource with a
// list of names.
CString HeaterError(const CString& kindOfError, int heater, bool combustion) {
    CString line;
    line.Format(TOCGenUtil::LoadStringW(kHeaterErrorText).GetString(), kindOfError.GetString(),
                TOCGenUtil::LoadStringW(HeaterNameText(heater, combustion)).GetString());
    return line;
}

CString OperatorMessage(const CString& message) {
    return message + _T("\n") + TOCGenUtil::LoadStringW(kRunAbortedText);
}

// Checks the status of each heater, switching off the faulty ones; the
// message gathers a line for each. The result of the last status read.
int CheckHeaterStatuses(const std::vector<int>& heaters, bool combustion, CString& message) {
    // An empty heater list skips the loop and returns this 0 with the message unchanged.
    int result = 0;
    for (const int heater : heaters) {
        BOOL healthy = TRUE;
        CString detail;
        result = CHardware::GetInstance()->CheckHeaterStatus(heater, healthy, detail);
        // A fault counts only when the read itself succeeded. A read that returns non-zero neither
        // switches the heater off nor adds a line.
        if (result == 0 && healthy == FALSE) {
            CHardware::GetInstance()->SetHeater(heater, FALSE);
            message += HeaterError(detail, heater, combustion);
        }
    }
    return result;
}

// An empty message clears the status bit whatever `raise` says. With a non-empty one, `raise`
// decides only about the system error, while the trace is written in both cases.
void ReportHeaterStatus(const CString& message, bool raise) {
    if (message.IsEmpty()) {
        CSystemErrorHandler::ClearSystemError(CHeaterTempDiagnosticsHandler::kHeaterStatusBit);
        return;
    }
    const CString logged = CString(_T(" ")) + message;
    if (raise) {
        CSystemErrorHandler::RaiseSystemError(logged, OperatorMessage(logged), RUNLOG_ERROR, 1,
                                              CHeaterTempDiagnosticsHandler::kHeaterStatusBit);
    }
    CCoreInterface::WriteToDebugFile(CString(_T("VerifyHeaterStatusMask- ")) + logged);
}

} // namespace

int CHeaterTempDiagnosticsHandler::VerifyHeaterTemperatureLimits(CTOCHeaterTemp temps, CString& text) {
    TOCConfigStruct config;
    // The configuration only has to be readable here. Its contents do not select heaters, because
    // the limits below depend on the oxidation mode alone.
    if (!ActiveConfiguration(config, text)) {
        return -1;
    }
    const int mode = CTOCHardwareResource::GetOxidationMode();
    // No limits are defined for other modes, so the bit is cleared rather than left over from an
    // earlier mode.
    if (mode != kWetChemistry && mode != kCombustion) {
        CSystemErrorHandler::ClearSystemError(kOverTemperatureBit);
        return 0;
    }
    const bool combustion = mode == kCombustion;
    // One row for each heater: its number, the reading and the highest temperature allowed. The TC
    // furnace has limit 0 outside combustion, which takes it out of the check.
    struct Limit {
        int heater;
        WORD temperature;
        WORD limit; // 0: none
    };
    // A heater the configuration does not use can still be heating: each is
    // held to its limit.
    const Limit limits[] = {
        {0, temps.wChamber1Temp, 200},
        {1, temps.wChamber2Temp, static_cast<WORD>(combustion ? 300 : 200)},
        {2, temps.wPOCFurnaceTemp, 800},
        {4, temps.wTCFurnaceTemp, static_cast<WORD>(combustion ? 1000 : 0)},
    };
    CString names;
    for (const Limit& l : limits) {
        // The limit itself is still allowed. In combustion, readings of 210, 290, 800 and 1001
        // against 200, 300, 800 and 1000 switch off heaters 0 and 4, and `names` joins their two
        // texts with a comma.
        if (l.limit != 0 && l.temperature > l.limit) {
            CHardware::GetInstance()->SetHeater(l.heater, FALSE);
            const CString name = TOCGenUtil::LoadStringW(HeaterNameText(l.heater, combustion));
            names += names.IsEmpty() ? name : CString(_T(", ")) + name;
        }
    }
    if (names.IsEmpty()) {
        CSystemErrorHandler::ClearSystemError(kOverTemperatureBit);
        return 0;
    }
    CString message;
    message.Format(TOCGenUtil::LoadStringW(kHeaterErrorText).GetString(),
                   TOCGenUtil::LoadStringW(kOverTemperatureText).GetString(), names.GetString());
    message = CString(_T(" ")) + message;
    CSystemErrorHandler::RaiseSystemError(message, OperatorMessage(message), RUNLOG_ERROR, 1,
                                          kOverTemperatureBit);
    CCoreInterface::WriteToDebugFile(message);
    // This is the same value as for a missing configuration, but `text` stays as the caller passed
    // it; the details went to the error handler and the trace.
    return -1;
}

int CHeaterTempDiagnosticsHandler::VerifyHeaterStatusMask(CString& text, bool raise) {
    TOCConfigStruct config;
    if (!ActiveConfiguration(config, text)) {
        return -1;
    }
    const int mode = CTOCHardwareResource::GetOxidationMode();
    // Gathers the heaters the configuration uses, in the order their lines will appear. Wet
    // chemistry with only chamber 2 and the POC module gives 1, 2; combustion with the TNb and POC
    // modules gives 0, 1, 2, 4.
    std::vector<int> heaters;
    if (mode == kWetChemistry) {
        if (config.m_bEnableChamber1 != FALSE) {
            heaters.push_back(0);
        }
        if (config.m_bEnableChamber2 != FALSE) {
            heaters.push_back(1);
        }
    } else if (mode == kCombustion) {
        // In combustion, heater 0 is checked without looking at the chamber switches, which count
        // only in wet chemistry.
        heaters.push_back(0);
        // The NOx furnace heats for the TNb module.
        if (config.bUseTNbModule != FALSE) {
            heaters.push_back(1);
        }
    } else {
        CSystemErrorHandler::ClearSystemError(kHeaterStatusBit);
        return 0;
    }
    if (config.bUsePOCModule != FALSE) {
        heaters.push_back(2);
    }
    if (mode == kCombustion) {
        heaters.push_back(4);
    }
    CString message;
    const int result = CheckHeaterStatuses(heaters, mode == kCombustion, message);
    ReportHeaterStatus(message, raise);
    return result;
}

int CHeaterTempDiagnosticsHandler::VerifyActiveChamberHeaterStatusMask(CString& text, bool skip,
                                                                       int skippedChamber) {
    // The mode is tested before the configuration is read, so other modes return 0 without
    // touching `text` or the heater-status bit.
    if (CTOCHardwareResource::GetOxidationMode() != kWetChemistry) {
        return 0;
    }
    TOCConfigStruct config;
    if (!ActiveConfiguration(config, text)) {
        return -1;
    }
    const SystemErrorHooks hooks = CSystemErrorHandler::GetHooks();
    std::vector<int> heaters;
    for (int machine = 1; machine <= 2; ++machine) {
        int chamber = 0;
        // The hook is tested before it is called, and a machine counts only when the hook returns
        // 1, because only then is `chamber` used.
        if (!hooks.getReactingChamber || hooks.getReactingChamber(machine, chamber) != 1 ||
            (skip && chamber == skippedChamber)) {
            continue;
        }
        // Chambers count from 1 and heaters from 0, so chamber 2 becomes heater 1. A chamber
        // disabled in the configuration is left out even if a machine reports it.
        if (chamber == 1 && config.m_bEnableChamber1 != FALSE) {
            heaters.push_back(0);
        } else if (chamber == 2 && config.m_bEnableChamber2 != FALSE) {
            heaters.push_back(1);
        }
    }
    CString message;
    const int result = CheckHeaterStatuses(heaters, false, message);
    // Uses the same status bit as VerifyHeaterStatusMask, so an empty message here also clears
    // what that method raised.
    ReportHeaterStatus(message, true);
    return result;
}
