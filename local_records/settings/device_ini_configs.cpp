/*
 * Holds one shared settings object that GetInstance creates on demand and Release destroys.
 * Construction reads the two PC ports from the registry and falls back to the built-in defaults,
 * so the ports are usable as soon as the object exists. The database folder is filled only by
 * SetOxidationMode, so code that builds paths from GetDBPath has to run after it. The instrument
 * identifier is the one value kept under a lock.
 */
#include "local_records/settings/device_ini_configs.h"

#include "local_records/settings/registry_services.h"
#include "platform/core/number_parse.h"
#include "shared_types/settings/file_path.h"

#include <new>

const CString CTOCDeviceIniConfigs::ms_strQXCTOCSubkey = _T("Software\\QXC\\QXCTOC\\Ports");
CTOCDeviceIniConfigs* CTOCDeviceIniConfigs::m_pTOCDeviceIniConfigs = nullptr;

CTOCDeviceIniConfigs* CTOCDeviceIniConfigs::GetInstance() {
    if (m_pTOCDeviceIniConfigs == nullptr) {
        m_pTOCDeviceIniConfigs = new (std::nothrow) CTOCDeviceIniConfigs();
    }
    return m_pTOCDeviceIniConfigs;
}

int CTOCDeviceIniConfigs::Release() {
    // Pointers obtained earlier from GetInstance dangle after this. With no instance the call is
    // harmless, since deleting null does nothing.
    delete m_pTOCDeviceIniConfigs;
    m_pTOCDeviceIniConfigs = nullptr;
    return 0;
}

CTOCDeviceIniConfigs::CTOCDeviceIniConfigs() {
    m_nReadingStatus = ReadQXCTOCIniFile();
}

int CTOCDeviceIniConfigs::ReadQXCTOCIniFile() {
    m_usCRSLPort = kDefaultCRSLPort;
    m_usLLSLPort = kDefaultLLSLPort;
    // One missing value rejects both, so a registry holding only "CRSL" still yields 2001 and
    // 2002.
    if (ReadPortSettingsFromRegistry() != 0) {
        m_usCRSLPort = kDefaultCRSLPort;
        m_usLLSLPort = kDefaultLLSLPort;
    }
    return 0;
}

int CTOCDeviceIniConfigs::ReadPortSettingsFromRegistry() {
    CString commandResponse;
    CString lifeLine;
    // Both texts go into locals first, so a failure on the second leaves both members unchanged.
    if (CRegistryServices::QueryFromRegistry(ms_hkLocalMachine, ms_strQXCTOCSubkey, _T("CRSL"),
                                             commandResponse) != 0 ||
        CRegistryServices::QueryFromRegistry(ms_hkLocalMachine, ms_strQXCTOCSubkey, _T("LLSL"), lifeLine) !=
            0) {
        return -1;
    }
    // A number above 65535 keeps its low 16 bits; a text without digits is 0.
    m_usCRSLPort = static_cast<unsigned short>(_wtol(commandResponse));
    // For example "2002" gives 2002, while "70000" gives 70000 - 65536 = 4464.
    m_usLLSLPort = static_cast<unsigned short>(_wtol(lifeLine));
    return 0;
}

CString CTOCDeviceIniConfigs::GetDBPath() const {
    return m_strDBPath;
}

CString CTOCDeviceIniConfigs::GetDBPathModeIndependent() const {
    return CFilePath::GetDatabasePath();
}

CString CTOCDeviceIniConfigs::GetRunStartedDatabasePath() const {
    // Until a mode has chosen a folder, the first part is empty and only the relative part comes
    // back.
    return GetDBPath() + CFilePath::GetRunStartedRelativeDatabasePath();
}

void CTOCDeviceIniConfigs::SetOxidationMode(TOCOxidationMode mode) {
    m_eOxidationMode = mode;
    switch (mode) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        m_strDBPath = CFilePath::GetWetModeDatabasePath();
        break;
    case OXIDATION_MODE_COMBUSTION:
        m_strDBPath = CFilePath::GetCombustionModeDatabasePath();
        break;
    case OXIDATION_MODE_SOLIDS:
        m_strDBPath = CFilePath::GetSolidModeDatabasePath();
        break;
    default:
        break;
    }
}

int CTOCDeviceIniConfigs::SetInstrumentId(CString instrumentId) {
    CSingleLock held(&m_idLock, TRUE);
    m_strInstrumentId = instrumentId;
    return 0;
}

CString CTOCDeviceIniConfigs::GetInstrumentId() const {
    // The returned copy is made before the lock is released, so a concurrent SetInstrumentId
    // cannot change it halfway.
    CSingleLock held(&m_idLock, TRUE);
    return m_strInstrumentId;
}
