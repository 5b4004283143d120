#pragma once

// The device-wide settings of the record services: the database folder of the
// oxidation mode (from which every record service builds its paths), the
// database root shared by all modes, the instrument identifier, and the ports
// of DeviceHost: the two TCP ports for a PC, read from the registry at
// construction, and the serial ports of the instrument bus and the printer.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/registry.h"
#include "shared_types/records/enums.h"

class CTOCDeviceIniConfigs {
public:
    static constexpr unsigned short kDefaultCRSLPort = 2001;
    static constexpr unsigned short kDefaultLLSLPort = 2002;

    // Created on the first call (reading the ports); null only when it cannot
    // be allocated. No oxidation mode is needed.
    static CTOCDeviceIniConfigs* GetInstance();
    // Deletes the instance; a later GetInstance reads the registry again.
    static int Release();

    // The database folder of the mode; empty until a mode of 1 to 3 was set.
    CString GetDBPath() const;
    CString GetDBPathModeIndependent() const;
    CString GetRunStartedDatabasePath() const;
    // Stores the mode; 1 to 3 also choose the database folder, any other value
    // keeps the previous one.
    void SetOxidationMode(TOCOxidationMode mode);
    TOCOxidationMode GetOxidationMode() const { return m_eOxidationMode; }

    // Replaced while other threads may read it, hence the lock.
    int SetInstrumentId(CString instrumentId);
    CString GetInstrumentId() const;

    unsigned short GetCRSLPort() const { return m_usCRSLPort; }
    unsigned short GetLLSLPort() const { return m_usLLSLPort; }
    unsigned short GetMODBUSPort() const { return m_usMODBUSPort; }
    unsigned short GetPrinterPort() const { return m_usPrinterPort; }
    // Always 0: there is no settings file to read.
    int GetFileReadingAndParsingStatus() const { return m_nReadingStatus; }

    // Both values "CRSL" and "LLSL" (decimal texts) or neither: 0 when both were
    // read, -1 (ports unchanged) otherwise.
    int ReadPortSettingsFromRegistry();

    virtual ~CTOCDeviceIniConfigs() = default;
    CTOCDeviceIniConfigs(const CTOCDeviceIniConfigs&) = delete;
    CTOCDeviceIniConfigs& operator=(const CTOCDeviceIniConfigs&) = delete;

    // The root and the key of the PC port values.
    static constexpr platform::RegistryRoot ms_hkLocalMachine = platform::RegistryRoot::LocalMachine;
    static const CString ms_strQXCTOCSubkey;

private:
    CTOCDeviceIniConfigs();
    int ReadQXCTOCIniFile();

    static CTOCDeviceIniConfigs* m_pTOCDeviceIniConfigs;

    int m_nReadingStatus = 0;
    CString m_strDBPath;
    CString m_strInstrumentId;
    TOCOxidationMode m_eOxidationMode = OXIDATION_MODE_NONE;
    unsigned short m_usCRSLPort = 0;
    unsigned short m_usLLSLPort = 0;
    unsigned short m_usMODBUSPort = 1;
    unsigned short m_usPrinterPort = 2;
    mutable CCriticalSection m_idLock;
};
