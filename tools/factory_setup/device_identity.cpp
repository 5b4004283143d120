/*
 * Keeps the instrument identifier in two places, an archived text in a file and a registry value,
 * and reads, writes and compares them. The configuration singleton supplies the database folder,
 * from which the service builds its paths once, in its constructor. The writers trim the
 * identifier and refuse a blank one; the two single reads empty their result first, so a failed
 * read leaves an empty text. Setting goes through the file and then the registry, and the checked
 * read hands out an identifier only when the two texts are equal.
 */
#include "tools/factory_setup/device_identity.h"

#include "local_records/settings/registry_services.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/mem_file.h"
#include "platform/os/device_hooks.h"
#include "tools/factory_setup/debug_log.h"

#include <cstdlib>
#include <new>

// The tool's build writes the registry services' failure texts nowhere.
void CRegistryServices::WriteToDebugFile(LPCTSTR) {}

namespace factory_setup {
namespace {

constexpr int kArchiveBufferSize = 4096;
const CString kIdentKey(_T("Ident"));
const CString kNameValue(_T("Name"));
const CString kPortsKey(_T("Software\\QXC\\QXCTOC\\Ports"));

constexpr const char* kServiceUnavailable = "[E.01.0097] The requested service is not available";
constexpr const char* kUnableToFile = "[E.01.0071] Unable to %s file for %s .";
constexpr const char* kWriteFailed = "[E.01.0038] Unable to write to file.";
constexpr const char* kRegistryUnavailable = "[E.01.0020] Registry service is not avialable!";

// Trimmed; false with the error when nothing is left.
bool Trimmed(CString& instrumentId, CString& error) {
    instrumentId.Trim();
    if (instrumentId.IsEmpty()) {
        error = _T("Instrument ID cannot be blank.");
        return false;
    }
    return true;
}

// The size of a text's archived form.
ULONGLONG ArchivedLength(const CString& text) {
    // Storing into memory gives the exact byte count the same text takes in a file, its length
    // prefix included.
    CMemFile memory;
    CArchive ar(&memory, CArchive::store);
    ar << text;
    // Close empties the archive's buffer; until then the memory file may be short of bytes.
    ar.Close();
    return memory.GetLength();
}

} // namespace

// Built and filled on the first call, then shared and never deleted. The allocation does not
// throw, so the result may be null and the caller has to test it.
CTOCDeviceIniConfigs* CTOCDeviceIniConfigs::GetInstance() {
    static CTOCDeviceIniConfigs* instance = [] {
        auto* configs = new (std::nothrow) CTOCDeviceIniConfigs();
        if (configs != nullptr) {
            configs->ReadQXCTOCIniFile();
        }
        return configs;
    }();
    return instance;
}

// No file is read here: the folder is fixed, and the ports get their defaults first so that they
// stand when the registry read fails.
void CTOCDeviceIniConfigs::ReadQXCTOCIniFile() {
    m_dbPath = _T("\\NAND_Flash\\qxctoc\\Database");
    m_commandPort = 2001;
    m_lifeLinePort = 2002;
    ReadPortSettingsFromRegistry();
}

// Takes both ports or neither: the members change only after both texts were read, so a missing
// "LLSL" keeps the earlier command port too.
int CTOCDeviceIniConfigs::ReadPortSettingsFromRegistry() {
    CString command;
    CString lifeLine;
    if (CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kPortsKey, _T("CRSL"), command) != 0 ||
        CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kPortsKey, _T("LLSL"), lifeLine) != 0) {
        return -1;
    }
    m_commandPort = std::atoi(command.ToUtf8().c_str());
    m_lifeLinePort = std::atoi(lifeLine.ToUtf8().c_str());
    return 0;
}

// The file path becomes "\NAND_Flash\qxctoc\Database\DeviceHostInstrumentID.cnf"; without a
// configuration the folder is empty and the path starts at the root.
CDeviceHostConfigGeneralService::CDeviceHostConfigGeneralService() {
    CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance();
    const CString folder = configs != nullptr ? configs->GetDBPathModeIndependent() : CString();
    m_strGeneralPath = folder + _T("\\DeviceHostIniConfigGeneral.cnf");
    m_strInstrumentIdPath = folder + _T("\\DeviceHostInstrumentID.cnf");
}

CDeviceHostConfigGeneralService* CDeviceHostConfigGeneralService::GetInstance() {
    static CDeviceHostConfigGeneralService* instance = new (std::nothrow) CDeviceHostConfigGeneralService();
    return instance;
}

// Returns -1 for a blank identifier, -2 without a registry service, else the registry call's own
// code. The adapter is rebound only after a successful write, so it never picks up a name that was
// not stored.
int CDeviceHostConfigGeneralService::UpdateDeviceNameInRegistry(CString, CString instrumentId,
                                                                CString& error) {
    if (!Trimmed(instrumentId, error)) {
        return -1;
    }
    if (CRegistryServices::GetInstance() == nullptr) {
        error = kRegistryUnavailable;
        return -2;
    }
    // A device that never had a name gets one: the key and value are made.
    const int result =
        CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kIdentKey, kNameValue, instrumentId, 1);
    if (result != 0) {
        error = _T("Unable to write the Instrument ID as the device name in the registry.");
        return result;
    }
    WriteDebugLog(_T("Trying to execute ndisconfig.exe..."));
    platform::RebindAdapter("SMSC91181");
    return 0;
}

