// The hardware operations that the analysis states share for their
// machine's chamber: valve banks, heaters, the schematic image, the BDD
// controller and the syringe-pump valve module. Each shows what it does as
// the detailed message, calls the driver, writes a debug line, turns a
// driver failure into a system error (which aborts the run) and clears that
// error on success, then reports an abort request.
#include <algorithm>
#include <initializer_list>

#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/state_image.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Each bit names one device's system error. ReportDriverResult raises and clears by the same bit,
// so two devices sharing a bit would clear each other's errors.
constexpr DWORD kValveABit = 0x1;
constexpr DWORD kValveBBit = 0x800000;
constexpr DWORD kChamber1Bit = 0x200;
constexpr DWORD kChamber2Bit = 0x400;
constexpr DWORD kTCFurnaceBit = 0x800;
constexpr DWORD kPOCBit = 0x1000;
constexpr DWORD kBDDBit = 0x10000000;
constexpr DWORD kValveModuleBit = 0x20000000;
// Heater numbers as the driver takes them; 0 and 1 are the chamber heaters, chosen in
// SetChamberTemperature.
constexpr int kTCFurnaceHeater = 4;
constexpr int kPOCHeater = 2;
constexpr UINT kUndefinedChamberText = 2102;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

void Log(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

// Callers read the structure only after a true result; otherwise they keep their default or leave
// the output untouched.
bool ActiveConfig(TOCConfigStruct& config) {
    return CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
}

} // namespace

CString CState1::ChamberName() const {
    // A state without a machine counts as chamber 0, here and in the operations below, and gets
    // the "undefined" text.
    switch (m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0) {
    case 1:
        return Text(2253);
    case 2:
        return Text(2254);
    default:
        return Text(kUndefinedChamberText);
    }
}

// Callers return this -1 at once, before any driver call. The refusal goes to the debug file and
// the run log but raises no system error, so no error bit changes.
int CState1::RefuseWithoutChamber(const char* operation) {
    // A machine that has no chamber has no valves or heater of its own; a
    // write would drive the other chamber's hardware.
    CString line;
    line.Format(_T("SM %d State : %s %s : %s\n"), static_cast<int>(MachineID()), GetStateMessage().GetString(),
                operation, Text(kUndefinedChamberText).GetString());
    Log(line);
    CCoreInterface::AddLog(Text(kUndefinedChamberText), RUNLOG_ERROR, 0);
    return -1;
}

// Must also be called after a successful driver call: a result of 0 or more is what clears an
// error left by an earlier failure of the same device.
void CState1::ReportDriverResult(int result, DWORD bit, const CString& title, const CString& message) const {
    if (result < 0) {
        CSystemErrorHandler::RaiseSystemError(title, message, RUNLOG_ERROR, 1, bit);
    } else {
        CSystemErrorHandler::ClearSystemError(bit);
    }
}

// The device text is itself the format string, so the text behind messageText must hold exactly
// one string placeholder.
CString CState1::FormatWithDetail(UINT messageText, const CString& detail) {
    CString message;
    message.Format(Text(messageText).GetString(), detail.GetString());
    return message;
}

int CState1::SetValveA(int drain, int flow, int select) {
    const int chamber = m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0;
    // Refused before anything is shown or written, because the slot choice below treats every
    // chamber other than 1 as the second.
    if (chamber == 0) {
        return RefuseWithoutChamber("Valve A");
    }
    int v[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Chamber 1 owns slots 0 to 2 and chamber 2 owns slots 3 to 5; the others stay at -1 and carry
    // no setting. For chamber 2, SetValveA(1, 0, 1) sends -1, -1, -1, 1, 0, 1, -1, -1.
    const int first = chamber == 1 ? 0 : 3;
    v[first] = drain;
    v[first + 1] = flow;
    v[first + 2] = select;
    // The state's own detailed message is put back right after the driver call, on failure too, so
    // the valve text shows only while the call runs.
    const CString saved = GetDetailedStateMessage();
    SetDetailedStateMessage(Text(2440));
    CString error;
    const int result = CHardware::GetInstance()->SetValveAStates(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], error);
    SetDetailedStateMessage(saved);
    CString line;
    line.Format(_T("SM %d State : %s Valve A : Drain=%d Flow=%d Select=%d\n"), static_cast<int>(MachineID()),
                GetStateMessage().GetString(), drain, flow, select);
    Log(line);
    ReportDriverResult(result, kValveABit, Text(1956) + error, FormatWithDetail(1861, error));
    // The driver's result is not returned. A failure has gone out as a system error, so this value
    // speaks only of an abort and doesn't prove that the valves were set.
    return AbortResult();
}

