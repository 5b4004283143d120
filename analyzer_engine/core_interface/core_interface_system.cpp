// The system screens' commands: counters, reminders, stored raw signals,
// system information, network settings and the LIMS import files.
#include <algorithm>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "local_records/export/lims_import_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/file_cleanup_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/device_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kServiceNotAvailableText = 243;
constexpr UINT kNoCounterServiceText = 2367;
constexpr UINT kNoRawSignalServiceText = 2556;
constexpr UINT kNoLimsFileNamesText = 2164;
constexpr UINT kNoLimsRowsText = 2163;
constexpr UINT kPortsTakenText = 9700;
constexpr UINT kPortsInvalidText = 9702;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// The panel would lose its own connection on a port the host programs
// already listen on, or on two listeners sharing one port.
bool PortsUsable(const CNetworkSettings& settings, CString& error) {
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    // All four ports are brought to the 16 bits of a port number, so that the comparisons below
    // are between like values.
    const auto commandPort = static_cast<WORD>(ini.CommandResponseServerPortForHostGUI);
    const auto lifeLinePort = static_cast<WORD>(ini.LifeLineServerPortForHostGUI);
    const auto crsl = static_cast<WORD>(settings.nCRSLPort);
    const auto llsl = static_cast<WORD>(settings.nLLSLPort);
    // Each requested port is held against both host ports. With host ports 100 and 101, a request
    // for 200 and 101 fails on its second value. This test comes first, so two equal requests that
    // also hit a host port get the text for taken ports.
    for (const WORD requested : {crsl, llsl}) {
        if (requested == commandPort || requested == lifeLinePort) {
            error += Text(kPortsTakenText);
            return false;
        }
    }
    // Two listeners cannot share a port, and port 0 names no fixed one: a socket bound to it gets
    // whatever port the system picks, which the panel could not know.
    if (crsl == llsl || crsl == 0 || llsl == 0) {
        error += Text(kPortsInvalidText);
        return false;
    }
    return true;
}

// The import service takes the instrument's mode before its first use; later
// calls leave the mode it has.
CTOCLIMSImportService* LimsImportService() {
    CTOCLIMSImportService::SetOxidationMode(CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode());
    return CTOCLIMSImportService::GetInstance();
}

} // namespace

int CCoreInterface::GetCounterDataInfo(CString user, CTOCCounterData* data, CString& error) {
    CTOCCounterService* service = CTOCCounterService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoCounterServiceText);
        return -1;
    }
    // The result is fixed before the file service is asked for, so trouble with that service does
    // not turn a good counter query into a failure.
    const int result = service->GetCounterDataInfo(user, data, error);
    // The counter screen's copy and removal buttons need the file service.
    CFileCleanupService::GetInstance();
    return result;
}

// The user comes from the caller here and is passed on unchanged, unlike in the reminder and
// network calls, which act as the active user.
int CCoreInterface::ResetCountersVal(CString user, CList<int, int>* counters, CString& error) {
    CTOCCounterService* service = CTOCCounterService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoCounterServiceText);
        return -1;
    }
    return service->ResetCountersVal(user, counters, error);
}

// A missing reminder service answers 0 and leaves the text alone, so it does not show up as an
// error. CheckForRgntReminders and UpdateRgnt keep the same rule.
int CCoreInterface::CheckForCalibReminder(CString& text) {
    CCnfgRemindersService* service = CCnfgRemindersService::GetInstance();
    return service == nullptr ? 0 : service->CheckIfCalibOutdated(GetActiveUserID(), text);
}

int CCoreInterface::CheckForRgntReminders(CString& text) {
    CCnfgRemindersService* service = CCnfgRemindersService::GetInstance();
    return service == nullptr ? 0 : service->CheckIfRgntOutdated(GetActiveUserID(), text);
}

int CCoreInterface::UpdateRgnt(CString& error) {
    CCnfgRemindersService* service = CCnfgRemindersService::GetInstance();
    return service == nullptr ? 0 : service->UpdateRgnt(GetActiveUserID(), error);
}

