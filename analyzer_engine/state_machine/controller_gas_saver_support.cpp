/*
 * Both directions of the mode change share these helpers: the transition thread lowers the set
 * points, while its abort path and the wake-up restore them. Set point calls to the driver go
 * through Report, which turns the result into a raised or cleared system error and a message for
 * the caller. ShownState holds on to one machine state and its texts, and WaitForEPCToSettle polls
 * the pressure until it is near its set point. Nothing here takes a lock or looks at the abort
 * flag; that is left to the callers.
 */
#include <array>
#include <cmath>
#include <cstdlib>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/controller_gas_saver.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "local_records/settings/unnamed_config_services.h"
#include "platform/os/clock.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

using controller_support::Log;
using controller_support::Text;

namespace gas_saver {

namespace {

constexpr int kSystemErrorLevel = 3;
constexpr DWORD kEPCSettleMs = 30000;
constexpr int kCombustion = 2;

// The message goes in front of the driver's text, the detail is a format string that takes it, and
// the bit identifies the system error. Wet chamber 1 and combustion chamber 1 share 0x200, so a
// success on one also clears an error raised for the other.
struct Failure {
    UINT message;
    UINT detail;
    DWORD bit;
};

constexpr Failure kWetChamber1{2907, 1845, 0x200};
constexpr Failure kWetChamber2{2908, 1847, 0x400};
constexpr Failure kCombustionChamber1{2919, 1859, 0x200};
constexpr Failure kTCFurnace{2915, 1855, 0x800};
constexpr Failure kEPC{2910, 1851, kEPCBit};
constexpr Failure kEFC{2909, 1849, kEFCBit};

// Raises the failure's bit with its texts around the driver's text, which
// becomes the message in `error`; a success clears the bit.
int Report(int result, const Failure& failure, CString& error) {
    if (result == 0) {
        CSystemErrorHandler::ClearSystemError(failure.bit);
        return 0;
    }
    const CString driverText = error;
    CString detail;
    detail.Format(Text(failure.detail), driverText);
    error = Text(failure.message) + driverText;
    CSystemErrorHandler::RaiseSystemError(error, detail, RUNLOG_ERROR, kSystemErrorLevel, failure.bit);
    return result;
}

int SetHeater(int heater, WORD temperature, const Failure& failure, CString& error) {
    // Emptied first, so that a leftover from an earlier call cannot end up in the message Report
    // builds.
    error.Empty();
    return Report(CHardware::GetInstance()->SetHeaterSetpoint(heater, temperature, 0, error), failure, error);
}

} // namespace

// The state is looked up once, here, and a later change of the machine's current state is not
// followed. Without a controller, machine or state the pointer stays null and the other methods do
// nothing. The object does not own the state.
ShownState::ShownState() {
    CStateMachineController1* controller = controller_support::ExistingController();
    CStateMachine1* machine =
        controller != nullptr
            ? controller->GetStateMachine(CStateMachineController1::GetDisplayStateMachineID())
            : nullptr;
    m_state = machine != nullptr ? machine->GetCurrentState() : nullptr;
}

// One set of texts is kept, so PutBack returns to the latest Save and not to the first.
void ShownState::Save() {
    if (m_state == nullptr) {
        return;
    }
    m_message = m_state->GetStateMessage();
    m_type = m_state->GetStateMessageType();
    m_detail = m_state->GetDetailedStateMessage();
}

void ShownState::Show(UINT message, UINT detail, MessageType type) {
    if (m_state == nullptr) {
        return;
    }
    m_state->SetStateMessage(Text(message), type);
    m_state->SetDetailedStateMessage(Text(detail));
}

void ShownState::PutBack() {
    if (m_state == nullptr) {
        return;
    }
    m_state->SetStateMessage(m_message, m_type);
    m_state->SetDetailedStateMessage(m_detail);
}

// The service's error text is dropped; callers test for a negative result and choose their own
// text.
int ReadAutoStartup(const CString& user, CTOCCnfgAutoStartup& settings) {
    CCnfgAutoStartupService* service = CCnfgAutoStartupService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CString error;
    return service->GetCnfgAutoStartup(user, &settings, error);
}

int SetHeaters(const TOCConfigStruct& config, int mode, bool toZero, bool stopAtFirst, CString& error) {
    struct Heater {
        bool used;
        int number;
        WORD temperature;
        const Failure& failure;
    };
    const bool combustion = mode == kCombustion;
    // The order of the rows fixes the number returned, so a row added in the middle would shift
    // the codes callers see. Combustion ignores the enable flags; wet mode with both chambers
    // disabled sets nothing and returns 0.
    const std::array<Heater, 4> heaters = {{
        {!combustion && config.m_bEnableChamber1 != 0, 0, config.wTICStandbyTemp, kWetChamber1},
        {!combustion && config.m_bEnableChamber2 != 0, 1, config.wTOCTCStandbyTemp, kWetChamber2},
        {combustion, 0, config.wTICStandbyTemp, kCombustionChamber1},
        {combustion, 4, config.wTOCTCStandbyTemp, kTCFurnace},
    }};
    int first = 0;
    CString scratch;
    for (std::size_t i = 0; i < heaters.size(); ++i) {
        const Heater& heater = heaters[i];
        if (!heater.used) {
            continue;
        }
        // After the first failure the later heaters write to the scratch text, because SetHeater
        // empties its text and would wipe the first message.
        CString& text = first == 0 ? error : scratch;
        if (SetHeater(heater.number, toZero ? WORD{0} : heater.temperature, heater.failure, text) != 0 &&
            first == 0) {
            // The place is the index plus one: a failing TC furnace has index 3 and gives 4,
            // whichever rows were skipped before it.
            first = static_cast<int>(i) + 1;
            if (stopAtFirst) {
                return first;
            }
        }
    }
    return first;
}

int SetEPC(float psi, CString& error) {
    error.Empty();
    return Report(CHardware::GetInstance()->SetEPCSetpoint(psi, error), kEPC, error);
}

int SetEFC(float flow, CString& error) {
    error.Empty();
    return Report(CHardware::GetInstance()->SetEFCSetpoint(flow, error), kEFC, error);
}

// With no chamber in use the valves are left as they are. Wet mode with only chamber 1 and S at 0
// sends 0, 1, 0, 0, 0, 0 to the A valves and starts the B valves with 0, 1, 0. Combustion counts
// both chambers as used and also sets the sixth A value to 1.
void SetNormalValves(const TOCConfigStruct& config, int mode, int solidsSelect) {
    const bool combustion = mode == kCombustion;
    const int chamber1 = combustion || config.m_bEnableChamber1 ? 1 : 0;
    const int chamber2 = combustion || config.m_bEnableChamber2 ? 1 : 0;
    if (chamber1 == 0 && chamber2 == 0) {
        return;
    }
    CString ignored;
    CHardware* board = CHardware::GetInstance();
    board->SetValveAStates(0, chamber1, solidsSelect, 0, chamber2, combustion ? 1 : 0, -1, -1, ignored);
    board->SetValveBStates(0, chamber1, chamber2, -1, -1, -1, -1, 1, ignored);
}

bool UsesSolidsModule(const TOCConfigStruct& config) {
    return (config.siActvIntroDevice == SI_SOLIDS || config.bWithSolidsCRDS) &&
           CTOCQ750IniConfig::GetInstance()->SolidsModulePresent;
}

// The EPC's deviation from its set point in percent, the difference
// truncated to whole psi first.
float EPCDeviationPercent(float setPoint, float reading) {
    // For a set point of 30, a reading of 28.5 differs by 1.5, truncated to 1, which gives 3.33
    // percent; 29.1 differs by 0.9 and gives 0. A set point of 0 with a reading of 2 gives
    // infinity, which is above any limit.
    const int difference = std::abs(static_cast<int>(setPoint - reading));
    return difference == 0 ? 0.0F : static_cast<float>(difference) / setPoint * 100.0F;
}

// 0 settled; -6 when a deviation was seen or no reading succeeded in time.
int WaitForEPCToSettle(float setPoint, DWORD start) {
    CTOCCnfgEPCEFCSettings settings;
    state_settings::ReadUnnamedBlock(UCT_CnfgEPCEFCSettings, settings);
    const int limit = settings.EPCEFCAcceptanceCriteriaInPct;
    bool deviationSeen = false;
    bool readingSeen = false;
    float last = 0.0F;
    for (;;) {
        float reading = 0.0F;
        if (CHardware::GetInstance()->GetEPCPressureCurrentValue(reading) == 0) {
            readingSeen = true;
            last = reading;
            // A deviation equal to the limit counts as settled. With a limit of 3 and a set point
            // of 30, a reading of 28.5 (3.33 percent) keeps waiting and 29.1 (0 percent) ends the
            // wait.
            if (!(EPCDeviationPercent(setPoint, reading) > static_cast<float>(limit))) {
                Log(_T("RestoreSystemFromGasSaverMode - EPC is now Stabilized...\n"));
                return 0;
            }
            Log(_T("RestoreSystemFromGasSaverMode:: EPC Setpoint (%f) Vs actual EPC (%f) not within the ")
                _T("permissible ")
                _T("Variance Limit of %d.... Waiting for EPC to stabilize...\n"),
                static_cast<double>(setPoint), static_cast<double>(reading), limit);
            deviationSeen = true;
        }
        // The time is checked after the reading, so at least one reading is tried however old the
        // start is. The sleep can carry the wait about a second past the limit.
        if (platform::Clock::GetTickCount() - start > kEPCSettleMs) {
            Log(_T("RestoreSystemFromGasSaverMode:: EPC stabilization timed out...\n"));
            break;
        }
        platform::Clock::Sleep(1000);
    }
    // A pressure never read is no more settled than one read too far off.
    if (deviationSeen || !readingSeen) {
        // If no reading succeeded, the last value is still 0 and that is what the log shows as the
        // current EPC.
        Log(_T("\t[EPC Check] FAILED! {The setpoint and current EPC values are NOT within the Variance ")
            _T("limit of ")
            _T("%.02f %%.\n\t\tSetpoint EPC=%f\t\tCurrent EPC=%f}\n\n"),
            static_cast<double>(limit), static_cast<double>(setPoint), static_cast<double>(last));
        const CString message = _T("[System Error] EPC failed to stabilize.\n");
        CSystemErrorHandler::RaiseSystemError(message, message, RUNLOG_ERROR, 3, gas_saver::kEPCBit);
        return -6;
    }
    return 0;
}

} // namespace gas_saver
