// The INI settings and the flash-store paths built from them, on real files
// below a temporary flash-store root.
#include "platform/os/host_path.h"
#include "platform/os/tests/temp_root.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The relative names that only the path builder itself uses.
class FilePathTestAccess {
public:
    // Expected to give \NDIRLog, a different name from the NDIRLOGS folder used by the rooted and
    // storage card paths.
    static CString NDIRLog() { return CFilePath::GetNDIRLogRelativeDatabasePath(); }
};

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// The required keys in reading order, each with a valid value that differs
// from its default, so that the tests can tell what was read.
const Lines kRequired = {
    {"VlvSettingsWetTOCTCReactSmplTrnfDelay", "1010"},
    {"VlvSettingsWetTOCTCReactTime", "1001"},
    {"VlvSettingsWetTOCTCDetectDelay", "1001"},
    {"VlvSettingsWetTOCTCDetectTime", "1000"},
    {"UseCommandsLog", "0"},
    {"UsePeakDetectionLogs", "0"},
    {"UseStateMemoryUsageLog", "0"},
    {"UsePrintDataLog", "0"},
    {"AbortOnSystemError", "0"},
    {"DisableUsingHW", "1"},
    {"UseOnTheFlyPeakDetection", "0"},
    {"UseBufferSignalReading", "0"},
    {"CheckingMethodForPreLoadSanity", "1"},
    {"EnableSyringeCommandsLogging", "1"},
    {"EnableRotaryASCommandsLogging", "1"},
    {"EnableWetTOCTCReactTempReachedValveSettingsChange", "1"},
};

// Gives each test a fresh flash-store root and a fresh settings object. The settings are a
// singleton that outlives a test, so without the Destroy calls the values read by one test would
// show up in the next.
class IniSettingsTest : public platform::testing::TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        // The next GetInstance builds a new object with its defaults, and no earlier values
        // remain.
        CTOCQ750IniConfig::Destroy();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the settings go first, then the root they were read from.
        CTOCQ750IniConfig::Destroy();
        TempRootTest::TearDown();
    }

    // Writes the INI file where DeviceHost reads it and runs Initialize.
    int Initialize(const Lines& lines) {
        // Lines are written in the order given and repeats are kept, so a test can control both
        // the order and duplicates.
        std::string content;
        for (const auto& [key, value] : lines) {
            content += key + "=" + value + "\r\n";
        }
        // The folder is written in another letter case than in IniFilePath, so these tests also
        // depend on the path lookup ignoring case.
        WriteHost("NAND_FLASH/qxctoc/TOCIniSettings.ini", content);
        return Config().Initialize();
    }

    // The required keys plus the given ones.
    int InitializeWith(const Lines& extra) {
        Lines lines = kRequired;
        // Extra keys go after the required ones, and the reader takes the first of two equal keys.
        // An extra line therefore can't override a required key; change the entry in a copy of
        // kRequired instead.
        lines.insert(lines.end(), extra.begin(), extra.end());
        return Initialize(lines);
    }

    // Fetches the instance on each call, because a reference kept across Destroy would point to an
    // object that is gone.
    static CTOCQ750IniConfig& Config() { return *CTOCQ750IniConfig::GetInstance(); }
};

// Joins two 16-bit words into the bits of a 32-bit float, high word first. For example 0x463D and
// 0x6400 give 0x463D6400, which is 12121.0.
float Coefficient(WORD high, WORD low) {
    // The high word is widened to unsigned before the shift; as a plain int, a word with its top
    // bit set would be shifted into the sign.
    return std::bit_cast<float>((std::uint32_t{high} << 16) | low);
}