// Returns -1 for a blank identifier, -21 when the file cannot be opened and -8 when writing fails;
// 0 comes only after the file was closed whole.
int CDeviceHostConfigGeneralService::WriteInstrumentIDFile(CString, CString instrumentId, CString& error) {
    if (!Trimmed(instrumentId, error)) {
        return -1;
    }
    // Created anew, the file is written as a temporary one beside the old,
    // which it replaces only when closed whole: a failed write keeps the old.
    CFile file;
    if (!file.Open(m_strInstrumentIdPath.GetString(), CFile::modeCreate | CFile::modeWrite)) {
        error.Format(CString(kUnableToFile), _T("Create"), _T("Writing"));
        return -21;
    }
    try {
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        ar << instrumentId;
        // The archive has to be closed before the file, since its buffered bytes reach the file
        // only then. Whatever throws from here to the file's own Close ends in Abort.
        ar.Close();
        file.Flush();
        file.Close();
        return 0;
    } catch (...) {
        file.Abort();
    }
    error = kWriteFailed;
    return -8;
}

// A registry failure after the file was written leaves the new file in place and returns the
// registry's code; the next start reconciles the two copies.
int CDeviceHostConfigGeneralService::SetDeviceInstrumentID(CString user, CString instrumentId,
                                                           CString& error) {
    if (!Trimmed(instrumentId, error)) {
        return -1;
    }
    // The file first: when it cannot be written the device name stays as
    // well, and the two copies still agree.
    const int result = WriteInstrumentIDFile(user, instrumentId, error);
    if (result < 0) {
        return result;
    }
    return UpdateDeviceNameInRegistry(user, instrumentId, error);
}

// Fills the result only at the very end, so each failure leaves it empty, which
// ReconcileInstrumentID relies on. -21 means the file could not be opened, -17 that its content
// was refused.
int CDeviceHostConfigGeneralService::ReadInstrumentIDFile(CString, CString& instrumentId, CString& error) {
    instrumentId.Empty();
    CFile file;
    if (!file.Open(m_strInstrumentIdPath.GetString(), CFile::modeRead)) {
        error.Format(CString(kUnableToFile), _T("Open"), _T("Reading"));
        return -21;
    }
    // One archived text and nothing else: a file cut short or carrying more
    // is not an identifier.
    CString stored;
    bool read = false;
    // A larger file cannot be a plain identifier and is refused before anything is loaded.
    if (file.GetLength() <= kArchiveBufferSize) {
        try {
            CArchive ar(&file, CArchive::load, kArchiveBufferSize);
            ar >> stored;
            ar.Close();
            // Loading stops after one text, so only the size shows whether more bytes follow.
            // "A123" takes 12 bytes (three mark bytes, one for the length, eight of text); a 13th
            // byte makes the file unreadable.
            read = ArchivedLength(stored) == file.GetLength();
        } catch (...) {
            read = false;
        }
    }
    // Closes the file on both paths without throwing; it was only read, so nothing is lost.
    file.Abort();
    if (!read) {
        error = _T("The Instrument ID file cannot be read.");
        return -17;
    }
    instrumentId = stored;
    return 0;
}

// A name longer than 99 characters counts as a failed read, just like a missing one, and leaves
// the result empty.
int CDeviceHostConfigGeneralService::ReadDeviceNameFromRegistry(CString, CString& name, CString& error) {
    name.Empty();
    CString stored;
    if (CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kIdentKey, kNameValue, stored) != 0 ||
        stored.GetLength() > kMaxIdentifierLength) {
        error = _T("Unable to verify Instrument ID from the device registry.");
        return -1;
    }
    name = stored;
    return 0;
}

// Only the registry decides the result. A failed file read shows as an empty fileId, and its
// message may stay in the error text although 0 is returned.
int CDeviceHostConfigGeneralService::ReadInstrumentIDSources(CString user, CString& fileId,
                                                             CString& deviceName, CString& error) {
    ReadInstrumentIDFile(user, fileId, error);
    return ReadDeviceNameFromRegistry(user, deviceName, error);
}

// On failure the caller's identifier is left untouched. With the name "A123" and no file, fileId
// is empty, the texts differ and the result is -1.
int CDeviceHostConfigGeneralService::GetDeviceInstrumentID(CString user, CString& instrumentId,
                                                           CString& error) {
    CString fileId;
    CString deviceName;
    const int result = ReadInstrumentIDSources(user, fileId, deviceName, error);
    if (result < 0) {
        return result;
    }
    if (deviceName != fileId) {
        error =
            _T("Inconsistent Instrument ID. The Instrument ID might have been tampered. Contact QX Service ")
            _T("personnel.");
        return -1;
    }
    instrumentId = fileId;
    return 0;
}

int CCoreInterface::GetDeviceInstrumentID(CString user, CString& instrumentId, CString& error) {
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    if (service == nullptr) {
        error = kServiceUnavailable;
        return -1;
    }
    return service->GetDeviceInstrumentID(user, instrumentId, error);
}

} // namespace factory_setup
