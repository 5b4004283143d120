#pragma once

// Settings that belong to the device rather than to an oxidation mode: their
// files lie in the database root, the same for every mode, and the services
// take no lock (requests reach them one at a time). And the system clock as
// text.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/device_config.h"
#include "shared_types/records/system_settings.h"

// Read at start-up to choose the oxidation mode, so it needs none itself.
class CTOCCnfgGeneralOptionService : public PlainSingleton<CTOCCnfgGeneralOptionService>, public PageService {
public:
    int GetCnfgGeneralOption(LPCTSTR, CTOCCnfgGeneralOption* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateCnfgGeneralOption(LPCTSTR, CTOCCnfgGeneralOption* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend PlainSingleton;
    CTOCCnfgGeneralOptionService()
        : PageService(_T("\\CnfgGeneralOption.cnf"), Folder::DatabaseRoot, Locking::Unlocked) {}
};

class CDeviceConfigOtherSettingsService : public ModeGatedSingleton<CDeviceConfigOtherSettingsService>,
                                          public PageService {
public:
    int GetDeviceConfigOtherSettings(LPCTSTR, CDeviceConfigOtherSettings* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateDeviceConfigOtherSettings(LPCTSTR, CDeviceConfigOtherSettings* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CDeviceConfigOtherSettingsService()
        : PageService(_T("\\DeviceConfigOtherSettings.cnf"), Folder::DatabaseRoot, Locking::Unlocked) {}
};

class CEFCCarrierGasModeService : public ModeGatedSingleton<CEFCCarrierGasModeService>, public PageService {
public:
    int GetEFCCarrierGasMode(LPCTSTR, CEFCCarrierGasMode* record, CString& error) {
        return Load(*record, error);
    }
    int UpdateEFCCarrierGasMode(LPCTSTR, CEFCCarrierGasMode* record, CString& error) {
        return Store(*record, error);
    }

private:
    friend ModeGatedSingleton;
    CEFCCarrierGasModeService()
        : PageService(_T("\\EFCCarrierGasMode.cnf"), Folder::DatabaseRoot, Locking::Unlocked) {}
};

// The device's date and time as "year/month/day hour:minute:second", decimal
// without leading zeros, 24-hour clock.
class CTimeZoneInfoRegistryService : public PlainSingleton<CTimeZoneInfoRegistryService> {
public:
    virtual ~CTimeZoneInfoRegistryService() = default;

    // 0; the error text is not touched.
    int GetSystemDateTime(CString& dateTime, CString& error);
    // 0 when the clock took the time; -1 with a text (the clock unchanged)
    // for a text that is no valid date and time or a time not stored.
    int ChangeSystemDateTime(const CString& dateTime, CString& error);

private:
    friend PlainSingleton;
    CTimeZoneInfoRegistryService() = default;
};