TEST_F(IniSettingsTest, DefaultsBeforeAnyReading) {
    CTOCQ750IniConfig& c = Config();
    EXPECT_EQ(CString(u"\\NAND_FLASH"), c.GetRootDirectoryPath());
    EXPECT_EQ(CString(u"\\NAND_Flash\\QXCTOC\\TOCIniSettings.ini"), c.IniFilePath);
    EXPECT_EQ(3500.0f, c.TargetCO2Conc);
    EXPECT_EQ(1, c.VlvSettingsWetTOCTCDetectTime[3]);
    EXPECT_EQ(200, c.PrinterLinePacing);
    // 12121 is a whole number that a float holds exactly, so it is compared exactly; the decimal
    // fractions below need the tolerance.
    EXPECT_EQ(12121.0f, Coefficient(c.N2O2a0CoefHigh, c.N2O2a0CoefLow));
    EXPECT_FLOAT_EQ(0.00042495f, Coefficient(c.N2O2a1CoefHigh, c.N2O2a1CoefLow));
    EXPECT_FLOAT_EQ(30.219391f, Coefficient(c.N2O2a2CoefHigh, c.N2O2a2CoefLow));
    EXPECT_FLOAT_EQ(11886.677f, Coefficient(c.Hea0CoefHigh, c.Hea0CoefLow));
    EXPECT_FLOAT_EQ(0.0000798275f, Coefficient(c.Hea1CoefHigh, c.Hea1CoefLow));
    EXPECT_FLOAT_EQ(3.5728009f, Coefficient(c.Hea2CoefHigh, c.Hea2CoefLow));
}

TEST_F(IniSettingsTest, NoFileKeepsEveryValue) {
    // Set away from its default first, so that a failed Initialize that reset the members would be
    // noticed.
    Config().UseCommandsLog = false;
    EXPECT_EQ(-1, Config().Initialize());
    EXPECT_FALSE(Config().UseCommandsLog);
    EXPECT_EQ(2000, Config().DetectDelayInMilliseconds);
}

TEST_F(IniSettingsTest, RequiredKeysAloneSucceedAndOptionalKeysTakeTheirFallbacks) {
    // The two passes differ only in the ValveBC2 line. Initialize must return 0 both times, with
    // the member at 1 or at its fallback 0.
    for (const bool withValveBC2 : {true, false}) {
        CTOCQ750IniConfig::Destroy();
        // A missing "ValveBC2" is optional like its sister keys.
        ASSERT_EQ(0, InitializeWith(withValveBC2 ? Lines{{"ValveBC2", "1"}} : Lines{})) << withValveBC2;
        const CTOCQ750IniConfig& c = Config();
        EXPECT_EQ(withValveBC2 ? 1 : 0, c.ValveBC2);
        // A valve setting is a text of four digits, one for each of the four numbers: "1010" gives
        // 1, 0, 1, 0.
        EXPECT_EQ((std::vector<int>{1, 0, 1, 0}),
                  std::vector<int>(c.VlvSettingsWetTOCTCReactSmplTrnfDelay,
                                   c.VlvSettingsWetTOCTCReactSmplTrnfDelay + 4));
        EXPECT_FALSE(c.UseCommandsLog);
        EXPECT_TRUE(c.DisableUsingHW);
        EXPECT_TRUE(c.EnableWetTOCTCReactTempReachedValveSettingsChange);
        // Fallbacks that differ from the defaults.
        EXPECT_TRUE(c.EnableValveCommandsLogging);
        EXPECT_TRUE(c.EnableRunLogLoggingToCommandsLog);
        EXPECT_TRUE(c.EnableSystemMemoryLoggingToCommands);
        EXPECT_TRUE(c.SendCommandsOutputToDebugPort);
        // An absent optional key does not simply keep its member: the fallback here is 500, while
        // the shipped file gives 2000.
        EXPECT_EQ(500, c.CmbAdditionalSmplVolPerRepsUL);
        EXPECT_EQ(500, c.CmbReclaimPrimeVolumeUL);
        EXPECT_FALSE(c.EnableSkateOkapiDataLogging);
        EXPECT_FALSE(c.EnableAutoChase);
        // Fallbacks equal to the defaults, of each kind.
        EXPECT_EQ(2000, c.DetectDelayInMilliseconds);
        // The member is a thousand times the number in the file: ValueRules writes 20 and gets
        // 20000.
        EXPECT_EQ(15000, c.SyringeAspDispCompensationTimeInSec);
        EXPECT_EQ(1000, c.CombTICAddlVolume);
        EXPECT_EQ(8, c.CombNOxPCoef);
        EXPECT_EQ(0x463D, c.N2O2a0CoefHigh);
        EXPECT_EQ(0.5f, c.ClosedVialTimeScalar);
        EXPECT_EQ(50000.0f, c.CO2NominalScalingFactor);
        EXPECT_EQ(0.0, c.NewLinearizationCoefMantissa_A);
        EXPECT_EQ(1, c.BDDPulseRate);
        EXPECT_EQ(10000, c.AcidVolSteps);
        EXPECT_EQ(CString(u"12CO2"), c.SniffDataToken1);
        EXPECT_EQ(CString(u"AUX9"), c.PulseDataToken10);
        EXPECT_TRUE(c.PulseName10.IsEmpty());
        EXPECT_EQ(3500.0f, c.TargetCO2Conc);
        EXPECT_EQ(2011, c.CommandResponseServerPortForHostGUI);
        EXPECT_EQ(2012, c.LifeLineServerPortForHostGUI);
        EXPECT_EQ(30, c.WaitTimeForHeaterSetTemp);
        EXPECT_EQ(1, c.ValveAFlow);
        EXPECT_EQ(1, c.BreakPointOptionSelected);
        EXPECT_EQ(CString(u"\\NAND_FLASH"), c.RootDirectoryPath);
        // Keys whose absence keeps the member.
        EXPECT_EQ(30000, c.TimeoutForValvesToBeSetInMilliseconds);
        EXPECT_EQ(2, c.CRDSReplicatesNumber);
        EXPECT_EQ((std::vector<int>{0, 0, 1, 0}),
                  std::vector<int>(c.VlvSettingsWetTOCTCReactTempReached,
                                   c.VlvSettingsWetTOCTCReactTempReached + 4));
    }
}

