/*
 * Checks the device configuration records for instrument name, ports, carrier gas and network. The
 * Fill functions set the stored fields, and the tests then compare images after storing, loading,
 * copying and resetting. Their stored version has no influence on what is read, unlike that of the
 * detection records. The default network address comes from the machine that runs the test, so it
 * is not compared with a fixed text.
 */
#include "shared_types/records/device_config.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;

void FillGeneral(CDeviceConfigGeneralSettings& r, Filler& f) {
    f(r.strInstrumentID);
}
void FillOther(CDeviceConfigOtherSettings& r, Filler& f) {
    f(r.nModbusPort, r.nPrinterPort);
}
void FillCarrierGas(CEFCCarrierGasMode& r, Filler& f) {
    f(r.carrierGasMode);
}
// Sets all nine stored network fields, in image order; the comparison test below relies on each of
// them being filled.
void FillNetwork(CNetworkSettings& r, Filler& f) {
    f(r.dwEnableDHCP, r.strIPAddress, r.strDefaultGateway, r.strSubnetMask, r.strDNS, r.strWINS,
      r.strDeviceName, r.nCRSLPort, r.nLLSLPort);
}

TEST(DeviceConfigRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CDeviceConfigGeneralSettings>(FillGeneral);
    ExpectRecordBasics<CDeviceConfigOtherSettings>(FillOther);
    ExpectRecordBasics<CEFCCarrierGasMode>(FillCarrierGas);
    ExpectRecordBasics<CNetworkSettings>(FillNetwork);
}

TEST(DeviceConfigRecords, FreshRecordsHoldTheirDefaults) {
    CDeviceConfigGeneralSettings general;
    EXPECT_EQ(Store(general), ImageWriter()(INT(84), CString()).Take());
    CDeviceConfigOtherSettings other;
    EXPECT_EQ(Store(other), ImageWriter()(INT(84), INT(1), INT(2)).Take());
    CEFCCarrierGasMode gas;
    EXPECT_EQ(Store(gas), ImageWriter()(INT(84), INT(1)).Take());

    CNetworkSettings network;
    const CString none(_T("0.0.0.0"));
    EXPECT_FALSE(network.strIPAddress.IsEmpty()) << "the own address, or 0.0.0.0 when it cannot be found";
    EXPECT_EQ(Store(network), ImageWriter()(INT(84), DWORD(0), network.strIPAddress, none, none, none, none,
                                            CString(), INT(0), INT(0))
                                  .Take());
}

TEST(DeviceConfigRecords, InitializeRestoresTheDefaults) {
    CDeviceConfigGeneralSettings general;
    Filler f1(1);
    FillGeneral(general, f1);
    general.Initialize();
    EXPECT_TRUE(general.strInstrumentID.IsEmpty());

    CDeviceConfigOtherSettings other;
    Filler f2(1);
    FillOther(other, f2);
    CDeviceConfigOtherSettings::Initialize(other);
    EXPECT_EQ(other.nModbusPort, 1);
    EXPECT_EQ(other.nPrinterPort, 2);

    CEFCCarrierGasMode gas;
    // Set to something other than the default first, so that a reset without effect would be
    // noticed.
    gas.carrierGasMode = CARRIER_GAS_HE;
    CEFCCarrierGasMode::Initialize(gas);
    EXPECT_EQ(gas.carrierGasMode, CARRIER_GAS_N2_O2);

    CNetworkSettings network;
    // Stored before filling. Initialize must arrive at the same address as the constructor did for
    // the images to match.
    const Bytes fresh = Store(network);
    Filler f3(1);
    FillNetwork(network, f3);
    EXPECT_EQ(network.Initialize(), 0);
    EXPECT_EQ(Store(network), fresh);
}

TEST(DeviceConfigRecords, StoredVersionDoesNotMatter) {
    CNetworkSettings stored;
    Filler filler(1);
    FillNetwork(stored, filler);
    // Each version number is written in front of the full set of fields, and all of them must come
    // back, even at version 0.
    for (INT version : {0, 1, 83}) {
        CNetworkSettings loaded;
        Load(loaded, Store(stored, version));
        EXPECT_EQ(Store(loaded), Store(stored)) << version;
    }
}

TEST(DeviceConfigRecords, NetworkSettingsCompareEveryFieldCaseSensitively) {
    CNetworkSettings a;
    Filler filler(1);
    FillNetwork(a, filler);
    CNetworkSettings b(a);
    EXPECT_TRUE(a == b);

    // Works on a new copy of the filled record each time, so just one field differs and a field
    // left out of the comparison cannot hide behind another.
    const auto differs = [&](auto change) {
        CNetworkSettings c(a);
        change(c);
        return !(a == c);
    };
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.dwEnableDHCP ^= 1; }));
    // Changes case only, so it counts as a difference just when the filled text has lower-case
    // letters; the default address would stay the same.
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.strIPAddress.MakeUpper(); }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.strDefaultGateway += _T("x"); }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.strSubnetMask += _T("x"); }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.strDNS += _T("x"); }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.strWINS += _T("x"); }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { c.strDeviceName.MakeUpper(); }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { ++c.nCRSLPort; }));
    EXPECT_TRUE(differs([](CNetworkSettings& c) { ++c.nLLSLPort; }));
}

} // namespace