int CState1::SetValveB(int sampleSparge, int carrierGas) {
    const int chamber = m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0;
    if (chamber == 0) {
        return RefuseWithoutChamber("Valve B");
    }
    // Slot 0 is the sample sparge whichever chamber calls, so both machines write the same slot;
    // only the carrier gas has a slot per chamber. For chamber 2, SetValveB(1, 0) sends 1, -1, 0
    // and then five times -1.
    int v[8] = {sampleSparge, -1, -1, -1, -1, -1, -1, -1};
    v[chamber == 1 ? 1 : 2] = carrierGas;
    const CString saved = GetDetailedStateMessage();
    SetDetailedStateMessage(Text(2438));
    CString error;
    const int result = CHardware::GetInstance()->SetValveBStates(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], error);
    SetDetailedStateMessage(saved);
    CString line;
    line.Format(_T("SM %d State: %s Valve B : Sample Sparge=%d Carrier Gas=%d\n"), static_cast<int>(MachineID()),
                GetStateMessage().GetString(), sampleSparge, carrierGas);
    Log(line);
    ReportDriverResult(result, kValveBBit, Text(1955) + error, FormatWithDetail(1863, error));
    return AbortResult();
}

// Returns the raw driver result and reports nothing: the caller must pass result and error to
// ReportDriverResult, since only the caller knows the bit and the texts.
int CState1::WriteHeater(int heater, short temperature, int fanValue, const CString& doing, CString& error) {
    const CString saved = GetDetailedStateMessage();
    SetDetailedStateMessage(doing);
    const int result =
        CHardware::GetInstance()->SetHeaterSetpoint(heater, static_cast<WORD>(temperature), fanValue, error);
    SetDetailedStateMessage(saved);
    return result;
}

// --- Chamber heater ---

int CState1::SetChamberTemperature(double fanValue, int lowerByOne) {
    const int chamber = m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0;
    // Past this check the chamber is not 0, which also proves that m_pStateMachine is not null for
    // the analysis mode test further down.
    if (chamber == 0) {
        return RefuseWithoutChamber("Chamber heater");
    }
    int result = 0;
    CString error;
    // In combustion the second chamber's heater is the furnace's: not ours.
    if (!(CTOCHardwareResource::GetOxidationMode() == 2 && chamber == 2)) {
        short temperature = 0;
        GetChamberTemperature(&temperature);
        // A configured 70 is written as 69. SetChamberTemperatureIgnoringHeaterStatus asks for
        // this lowered set point; SetChamberTemperatureWhenDue later writes the full one.
        if (lowerByOne == 1) {
            --temperature;
        }
        const CString name = ChamberName();
        CString doing;
        doing.Format(Text(2452).GetString(), name.GetString());
        // Chamber 1 is heater 0 and chamber 2 is heater 1. The fan value loses its fraction: 2.9
        // is sent as 2.
        result = WriteHeater(chamber == 1 ? 0 : 1, temperature, static_cast<int>(fanValue), doing, error);
        CString line;
        line.Format(_T("SM %d Chamber Id %d :: Temperature = %d\n"), static_cast<int>(MachineID()), chamber,
                    static_cast<int>(temperature));
        Log(line);
        CString title;
        title.Format(Text(2906).GetString(), name.GetString());
        CString message;
        message.Format(Text(1844).GetString(), name.GetString(), error.GetString());
        ReportDriverResult(result, chamber == 1 ? kChamber1Bit : kChamber2Bit, title + error, message);
    }
    // In the POC modes the chamber heater also serves the POC reaction.
    if (IsIn(m_pStateMachine->GetAnalysisMode(), sm_mode::kPOC)) {
        // The one write is reported a second time under the POC bit, so a failure raises both the
        // chamber's error and the POC error, and a later success clears both.
        ReportDriverResult(result, kPOCBit, Text(2912) + error, FormatWithDetail(1853, error));
    }
    return AbortResult();
}