// Initialize reads keys in a fixed order and returns at the first required key without a value,
// leaving the members half updated. Each required key is spoiled in turn, and members before and
// after the stop show where the reading ended.
TEST_F(IniSettingsTest, MissingOrEmptyRequiredKeyStopsTheReadingThere) {
    for (std::size_t dropped = 0; dropped < kRequired.size(); ++dropped) {
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(kRequired[dropped].first + (empty ? " empty" : " missing"));
            CTOCQ750IniConfig::Destroy();
            Lines lines = kRequired;
            if (empty) {
                // The line stays as a key with nothing after the equals sign, which gives -3; a
                // line that is gone gives -2.
                lines[dropped].second.clear();
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(dropped));
            }
            // An optional key read (49th) before the last required key (68th).
            lines.emplace_back("DetectDelayInMilliseconds", "1234");
            EXPECT_EQ(empty ? -3 : -2, Initialize(lines));
            const CTOCQ750IniConfig& c = Config();
            // Keys before the stop are read, keys after it keep their defaults.
            EXPECT_EQ(dropped > 0 ? 1 : 0, c.VlvSettingsWetTOCTCReactSmplTrnfDelay[0]);
            // DisableUsingHW has index 9 in kRequired, so it has been read only when the spoiled
            // key comes after it. Moving entries in that list means changing this number.
            EXPECT_EQ(dropped > 9, c.DisableUsingHW);
            // This key is read just before the last required one, so 1234 arrives only when the
            // last key is the spoiled one. Its place at the end of the file does not matter, since
            // the reading order is that of Initialize.
            EXPECT_EQ(dropped == kRequired.size() - 1 ? 1234 : 2000, c.DetectDelayInMilliseconds);
            // This is the last required key, so no spoiled file gets as far as reading a value for
            // it.
            EXPECT_FALSE(c.EnableWetTOCTCReactTempReachedValveSettingsChange);
        }
    }
}

