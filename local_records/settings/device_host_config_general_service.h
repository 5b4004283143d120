#pragma once

// The device's general configuration record and the instrument identifier,
// both in the database root (the same for every oxidation mode). The
// identifier is held twice, as the device name in the registry ("Ident",
// "Name") and in an identifier file; a get returns it only when both agree.
// A set writes both as one change: when the second write fails the first is
// undone. No lock: calls come from the request dispatch and the start-up.
#include "local_records/settings/page_service.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/device_config.h"

class CDeviceHostConfigGeneralService : public PlainSingleton<CDeviceHostConfigGeneralService>,
                                        public PageService {
public:
    // The load and store of the record-file frame, without a lock.
    int GetDeviceConfigGeneralSettings(CString, CDeviceConfigGeneralSettings* settings, CString& error) {
        return Load(*settings, error);
    }
    int UpdateDeviceConfigGeneralSettings(CString, CDeviceConfigGeneralSettings* settings, CString& error) {
        return Store(*settings, error);
    }

    // 0 set (the device-wide settings and the uplink take the new identifier);
    // -1 blank, or the registry could not be written; -2 the registry service
    // is not available; -21 the file cannot be created; -8 it cannot be
    // written. On failure the registry and the file keep their old content.
    int SetDeviceInstrumentID(CString user, CString instrumentId, CString& error);
    // 0 consistent (instrumentId set, error untouched); -999 not assigned;
    // -1 corrupted, unverifiable or inconsistent.
    int GetDeviceInstrumentID(CString user, CString& instrumentId, CString& error);

    const CString& GetInstrumentIdFilePath() const { return m_strInstrumentIdPath; }

private:
    friend PlainSingleton;
    CDeviceHostConfigGeneralService();

    // Writes the identifier file: 0, -21 or -8 with the error text.
    int WriteInstrumentIdFile(const CString& instrumentId, CString& error) const;

    CString m_strInstrumentIdPath;
};
