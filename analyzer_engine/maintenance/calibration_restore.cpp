/*
 * Puts the gas supply back to the standby values of the active configuration: first the EFC, then
 * the EPC, then the carrier valves. The configuration is read before the hardware is touched, so a
 * missing one returns -1 with nothing changed. Once it is read, a failure in one part does not
 * keep the next part from running, and the EPC part alone decides the return value.
 */
#include "analyzer_engine/maintenance/calibration_restore.h"

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace calibration {

namespace {

constexpr UINT kNoConfigText = 2141;
constexpr UINT kEFCStatusText = 2126;
constexpr UINT kStandbyFlowText = 2119;
constexpr UINT kEPCStatusText = 3099;
constexpr UINT kStandbyPressureText = 1884;

void Trace(const CString& tag, LPCTSTR text) {
    TOCGenUtil::WriteToDebugFile(tag + text);
}

} // namespace

int RestoreConfiguration(const CString& tag, CString& error) {
    Trace(tag, _T(" Restoring Configuration Settings ...\n "));
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        error = TOCGenUtil::LoadStringW(kNoConfigText);
        return -1;
    }
    CHardware* board = CHardware::GetInstance();
    Trace(tag, _T(" Verifying if EFC is attached ...\n "));
    BOOL attached = FALSE;
    CString details;
    if (board->IsEFCAttached(attached, details) != 0) {
        Trace(tag, _T(" ERROR: Failed to verify if EFC is attached ...\n "));
        // A failed query counts as not attached, so the EFC is skipped and the EPC is still set.
        attached = FALSE;
    }
    if (attached != FALSE) {
        Trace(tag, _T(" EFC is attached ... Enabling EFC\n "));
        details.Empty();
        if (board->EnableEFC(TRUE, details) != 0) {
            // An EFC failure leaves only its text: the result can still be 0, and a later EPC
            // failure replaces the text.
            error = TOCGenUtil::LoadStringW(kEFCStatusText);
        } else if (board->SetEFCSetpoint(config.m_fStandbyFlowrate, details) != 0) {
            error = TOCGenUtil::LoadStringW(kStandbyFlowText) + details;
        }
    }
    Trace(tag, _T(" Enabling EPC\n "));
    details.Empty();
    int result = board->EnableEPC(TRUE, details);
    if (result != 0) {
        error = TOCGenUtil::LoadStringW(kEPCStatusText);
    } else {
        Trace(tag, _T(" Setting EPC setpoint to config value\n "));
        result = board->SetEPCSetpoint(config.m_fStandBySystemPressure, details);
        if (result != 0) {
            error = TOCGenUtil::LoadStringW(kStandbyPressureText) + details;
        }
    }
    Trace(tag, _T(" Ensuring that the C1 and C2 carrier valves are ON...\n "));
    CString ignored;
    // Runs after an EPC failure as well, and its own outcome does not change the result.
    board->SetValveBStates(-1, 1, 1, -1, -1, -1, -1, 1, ignored);
    return result;
}

} // namespace calibration