// The samples come back as the service loaded them, except for N2 data, which is converted before
// it is returned. A conversion takes place only after a successful load, and the service's result
// is returned either way.
int CCoreInterface::GetRawSignalDataBuffer(CString user, TOCRawSignalDataType type, CString fileName,
                                           CTOCRawSignalDataBuffer* buffer, CString& error) {
    CTOCRawSignalDataService* service = CTOCRawSignalDataService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoRawSignalServiceText);
        return -1;
    }
    // The service refuses names that would leave the raw-signal folder.
    const int result = service->GetRawSignalDataFile(user, type, fileName, buffer, error);
    // Only a loaded buffer holds words to convert, and never more than it
    // has room for, whatever its count says.
    if (result == 0 && type == RAW_SIGNAL_DATA_N2 && buffer != nullptr) {
        // The smaller of the two numbers bounds the loop: a count of kMaxSamples + 10 converts
        // kMaxSamples words. Only the loop is limited; m_wCount itself keeps its value. The
        // explicit WORD gives both arguments one type.
        const WORD count = std::min<WORD>(buffer->m_wCount, CTOCRawSignalDataBuffer::kMaxSamples);
        for (WORD index = 0; index < count; ++index) {
            // The raw word is replaced in place, so a buffer must pass through here only once per
            // load; a second pass would convert values that are already converted.
            buffer->m_wData[index] = CTOCRawTNbSignalDataHandler::ConvertRawSignal(buffer->m_wData[index]);
        }
    }
    return result;
}

int CCoreInterface::GetNetworkSettings(CNetworkSettings* settings, CString& error) {
    CNetworkService* service = CNetworkService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    return service->GetNetworkSettings(GetActiveUserID(), settings, error);
}

// The codes tell the refusals apart: -1 for a missing service or null settings, -2 for ports that
// cannot be used. Any other outcome is the service's own result.
int CCoreInterface::UpdateNetworkSettings(CNetworkSettings* settings, CString& error) {
    CNetworkService* service = CNetworkService::GetInstance();
    if (service == nullptr || settings == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    // The ports are checked before the service sees the settings, so a refused request changes
    // nothing in what is stored.
    if (!PortsUsable(*settings, error)) {
        return -2;
    }
    return service->UpdateNetworkSettings(GetActiveUserID(), settings, error);
}

// The record is put together from two sources: the system information service fills it first, then
// the versions known to CTOCHardwareResource are written over it.
int CCoreInterface::GetSystemInfo(CTOCSystemInfo* info, CString& error) {
    CSystemInfoService* service = CSystemInfoService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    if (info == nullptr) {
        return -1;
    }
    // When the service fails, its result goes straight back and the version fields below are not
    // filled.
    if (const int result = service->GetSystemInfo(GetActiveUserID(), info, error); result != 0) {
        return result;
    }
    // These assignments have to follow the service call, so that the hardware's versions replace
    // whatever the service put into the same fields.
    info->m_strFirmwareVer = CTOCHardwareResource::GetPICFirmwareVersion();
    // This field takes the version of the core software, whatever its name suggests.
    info->m_strWinCEVer = CTOCHardwareResource::GetCoreSoftwareVersion();
    info->m_strEPCEFCFirmwareVer = CTOCHardwareResource::GetEPCEFCFirmwareVersion();
    info->m_strCO2FirmwareVer = CTOCHardwareResource::GetNDIRFirmwareVersion();
    info->m_strTNbFirmwareVer = CTOCHardwareResource::GetTNbFirmwareVersion();
    info->m_strSyringePumpFirmwareVer = CTOCHardwareResource::GetSyringePumpFirmwareVersion();
    return 0;
}

// Hands the caller's record to the service as it is; the version fields are not refreshed here as
// they are in GetSystemInfo.
int CCoreInterface::UpdateSystemInfo(CTOCSystemInfo* info, CString& error) {
    CSystemInfoService* service = CSystemInfoService::GetInstance();
    if (service == nullptr) {
        error = Text(kServiceNotAvailableText);
        return -1;
    }
    return service->UpdateSystemInfo(GetActiveUserID(), info, error);
}

int CCoreInterface::GetAllLIMSImportFileNames(CString user, CString& path, CString& shareUser,
                                              CString& sharePassword, CStringArray& names, CString& error) {
    CTOCLIMSImportService* service = LimsImportService();
    if (service == nullptr) {
        error = Text(kNoLimsFileNamesText);
        return -1;
    }
    // The service takes the share's user and password before the path, while this method has the
    // path first. All three are CString references, so a mix-up would compile without a warning.
    return service->GetAllLIMSImportFileNames(user, shareUser, sharePassword, path, names, error);
}

// The rows go into the caller's list. A missing import service gives -1 and a text of its own,
// different from the one GetAllLIMSImportFileNames uses, so the message shows which of the two
// steps failed.
int CCoreInterface::GetSeqenceRowFromLIMSFile(CString user, CString fileName, OwnedList<CTOCSequenceRow>& rows,
                                              CString& error) {
    CTOCLIMSImportService* service = LimsImportService();
    if (service == nullptr) {
        error = Text(kNoLimsRowsText);
        return -1;
    }
    // The name goes to the service as it came: the service alone decides
    // whether it is a file of the import folder.
    return service->GetSeqenceRowFromLIMSFile(user, fileName, rows, error);
}
