// The database folders of the modes and the PC ports from the registry.
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/unnamed_config_services.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

using DeviceIniConfigsTest = SettingsTest;

// The mode picks a one-letter folder below a common root, and the other paths hang from it:
// combustion gives "Database\C" and so "Database\C\RUNSTARTED". The mode-independent path stops at
// the root.
TEST_F(DeviceIniConfigsTest, ModesChooseTheirDatabaseFolders) {
    const struct {
        TOCOxidationMode mode;
        const char* folder;
    } cases[] = {
        {OXIDATION_MODE_WET_CHEMISTRY, "\\NAND_FLASH\\qxctoc\\Database\\W"},
        {OXIDATION_MODE_COMBUSTION, "\\NAND_FLASH\\qxctoc\\Database\\C"},
        {OXIDATION_MODE_SOLIDS, "\\NAND_FLASH\\qxctoc\\Database\\S"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.folder);
        CTOCDeviceIniConfigs& settings = StartInMode(entry.mode);
        EXPECT_EQ(entry.mode, settings.GetOxidationMode());
        EXPECT_EQ(entry.folder, settings.GetDBPath().ToUtf8());
        EXPECT_EQ(std::string(entry.folder) + "\\RUNSTARTED", settings.GetRunStartedDatabasePath().ToUtf8());
        EXPECT_EQ("\\NAND_FLASH\\qxctoc\\Database", settings.GetDBPathModeIndependent().ToUtf8());

        // Success is 1 here, not 0.
        ASSERT_EQ(1, CCnfgCO2DetectorService::SetOxidationMode(entry.mode));
        EXPECT_EQ(std::string(entry.folder) + "\\UnNamedConfig\\CnfgCO2Detector.cnf",
                  CCnfgCO2DetectorService::GetInstance()->GetRecordFilePath().ToUtf8());
        // Released before the next turn, so that the service starts afresh in the next mode.
        CCnfgCO2DetectorService::Release();
    }
}

// Before a mode is chosen the folder is empty, which leaves the run-started path as a bare
// "\RUNSTARTED".
TEST_F(DeviceIniConfigsTest, NoModeGivesNoFolderAndAnUnknownModeKeepsTheLast) {
    CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
    EXPECT_EQ("", settings->GetDBPath().ToUtf8());
    EXPECT_EQ("\\RUNSTARTED", settings->GetRunStartedDatabasePath().ToUtf8());
    settings->SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    // The unknown mode is stored as given but the folder is not changed, so afterwards the mode
    // reads 5 while the path still ends in "C".
    settings->SetOxidationMode(static_cast<TOCOxidationMode>(5));
    EXPECT_EQ(5, settings->GetOxidationMode());
    EXPECT_EQ("\\NAND_FLASH\\qxctoc\\Database\\C", settings->GetDBPath().ToUtf8());
}

TEST_F(DeviceIniConfigsTest, FixedValuesAndRelease) {
    CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
    EXPECT_EQ(0, settings->GetFileReadingAndParsingStatus());
    EXPECT_EQ(1, settings->GetMODBUSPort());
    EXPECT_EQ(2, settings->GetPrinterPort());
    // The identifier is kept exactly as given, blanks included; trimming is left to the caller.
    EXPECT_EQ(0, settings->SetInstrumentId(_T(" TOC-7 ")));
    EXPECT_EQ(" TOC-7 ", settings->GetInstrumentId().ToUtf8());
    EXPECT_EQ(0, CTOCDeviceIniConfigs::Release());
    // Releasing again with no instance left still returns 0, and the next instance starts with an
    // empty identifier.
    EXPECT_EQ(0, CTOCDeviceIniConfigs::Release());
    EXPECT_EQ("", CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId().ToUtf8());
}

// One value alone is ignored and both ports fall back to 2001 and 2002. With both present, the
// leading number is taken: " +2100x" gives 2100 and "abc" gives 0, not the default. The result is
// cut to 16 bits, so 70000 becomes 70000 - 65536 = 4464.
TEST_F(DeviceIniConfigsTest, PortsComeFromTheRegistryOnlyWhenBothAreThere) {
    const struct {
        const char* crsl; // null: no such value
        const char* llsl;
        unsigned short expectedCRSL;
        unsigned short expectedLLSL;
    } cases[] = {
        {nullptr, nullptr, 2001, 2002}, {"2100", nullptr, 2001, 2002}, {nullptr, "2101", 2001, 2002},
        {"2100", "2101", 2100, 2101},   {"abc", "2101", 0, 2101},      {" +2100x", "2101", 2100, 2101},
        {"70000", "2101", 4464, 2101},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.crsl ? entry.crsl : "-") + " / " + (entry.llsl ? entry.llsl : "-"));
        // Clears the ports of the case before, which would otherwise stand in for a value this
        // case leaves out.
        platform::Registry::DeleteKey(platform::RegistryRoot::LocalMachine, "Software\\QXC\\QXCTOC\\Ports");
        if (entry.crsl != nullptr) {
            SetPortValue("CRSL", entry.crsl);
        }
        if (entry.llsl != nullptr) {
            SetPortValue("LLSL", entry.llsl);
        }
        // A new instance is needed to be sure that the ports come from the values just written.
        CTOCDeviceIniConfigs::Release();
        const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
        EXPECT_EQ(entry.expectedCRSL, settings->GetCRSLPort());
        EXPECT_EQ(entry.expectedLLSL, settings->GetLLSLPort());
    }
}

} // namespace
} // namespace settings_test
