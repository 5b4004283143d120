#pragma once

// The device's general configuration record and the instrument identifier,
// both in the database root (the same for every oxidation mode). The
// identifier is held twice, as the device name in the registry ("Ident",
// "Name") and in an identifier file; a get returns it only when both agree.
// A set notes the new identifier in a file of its own, writes the device
// name and then the identifier file, and removes the note: a note found at
// start tells a crash between the two writes, which the start completes,
// from any other change of one copy (the network settings writing another
// device name, say), which stays for the get to report. A set, a get and
// the repair exclude each other: no reader sees one copy changed and the
// other not yet.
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
    // At start: completes a set that was interrupted after it had written
    // the device name (the identifier file takes it) and forgets one that
    // had not; changes nothing else. 0, or the failing write's result and
    // error text (the note then stays for the next start).
    int RepairInstrumentID(CString user, CString& error);
    // The device has been given an identifier, though it may not be readable
    // now: its identifier file exists, or its device name is one (present,
    // not empty, not the name of a device never given an identifier).
    bool IsInstrumentIDAssigned();

    const CString& GetInstrumentIdFilePath() const { return m_strInstrumentIdPath; }

private:
    friend PlainSingleton;
    CDeviceHostConfigGeneralService();

    // Writes an identifier's file (the identifier file or the note of a set):
    // 0, -21 or -8 with the error text.
    static int WriteIdentifier(const CString& path, const CString& instrumentId, CString& error);
    // An identifier's file: 0, -999 no file, -1 unreadable (then empty).
    static int ReadIdentifier(const CString& path, CString& instrumentId);
    // The device name, then the identifier file; on failure the device name
    // is put back. 0, or the failing write's result with the error text.
    int WriteBothCopies(const CString& instrumentId, CString& error) const;
    // The registry's device name: 0, or -1 when it cannot be read.
    int ReadDeviceName(CString& name) const;
    // 0, or -1 with the error text.
    int WriteDeviceName(CString name, CString& error) const;

    CString m_strInstrumentIdPath;
    // The note of a set in progress.
    CString m_strSetInProgressPath;
    std::mutex m_identifierLock;
};
