// The CRDS analyser's serial link on the secondary port, which it shares
// with the serial report printer: whoever holds the port is recorded by the
// printer service.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "report_printer/printer_service.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Claims the shared serial port for the CRDS analyser and gives it back. Initialising frees the
// port if the printer holds it, connects with settings gathered from the unnamed snapshot and the
// INI settings, and only then records the CRDS as holder. Deinitialising switches on the same
// record, so a disconnect is tried only while the CRDS is named there.
constexpr DWORD kDefaultSecondaryPort = 2;

// The port number of the other-device settings and the line settings of the
// printer page (both pages may be missing), the time-outs from the INI
// settings.
RingdownConnectionSettings ConnectionSettings() {
    RingdownConnectionSettings settings;
    settings.dwPortNumber = kDefaultSecondaryPort;
    CUnnamedActiveConfigHandler* snapshot = CUnnamedActiveConfigHandler::GetInstance();
    CString ignored;
    // A dynamic_cast of a null pointer gives null, so a missing page and a page of another class
    // both skip the block. Without this page the port stays at 2. The error text is dropped
    // because a missing page is no failure here.
    if (const auto* other = dynamic_cast<const CDeviceConfigOtherSettings*>(
            snapshot->GetUnnamedConfigStruct(UCT_DeviceConfigOtherSettings, ignored))) {
        settings.dwPortNumber = static_cast<DWORD>(other->nPrinterPort);
    }
    // Without the printer page these seven line settings keep the values the struct was created
    // with.
    if (const auto* printer = dynamic_cast<const CTOCCnfgPrinterSettings*>(
            snapshot->GetUnnamedConfigStruct(UCT_CnfgPrinterSettings, ignored))) {
        settings.dwBaudRate = static_cast<DWORD>(printer->nBaudRate);
        settings.byParity = static_cast<BYTE>(printer->nParity);
        settings.byFlowControl = static_cast<BYTE>(printer->nFlowControl);
        settings.byDataBits = static_cast<BYTE>(printer->nDataBits);
        settings.byStopBits = static_cast<BYTE>(printer->nStopBits);
        settings.dwInputBufferSize = static_cast<DWORD>(printer->dwInputBufferSize);
        settings.dwOutputBufferSize = static_cast<DWORD>(printer->dwOutputBufferSize);
    }
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    settings.lReadTimeout = ini.RingdownResponseTimeout;
    settings.dwReceiveTimeout = static_cast<DWORD>(ini.RingdownResponseRetryTime);
    return settings;
}

} // namespace

int CCoreInterface::InitializeCRDSInstrument(CString& error, int force) {
    // Either flag is enough, but it must be exactly 1: a configured 0 with force 1 goes on, while
    // 0 with force 0 returns 0 with nothing opened and the error text untouched.
    if (CActiveConfigHandler::GetInstance()->GetActiveConfig()->bWithSolidsCRDS != 1 && force != 1) {
        return 0;
    }
    const RingdownConnectionSettings settings = ConnectionSettings();
    switch (CPrinterService::GetSecondaryPort()) {
    case SECONDARY_PORT_CRDS:
        // The text is set although the call returns 0, as it is after a good connect, so callers
        // must judge by the return value and not by an empty text.
        error = _T("CRDS com port already initialized");
        return 0;
    case SECONDARY_PORT_PRINTER:
        // Releasing the printer service closes the printer's port.
        CPrinterService::GetInstance();
        CPrinterService::Release();
        break;
    case SECONDARY_PORT_NONE:
        break;
    default:
        return 0;
    }
    // A failed connect returns before the holder is recorded, so the CRDS is never named as owner
    // of a link that did not open.
    const int result = CRingdownCRD::GetInstance()->Connect(settings);
    if (result != 0) {
        return result;
    }
    error = _T("CRDS com port initialized succefully");
    CPrinterService::SetSecondaryPort(SECONDARY_PORT_CRDS);
    return 0;
}

int CCoreInterface::DeInitializeCRDSInstrument(CString& error) {
    switch (CPrinterService::GetSecondaryPort()) {
    case SECONDARY_PORT_CRDS: {
        // The result is kept so that the port can be marked free before returning. That happens
        // even when the disconnect fails, and the next initialise then connects afresh.
        const int result = CRingdownCRD::GetInstance()->Disconnect();
        CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);
        return result;
    }
    case SECONDARY_PORT_PRINTER:
        error = _T("CRDS com port can not be DeInitialized. Serial Printer Attached with this port");
        return -1;
    case SECONDARY_PORT_NONE:
        error = _T("CRDS com port can not be DeInitialized.");
        return -1;
    default:
        return -1;
    }
}