// Gives one odd value to a key of each kind, to pin how it is converted, cut, or replaced when out
// of range. Most rejected values do not fail Initialize, which is why the result is still 0.
TEST_F(IniSettingsTest, ValueRules) {
    ASSERT_EQ(0, InitializeWith({
                     {"UseBDDController", "2"},
                     {"KeepCommandLogOpen", "-1"},
                     {"FileRWTime", "3"},
                     {"VlvSettingsWetTOCTCReactTempReached", "1a1"},
                     {"CombNOxPCoef", "0x0A"},
                     {"CombNOxICoef", "10"},
                     {"N2O2a0CoefHigh", "0x12345"},
                     {"SyringeAspDispCompensationTimeInSec", "20"},
                     {"CombTICAddlVolume", "999.9"},
                     {"CommandResponseServerPortForHostGUI", "2000"},
                     {"LifeLineServerPortForHostGUI", "2001"},
                     {"WaitTimeForHeaterSetTemp", "0"},
                     {"ValveAFlow", "2"},
                     {"ValveADrain", "2"},
                     {"ValveASelect", "1"},
                     {"BreakPointOptionSelected", "2"},
                     {"RemindForWaterTrap", "5"},
                     {"TargetCO2Conc", "4000.5"},
                     {"NewLinearizationCoefMantissa_A", "1.25e-3"},
                     {"SniffDataToken1", "  spaced  "},
                     {"PulseName1", "Pulse"},
                     {"BDDPulseVoltage", "-7"},
                     {"ManualRinseVolume", "12.25abc"},
                     {"DetectDelayInMilliseconds", "1500"},
                     {"DetectDelayInMilliseconds", "9999"},
                     {"CRDSReplicatesNumber", ""},
                 }));
    const CTOCQ750IniConfig& c = Config();
    // For these switches 2 and 3 count as on and -1 as off, unlike UseCommandsLog, which takes
    // only the number 1 as true.
    EXPECT_TRUE(c.UseBDDController);
    EXPECT_FALSE(c.KeepCommandLogOpen);
    EXPECT_TRUE(c.FileRWTime);
    // In "1a1" both the letter and the missing fourth digit come out as 0.
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), std::vector<int>(c.VlvSettingsWetTOCTCReactTempReached,
                                                               c.VlvSettingsWetTOCTCReactTempReached + 4));
    EXPECT_EQ(10, c.CombNOxPCoef);
    // Coefficients are read as hexadecimal and need the 0x prefix: 0x0A gives 10, while a bare 10
    // gives 0.
    EXPECT_EQ(0, c.CombNOxICoef);
    // Only the low 16 bits fit the word, so 0x12345 becomes 0x2345.
    EXPECT_EQ(0x2345, c.N2O2a0CoefHigh);
    EXPECT_EQ(20000, c.SyringeAspDispCompensationTimeInSec);
    // The fraction is cut off, not rounded: 999.9 gives 999.
    EXPECT_EQ(999, c.CombTICAddlVolume);
    // Port 2000 is replaced by the fallback 2011, while 2001 on the next line is accepted as it
    // stands.
    EXPECT_EQ(2011, c.CommandResponseServerPortForHostGUI);
    EXPECT_EQ(2001, c.LifeLineServerPortForHostGUI);
    EXPECT_EQ(30, c.WaitTimeForHeaterSetTemp);
    // A 2 is not accepted for a valve, and the replacement depends on the key: 1 for ValveAFlow, 0
    // for ValveADrain.
    EXPECT_EQ(1, c.ValveAFlow);
    EXPECT_EQ(0, c.ValveADrain);
    EXPECT_EQ(1, c.ValveASelect);
    // An unusable value is not treated like an absent key here: 2 gives 0, while a missing line
    // gives 1.
    EXPECT_EQ(0, c.BreakPointOptionSelected);
    EXPECT_EQ(1, c.RemindForWaterTrap);
    EXPECT_EQ(4000.5f, c.TargetCO2Conc);
    EXPECT_EQ(1.25e-3, c.NewLinearizationCoefMantissa_A);
    EXPECT_EQ(CString(u"spaced"), c.SniffDataToken1);
    EXPECT_EQ(CString(u"Pulse"), c.PulseName1);
    EXPECT_EQ(-7, c.BDDPulseVoltage);
    // The number ends at the first character that can't belong to it, so 12.25abc reads as 12.25.
    EXPECT_EQ(12.25f, c.ManualRinseVolume);
    // Of the two lines with this key the first one counts.
    EXPECT_EQ(1500, c.DetectDelayInMilliseconds);
    // An empty value for this optional key keeps the member and does not stop the reading, as an
    // empty required key would.
    EXPECT_EQ(2, c.CRDSReplicatesNumber);
}

