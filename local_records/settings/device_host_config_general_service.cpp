/*
 * Keeps the instrument identifier in two places, the registry's device name and an identifier
 * file, and treats it as valid only while both hold the same text. A set passes through three
 * writes in a fixed order: a note file, the device name, then the identifier file. The repair
 * relies on that order to recognise an interrupted set. The public identifier methods take
 * m_identifierLock and leave the work to private helpers that do not lock, because a std::mutex
 * must not be taken twice by one thread.
 */
#include "local_records/settings/device_host_config_general_service.h"

#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/registry_services.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/os/directory.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "uplink/dts_write_buffer.h"

#include <optional>
#include <vector>

namespace {

constexpr int kArchiveBufferSize = 4096;
// Kept apart from -1 so that callers can tell a file that does not exist from one that exists but
// cannot be read.
constexpr int kNotAssigned = -999;

const CString& IdentSubkey() {
    return CNetworkService::ms_strIdentificationSubkey;
}
// Must name the same value as the _T("Name") used by ReadDeviceName and WriteDeviceName; otherwise
// the snapshot would save and restore a different value from the one a set changes.
constexpr const char* kNameValue = "Name";

// The registry's device name as it was before a set, to put back when the
// file cannot follow: the raw value, or nothing when there was none.
class DeviceNameSnapshot {
public:
    DeviceNameSnapshot() {
        platform::RegistryKey key;
        if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, IdentSubkey().ToUtf8(), key) !=
            0) {
            return;
        }
        DWORD type = 0;
        DWORD size = 0;
        // The first query passes no buffer and only obtains the size; the second fills a buffer of
        // that size.
        if (key.QueryValue(kNameValue, &type, nullptr, &size) != 0) {
            return;
        }
        std::vector<BYTE> data(size);
        if (key.QueryValue(kNameValue, &type, data.data(), &size) == 0) {
            // The second query may report fewer bytes than the first, so the buffer is cut to what
            // was really read and a restore writes no padding.
            data.resize(size);
            m_value = Value{type, std::move(data)};
        }
    }

    // True when the old value (or its absence) is back.
    bool Restore() const {
        platform::RegistryKey key;
        if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, IdentSubkey().ToUtf8(), key) !=
            0) {
            // Without the key nothing can be written back, which counts as success only if there
            // was no old value.
            return !m_value;
        }
        if (!m_value) {
            const LONG deleted = key.DeleteValue(kNameValue);
            // A value that is already missing is the wanted state, so "not found" is a success
            // here.
            return deleted == 0 || deleted == static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND);
        }
        // The saved type goes back with the raw bytes, so the value returns in its old form and
        // not merely with the same text.
        return key.SetValue(kNameValue, m_value->type, m_value->data.data(),
                            static_cast<DWORD>(m_value->data.size())) == 0;
    }

private:
    struct Value {
        DWORD type;
        std::vector<BYTE> data;
    };
    std::optional<Value> m_value;
};

// The device name of an analyser that was never given an identifier: it
// counts as none.
bool IsDefaultDeviceName(const CString& name) {
    return name.CompareNoCase(_T("QX_T3530")) == 0;
}

} // namespace

CDeviceHostConfigGeneralService::CDeviceHostConfigGeneralService()
    : PageService(_T("\\DeviceHostIniConfigGeneral.cnf"), Folder::DatabaseRoot, Locking::Unlocked),
      m_strInstrumentIdPath(FolderPath(Folder::DatabaseRoot) + _T("\\DeviceHostInstrumentID.cnf")),
      m_strSetInProgressPath(FolderPath(Folder::DatabaseRoot) + _T("\\DeviceHostInstrumentID.set")) {}

int CDeviceHostConfigGeneralService::WriteIdentifier(const CString& path, const CString& instrumentId,
                                                     CString& error) {
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeCreate | CFile::modeWrite)) {
        error = record_text::OpenFailure(true);
        return record_result::kOpenFailed;
    }
    try {
        // The archive lives inside the try block, so it is destroyed before the handler aborts the
        // file it refers to.
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        ar << instrumentId;
        // Closing the archive moves its buffered bytes into the file; it must come before the
        // flush and the close of the file.
        ar.Close();
        file.Flush();
        file.Close();
        return record_result::kSuccess;
    } catch (...) {
        // The replacement is abandoned: the old file stays.
        file.Abort();
    }
    error = record_text::Load(record_text::kWriteFailed);
    return record_result::kStoreFailed;
}

int CDeviceHostConfigGeneralService::ReadDeviceName(CString& name) const {
    return CRegistryServices::QueryFromRegistry(CNetworkService::ms_hkLocalMachine, IdentSubkey(), _T("Name"),
                                                name) == 0
               ? 0
               : -1;
}

int CDeviceHostConfigGeneralService::WriteDeviceName(CString name, CString& error) const {
    if (CRegistryServices::UpdateRegistry(CNetworkService::ms_hkLocalMachine, IdentSubkey(), _T("Name"), name,
                                          1) != 0) {
        error = record_text::Format(record_text::kRegistryUpdateFailed,
                                    record_text::Load(record_text::kMachineName));
        return -1;
    }
    return 0;
}