int CState1::SetChamberTemperatureIgnoringHeaterStatus(double fanValue) {
    const int chamber = m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0;
    // The mask is switched on before the set point changes. SetChamberTemperatureWhenDue switches
    // it off again, so a state that calls this has to follow up with that method.
    CLifeLineDataHandler::GetInstance()->IgnoreHeaterStatusMask(TRUE,
                                                               static_cast<CCoreDatatypes::CHAMBER_ID>(chamber));
    return SetChamberTemperature(fanValue, 1);
}

int CState1::SetChamberTemperatureWhenDue(double fanValue, int* done, DWORD secondReferenceTick,
                                          DWORD firstReferenceTick, DWORD secondIntervalMs, bool wait) {
    // Lets a state call this repeatedly: once *done is set, further calls return 0 without
    // touching the heater or the mask. With a null done, each due call writes again.
    if (done != nullptr && *done != 0) {
        return 0;
    }
    int result = 0;
    // Tells "not due yet" from "tried", which both can leave result at 0; the mask at the end
    // depends on the difference.
    bool attempted = false;
    // In other oxidation modes and in the solids modes the call returns 0 and leaves *done as it
    // was, so a loop that waits only for *done would not end there.
    if (CTOCHardwareResource::GetOxidationMode() == 1 && !IsAnalysisMode38To45()) {
        const int setting = CTOCQ750IniConfig::GetInstance()->WaitTimeForHeaterSetTemp;
        // The setting is in seconds: below 1 it becomes 30, which gives 30000 ms. The upper limit
        // keeps the product within 32 bits: 2000000 s gives 2000000000 ms, while 5000000 s would
        // wrap to 705032704 ms.
        const DWORD firstInterval = static_cast<DWORD>(setting < 1 ? 30 : std::min(setting, 2000000)) * 1000;
        const DWORD now = platform::Clock::GetTickCount();
        // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 it
        // gives 1000 ms.
        const DWORD sinceFirst = now - firstReferenceTick;
        const DWORD sinceSecond = now - secondReferenceTick;
        // Either interval is enough. A second tick of 0 means that this reference isn't set, and
        // without the test it would look long past; the first tick has no such marker.
        const bool due = sinceFirst >= firstInterval || (secondReferenceTick != 0 && sinceSecond >= secondIntervalMs);
        if (due || wait) {
            attempted = true;
            if (!due) {
                // Not being due means that neither elapsed time has reached its interval, so these
                // subtractions can't wrap. With 12000 of 30000 ms and 4000 of 10000 ms gone, 18000
                // and 6000 remain and the wait is 6000 ms.
                DWORD remaining = firstInterval - sinceFirst;
                if (secondReferenceTick != 0) {
                    remaining = std::min(remaining, secondIntervalMs - sinceSecond);
                }
                // Blocks the calling thread until the nearer time is reached, for at least 50 ms;
                // an abort request ends the wait with -1.
                result = WaitWithAbortCheck(std::max<DWORD>(remaining, 50));
            }
            // After an aborted wait the set point is not written and *done stays clear.
            if (result >= 0) {
                result = SetChamberTemperature(fanValue, 0);
                // Marked done whatever the write returned, so a failed write is not repeated by
                // the next call; it has already been reported as a system error.
                if (done != nullptr) {
                    *done = 1;
                }
            }
        }
        // Also checked when nothing was due, so a state that polls this method learns of an abort
        // at its next call.
        if (IsAbortRequested()) {
            result = -1;
        }
    }
    // While the set point is still pending the mask must stay on. It goes off once the write was
    // tried or an abort ended the waiting.
    if (result < 0 || attempted) {
        CLifeLineDataHandler::GetInstance()->IgnoreHeaterStatusMask(FALSE,
                                                                   static_cast<CCoreDatatypes::CHAMBER_ID>(0));
    }
    return result;
}

