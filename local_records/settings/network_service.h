#pragma once

// The instrument's network settings, kept in the registry below the
// local-machine root: the TCP/IP values of the Ethernet adapter, the device
// name and the two TCP ports of a PC (command-response "CRSL", life-line
// "LLSL"). They travel as one CNetworkSettings record. Only the registry is
// changed here: nothing applies the values to the host's network.
//
// An update checks every value before it writes any; a write that fails
// part-way reports failure, and the cached values stay those last read or
// fully written.
#include "local_records/settings/registry_services.h"
#include "local_records/settings/service_singleton.h"
#include "shared_types/records/device_config.h"

class CNetworkService : public ModeStoringSingleton<CNetworkService> {
public:
    // 0 read; -1 a value could not be read (record untouched).
    int GetNetworkSettings(LPCTSTR user, CNetworkSettings* settings, CString& error);
    // 0 written; -1 a value is invalid (nothing written) or could not be
    // written; -2 the registry service is not available.
    int UpdateNetworkSettings(LPCTSTR user, CNetworkSettings* settings, CString& error);

    static inline const HKEY ms_hkLocalMachine = HKEY_LOCAL_MACHINE;
    static inline const CString ms_strComm90001TcpIPSubkey{_T("Comm\\SMSC91181\\Parms\\TcpIp")};
    static inline const CString ms_strIdentificationSubkey{_T("Ident")};
    static inline const CString ms_strQXCTOCSubkey{_T("Software\\QXC\\QXCTOC\\Ports")};
    // What an address that is not used is written as.
    static inline const CString ms_strNoAddress{_T("0.0.0.0")};

    CNetworkService(const CNetworkService&) = default;
    CNetworkService& operator=(const CNetworkService&) = default;
    virtual ~CNetworkService() = default;

private:
    friend ModeStoringSingleton;
    friend class NetworkServiceTestAccess;
    CNetworkService() = default;

    // The record into the members (ports as decimal text), and back.
    void ParseNetworkInfo(const CNetworkSettings& settings);
    void FillNetworkInfo(CNetworkSettings& settings) const;
    // Sets one member from a key of the short names ("EnDHCP", "IpAddr",
    // "DefGateway", "SubnetMask", "DNS", "WINS", "MacName", "CRSL", "LLSL";
    // any case) and its text; "EnDHCP" is on for "Y" alone. 0, or -1 for any
    // other key. Nothing in the device reads settings in this form.
    int PopulateVariables(const CString& key, const CString& value);
    // The values an update writes: the record with the unused addresses of
    // its DHCP choice set to "0.0.0.0"; -1 with the error text when a value
    // is invalid.
    static int PrepareUpdate(const CNetworkSettings& settings, CNetworkService& values, CString& error);

    DWORD m_dwEnableDHCP = 0;
    CString m_strIPAddress;
    CString m_strDefaultGateway;
    CString m_strSubnetMask;
    CString m_strDNS;
    CString m_strWINS;
    CString m_strDeviceName;
    CString m_strCRSLPort;
    CString m_strLLSLPort;
};