int CDeviceHostConfigGeneralService::SetDeviceInstrumentID(CString, CString instrumentId, CString& error) {
    std::lock_guard held(m_identifierLock);
    // Both copies receive the trimmed text: " A17 " is stored as "A17", and a string of blanks is
    // refused as empty.
    instrumentId.Trim();
    if (instrumentId.IsEmpty()) {
        error = _T("Instrument ID cannot be blank.");
        return -1;
    }
    if (CRegistryServices::GetInstance() == nullptr) {
        error = record_text::Load(record_text::kRegistryUnavailable);
        return -2;
    }
    // The registry and the file change together or not at all. The new
    // identifier is noted first, so that a crash between the two writes
    // is told at the next start from any other change of one copy (which
    // the get reports): that start completes the set (RepairInstrumentID).
    if (const int noted = WriteIdentifier(m_strSetInProgressPath, instrumentId, error);
        noted != record_result::kSuccess) {
        return noted;
    }
    const int written = WriteBothCopies(instrumentId, error);
    // The note goes whether or not the writes succeeded. It is meant for a set cut short by a
    // crash, and this one has reported its own result.
    platform::DeleteFile(m_strSetInProgressPath.ToUtf8());
    if (written != 0) {
        return written;
    }
    // Reached only when both copies are written, so the network restart and the running components
    // never see an identifier whose set failed.
    CRegistryServices::RestartNetwork();
    if (CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance()) {
        settings->SetInstrumentId(instrumentId);
    }
    if (CTOCDTSWriteBuffer* uplink = CTOCDTSWriteBuffer::GetExistingInstance()) {
        uplink->SetInstrumentId(instrumentId);
    }
    return 0;
}

int CDeviceHostConfigGeneralService::WriteBothCopies(const CString& instrumentId, CString& error) const {
    // The device name first; when the file cannot follow, the name is put
    // back.
    const DeviceNameSnapshot previous;
    if (const int named = WriteDeviceName(instrumentId, error); named != 0) {
        return named;
    }
    const int written = WriteIdentifier(m_strInstrumentIdPath, instrumentId, error);
    // The restore runs only when the file write failed, and the caller still receives that write's
    // result, whatever the restore gives.
    if (written != record_result::kSuccess && !previous.Restore()) {
        CRegistryServices::WriteToDebugFile(
            _T("SetDeviceInstrumentID: the device name could not be restored after the identifier file ")
            _T("failed.\n"));
    }
    return written;
}

int CDeviceHostConfigGeneralService::ReadIdentifier(const CString& path, CString& instrumentId) {
    instrumentId.Empty();
    {
        // The probe exists only to learn why an open fails: a missing file gives -999, while other
        // causes go on to the real open below. Its scope ends before the file is opened again.
        CFile probe;
        CFileException cause;
        if (probe.Open(path.GetString(), CFile::modeRead, &cause)) {
            probe.Abort();
        } else if (cause.m_cause == CFileException::fileNotFound) {
            return kNotAssigned;
        }
    }
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead)) {
        return -1;
    }
    int result = -1;
    try {
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        ar >> instrumentId;
        ar.Close();
        // Set only after the read and the close have succeeded, so an exception at either leaves
        // -1.
        result = 0;
    } catch (...) {
        // An empty or damaged file.
        instrumentId.Empty();
    }
    file.Abort();
    return result;
}

int CDeviceHostConfigGeneralService::GetDeviceInstrumentID(CString, CString& instrumentId, CString& error) {
    std::lock_guard held(m_identifierLock);
    CString stored;
    const int read = ReadIdentifier(m_strInstrumentIdPath, stored);
    if (read == kNotAssigned) {
        error = _T("The Instrument ID has not yet been assigned to this device.");
        return kNotAssigned;
    }
    if (read != 0) {
        error = _T("The Instrument ID assigned to this device has been corrupted. Please contact QX Service ")
                _T("personnel.");
        return -1;
    }
    CString registered;
    if (ReadDeviceName(registered) != 0) {
        error = _T("Unable to verify Instrument ID from the device registry.");
        return -1;
    }
    // With "A17" in the file and "B20" in the registry the result is -1, and the caller's
    // instrumentId is left untouched.
    if (registered != stored) {
        error =
            _T("Inconsistent Instrument ID. The Instrument ID might have been tampered. Contact QX Service ")
            _T("personnel.");
        return -1;
    }
    instrumentId = stored;
    return 0;
}

int CDeviceHostConfigGeneralService::RepairInstrumentID(CString, CString& error) {
    std::lock_guard held(m_identifierLock);
    CString pending;
    const int noted = ReadIdentifier(m_strSetInProgressPath, pending);
    if (noted == kNotAssigned) {
        // No set was interrupted: any disagreement is for the get to report.
        return 0;
    }
    int result = 0;
    CString registered;
    // Only a set that got as far as the device name is completed; one that
    // did not left both copies as they were.
    if (noted == 0 && ReadDeviceName(registered) == 0 && registered == pending) {
        CString stored;
        if (ReadIdentifier(m_strInstrumentIdPath, stored) != 0 || stored != pending) {
            CRegistryServices::WriteToDebugFile(
                _T("RepairInstrumentID: the interrupted set of the identifier ") + pending +
                _T(" is completed.\n"));
            result = WriteIdentifier(m_strInstrumentIdPath, pending, error);
        }
    }
    if (result == 0) {
        platform::DeleteFile(m_strSetInProgressPath.ToUtf8());
    }
    return result;
}

bool CDeviceHostConfigGeneralService::IsInstrumentIDAssigned() {
    std::lock_guard held(m_identifierLock);
    CString stored;
    // An unreadable file (-1) also counts as assigned; only a missing one leads to the device name
    // check.
    if (ReadIdentifier(m_strInstrumentIdPath, stored) != kNotAssigned) {
        return true;
    }
    CString registered;
    return ReadDeviceName(registered) == 0 && !registered.IsEmpty() && !IsDefaultDeviceName(registered);
}