int CState1::GetChamberTemperature(short* temperature) {
    TOCConfigStruct config;
    // Each path returns 0, so the result doesn't tell whether a temperature was found. The caller
    // must initialise *temperature, which stays untouched without a configuration or in an
    // oxidation mode other than 1 and 2.
    if (temperature == nullptr || !ActiveConfig(config)) {
        return 0;
    }
    const int chamber = m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0;
    // In mode 1 each chamber has its own standby temperature. Mode 2 doesn't look at the chamber,
    // as SetChamberTemperature writes no heater for chamber 2 in that mode.
    switch (CTOCHardwareResource::GetOxidationMode()) {
    case 1:
        if (chamber == 1) {
            *temperature = static_cast<short>(config.wTICStandbyTemp);
        } else if (chamber == 2) {
            *temperature = static_cast<short>(config.wTOCTCStandbyTemp);
        }
        break;
    case 2:
        *temperature = static_cast<short>(config.wTICStandbyTemp);
        break;
    default:
        break;
    }
    return 0;
}

// --- TC furnace and POC reactor, shared by both machines ---

bool CState1::IsOtherRunningMachineIn(STATES_ENUM state) const {
    const StateMachineID id = MachineID();
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    // The state alone is not enough: a machine that no longer runs may still hold its last state,
    // and that must not block the shared heater.
    if (!controller->IsOtherSMRunning(id)) {
        return false;
    }
    const CStateMachine1* other = controller->GetStateMachine(id == SM_FIRST ? SM_SECOND : SM_FIRST);
    const CState1* current = other != nullptr ? other->GetCurrentState() : nullptr;
    return current != nullptr && current->GetStateID() == state;
}

// Serves the heaters that belong to no chamber, so a machine without one is not refused and is
// logged as chamber 0. logFormat must take three integers in this order: machine, chamber,
// temperature.
int CState1::SetSharedHeater(int heater, short temperature, UINT doingText, const char* logFormat, DWORD bit,
                             UINT titleText, UINT messageText) {
    CString error;
    const int result = WriteHeater(heater, temperature, -1, Text(doingText), error);
    CString line;
    line.Format(CString(logFormat).GetString(), static_cast<int>(MachineID()),
                m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0, static_cast<int>(temperature));
    Log(line);
    ReportDriverResult(result, bit, Text(titleText) + error, FormatWithDetail(messageText, error));
    // Unlike the valve and chamber heater operations, this hands a driver failure straight to the
    // caller and checks for an abort only after a successful write.
    return result < 0 ? result : AbortResult();
}

int CState1::SetTCFurnaceTemperature() {
    // Without combustion there is no furnace to set, which counts as success.
    if (CTOCHardwareResource::GetOxidationMode() != 2) {
        return 0;
    }
    // The furnace must keep its temperature while the other machine detects TC with it. The result
    // 1 tells the caller that the set point was deliberately left alone, apart from 0 for done and
    // negative for failed.
    if (IsOtherRunningMachineIn(state_id::kDetectTC)) {
        CString line;
        line.Format(Text(1871).GetString(), static_cast<int>(MachineID()));
        Log(line);
        return 1;
    }
    short temperature = 0;
    if (GetTCFurnaceTemperature(&temperature) < 0) {
        // Without a method there is no temperature to set; writing 0 would
        // cool the furnace in the middle of a run.
        Log(CString(_T("SetTCFurnaceTemperature - no active method, TC furnace left unchanged\n")));
        return -1;
    }
    return SetSharedHeater(kTCFurnaceHeater, temperature, 2443, "SM %d Chamber Id %d :: TC Temperature = %d\n",
                           kTCFurnaceBit, 2916, 1856);
}