TEST_F(IniSettingsTest, SwitchesTakeOnlyOneAsTrue) {
    for (const char* value : {"2", "-1", "01", "1.0", "yes"}) {
        Lines lines = kRequired;
        // The entry is replaced in place, because an added second line would lose to the first.
        // The index follows the order of kRequired.
        lines[4].second = value; // UseCommandsLog
        CTOCQ750IniConfig::Destroy();
        ASSERT_EQ(0, Initialize(lines));
        // "01" and "1.0" read as the number 1.
        const bool one = std::string(value) == "01" || std::string(value) == "1.0";
        // The text is turned into a number before the comparison, so the spelling does not matter,
        // but 2, -1 and a word that reads as 0 all mean off.
        EXPECT_EQ(one, Config().UseCommandsLog) << value;
    }
}

TEST_F(IniSettingsTest, ShippedDefaultFileLoadsToTheDefaults) {
    const std::filesystem::path shipped = QXCTOC_INI_FILE;
    std::ifstream in(shipped, std::ios::binary);
    ASSERT_TRUE(in.good()) << shipped;
    // Copied byte for byte, line ends included, to the folder as spelled in IniFilePath.
    WriteHost("NAND_Flash/QXCTOC/TOCIniSettings.ini", std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(0, Config().Initialize());
    const CTOCQ750IniConfig& c = Config();
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1}),
              std::vector<int>(c.VlvSettingsWetTOCTCDetectTime, c.VlvSettingsWetTOCTCDetectTime + 4));
    EXPECT_TRUE(c.UseCommandsLog);
    // This and several values below differ from the fallbacks for a missing key, where this switch
    // would be true. The shipped file must therefore keep these lines; dropping one would change
    // the setting without an error.
    EXPECT_FALSE(c.EnableValveCommandsLogging);
    EXPECT_FALSE(c.SendCommandsOutputToDebugPort);
    EXPECT_EQ(2000, c.CmbAdditionalSmplVolPerRepsUL);
    EXPECT_EQ(15000, c.SyringeAspDispCompensationTimeInSec);
    EXPECT_EQ(1000, c.CombTICAddlVolume);
    EXPECT_EQ(8, c.CombNOxPCoef);
    EXPECT_EQ(0xA8C5, c.Hea2CoefLow);
    EXPECT_EQ(0.5f, c.ClosedVialTimeScalar);
    EXPECT_TRUE(c.EnableSkateOkapiDataLogging);
    EXPECT_TRUE(c.EnableAutoChase);
    EXPECT_EQ(300000, c.RingdownResponseRetryTime);
    EXPECT_EQ(CString(u"suffix1"), c.PulseSuffix1);
    EXPECT_TRUE(c.PulseName1.IsEmpty());
    EXPECT_EQ(3500.0f, c.TargetCO2Conc);
    EXPECT_EQ(2011, c.CommandResponseServerPortForHostGUI);
    EXPECT_EQ(CString(u"\\NAND_FLASH"), c.GetRootDirectoryPath());
}

