// One cycle of the status poll: the valve masks every second, temperatures,
// pressure and flow and the NDIR module every third cycle, the heater checks
// every tenth, the solids module and the CRDS every fifth (see
// life_line_cycle_modules.cpp), then the automatic run and suspend.
//
// A failed read raises its system-error bit (once, until it is cleared) and
// leaves the values last published in the record: the GUI never sees a
// zero or an undefined reading as if it had been measured.
#include <cmath>
#include <cstdint>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/bus/modbus.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/maintenance/epc_internal_diagnostics_handler.h"
#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/clock.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kTemperatureMessageText = 2220;
constexpr UINT kTemperatureDetailText = 1841;
constexpr UINT kPressureMessageText = 2221;
constexpr UINT kPressureDetailText = 1840;
constexpr UINT kAutoRunRefusedText = 9234;

constexpr DWORD kTemperatureBit = 0x100;
constexpr DWORD kPressureFlowBit = 0x40000;
constexpr DWORD kNDIRModuleBit = 0x4000;
constexpr int kCO2Detector = 0;
constexpr double kEPCVarianceLimitPercent = 20.0;

void Trace(const CString& text) {
    TOCGenUtil::WriteToDebugFile(text);
}

// Publishes one detector-module reading; a failed read leaves the value
// last published.
template <class Setter>
void PublishReading(CSignalDataHandler& detectors, int (CSignalDataHandler::*read)(float&, CString&),
                    Setter publish, CString& error) {
    float value = 0.0F;
    if ((detectors.*read)(value, error) == 0) {
        publish(value);
    }
}

void RaiseWithDetail(UINT messageText, UINT detailText, const CString& error, DWORD bit) {
    CString detail;
    detail.Format(TOCGenUtil::LoadStringW(detailText), error);
    CSystemErrorHandler::RaiseSystemError(TOCGenUtil::LoadStringW(messageText) + error, detail, RUNLOG_ERROR,
                                          0, bit);
}

void RefreshTemperatures(CTOCStatusStruct& status, CString& error) {
    CTOCHeaterTemp temps;
    if (CCoreInterface::GetTemperatures(temps, error) < 0) {
        RaiseWithDetail(kTemperatureMessageText, kTemperatureDetailText, error, kTemperatureBit);
        return;
    }
    CSystemErrorHandler::ClearSystemError(kTemperatureBit);
    CHeaterTempDiagnosticsHandler::VerifyHeaterTemperatureLimits(temps, error);
    status.SetTmpForChamber2(temps.wChamber2Temp);
    status.SetTmpForChamber1(temps.wChamber1Temp);
    status.SetTmpForTC(temps.wTCFurnaceTemp);
    status.SetTmpForPOC(temps.wPOCFurnaceTemp);
}

// Traces a reading more than 20 % off the EPC set point, with the bus
// exchange it came from; it raises no error.
void TraceEPCVariance(float epc) {
    float setPoint = 0.0F;
    CHardware::GetInstance()->GetEPCPressureSetPoint(setPoint);
    if (setPoint == 0.0F) {
        return;
    }
    const float difference = std::fabs(epc - setPoint);
    const double variance = static_cast<double>(difference) / setPoint * 100.0;
    if (variance <= kEPCVarianceLimitPercent) {
        return;
    }
    CString request;
    CString response;
    CModbus::GetFlowReadTexts(request, response);
    CString line;
    line.Format(
        _T("[CLifeLineDataHandler - Live EPC monitoring] EPC variance more than 20 percent - Detail(s):\n")
        _T("\t\tModbus Request Packet: %s\n\t\tModbus Response Packet: %s\n\t\tEPC Setpoint=%f EPC ")
        _T("Current=%f\n"),
        request, response, static_cast<double>(setPoint), static_cast<double>(epc));
    Trace(line);
}

void RefreshPressureAndFlow(CTOCStatusStruct& status, CString& error) {
    float epc = 0.0F;
    float efc = 0.0F;
    if (CCoreInterface::GetEPCAndEFCCurrentValue(epc, efc) < 0) {
        RaiseWithDetail(kPressureMessageText, kPressureDetailText, error, kPressureFlowBit);
        return;
    }
    TraceEPCVariance(epc);
    CSystemErrorHandler::ClearSystemError(kPressureFlowBit);
    status.SetEPC(epc);
    status.SetEFC(efc);
    // Only a good reading reaches the EPC diagnostics.
    CEPCInternalDiagnosticsHandler::AddEPCReading(epc);
}

