// flash_layout lays out in the database of each oxidation mode what a device
// leaves the factory with, within the limits of the device's own checks,
// and never replaces what a store already holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "local_records/credentials/password_hash.h"
#include "local_records/credentials/service_codes.h"
#include "platform/os/registry.h"

#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/file_path.h"
#include "sim/pc_client/device_run.h"

namespace {

// The INI settings' highest sample dispense speed outside solids, which
// the pre-run checks hold a wet run's syringe to.
constexpr int kMaxDispenseSpeed = 40;
// The test walks the stored pumps by index against this list, so it fixes their order, smallest
// first, as well as which sizes exist. A size added to the layout has to be added here in the same
// place.
const int kSyringeSizes[] = {100, 500, 1000, 2500, 5000, 10000, 25000};

// Gives each test an empty root of its own and a run bound to it. Nothing is laid out until a test
// calls LayOut, so each test decides how often that happens and what is changed in between.
class FlashLayoutTest : public ::testing::Test {
protected:
    // A failed load is reported but does not end the test: the caller then gets the record as its
    // constructor left it, and later value checks may fail as a consequence. Look at the first
    // failure, which names the path.
    template <class Record> Record Read(const CString& path) {
        Record record;
        CString error;
        EXPECT_EQ(0, record_file::Load(path, nullptr, record, error))
            << path.ToUtf8() << ": " << error.ToUtf8();
        return record;
    }

    // Device paths are translated to the host's file system first. A path that does not resolve
    // counts as absent, the same as a file that is not there.
    static bool Exists(const CString& path) {
        const auto host = platform::HostPath::Resolve(path.ToUtf8());
        return host && std::filesystem::exists(*host);
    }