// Only choice 2 moves the root to \Hard Disk; 1, an unknown number and a missing key all give
// \NAND_FLASH. The object is rebuilt for each case so that no root carries over.
TEST_F(IniSettingsTest, FlashStorePathsFollowTheRootChoice) {
    const struct {
        const char* choice; // null: key missing
        const char16_t* root;
    } cases[] = {
        {"2", u"\\Hard Disk"}, {"1", u"\\NAND_FLASH"}, {"7", u"\\NAND_FLASH"}, {nullptr, u"\\NAND_FLASH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice == nullptr ? "missing" : c.choice);
        CTOCQ750IniConfig::Destroy();
        ASSERT_EQ(0,
                  InitializeWith(c.choice != nullptr ? Lines{{"DirectoryPathChoice", c.choice}} : Lines{}));
        const CString root = c.root;
        // The paths are built while this list is filled, so it has to come after Initialize has
        // set the root.
        const std::vector<std::pair<CString, CString>> rooted = {
            {CFilePath::GetRootDirectoryPath(), root},
            {CFilePath::GetApplicationPath(), root + u"\\qxctoc"},
            {CFilePath::GetDatabasePath(), root + u"\\qxctoc\\Database"},
            {CFilePath::GetWetModeDatabasePath(), root + u"\\qxctoc\\Database\\W"},
            {CFilePath::GetCombustionModeDatabasePath(), root + u"\\qxctoc\\Database\\C"},
            {CFilePath::GetSolidModeDatabasePath(), root + u"\\qxctoc\\Database\\S"},
            {CFilePath::GetRunStartedDatabasePath(), root + u"\\qxctoc\\Database\\RUNSTARTED"},
            {CFilePath::GetCommandDatabasePath(), root + u"\\qxctoc\\Commands"},
            {CFilePath::GetNDIRLogsDatabasePath(), root + u"\\qxctoc\\NDIRLOGS"},
            {CFilePath::GetN2PeakLogDatabasePath(), root + u"\\qxctoc\\N2PeakLog"},
            {CFilePath::GetCO2PeakLogDatabasePath(), root + u"\\qxctoc\\CO2PeakLog"},
            {CFilePath::GetN2PeakDetectionSummaryLogDatabasePath(),
             root + u"\\qxctoc\\N2PeakDetectionSummaryLog"},
            {CFilePath::GetCO2PeakDetectionSummaryLogDatabasePath(),
             root + u"\\qxctoc\\CO2PeakDetectionSummaryLog"},
            {CFilePath::GetStateMemDumpFilePath(), root + u"\\qxctoc\\StateMemDump.txt"},
        };
        for (const auto& [actual, expected] : rooted) {
            EXPECT_EQ(expected, actual);
        }
        // The INI file itself is read from the fixed path whatever the root.
        EXPECT_EQ(CString(u"\\NAND_Flash\\QXCTOC\\TOCIniSettings.ini"), Config().IniFilePath);
        // The paths land below the flash-store root of the host.
        const auto host = platform::HostPath::Resolve(CFilePath::GetWetModeDatabasePath().ToUtf8());
        ASSERT_TRUE(host.has_value());
        // Mid(1) drops the leading backslash, so for choice 2 the host path is the temporary root
        // followed by Hard Disk/qxctoc/Database/W.
        EXPECT_EQ((m_root / (CString(root).Mid(1).ToUtf8() + "/qxctoc/Database/W")).string(), *host);
    }
}

TEST_F(IniSettingsTest, RelativePathsCarryNoRoot) {
    // Chooses the root that is not the default, so that a root slipping into one of these names
    // would show up as \Hard Disk.
    ASSERT_EQ(0, InitializeWith({{"DirectoryPathChoice", "2"}}));
    const std::vector<std::pair<CString, const char16_t*>> relative = {
        {CFilePath::GetRunStartedRelativeDatabasePath(), u"\\RUNSTARTED"},
        {CFilePath::GetDTSBufferRelativeDatabasePath(), u"\\DTSBuffer"},
        {CFilePath::GetDTSBufferBadFilesRelativeDatabasePath(), u"\\DTSBuffer\\BadFiles"},
        {CFilePath::GetCommandRelativeDatabasePath(), u"\\Commands"},
        {CFilePath::GetStorageCardNDIRLogsDatabasePath(), u"\\Storage Card\\NDIRLOGS"},
        {CFilePath::GetN2PeakLogRelativeDatabasePath(), u"\\qxctoc\\N2PeakLog"},
        {CFilePath::GetCO2PeakLogRelativeDatabasePath(), u"\\qxctoc\\CO2PeakLog"},
        {CFilePath::GetRelativeRingdownDatabasePath(), u"\\Ringdown"},
        {CFilePath::GetRelativeSkateOkapiParamLogDatabasePath(), u"\\SkateOkapiParamLog"},
        {CFilePath::GetStorageCardWetModeDatabasePath(), u"\\qxctoc\\Database\\W"},
        {CFilePath::GetStorageCardComustionModeDatabasePath(), u"\\qxctoc\\Database\\C"},
        {CFilePath::GetStorageCardDatabasePath(), u"\\Storage Card\\Q750RecoveredFiles"},
        {CFilePath::GetDiskOnChipDatabasePath(), u"\\DiskOnChip"},
        {FilePathTestAccess::NDIRLog(), u"\\NDIRLog"},
    };
    for (const auto& [actual, expected] : relative) {
        EXPECT_EQ(CString(expected), actual);
    }
}

// Nothing is initialized here: SetUp has destroyed the settings, so the path is built from the
// default root of a new object.
TEST_F(IniSettingsTest, PathsBeforeTheFileIsReadUseTheDefaultRoot) {
    EXPECT_EQ(CString(u"\\NAND_FLASH\\qxctoc\\Database\\W"), CFilePath::GetWetModeDatabasePath());
}

} // namespace