void RefreshNDIRModule(CTOCStatusStruct& status, CString& error) {
    CSignalDataHandler* detectors = CSignalDataHandler::GetInstance();
    if (detectors == nullptr) {
        return;
    }
    if (detectors->ReadStatusRegister(kCO2Detector, error) != 0) {
        error = _T("Unable to communicate with NDIR");
        CSystemErrorHandler::RaiseExtendedSystemError(
            error,
            _T("[System Error] Unable to communicate with NDIR.\nThe current \"Run\" has been \"Aborted\"."),
            RUNLOG_ERROR, 0, kNDIRModuleBit);
        return;
    }
    CSystemErrorHandler::ClearExtendedSystemError(kNDIRModuleBit);
    status.SetSkateOkapiDetectorStatusMask(
        static_cast<WORD>(detectors->GetCachedStatus(kCO2Detector) & 0xFFFF));
    if (!detectors->IsSkateOrOkapiConnected()) {
        return;
    }
    // Each reading is published before the next is taken.
    PublishReading(
        *detectors, &CSignalDataHandler::GetRelativeHumidity,
        [&](float v) { status.SetSkateOkapiDetectorRelativeHumidity(v); }, error);
    PublishReading(
        *detectors, &CSignalDataHandler::GetCellPressure,
        [&](float v) { status.SetSkateOkapiDetectorCellPressure(v); }, error);
    PublishReading(
        *detectors, &CSignalDataHandler::GetDetectorTemperature,
        [&](float v) { status.SetSkateOkapiDetectorDetectorTemp(v); }, error);
    PublishReading(
        *detectors, &CSignalDataHandler::GetGasTemperature,
        [&](float v) { status.SetSkateOkapiDetectorGasTemp(v); }, error);
    CSkateOkapiMonitor::LogDetectorParameters(
        status.GetSkateOkapiDetectorRelativeHumidity(), status.GetSkateOkapiDetectorCellPressure(),
        status.GetSkateOkapiDetectorDetectorTemp(), status.GetSkateOkapiDetectorGasTemp());
}

void VerifyHeaters(const CLifeLineDataHandler& handler, CString& error) {
    const int running = CStateMachineController1::IsStateMachineRunning();
    const CActivityController& activities = *CActivityController::GetInstance();
    if (running == 0 && !activities.IsExecutingActivity(CActivityController::WAKEUP) &&
        !activities.IsExecutingActivity(CActivityController::GAS_SAVER_MODE)) {
        CHeaterTempDiagnosticsHandler::VerifyHeaterStatusMask(error, true);
    }
    if (running != 0) {
        CHeaterTempDiagnosticsHandler::VerifyActiveChamberHeaterStatusMask(
            error, handler.GetIgnoreHeaterStatus() != 0, static_cast<int>(handler.GetIgnoredChamber()));
    }
}

// The delay (seconds) has passed since the start tick, in the tick's
// wrapping 32-bit arithmetic.
bool DelayElapsed(DWORD startTick, DWORD delaySeconds) {
    const DWORD elapsed = platform::Clock::GetTickCount() - startTick;
    return static_cast<std::uint64_t>(elapsed) >= static_cast<std::uint64_t>(delaySeconds) * 1000U;
}

// The pre-run checks' refusal codes.
bool RefusedByPreRunChecks(int result) {
    return result == -1001 || result == -15 || (result <= -50 && result >= -54);
}

} // namespace

int CLifeLineDataHandler::UpdateStatusStruct() {
    CString error;
    CTOCStatusStruct& status = m_statusStruct;
    ++m_dwThreeCycleCount;
    ++m_dwFiveCycleCount;
    ++m_dwTenCycleCount;

    int valves = 0;
    CCoreInterface::GetAllValve('A', valves);
    status.SetBitMaskForVlvA(static_cast<DWORD>(valves));
    valves = 0;
    CCoreInterface::GetAllValve('B', valves);
    status.SetBitMaskForVlvB(static_cast<DWORD>(valves));
    status.SetBitMaskForFan(0);

    CStateMachineController1::StartRotaryCoverHandler(nullptr);
    CStateMachineController1::StartSolidDoorHandler(nullptr);

    if (m_dwThreeCycleCount % 3 == 0) {
        m_dwThreeCycleCount = 0;
        CTOCHardwareResource::CheckExternalRunInputs();
        RefreshTemperatures(status, error);
        RefreshPressureAndFlow(status, error);
        RefreshNDIRModule(status, error);
    }
    if (m_dwTenCycleCount % 10 == 0) {
        m_dwTenCycleCount = 0;
        VerifyHeaters(*this, error);
    }
    if (m_dwFiveCycleCount % 5 == 0 && CTOCQ750IniConfig::GetInstance()->SolidsModulePresent) {
        m_dwFiveCycleCount = 0;
        PollSolidsAndCRDS(error);
    }
    StartAutoRun(error);
    FireAutoSuspend(error);
    return 0;
}

void CLifeLineDataHandler::StartAutoRun(CString& error) {
    if (m_nAutoRunSequence.load() == 0 || m_dwAutoRunStartTick.load() == 0 ||
        !DelayElapsed(m_dwAutoRunStartTick.load(), m_dwAutoRunDelaySecond.load())) {
        return;
    }
    // One start with the pre-run checks. A refusal is logged and stays a
    // refusal: the checks guard the instrument and are never skipped.
    const int result = CCoreInterface::StartRun(error, 1);
    if (result != 0) {
        CString text;
        text.Format(TOCGenUtil::LoadStringW(kAutoRunRefusedText), result, error);
        CCoreInterface::AddLog(text, RUNLOG_ERROR, 0);
        Trace(text +
              (RefusedByPreRunChecks(result) ? _T(" - not retried without the pre-run checks\n") : _T("\n")));
    }
    m_nAutoRunSequence.store(0);
}

void CLifeLineDataHandler::FireAutoSuspend(CString& error) {
    const DWORD startTick = m_dwAutoShutdownStartTick.load();
    if (startTick == 0 || !DelayElapsed(startTick, m_dwAutoShutdownDelaySecond.load())) {
        return;
    }
    // Disarmed before the suspend, so that it fires once however the
    // suspend ends.
    m_dwAutoShutdownDelaySecond.store(0);
    m_dwAutoShutdownStartTick.store(0);
    if (CCoreInterface::Shutdown(error) < 0) {
        Trace(error);
    }
}
