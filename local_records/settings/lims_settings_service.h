#pragma once

// The LIMS settings page. Its share password is a secret the import must use
// in clear: the page file keeps it sealed (device_secret.h), every reader
// gets it empty, and storing an empty password keeps the stored secret. A
// clear password left by an older file is sealed when the page is loaded.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/system_settings.h"

class CTOCLIMSImportService;

class CCnfgLIMSSettingsService : public ModeGatedSingleton<CCnfgLIMSSettingsService>, public PageService {
public:
    // The page with an empty password.
    int GetCnfgLIMSSettings(LPCTSTR user, CTOCCnfgLIMSSettings* record, CString& error);
    // Stores the page; an empty password keeps the stored one.
    int UpdateCnfgLIMSSettings(LPCTSTR user, CTOCCnfgLIMSSettings* record, CString& error);

private:
    friend ModeGatedSingleton;
    friend class CTOCLIMSImportService;
    CCnfgLIMSSettingsService() : PageService(_T("\\UnNamedConfig\\CnfgLIMSSettings.cnf")) {}

    // The page with its password in clear, for the share connection only.
    int GetWithSharePassword(CTOCCnfgLIMSSettings* record, CString& error);
    // The page as stored, an older clear password sealed and rewritten.
    int LoadSealed(CTOCCnfgLIMSSettings& record, CString& error);
};