int CState1::GetTCFurnaceTemperature(short* temperature) {
    const TOCMethodStruct* method = m_pStateMachine != nullptr ? m_pStateMachine->GetActiveMethod() : nullptr;
    // The missing method is the one case that returns -1, and SetTCFurnaceTemperature relies on it
    // to stop before the write.
    if (method == nullptr) {
        return -1;
    }
    const int mode = m_pStateMachine->GetAnalysisMode();
    // These modes take the method's detection temperature, the rest the configured standby
    // temperature. Modes 23 and 24 depend on the flow path: mode 23 with flow path 1 uses the
    // detection temperature, with any other path the standby one.
    const bool detectTemperature = (mode >= 32 && mode <= 37) || mode == 29 || mode == 30 ||
                                   ((mode == 23 || mode == 24) && m_pStateMachine->GetFlowPath() == 1);
    TOCConfigStruct config;
    if (temperature != nullptr) {
        if (detectTemperature) {
            *temperature = static_cast<short>(method->wTOCTCDetectTemp);
        } else if (ActiveConfig(config)) {
            *temperature = static_cast<short>(config.wTOCTCStandbyTemp);
        }
    }
    return 0;
}

int CState1::SetPOCTemperature() {
    // The POC reactor is shared: its set point must not move while the
    // other machine detects POC with it.
    if (IsOtherRunningMachineIn(state_id::kDetectPOC)) {
        CString line;
        line.Format(Text(1870).GetString(), static_cast<int>(MachineID()));
        Log(line);
        // Same meaning as in SetTCFurnaceTemperature: left alone for the other machine, not a
        // failure.
        return 1;
    }
    short temperature = 0;
    GetPOCTemperature(&temperature);
    return SetSharedHeater(kPOCHeater, temperature, 2444, "SM %d Chamber Id %d :: POC Reactor Temperature = %d\n",
                           kPOCBit, 2912, 1853);
}

int CState1::GetPOCTemperature(short* temperature) {
    TOCConfigStruct config;
    if (temperature != nullptr && ActiveConfig(config)) {
        *temperature = static_cast<short>(config.wPOCReactorTemp);
    }
    return 0;
}

// --- Schematic ---

int CState1::UpdateStateImage(int intro, int syringe, int chamber, int furnace, int ndir) {
    if (m_pStateMachine == nullptr) {
        return 0;
    }
    BOOL attached = FALSE;
    CString error;
    // A query that fails shows the default picture and raises no system error, since only the
    // drawing depends on it.
    const int efc = CHardware::GetInstance()->IsEFCAttached(attached, error) != 0 ? CStateImage::EFC_DEFAULT
                    : attached                                                    ? CStateImage::EFC_PRESENT
                                                                                  : CStateImage::EFC_NOT_PRESENT;
    TOCConfigStruct config;
    // Without an active configuration the TNb module is drawn as not present.
    const bool useTNb = ActiveConfig(config) && config.bUseTNbModule;
    const int tnb = !useTNb ? CStateImage::TNB_NOT_PRESENT
                    : ndir == CStateImage::NDIR_FLOW_NDIR_AND_TNB ? CStateImage::TNB_FLOW
                                                                  : CStateImage::TNB_PRESENT;
    // Overrides the caller's choice in oxidation mode 1, so states can pass their furnace picture
    // without testing the mode.
    const int shownFurnace = CTOCHardwareResource::GetOxidationMode() == 1 ? CStateImage::FURNACE_NOT_PRESENT : furnace;
    // Works on a local copy, and the machine's image changes only with SetStateImage at the end.
    // The integers are cast unchecked, so callers must pass values of the matching CStateImage
    // enumeration.
    CStateImage image = m_pStateMachine->GetStateImage();
    image.SetImageComponents(static_cast<CStateImage::StateImageIntro>(intro),
                             static_cast<CStateImage::StateImageSyringe>(syringe),
                             static_cast<CStateImage::StateImageChamber>(chamber),
                             static_cast<CStateImage::StateImageFurnace>(shownFurnace),
                             static_cast<CStateImage::StateImageEFC>(efc), static_cast<CStateImage::StateImageNDIR>(ndir),
                             static_cast<CStateImage::StateImageTNb>(tnb));
    m_pStateMachine->SetStateImage(image);
    return 0;
}

