// The standby valves, heaters and gas set points of the states.
#include "analyzer_engine/states/standby_settings.h"

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/states/analysis_state.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"

namespace standby_settings {

namespace {

// Each of these four masks is a single bit, so the errors of the two heaters, the pressure and the
// flow can be raised and cleared without touching one another.
constexpr DWORD kChamber1Bit = 512;
constexpr DWORD kChamber2Bit = 1024;
constexpr DWORD kEPCBit = 0x40000;
constexpr DWORD kEFCBit = 0x80000;
// EPC: error, pressure mode, low gas; EFC: connected, error, flow mode.
constexpr WORD kEPCReadyBits = 0x01 | 0x20 | 0x40;
constexpr WORD kEFCReadyBits = 0x80 | 0x04 | 0x10;
// As a valve state or heater power, this leaves the present setting alone, so a call can change
// some valves of a bank and not others.
constexpr int kUnchanged = -1;

CString Text(UINT id) {
    return CAnalysisState::Text(id);
}

// The text behind `id` must hold exactly one string placeholder, because the detail is passed as
// its only format argument.
CString WithDetail(UINT id, const CString& detail) {
    CString text;
    text.Format(Text(id).GetString(), detail.GetString());
    return text;
}

// The volume is cut to a whole number, not rounded: 2.7 gives 2. Without `forVolume` the volume is
// ignored and the heater keeps its power.
int Power(bool forVolume, double volume) {
    return forVolume ? static_cast<int>(volume) : kUnchanged;
}

// One heater to its standby temperature, raising or clearing its bit.
int SetStandbyHeater(CAnalysisState& state, int heater, WORD temperature, int power, UINT doingText,
                     UINT titleText, UINT messageText, DWORD bit) {
    state.SetDetailedStateMessage(Text(doingText));
    CString error;
    const int result = CHardware::GetInstance()->SetHeaterSetpoint(heater, temperature, power, error);
    // A negative result raises the heater's bit and any other clears it, so a later successful
    // visit removes an earlier error.
    if (result < 0) {
        CSystemErrorHandler::RaiseSystemError(Text(titleText) + error, WithDetail(messageText, error), RUNLOG_ERROR,
                                              1, bit);
    } else {
        CSystemErrorHandler::ClearSystemError(bit);
    }
    // Positive results are reduced to 0, so callers need to test only for negative values.
    return result < 0 ? result : 0;
}

// Sets the heater to 0 degrees. The result is dropped and the chamber's error bit is neither
// raised nor cleared, unlike in SetStandbyHeater.
void SwitchOff(int heater, int power) {
    CString error;
    CHardware::GetInstance()->SetHeaterSetpoint(heater, 0, power, error);
}

void RaiseGas(DWORD bit, const CString& title, const CString& message) {
    CSystemErrorHandler::RaiseSystemError(title, message, RUNLOG_ERROR, 1, bit);
}

void Log(const CString& text) {
    CAnalysisState::Log(text);
}

} // namespace

// Bit 0 stands for chamber 1 and bit 1 for chamber 2. In mode 1 with only chamber 2 enabled the
// sum is 0 + 2 = 2; with both enabled it is 3. Mode 2 ignores the enable flags.
int ChamberMask(int oxidationMode, const TOCConfigStruct& config) {
    if (oxidationMode == 2) {
        return 3;
    }
    if (oxidationMode != 1) {
        return 0;
    }
    return (config.m_bEnableChamber1 ? 1 : 0) + (config.m_bEnableChamber2 ? 2 : 0);
}

bool IsSolidsIntro(const TOCConfigStruct& config) {
    return config.siActvIntroDevice == SI_SOLIDS;
}

int SolidsSelect(const TOCConfigStruct& config) {
    return IsSolidsIntro(config) ? 1 : 0;
}

// The INI setting is tested first: without the module there, neither the introduction device nor
// bWithSolidsCRDS makes a difference.
bool UsesSolidsModule(const TOCConfigStruct& config) {
    return CTOCQ750IniConfig::GetInstance()->SolidsModulePresent &&
           (IsSolidsIntro(config) || config.bWithSolidsCRDS == 1);
}

bool SetStandbyValves(int oxidationMode, const TOCConfigStruct& config, int select, bool selectWhenBoth) {
    CHardware* board = CHardware::GetInstance();
    CString error;
    const int mask = ChamberMask(oxidationMode, config);
    // Mode 2 has one fixed pattern in which only the select valve varies, so the enabled chambers
    // and `selectWhenBoth` play no part.
    if (oxidationMode == 2) {
        board->SetValveAStates(0, 1, select, 0, 1, 1, kUnchanged, kUnchanged, error);
        board->SetValveBStates(0, 1, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1, error);
        return true;
    }
    // Covers both unknown modes and mode 1 with no chamber enabled. The caller learns from false
    // that the valves were left as they were.
    if (mask == 0) {
        return false;
    }
    const bool chamber1 = (mask & 1) != 0;
    const bool chamber2 = (mask & 2) != 0;
    // This only writes a log line; the valves are still set below.
    if (select == 1 && chamber2) {
        Log(chamber1 ? CString(_T("Solids sample intro should not use both chambers.\n"))
                     : CString(_T("Solids sample intro should not use chamber two.\n")));
    }
    // The select value is dropped only when both chambers are in use and the caller did not ask to
    // keep it. With select 1, both chambers and `selectWhenBoth` false it becomes 0; with chamber
    // 1 alone it stays 1.
    const int select1 = chamber1 && chamber2 && !selectWhenBoth ? 0 : select;
    board->SetValveAStates(0, chamber1 ? 1 : 0, select1, 0, chamber2 ? 1 : 0, 0, kUnchanged, kUnchanged, error);
    board->SetValveBStates(0, chamber1 ? 1 : 0, chamber2 ? 1 : 0, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1,
                           error);
    return true;
}

int SetStandbyHeaters(CAnalysisState& state, int oxidationMode, const TOCConfigStruct& config, double volume,
                      const HeaterRules& rules) {
    // Mode 2 heats only heater 0 and leaves heater 1 alone. Its power follows the rules, whereas
    // an enabled chamber in mode 1 takes the power from the volume in every variant.
    if (oxidationMode == 2) {
        return SetStandbyHeater(state, 0, config.wTICStandbyTemp, Power(rules.combustionPower, volume), 2442, 2918,
                                rules.combustionMessageText, kChamber1Bit);
    }
    if (oxidationMode != 1) {
        return 0;
    }
    int result = 0;
    if (config.m_bEnableChamber1) {
        result = SetStandbyHeater(state, 0, config.wTICStandbyTemp, static_cast<int>(volume), 2449, 2907, 1846,
                                  kChamber1Bit);
    } else {
        // A disabled chamber is actively set to 0 rather than skipped, so that heat left on by an
        // earlier configuration does not stay on.
        SwitchOff(0, Power(rules.disabledChamber1Power, volume));
    }
    if (config.m_bEnableChamber2) {
        result = SetStandbyHeater(state, 1, config.wTOCTCStandbyTemp, static_cast<int>(volume), 2448, 2908, 1848,
                                  kChamber2Bit);
    } else {
        SwitchOff(1, Power(rules.disabledChamber2Power, volume));
    }
    return result;
}

// Sets the pressure first, then the flow if a flow controller is attached, each only after its
// status bits report ready. A controller that is not ready ends the call with -1 in all variants;
// they differ in whether an error is raised and in what the final result means.
int SetGasSetpoints(CAnalysisState& state, GasVariant variant) {
    const bool raising = variant == GasVariant::kRaising;
    CHardware* board = CHardware::GetInstance();
    // The caller's message is put back once the pressure step is over, as this step shows its own
    // text.
    CString saved = state.GetDetailedStateMessage();
    state.SetDetailedStateMessage(raising ? Text(3220) : Text(2445));
    BOOL ready = FALSE;
    CString error;
    if (board->CheckEPCStatusBits(ready, kEPCReadyBits, error) < 0 || !ready) {
        state.SetDetailedStateMessage(saved);
        if (raising) {
            RaiseGas(kEPCBit, Text(3221) + error, WithDetail(3222, error));
        }
        return -1;
    }
    // The quiet variant raises nothing here but clears an old pressure error as soon as the
    // controller is ready. The raising variant waits for the result of the set call, and the abort
    // variant leaves the bit alone.
    if (variant == GasVariant::kQuiet) {
        CSystemErrorHandler::ClearSystemError(kEPCBit);
    }
    float epcSetpoint = 0.0f;
    // Asks the state, so a class that overrides this call, such as CStandbySetpointState, supplies
    // its own pressure.
    state.GetEPCSetpoint(&epcSetpoint);
    error.Empty();
    const int epcResult = board->SetEPCSetpoint(epcSetpoint, error);
    state.SetDetailedStateMessage(saved);
    if (raising) {
        if (epcResult < 0) {
            RaiseGas(kEPCBit, Text(3221) + error, WithDetail(3222, error));
        } else {
            CSystemErrorHandler::ClearSystemError(kEPCBit);
        }
    }
    int result = variant == GasVariant::kAbort ? epcResult : 0;
    BOOL attached = FALSE;
    error.Empty();
    // Any nonzero result counts as a failure here, not just a negative one. An absent controller
    // is no failure: `attached` stays false and the flow part is skipped.
    if (board->IsEFCAttached(attached, error) != 0) {
        if (raising) {
            const CString title = Text(1683) + _T(" ") + error;
            RaiseGas(kEFCBit, title, Text(1684));
        }
        return -1;
    }
    float efcSetpoint = 0.0f;
    if (attached) {
        CStateMachine1* machine = state.GetStateMachine();
        const bool cleanUp = machine != nullptr && machine->IsCleanUp();
        TOCConfigStruct config;
        // A machine in clean-up takes the standby flow straight from the active configuration and
        // bypasses whatever the state would return.
        if (cleanUp) {
            CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
            efcSetpoint = config.m_fStandbyFlowrate;
        } else {
            state.GetEFCSetpoint(&efcSetpoint);
        }
        // A clean-up row sets the flow only after the pressure was set.
        if (!cleanUp || epcResult >= 0) {
            // A zero flow is only logged; the set point is still sent, which closes down an
            // earlier flow.
            if (efcSetpoint <= 0.0f) {
                Log(CString(_T("EFC Not Required: EFC setpoint is specified as zero.\n")));
            }
            saved = state.GetDetailedStateMessage();
            state.SetDetailedStateMessage(Text(2447));
            error.Empty();
            if (board->CheckEFCStatusBits(ready, kEFCReadyBits, error) < 0 || !ready) {
                if (raising) {
                    RaiseGas(kEFCBit, Text(2909) + error, WithDetail(1850, error));
                }
                return -1;
            }
            error.Empty();
            const int efcResult = board->SetEFCSetpoint(efcSetpoint, error);
            if (raising) {
                if (efcResult < 0) {
                    RaiseGas(kEFCBit, Text(2909) + error, WithDetail(1850, error));
                } else {
                    CSystemErrorHandler::ClearSystemError(kEFCBit);
                }
            }
            if (variant == GasVariant::kAbort) {
                result = efcResult;
            }
            state.SetDetailedStateMessage(saved);
        }
    }
    const CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    // The log line shows the requested and the current values side by side. Without a machine it
    // prints 0 for both ids, and without a flow controller the flow set point stays 0.
    CStateMachine1* machine = state.GetStateMachine();
    CString line;
    line.Format(_T("SM %d Chamber Id %d :: EPC {Setpoint = %f, Current =%f} EFC {Setpoint = %f, Current =%f}\n"),
                machine != nullptr ? static_cast<int>(machine->GetStateMachineID()) : 0,
                machine != nullptr ? machine->GetChamberID() : 0, static_cast<double>(epcSetpoint),
                static_cast<double>(status->GetEPC()), static_cast<double>(efcSetpoint),
                static_cast<double>(status->GetEFC()));
    Log(line);
    // The abort variant must judge by the hardware results, since it runs while an abort is
    // requested and the test below would then give -1 each time.
    if (variant == GasVariant::kAbort) {
        return result < 0 ? -1 : 0;
    }
    // For the other variants a refused set point does not make the result negative; only the early
    // returns above or a requested abort do.
    return state.IsAbortRequested() ? -1 : 0;
}

} // namespace standby_settings
