// The device settings beside the pages: the data transfer to the RSX PC,
// the instrument identifier, and the audit entry of a clock change.
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"

namespace {

constexpr UINT kServiceNotAvailable = 243;
constexpr UINT kDateTimeChanged = 9863;
constexpr UINT kResetDTSFileFailed = 9864;
// The system error of transfer files moved to the bad folder.
constexpr DWORD kBadFolderError = CSystemErrorHandler::kPublishOnly;

} // namespace

// Returns -1 without a settings service and the read's own result otherwise. In both failing cases
// the database path, instrument ID and oxidation mode have already been handed over, while the
// settings that come from the page keep their earlier values.
int CCoreInterface::UpdateDTSConfigSettings(CString user, CString& error) {
    // The device's own settings go to the transfer service also without a
    // page (a fresh flash store has none): its queue folder is fixed from
    // them when the queue is first opened.
    const CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    CTOCDTSConfiguration* uplink = CTOCDTSConfiguration::GetInstance();
    uplink->SetDBPath(device->GetDBPath());
    uplink->SetInstrumentID(device->GetInstrumentId());
    uplink->SetOxidationMode(device->GetOxidationMode());
    CCnfgDTSSettingService* service = CCnfgDTSSettingService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceNotAvailable);
        return -1;
    }
    CTOCCnfgDTSSettings page;
    const int result = service->GetCnfgDTSSettings(user, &page, error);
    // Only a negative result counts as a failed read. Leaving here keeps a page that was not
    // properly read from overwriting the address, port and timing values the uplink already holds.
    if (result < 0) {
        return result;
    }
    // One uplink setting carries either form of the address. With bConnectByIPAddress at 0 the PC
    // name goes in, with any other value the address text does.
    uplink->SetRSXIPAddress(page.bConnectByIPAddress != 0 ? page.strRSXPCAddress : page.strRSXPCName);
    uplink->SetRSXLPort(static_cast<UINT>(page.dwRSXPort));
    uplink->SetDTSEnabled(page.bEnableDTS);
    uplink->SetDTSFailedRetryInterval(static_cast<UINT>(page.dwFailedRetryInterval));
    uplink->SetDTSReCheckFileTime(static_cast<UINT>(page.dwFileCheckInterval));
    uplink->SetDTSRetryPoolingTime(static_cast<UINT>(page.dwPollingRetryInterval));
    return result;
}

// The result and the response's error text describe the store alone. What the refresh and the
// reconnect report ends in a scratch string, so a stored page still answers success when the
// reconnect fails.
int CCoreInterface::UpdateDTSConfiguration(CTOCRequestPacket& request, CTOCResponsePacket& response) {
    const int result = UpdateUnnamedConfigStruct(request.GetData(), UCT_CnfgDTSSettings, request.m_strArg5,
                                                 response.m_strErrorText);
    // The uplink takes the stored settings whatever the update gave.
    CString scratch;
    // The page is read back through its service and not taken from the request, so after a refused
    // store the uplink gets the values that were stored before.
    UpdateDTSConfigSettings(_T("system"), scratch);
    // The reconnect has to follow the refresh, so that it finds the new address and port already
    // set.
    CTOCDTSSender::GetInstance()->Reconnect(_T("qxctoc"), scratch);
    return result;
}

int CCoreInterface::SetDeviceInstrumentID(CString user, CString instrumentId, CString& error) {
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceNotAvailable);
        return -1;
    }
    return service->SetDeviceInstrumentID(user, instrumentId, error);
}

int CCoreInterface::GetDeviceInstrumentID(CString user, CString& instrumentId, CString& error) {
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceNotAvailable);
        return -1;
    }
    return service->GetDeviceInstrumentID(user, instrumentId, error);
}

// The run log type passed in has no effect: the error is raised as a warning whatever the caller
// gives. It is raised under kBadFolderError, the same code ResetDTSMoveToBadFolderErrors clears,
// so the two must stay in step.
int CCoreInterface::HandleDTSMoveToBadFolderErrors(CString runLogText, CString statusText,
                                                   RunLogType /*type*/) {
    CSystemErrorHandler::RaiseSystemError(runLogText, statusText, RUNLOG_WARNING, 2, kBadFolderError);
    return 0;
}

int CCoreInterface::ResetDTSMoveToBadFolderErrors() {
    CSystemErrorHandler::ClearSystemError(kBadFolderError);
    return 0;
}

// Without a sender there is nothing to reset, and the call succeeds with the error text untouched.
int CCoreInterface::ResetDTSFile(CString /*user*/, CString& error) {
    if (!CTOCDTSSender::Exists()) {
        return 0;
    }
    const int result = CTOCDTSSender::ResetDTSFile(error);
    if (result < 0) {
        // The debug line joins the loaded text with the sender's error. The error itself is not
        // changed, so the caller still receives the sender's wording.
        WriteToDebugFile(TOCGenUtil::LoadStringW(kResetDTSFileFailed) + error + _T("\n"));
    }
    return result;
}

// The entry is made in the name of the active user, who is both the author written in the record
// and the user handed to the audit service. The first argument plays no part.
int CCoreInterface::UpdateAuditLogForConfigDateTime(CString /*ignored*/, CString from, CString to,
                                                    CString& error) {
    CTOCAuditLogService* service = CTOCAuditLogService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceNotAvailable);
        return -1;
    }
    const CString user = GetActiveUserID();
    CTOCAuditLog entry;
    entry.m_strUserID = user;
    entry.m_strInstrumentID = CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId();
    // The loaded text serves as the format, so it must hold exactly two string placeholders, the
    // old time first and the new one second. A translation that swaps or drops one breaks the
    // entry.
    entry.m_strDescription.Format(TOCGenUtil::LoadStringW(kDateTimeChanged).GetString(), from.GetString(),
                                  to.GetString());
    return service->CreateAuditLog(user.GetString(), &entry, error);
}
