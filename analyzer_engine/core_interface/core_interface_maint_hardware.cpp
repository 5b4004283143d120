// The maintenance screens' direct access to the main board and the external
// I/O: valves, heaters, set points, relays, analog outputs, the at-line
// valves, the solids module's outputs and the gas-pressure guard of the
// syringe commands. Each command forwards to one driver; successful changes
// are audited as maintenance.
#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_maint.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kValveSetText = 296;
constexpr UINT kOpenText = 505;
constexpr UINT kCloseText = 506;
constexpr UINT kSetTemperatureText = 304;
constexpr UINT kAtLineSetFailedText = 2131;
constexpr UINT kAtLineReadFailedText = 2140;
constexpr UINT kUnknownOutputText = 4069;
constexpr UINT kNoSolidsModuleText = 4070;
constexpr UINT kGasPressureLowText = 4195;

constexpr int kFirstAnalogLine = 1;
constexpr int kLastAnalogLine = 4;
constexpr int kMaxPercent = 100;

// Either condition is enough: solids as the active intro device, or the solids CRDS flag being
// exactly 1.
bool SolidsActive(const TOCConfigStruct& config) {
    return config.siActvIntroDevice == SI_SOLIDS || config.bWithSolidsCRDS == 1;
}

// A time span as the seconds a module register takes.
int Seconds(const CTimeSpanExt& span) {
    // This is the whole span and not its seconds part: 1 min 30 s gives 90, not 30.
    return static_cast<int>(span.GetTotalSeconds());
}

} // namespace

// Narrows the panel's types to those of the driver. The audit call receives the driver's result
// together with the text, so the text is built for a failed setting as well.
int CCoreInterface::SetValve(TCHAR bank, unsigned long valve, bool open) {
    const int result = CHardware::GetInstance()->SetValve(static_cast<char>(bank), static_cast<int>(valve),
                                                         open ? TRUE : FALSE);
    CString text;
    // Format is variadic, so the open or close word is passed as a plain character pointer through
    // GetString. The temporary string behind it lives until the end of this statement, which is
    // long enough for the call.
    text.Format(TOCGenUtil::LoadStringW(kValveSetText), bank, static_cast<int>(valve),
                TOCGenUtil::LoadStringW(open ? kOpenText : kCloseText).GetString());
    AuditMaintenance(result, text);
    return result;
}

int CCoreInterface::SetHeater(int heater, bool on) {
    return CHardware::GetInstance()->SetHeater(heater, on ? TRUE : FALSE);
}

// Any nonzero reading counts as on. The return is 0 in every case, so it says nothing about the
// reading.
int CCoreInterface::GetHeater(int heater, bool& on) {
    on = CHardware::GetInstance()->GetHeater(heater) != 0;
    return 0;
}

int CCoreInterface::SetTemperatures(CTOCHeaterTemp& temps, CString& error) {
    CHardware& board = *CHardware::GetInstance();
    CString ignored;
    // The heater status masks are reset before the new set points go out. The text of that call
    // goes to a separate string, so error holds only what SetTemperatures reports.
    board.ResetHeaterStatusMasks(ignored);
    const int result = board.SetTemperatures(temps, 0, error);
    // Only a success is audited here; a failure goes back to the caller with its text and makes no
    // audit call.
    if (result == 0) {
        AuditMaintenance(0, TOCGenUtil::LoadStringW(kSetTemperatureText));
    }
    return result;
}

int CCoreInterface::GetSetPointsForTemperatures(CTOCHeaterTemp& temps, CString& error) {
    return CHardware::GetInstance()->GetSetPointsForTemperatures(temps, error);
}

int CCoreInterface::GetEFCFlowRateSetPoint(float& flow) {
    return CHardware::GetInstance()->GetEFCFlowRateSetPoint(flow);
}

int CCoreInterface::GetEFCFlowRateCurrentValue(float& flow) {
    return CHardware::GetInstance()->GetEFCFlowRateCurrentValue(flow);
}

int CCoreInterface::SetRelay(int builtIn1, int builtIn2, int relay1, int relay2, int relay3, int relay4,
                             bool onlyIfEnabled, CString& error) {
    return CExtIOModule::GetInstance()->SetOutputRelays(builtIn1, builtIn2, relay1, relay2, relay3, relay4,
                                                        onlyIfEnabled ? 1 : 0, error);
}

int CCoreInterface::GetExternalIORelayMask(unsigned short& mask, CString& error) {
    CExtIOModule* module = CExtIOModule::GetInstance();
    if (module == nullptr) {
        return -1;
    }
    // Read into a local first, so the caller's mask changes only after a successful read.
    WORD read = 0;
    if (module->GetOutputRelayStatus(read, error) != ModbusError::Success) {
        return -1;
    }
    mask = read;
    return 0;
}

int CCoreInterface::SetAnalogOutPcnt(int line, int percent, CString& error) {
    CAnalogDataOutput* output = CAnalogDataOutput::GetInstance();
    if (output == nullptr) {
        return -1;
    }
    if (line < kFirstAnalogLine || line > kLastAnalogLine || percent < 0 || percent > kMaxPercent) {
        error = maint::BadDataText();
        return -1;
    }
    return output->SetAnalogOutPcnt(line, percent, error);
}