int CState1::SetDefaultStateImage() {
    const int furnace = CTOCHardwareResource::GetOxidationMode() == 2 ? CStateImage::FURNACE_DEFAULT
                                                                      : CStateImage::FURNACE_NOT_PRESENT;
    return UpdateStateImage(CStateImage::INTRO_BLANK, CStateImage::SYRINGE_DISPENSED_NO_FLOW,
                            CStateImage::CHAMBER_DEFAULT, furnace, CStateImage::NDIR_DEFAULT);
}

// --- Small devices ---

int CState1::SetBDDStatus(int oxidation, int agitator, int, int, int, int thirdSwitch) {
    CBDDController* bdd = CBDDController::GetInstance();
    CString error;
    // Any answer but 1 counts as not installed and returns 0 without an error, so analyzers that
    // lack the device can run the same states. The four unnamed parameters have no effect.
    if (bdd->IsInstalled(error) != 1) {
        return 0;
    }
    const int chamber = m_pStateMachine != nullptr ? m_pStateMachine->GetChamberID() : 0;
    // Drops text left by the installation query, which would otherwise end up in the title and
    // message of the next report.
    error.Empty();
    const int result = bdd->SetBDDStatusMask(chamber == 2 ? 1 : 0, error, oxidation, agitator, thirdSwitch);
    ReportDriverResult(result, kBDDBit, Text(4059) + error, FormatWithDetail(4060, error));
    // The raw driver result: an abort request is not checked here, nor in
    // SetSyringePumpValveModuleMask.
    return result;
}

// The mask covers the whole module and has no chamber part, so a call from either machine sets the
// same four valves.
int CState1::SetSyringePumpValveModuleMask(int sample, int waste, int third, int fourth) {
    CString error;
    const int result = CSyringePumpValveModule::GetInstance()->SetValveMask(error, sample, waste, third, fourth);
    CString message;
    message.Format(_T("[System Error] The system was unable to set Syringe Pump Valve Module Valve Mask "
                      "Settings.\nDetail(s): %s\nThe current run has been aborted."),
                   error.GetString());
    ReportDriverResult(result, kValveModuleBit,
                       CString(_T("Syringe Pump Valve Module Valve Mask Settings failed -")) + error, message);
    return result;
}

// A constant, independent of the machine, the method and the sample settings.
double CState1::GetSampleAndChaseVolume() const {
    return 1800.0;
}

int CState1::IsSolidsRingdownModeOff() {
    CTOCCnfgSolidsRingdown settings;
    // Gives 0 only when the settings can be read, the option equals 1 and a first sniff was
    // already taken. The first sniff itself therefore still gets 1, as does a run whose settings
    // can't be read. The settings are tested only after a successful read.
    const bool firstSniffServesAll = state_settings::ReadUnnamedBlock(UCT_CnfgSolidsRingdown, settings) &&
                                     settings.bUseFirstSniffForAll == 1 && RunFlags::firstSniffTaken.load();
    return firstSniffServesAll ? 0 : 1;
}

bool CState1::IsAnalysisMode42To48() const {
    const int mode = m_pStateMachine != nullptr ? m_pStateMachine->GetAnalysisMode() : 0;
    // Membership in sm_mode::kCRDS decides, not the numbers in the method's name, so a change of
    // modes belongs in that group. A state without a machine is tested as mode 0.
    return IsIn(mode, sm_mode::kCRDS);
}

bool CState1::IsAnalysisMode38To45() const {
    const int mode = m_pStateMachine != nullptr ? m_pStateMachine->GetAnalysisMode() : 0;
    // Decided by the sm_mode::kSolids group in the same way; SetChamberTemperatureWhenDue uses it
    // to leave the delayed heating out.
    return IsIn(mode, sm_mode::kSolids);
}
