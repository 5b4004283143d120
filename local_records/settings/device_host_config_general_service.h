#pragma once

// The device's general configuration record and the instrument identifier,
// both in the database root (the same for every oxidation mode). The
// identifier is held twice, as the device name in the registry ("Ident",
// "Name") and in an identifier file; a get returns it only when both agree.
// The device name is the copy that counts, as for the identifier tool: a
// set writes it first and the file after it, and the start-up repairs the
// file from it, so that a crash between the two writes leaves the new
// identifier, not two. A set, a get and the repair exclude each other: no
// reader sees one copy changed and the other not yet.
#include <mutex>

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
    // At start: makes the two copies agree when one of them can be trusted.
    // A usable device name (present, not empty, not the name of a device
    // never given an identifier) is written into the file; otherwise a
    // readable identifier file into the device name. 0 when they agree, were
    // made to agree or neither holds an identifier; the failing write's
    // result and error text otherwise.
    int RepairInstrumentID(CString user, CString& error);

    const CString& GetInstrumentIdFilePath() const { return m_strInstrumentIdPath; }

private:
    friend PlainSingleton;
    CDeviceHostConfigGeneralService();

    // Writes the identifier file: 0, -21 or -8 with the error text.
    int WriteInstrumentIdFile(const CString& instrumentId, CString& error) const;
    // The file's identifier: 0, -999 no file, -1 unreadable (then empty).
    int ReadInstrumentIdFile(CString& instrumentId) const;
    // The registry's device name: 0, or -1 when it cannot be read.
    int ReadDeviceName(CString& name) const;
    // 0, or -1 with the error text.
    int WriteDeviceName(CString name, CString& error) const;

    CString m_strInstrumentIdPath;
    std::mutex m_identifierLock;
};
