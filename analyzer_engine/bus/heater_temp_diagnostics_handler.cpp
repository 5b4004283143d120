/*
 * Compares one heater's present temperature with its set point and raises a system error when the
 * deviation in percent is above the tolerance for that moment of the analysis. The heater number
 * and the check kind select a name, a tolerance and a temperature from the ini settings and the
 * shared status structure, while the set point comes from the hardware object. A miss is reported
 * through the error handler and the trace; the caller gets 0 either way.
 */
#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"

#include <cmath>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kRunAbortedText = 1684;

struct Reading {
    const char* name = "";
    int tolerance = 0;
    WORD temperature = 0;
};

// An unknown heater gives the empty default reading, and its empty name tells the caller to skip
// the check. The furnaces have no tolerance setting for kind 1 and get 0.
Reading ReadingOf(int heater, int kind) {
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    const CTOCStatusStruct& status = *CTOCHardwareResource::GetStatusStruct();
    const int chamberTolerance = kind == 0   ? ini.StartOfRepCh1Ch2VariancePct
                                 : kind == 1 ? ini.EndOfReactCh1Ch2VariancePct
                                 : kind == 2 ? ini.EndOfDetectCh1Ch2VariancePct
                                             : 0;
    const int furnaceTolerance = kind == 0   ? ini.StartOfRepTCPOCTNbVariancePct
                                 : kind == 2 ? ini.EndOfDetectTCPOCTNbVariancePct
                                             : 0;
    switch (heater) {
    case 0:
        return {"Chamber 1", chamberTolerance, status.GetTmpForChamber1()};
    case 1:
        return {"Chamber 2", chamberTolerance, status.GetTmpForChamber2()};
    case 2:
        return {"POC Furnace", furnaceTolerance, status.GetTmpForPOC()};
    case 4:
        return {"TC Furnace", furnaceTolerance, status.GetTmpForTC()};
    default:
        return {};
    }
}

} // namespace

int CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue(int heater, int kind, CString& /*text*/) {
    CCoreInterface::WriteToDebugFile(
        _T("CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue - Begins...\n"));
    const Reading reading = ReadingOf(heater, kind);
    const WORD setpoint = reading.name[0] != '\0' ? CHardware::GetInstance()->GetHeaterSetpoint(heater) : 0;
    // Without a set point there is nothing the heater could have missed.
    if (setpoint != 0) {
        // The percentage is cut to a whole number and counts in both directions. With set point
        // 200 and tolerance 5, a reading of 189 gives 5.5, cut to 5, and passes; 187 gives 6 and
        // raises the error.
        const int deviation =
            static_cast<int>(std::fabs(static_cast<double>(setpoint) - reading.temperature) /
                             static_cast<double>(setpoint) * 100.0);
        if (reading.tolerance < deviation) {
            CString message;
            message.Format(_T(" Heater %s failed to reach setpoint."), reading.name);
            CSystemErrorHandler::RaiseSystemError(
                message, message + _T("\n") + TOCGenUtil::LoadStringW(kRunAbortedText), RUNLOG_ERROR, 1,
                kSetpointMissedBit);
            CCoreInterface::WriteToDebugFile(message);
        }
    }
    CCoreInterface::WriteToDebugFile(_T("CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue - Ends...\n"));
    return 0;
}