    // Has to stay declared before m_run: members are built in order of declaration, and m_run
    // takes this root's path in its initialiser. It is also destroyed after m_run.
    platform::testing::ScopedTempRoot m_root{"qxctoc-flash-layout"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
};

// Walks both mode databases with the same checks, then asks the general service for the
// identifier, which belongs to the device and not to a mode. The modes are expected to differ only
// in the nitrogen module.
TEST_F(FlashLayoutTest, EachModeGetsTheFactoryRecordsAndTheDeviceItsIdentifier) {
    ASSERT_TRUE(m_root.Ok());
    ASSERT_TRUE(m_run.LayOut("Layout-Pass-1"));
    for (const CString& database :
         {CFilePath::GetWetModeDatabasePath(), CFilePath::GetCombustionModeDatabasePath()}) {
        // The checks below are the same for both modes, so this adds the database path to each
        // failure message to tell which one failed.
        SCOPED_TRACE(database.ToUtf8());
        const auto config = Read<TOCConfigStruct>(database + _T("\\Configs\\DefaultConfig.cnf"));
        EXPECT_EQ("DefaultConfig", config.strName.ToUtf8());
        EXPECT_EQ(SI_ROTARY_AS, config.siActvIntroDevice) << "the simulated instrument's sampler";
        EXPECT_EQ(SYRINGE_10ML, config.syringeSizeActive) << "the simulated instrument's syringe";
        EXPECT_TRUE(Exists(database + _T("\\Active\\ActiveConfig.cnf")));

        CTOCCnfgSyringePumpHeader syringes;
        CCriticalSection lock;
        CString error;
        ASSERT_EQ(0, record_file::LoadList(database + _T("\\UnNamedConfig\\CnfgSyringePump.cnf"), lock,
                                           syringes, error))
            << error.ToUtf8();
        // Has to be an ASSERT: the loop below indexes kSyringeSizes once for each stored pump, and
        // a longer list would read past the end of the array.
        ASSERT_EQ(std::size(kSyringeSizes), static_cast<std::size_t>(syringes.lstSyringePumps.GetCount()));
        std::size_t index = 0;
        // GetNext returns the current pump and moves the position on, so the loop header only
        // advances the index that goes with it.
        for (POSITION at = syringes.lstSyringePumps.GetHeadPosition(); at != nullptr; ++index) {
            const CTOCCnfgSyringePump* pump = syringes.lstSyringePumps.GetNext(at);
            EXPECT_EQ(kSyringeSizes[index], pump->syringesizePump);
            EXPECT_LE(pump->sSmplDispenseSpeedpct, kMaxDispenseSpeed) << pump->syringesizePump;
            // The loop volume is the syringe size plus 1000: 1100 for the 100 syringe, 26000 for
            // the 25000 one.
            EXPECT_EQ(kSyringeSizes[index] + 1000.0, pump->dSyringeLoopVol);
        }

        // Found by their plain names, as the device looks them up.
        const auto sst = Read<TOCMethodStruct>(database + _T("\\Methods\\DefaultSSTMethod.mth"));
        EXPECT_EQ("DefaultSSTMethod", sst.strName.ToUtf8());
        EXPECT_EQ(PRIMARY_TOC, sst.pamAnaMode) << "a system suitability test calibrates on organic carbon";
        const auto cleanUp = Read<TOCMethodStruct>(database + _T("\\Methods\\DefaultCleanUpMethod.mth"));
        EXPECT_EQ("DefaultCleanUpMethod", cleanUp.strName.ToUtf8());
        EXPECT_TRUE(Exists(database + _T("\\UnNamedConfig\\CnfgAutoStartup.cnf")));
        EXPECT_TRUE(Exists(database + _T("\\UnNamedConfig\\CnfgPreferences.cnf")));
        EXPECT_TRUE(Exists(database + _T("\\LocalUsers\\LocalUsers.usr"))) << "an administrator in each mode";
        // A record that is merely present is not enough: its date has to be null, so that the
        // factory record cannot pass for a test that was run.
        EXPECT_EQ(COleDateTime::null,
                  Read<CTOCSelfTest>(database + _T("\\TestResults\\SelfTestResults.str")).dtTestDate.GetStatus())
            << "no self test ran yet";
        EXPECT_TRUE(Exists(database + _T("\\InstrumentLog\\InstLogSetting.cnf")));
        EXPECT_EQ(0, Read<CTOCSampleID>(database + _T("\\SampleID\\SampleID.smp")).lstRows.GetCount())
            << "no sample IDs yet";

        // The combustion instrument measures nitrogen too: its TNb module in
        // use, its linearisation calibrated (a first coefficient, no bend).
        // Wet chemistry has the module's page too, at the record's defaults.
        const bool combustion = database == CFilePath::GetCombustionModeDatabasePath();
        EXPECT_EQ(combustion ? TRUE : FALSE, config.bUseTNbModule);
        const auto tnb = Read<CTOCCnfgTNbModule>(database + _T("\\UnNamedConfig\\CnfgTNbModule.cnf"));
        if (combustion) {
            // The coefficient is stored as mantissa and power of ten, so the product is compared
            // and not the parts: mantissa 1 with exponent 0 gives 1 × 10^0 = 1.
            EXPECT_EQ(1.0, tnb.m_dMantissaCoeff0 * std::pow(10.0, tnb.m_nExponentCoeff0));
            EXPECT_EQ(0.0, tnb.m_dMantissaCoeff1);
        }
    }
    CString identifier;
    CString error;
    CDeviceHostConfigGeneralService::Release(); // its paths follow this root
    EXPECT_EQ(0, CDeviceHostConfigGeneralService::GetInstance()->GetDeviceInstrumentID(_T("test"), identifier,
                                                                                       error))
        << error.ToUtf8();
    EXPECT_FALSE(identifier.IsEmpty());
    // Dropped again at the end, so that a later test does not meet an instance whose paths lead
    // into this test's root.
    CDeviceHostConfigGeneralService::Release();
}

// The device's own settings, which the panel reads from its System and
// maintenance screens: each at the defaults of its record, and the network
// set as a new device's, so that an operator can read and change it.
TEST_F(FlashLayoutTest, TheDevicesOwnSettingsAndItsNetworkAreLaidOut) {
    ASSERT_TRUE(m_root.Ok());
    ASSERT_TRUE(m_run.LayOut("Layout-Pass-1"));
    const CString root = CFilePath::GetDatabasePath();
    EXPECT_EQ(WORD{'W'}, Read<CTOCCnfgGeneralOption>(root + _T("\\CnfgGeneralOption.cnf")).wNextBootOxidationMode)
        << "a new device starts in wet chemistry";
    const auto other = Read<CDeviceConfigOtherSettings>(root + _T("\\DeviceConfigOtherSettings.cnf"));
    EXPECT_EQ(1, other.nModbusPort);
    EXPECT_EQ(2, other.nPrinterPort);
    EXPECT_EQ(1, static_cast<int>(Read<CEFCCarrierGasMode>(root + _T("\\EFCCarrierGasMode.cnf")).carrierGasMode))
        << "N2/O2";

    CNetworkService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    CNetworkService::Release(); // its registry follows this root
    CNetworkService& network = *CNetworkService::GetInstance();
    CNetworkSettings settings;
    CString error;
    ASSERT_EQ(0, network.GetNetworkSettings(_T("test"), &settings, error)) << error.ToUtf8();
    EXPECT_EQ(1u, settings.dwEnableDHCP);
    // The loop goes over pointers to the members, so the five addresses are checked in place
    // without copying the strings.
    for (const CString* address : {&settings.strIPAddress, &settings.strDefaultGateway, &settings.strSubnetMask,
                                   &settings.strDNS, &settings.strWINS}) {
        EXPECT_EQ("0.0.0.0", address->ToUtf8());
    }
    EXPECT_EQ("QX-0001", settings.strDeviceName.ToUtf8()) << "the instrument identifier";
    // Both ports are compared with what the run itself reports, not with fixed numbers, so the
    // check holds whichever ports the run was given.
    EXPECT_EQ(m_run.CommandPort(), settings.nCRSLPort);
    EXPECT_EQ(m_run.LifeLinePort(), settings.nLLSLPort);
    // A fixed address is taken: every value it writes is there to write.
    settings.dwEnableDHCP = 0;
    settings.strIPAddress = _T("192.168.10.20");
    settings.strSubnetMask = _T("255.255.255.0");
    settings.strDefaultGateway = _T("192.168.10.1");
    ASSERT_EQ(0, network.UpdateNetworkSettings(_T("test"), &settings, error)) << error.ToUtf8();
    // A fresh object receives the values, so what is checked below comes from the service and not
    // from the settings just passed in.
    CNetworkSettings read;
    ASSERT_EQ(0, network.GetNetworkSettings(_T("test"), &read, error)) << error.ToUtf8();
    EXPECT_EQ(0u, read.dwEnableDHCP);
    EXPECT_EQ("192.168.10.20", read.strIPAddress.ToUtf8());
    CNetworkService::Release();

    // A later layout keeps them.
    ASSERT_TRUE(m_run.LayOut("Layout-Pass-1"));
    // The instance used before the second layout is dropped, so the settings are read through a
    // new one and not from anything the old one may hold.
    CNetworkService::Release();
    ASSERT_EQ(0, CNetworkService::GetInstance()->GetNetworkSettings(_T("test"), &read, error)) << error.ToUtf8();
    EXPECT_EQ(0u, read.dwEnableDHCP);
    EXPECT_EQ("192.168.10.20", read.strIPAddress.ToUtf8());
    CNetworkService::Release();
}

// Changes one record of each kind and deletes another between two layouts. The changed ones must
// survive and the deleted one must return, which shows that the layout decides for each file and
// not for a database as a whole.
TEST_F(FlashLayoutTest, ALaterLayoutReplacesNothing) {
    ASSERT_TRUE(m_root.Ok());
    ASSERT_TRUE(m_run.LayOut("Layout-Pass-1"));
    const CString database = CFilePath::GetWetModeDatabasePath();
    const CString configPath = database + _T("\\Configs\\DefaultConfig.cnf");
    auto config = Read<TOCConfigStruct>(configPath);
    // The factory value is SI_ROTARY_AS, so finding SI_XYZ_AS after the second layout proves that
    // the file was not written again.
    config.siActvIntroDevice = SI_XYZ_AS;
    CString error;
    ASSERT_EQ(0, record_file::Store(configPath, nullptr, config, error));
    const CString sstPath = database + _T("\\Methods\\DefaultSSTMethod.mth");
    auto sst = Read<TOCMethodStruct>(sstPath);
    sst.amActive = AM_ALT_NPOC;
    ASSERT_EQ(0, record_file::Store(sstPath, nullptr, sst, error));
    const CString cleanUpPath = database + _T("\\Methods\\DefaultCleanUpMethod.mth");
    // The resolved path is optional and is dereferenced for the removal, hence the ASSERT before
    // it.
    const auto cleanUp = platform::HostPath::Resolve(cleanUpPath.ToUtf8());
    ASSERT_TRUE(cleanUp);
    std::filesystem::remove(*cleanUp);

    const CString optionPath = CFilePath::GetDatabasePath() + _T("\\CnfgGeneralOption.cnf");
    auto option = Read<CTOCCnfgGeneralOption>(optionPath);
    // The factory value is 'W', so this choice would be lost if the layout rewrote the device's
    // own option file, which lies outside the mode databases.
    option.wNextBootOxidationMode = CTOCCnfgGeneralOption::kCombustion;
    ASSERT_EQ(0, record_file::Store(optionPath, nullptr, option, error));

    ASSERT_TRUE(m_run.LayOut("Layout-Pass-1"));
    EXPECT_EQ(CTOCCnfgGeneralOption::kCombustion, Read<CTOCCnfgGeneralOption>(optionPath).wNextBootOxidationMode);
    EXPECT_EQ(SI_XYZ_AS, Read<TOCConfigStruct>(configPath).siActvIntroDevice);
    EXPECT_EQ(AM_ALT_NPOC, Read<TOCMethodStruct>(sstPath).amActive);
    EXPECT_TRUE(Exists(cleanUpPath)) << "what is missing is laid out again";
}

// Compares three views of each code: the plain text the layout prints, the value kept in the
// registry, and what Check accepts. A second layout then has to leave the stored codes alone and
// print nothing about them.
TEST_F(FlashLayoutTest, ServiceCodesAreMadeOnceAndKeptOnlyAsHashes) {
    ASSERT_TRUE(m_root.Ok());
    ASSERT_TRUE(m_run.LayOut("Layout-Pass-1"));
    // The layout's output, left in the root. It is the only place where this test can learn the
    // plain codes, since the registry holds hashes.
    const std::filesystem::path out = m_root.Path() / "flash_layout.out";
    std::map<std::string, std::string> printed;
    {
        std::ifstream lines(out);
        std::string word, name, code;
        while (lines >> word) {
            // Reads word by word and skips everything up to "service", then takes three more
            // words: "service code NAME VALUE" stores VALUE under NAME. The word between is read
            // but not compared.
            if (word == "service" && lines >> word >> name >> code) {
                printed[name] = code;
            }
        }
    }
    // Counts distinct names, since a repeated one would overwrite its entry. It also makes sure
    // both codes were printed before they are looked up below.
    ASSERT_EQ(printed.size(), 2u);
    // Reads the registry directly instead of asking Check, because the test needs the stored text
    // itself to see that it is a hash.
    const auto stored = [](service_codes::Code code) {
        platform::RegistryKey key;
        std::string value;
        platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, service_codes::kKey, key);
        key.QueryString(service_codes::ValueName(code), value);
        return value;
    };
    for (const auto code : {service_codes::Code::AdminAccess, service_codes::Code::ServicePassword}) {
        const std::string& plain = printed[service_codes::ValueName(code)];
        EXPECT_GE(plain.size(), 16u);
        EXPECT_TRUE(password_hash::IsHash(CString(stored(code))));
        // Being recognised as a hash does not rule out that the text also carries the code, so the
        // plain code is searched for in it as well.
        EXPECT_EQ(stored(code).find(plain), std::string::npos);
        EXPECT_TRUE(service_codes::Check(code, CString(plain)).accepted);
    }
    // A second layout keeps the codes and prints none, even when it is
    // given other codes.
    const std::string first = stored(service_codes::Code::AdminAccess);
    setenv("QXCTOC_ADMIN_ACCESS_CODE", "Other-Access-Code-2", 1);
    setenv("QXCTOC_SERVICE_PASSWORD", "Other-Service-Code-2", 1);
    // The result is kept and asserted only after both variables are unset. A failing ASSERT leaves
    // the test at once, and the codes would otherwise stay in the environment for the tests that
    // follow.
    const bool laidOut = m_run.LayOut("Layout-Pass-1");
    unsetenv("QXCTOC_ADMIN_ACCESS_CODE");
    unsetenv("QXCTOC_SERVICE_PASSWORD");
    ASSERT_TRUE(laidOut);
    // The stored text has to be identical, so even hashing the same code anew into a different
    // text would fail here.
    EXPECT_EQ(stored(service_codes::Code::AdminAccess), first);
    EXPECT_TRUE(service_codes::Check(
                    service_codes::Code::AdminAccess,
                    CString(printed[service_codes::ValueName(service_codes::Code::AdminAccess)].c_str()))
                    .accepted);
    EXPECT_FALSE(service_codes::Check(service_codes::Code::AdminAccess, _T("Other-Access-Code-2")).accepted);
    EXPECT_FALSE(
        service_codes::Check(service_codes::Code::ServicePassword, _T("Other-Service-Code-2")).accepted);
    // Opened anew to read what the second layout wrote. The first output did contain the codes, so
    // this passes only if each layout starts the file afresh.
    std::ifstream again(out);
    const std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("service code"), std::string::npos) << text;
}

} // namespace