int CCoreInterface::GetAnalogOutPcnt(int line, int& percent, CString& error) {
    CAnalogDataOutput* output = CAnalogDataOutput::GetInstance();
    if (output == nullptr) {
        return -1;
    }
    // Only the line needs a check here, because percent is an output.
    if (line < kFirstAnalogLine || line > kLastAnalogLine) {
        error = maint::BadDataText();
        return -1;
    }
    return output->GetAnalogOutPcnt(line, percent, error);
}

int CCoreInterface::SetAtLineValveStatus(unsigned short mask, CString& error) {
    CAtLineValveHandler* valves = CAtLineValveHandler::GetInstance();
    if (valves == nullptr) {
        return -1;
    }
    const int result = valves->SetAtLineValveStatus(mask, error);
    // Only a negative result counts as failure; zero and positive ones are returned as they came.
    // On failure the driver's text is replaced by the panel's own.
    if (result < 0) {
        error = TOCGenUtil::LoadStringW(kAtLineSetFailedText);
    }
    return result;
}

int CCoreInterface::GetAtLineValveStatus(unsigned short& mask, CString& error) {
    CAtLineValveHandler* valves = CAtLineValveHandler::GetInstance();
    if (valves == nullptr) {
        return -1;
    }
    // Starts from the caller's mask and is copied back only when the result is not negative, so a
    // failed read leaves the caller's mask as it was.
    WORD read = mask;
    const int result = valves->GetAtLineValveStatus(read, error);
    if (result < 0) {
        error = TOCGenUtil::LoadStringW(kAtLineReadFailedText);
        return result;
    }
    mask = read;
    return result;
}

// Checks in order that a module exists, that it answers, that solids is active and that the record
// has the right class, and only then writes. A later check can therefore rely on the earlier ones,
// and nothing is written when one of them fails.
int CCoreInterface::UpdateHardwareRegister(const CObject* settings, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    // No module means there are no registers to update, so this is a success and not an error.
    if (module == nullptr) {
        return 0;
    }
    // The information read is not used further on. The call serves to show that the module answers
    // before anything is written to it.
    SolidsModuleInfo info;
    if (module->GetModuleInfo(info, error) != 0) {
        error = _T("Unable to communicate with Solids Module.");
        return -1;
    }
    TOCConfigStruct config;
    GetActiveConfig(config);
    if (!SolidsActive(config)) {
        error = _T("Solid is not active");
        return -1;
    }
    // The cast gives null both for a null pointer and for a record of another class, so the one
    // check below covers both.
    const auto* solids = dynamic_cast<const CTOCCnfgSolids*>(settings);
    if (solids == nullptr) {
        error = maint::BadDataText();
        return -1;
    }
    // The texts and results of the two calls below are not passed on: 0 from this command means
    // that the checks passed, not that the module took the values.
    CString ignored;
    SetSolidsHWPurgeBagConfig(Seconds(solids->ctsFlushFillTime), Seconds(solids->ctsFlushSqueezeTime),
                              solids->nFlushCycles, ignored);
    SetSolidsHWTempareture(solids->nStandbyTemp, 0, ignored);
    return 0;
}

int CCoreInterface::SetMaintValvePumpState(int output, int state, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSolidsModuleText);
        return -1;
    }
    // The number becomes an array index below, so it must lie between 0 and kOutputCount - 1.
    if (output < 0 || output >= CSolidsModule::kOutputCount) {
        error = TOCGenUtil::LoadStringW(kUnknownOutputText);
        return -1;
    }
    // Every output starts at -1 and only the requested slot takes the state: output 2 with state 1
    // sends -1, -1, 1, -1, -1, -1, -1. The seven initial values and the seven arguments below are
    // written out by hand, so a change of kOutputCount must be followed in both places.
    int outputs[CSolidsModule::kOutputCount] = {-1, -1, -1, -1, -1, -1, -1};
    outputs[output] = state;
    return module->SetIOCommand(error, outputs[0], outputs[1], outputs[2], outputs[3], outputs[4], outputs[5],
                                outputs[6]);
}

// Returns 0 when the pressure is enough and -1 with a text when it is too low. Without a status
// record there is no pressure to judge, and the check lets the command pass.
int CCoreInterface::CheckGasPressureForMaintSyringePump(CString& error) {
    const CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    if (status == nullptr) {
        return 0;
    }
    // The cast drops the fraction before the comparison: with a minimum of 50, a reading of 49.9
    // becomes 49 and is refused, while 50.0 passes because an equal value is enough.
    const int psi = static_cast<int>(status->GetEPC());
    if (psi >= CTOCQ750IniConfig::GetInstance()->MinPressureForMaintSyringe) {
        return 0;
    }
    error = TOCGenUtil::LoadStringW(kGasPressureLowText);
    return -1;
}
