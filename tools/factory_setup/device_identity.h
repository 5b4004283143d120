#pragma once

// FactorySetup's own build of the device services that read and write the
// instrument identifier: the identifier file of the database folder and the
// device name (registry "Ident", "Name"), which DeviceHost checks against
// each other. Every operation takes a user name (unused) and an error text
// out, and returns 0 or a negative code.
#include "platform/core/cstring.h"

namespace factory_setup {

// The device configuration as far as the tool needs it: the mode-independent
// database folder.
class CTOCDeviceIniConfigs {
public:
    static CTOCDeviceIniConfigs* GetInstance();
    void ReadQXCTOCIniFile();
    // 0 when "CRSL" and "LLSL" were both read and taken as the ports.
    int ReadPortSettingsFromRegistry();
    CString GetDBPathModeIndependent() const { return m_dbPath; }

private:
    CString m_dbPath;
    int m_commandPort = 2001;
    int m_lifeLinePort = 2002;
};

class CDeviceHostConfigGeneralService {
public:
    // The longest identifier: what a read of the device name takes.
    static constexpr int kMaxIdentifierLength = 99;

    static CDeviceHostConfigGeneralService* GetInstance();

    // Writes the device name (the value and key made when missing) and asks
    // the network adapter to take it.
    int UpdateDeviceNameInRegistry(CString user, CString instrumentId, CString& error);
    int WriteInstrumentIDFile(CString user, CString instrumentId, CString& error);
    // Both, the file first and the device name once the file is in place.
    int SetDeviceInstrumentID(CString user, CString instrumentId, CString& error);
    int ReadInstrumentIDFile(CString user, CString& instrumentId, CString& error);
    int ReadDeviceNameFromRegistry(CString user, CString& name, CString& error);
    // Both reads; the registry read's result.
    int ReadInstrumentIDSources(CString user, CString& fileId, CString& deviceName, CString& error);
    int GetDeviceInstrumentID(CString user, CString& instrumentId, CString& error);

private:
    CDeviceHostConfigGeneralService();

    CString m_strGeneralPath;
    CString m_strInstrumentIdPath;
};

class CCoreInterface {
public:
    static int GetDeviceInstrumentID(CString user, CString& instrumentId, CString& error);
};

} // namespace factory_setup
