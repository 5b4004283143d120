/*
 * Supplies the defaults and archive layout of the device's own settings. Each Serialize wraps the
 * archive in a RecordImage and hands it to Exchange, whose argument order is the stored order for
 * loading and storing. The network record does more: its defaults include an address looked up on
 * the running device, and it can be compared field by field with another.
 */
#include "shared_types/records/device_config.h"

#include "shared_types/records/record_image.h"
#include "shared_types/util/toc_gen_util.h"

IMPLEMENT_SERIAL(CDeviceConfigGeneralSettings, CObject, 1)
IMPLEMENT_SERIAL(CDeviceConfigOtherSettings, CObject, 1)
IMPLEMENT_SERIAL(CEFCCarrierGasMode, CObject, 1)
IMPLEMENT_SERIAL(CNetworkSettings, CObject, 1)

namespace {

// Used for the device's own address when the lookup fails, and as the default of the gateway,
// subnet mask, DNS and WINS fields.
const TCHAR kNoAddress[] = _T("0.0.0.0");

} // namespace

// The version heads each image, but no field of these records depends on it.

CDeviceConfigGeneralSettings::CDeviceConfigGeneralSettings() = default;
CDeviceConfigGeneralSettings::CDeviceConfigGeneralSettings(const CDeviceConfigGeneralSettings& other) =
    default;
CDeviceConfigGeneralSettings&
CDeviceConfigGeneralSettings::operator=(const CDeviceConfigGeneralSettings& other) = default;
CDeviceConfigGeneralSettings::~CDeviceConfigGeneralSettings() = default;

void CDeviceConfigGeneralSettings::Initialize() {
    // Gives the same state as construction, since a new CString is already empty.
    strInstrumentID.Empty();
}

void CDeviceConfigGeneralSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CDeviceConfigGeneralSettings::Exchange(RecordImage& image) {
    image(strInstrumentID);
}

CDeviceConfigOtherSettings::CDeviceConfigOtherSettings() {
    Initialize(*this);
}

CDeviceConfigOtherSettings::CDeviceConfigOtherSettings(const CDeviceConfigOtherSettings& other) = default;
CDeviceConfigOtherSettings&
CDeviceConfigOtherSettings::operator=(const CDeviceConfigOtherSettings& other) = default;
CDeviceConfigOtherSettings::~CDeviceConfigOtherSettings() = default;

void CDeviceConfigOtherSettings::Initialize(CDeviceConfigOtherSettings& settings) {
    // The two ports start out different: Com1 for Modbus and Com2 for the printer.
    settings.nModbusPort = 1;
    settings.nPrinterPort = 2;
}

void CDeviceConfigOtherSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CDeviceConfigOtherSettings::Exchange(RecordImage& image) {
    image(nModbusPort, nPrinterPort);
}

CEFCCarrierGasMode::CEFCCarrierGasMode() {
    Initialize(*this);
}

CEFCCarrierGasMode::CEFCCarrierGasMode(const CEFCCarrierGasMode& other) = default;
CEFCCarrierGasMode& CEFCCarrierGasMode::operator=(const CEFCCarrierGasMode& other) = default;
CEFCCarrierGasMode::~CEFCCarrierGasMode() = default;

void CEFCCarrierGasMode::Initialize(CEFCCarrierGasMode& mode) {
    mode.carrierGasMode = CARRIER_GAS_N2_O2;
}

void CEFCCarrierGasMode::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CEFCCarrierGasMode::Exchange(RecordImage& image) {
    image(carrierGasMode);
}

CNetworkSettings::CNetworkSettings() {
    // Every default-constructed record performs the address lookup, even one that is about to be
    // loaded from an archive.
    Initialize();
}

CNetworkSettings::CNetworkSettings(const CNetworkSettings& other) = default;
CNetworkSettings& CNetworkSettings::operator=(const CNetworkSettings& other) = default;
CNetworkSettings::~CNetworkSettings() = default;

int CNetworkSettings::Initialize() {
    // Room for any dotted IPv4 address.
    WCHAR address[64] = {};
    strIPAddress = TOCGenUtil::GetSelfAddress(address) == 0 ? CString(address) : CString(kNoAddress);
    dwEnableDHCP = 0;
    strDefaultGateway = kNoAddress;
    strSubnetMask = kNoAddress;
    strDNS = kNoAddress;
    strWINS = kNoAddress;
    // LocalRecords fills in the identification name whenever it builds the
    // record from the registry; until then the name is empty.
    strDeviceName.Empty();
    nCRSLPort = 0;
    nLLSLPort = 0;
    return 0;
}

BOOL CNetworkSettings::operator==(const CNetworkSettings& other) const {
    // Stops at the first difference. The DHCP flag is compared as a number, so 1 and 2 count as
    // different although both are nonzero.
    return dwEnableDHCP == other.dwEnableDHCP && strIPAddress == other.strIPAddress &&
           strDefaultGateway == other.strDefaultGateway && strSubnetMask == other.strSubnetMask &&
           strDNS == other.strDNS && strWINS == other.strWINS && strDeviceName == other.strDeviceName &&
           nCRSLPort == other.nCRSLPort && nLLSLPort == other.nLLSLPort;
}

void CNetworkSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CNetworkSettings::Exchange(RecordImage& image) {
    // No version test guards these fields, so inserting or moving one would misread images already
    // stored. A new field also needs a default in Initialize and a term in operator==.
    image(dwEnableDHCP, strIPAddress, strDefaultGateway, strSubnetMask, strDNS, strWINS, strDeviceName,
          nCRSLPort, nLLSLPort);
}
