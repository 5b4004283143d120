#pragma once

// Settings of the device itself rather than of an analysis: the instrument
// identifier, the serial-port assignment, the EFC carrier gas and the network
// settings.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/records/enums.h"

class RecordImage;

class CDeviceConfigGeneralSettings : public CObject {
    DECLARE_SERIAL(CDeviceConfigGeneralSettings)
public:
    CDeviceConfigGeneralSettings();
    CDeviceConfigGeneralSettings(const CDeviceConfigGeneralSettings& other);
    CDeviceConfigGeneralSettings& operator=(const CDeviceConfigGeneralSettings& other);
    ~CDeviceConfigGeneralSettings() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strInstrumentID;
};

class CDeviceConfigOtherSettings : public CObject {
    DECLARE_SERIAL(CDeviceConfigOtherSettings)
public:
    CDeviceConfigOtherSettings();
    CDeviceConfigOtherSettings(const CDeviceConfigOtherSettings& other);
    CDeviceConfigOtherSettings& operator=(const CDeviceConfigOtherSettings& other);
    ~CDeviceConfigOtherSettings() override;

    static void Initialize(CDeviceConfigOtherSettings& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Serial port numbers, shown as "Com%d".
    INT nModbusPort;
    INT nPrinterPort;
};

class CEFCCarrierGasMode : public CObject {
    DECLARE_SERIAL(CEFCCarrierGasMode)
public:
    CEFCCarrierGasMode();
    CEFCCarrierGasMode(const CEFCCarrierGasMode& other);
    CEFCCarrierGasMode& operator=(const CEFCCarrierGasMode& other);
    ~CEFCCarrierGasMode() override;

    static void Initialize(CEFCCarrierGasMode& mode);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CarrierGasMode carrierGasMode;
};

class CNetworkSettings : public CObject {
    DECLARE_SERIAL(CNetworkSettings)
public:
    CNetworkSettings();
    CNetworkSettings(const CNetworkSettings& other);
    CNetworkSettings& operator=(const CNetworkSettings& other);
    ~CNetworkSettings() override;

    // The defaults, with the device's own address; always 0.
    int Initialize();
    // Nonzero when the DHCP flag, the six strings (case-sensitively) and both ports are equal.
    BOOL operator==(const CNetworkSettings& other) const;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    DWORD dwEnableDHCP;
    CString strIPAddress;
    CString strDefaultGateway;
    CString strSubnetMask;
    CString strDNS;
    CString strWINS;
    CString strDeviceName;
    INT nCRSLPort;
    INT nLLSLPort;
};
