#include "local_records/settings/device_host_config_general_service.h"

#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/registry_services.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "uplink/dts_write_buffer.h"

#include <optional>
#include <vector>

namespace {

constexpr int kArchiveBufferSize = 4096;
constexpr int kNotAssigned = -999;

const CString& IdentSubkey() {
    return CNetworkService::ms_strIdentificationSubkey;
}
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
        if (key.QueryValue(kNameValue, &type, nullptr, &size) != 0) {
            return;
        }
        std::vector<BYTE> data(size);
        if (key.QueryValue(kNameValue, &type, data.data(), &size) == 0) {
            data.resize(size);
            m_value = Value{type, std::move(data)};
        }
    }

    // True when the old value (or its absence) is back.
    bool Restore() const {
        platform::RegistryKey key;
        if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, IdentSubkey().ToUtf8(), key) !=
            0) {
            return !m_value;
        }
        if (!m_value) {
            const LONG deleted = key.DeleteValue(kNameValue);
            return deleted == 0 || deleted == static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND);
        }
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

} // namespace

CDeviceHostConfigGeneralService::CDeviceHostConfigGeneralService()
    : PageService(_T("\\DeviceHostIniConfigGeneral.cnf"), Folder::DatabaseRoot, Locking::Unlocked),
      m_strInstrumentIdPath(FolderPath(Folder::DatabaseRoot) + _T("\\DeviceHostInstrumentID.cnf")) {}

int CDeviceHostConfigGeneralService::WriteInstrumentIdFile(const CString& instrumentId,
                                                           CString& error) const {
    CFile file;
    if (!file.Open(m_strInstrumentIdPath.GetString(), CFile::modeCreate | CFile::modeWrite)) {
        error = record_text::OpenFailure(true);
        return record_result::kOpenFailed;
    }
    try {
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        ar << instrumentId;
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

int CDeviceHostConfigGeneralService::SetDeviceInstrumentID(CString, CString instrumentId, CString& error) {
    instrumentId.Trim();
    if (instrumentId.IsEmpty()) {
        error = _T("Instrument ID cannot be blank.");
        return -1;
    }
    if (CRegistryServices::GetInstance() == nullptr) {
        error = record_text::Load(record_text::kRegistryUnavailable);
        return -2;
    }
    // The registry and the file change together or not at all.
    const DeviceNameSnapshot previous;
    if (CRegistryServices::UpdateRegistry(CNetworkService::ms_hkLocalMachine, IdentSubkey(), _T("Name"),
                                          instrumentId, 1) != 0) {
        error = record_text::Format(record_text::kRegistryUpdateFailed,
                                    record_text::Load(record_text::kMachineName));
        return -1;
    }
    const int written = WriteInstrumentIdFile(instrumentId, error);
    if (written != record_result::kSuccess) {
        if (!previous.Restore()) {
            CRegistryServices::WriteToDebugFile(
                _T("SetDeviceInstrumentID: the device name could not be restored after the identifier file ")
                _T("failed.\n"));
        }
        return written;
    }
    CRegistryServices::RestartNetwork();
    if (CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance()) {
        settings->SetInstrumentId(instrumentId);
    }
    if (CTOCDTSWriteBuffer* uplink = CTOCDTSWriteBuffer::GetExistingInstance()) {
        uplink->SetInstrumentId(instrumentId);
    }
    return 0;
}

int CDeviceHostConfigGeneralService::GetDeviceInstrumentID(CString, CString& instrumentId, CString& error) {
    {
        CFile probe;
        CFileException cause;
        if (probe.Open(m_strInstrumentIdPath.GetString(), CFile::modeRead, &cause)) {
            probe.Abort();
        } else if (cause.m_cause == CFileException::fileNotFound) {
            error = _T("The Instrument ID has not yet been assigned to this device.");
            return kNotAssigned;
        }
    }
    CString stored;
    bool read = false;
    CFile file;
    if (file.Open(m_strInstrumentIdPath.GetString(), CFile::modeRead)) {
        try {
            CArchive ar(&file, CArchive::load, kArchiveBufferSize);
            ar >> stored;
            ar.Close();
            read = true;
        } catch (...) {
            // An empty or damaged file: reported below.
        }
        file.Abort();
    }
    if (!read) {
        error = _T("The Instrument ID assigned to this device has been corrupted. Please contact QX Service ")
                _T("personnel.");
        return -1;
    }
    CString registered;
    if (CRegistryServices::QueryFromRegistry(CNetworkService::ms_hkLocalMachine, IdentSubkey(), _T("Name"),
                                             registered) != 0) {
        error = _T("Unable to verify Instrument ID from the device registry.");
        return -1;
    }
    if (registered != stored) {
        error =
            _T("Inconsistent Instrument ID. The Instrument ID might have been tampered. Contact QX Service ")
            _T("personnel.");
        return -1;
    }
    instrumentId = stored;
    return 0;
}
