/*
 * Pins the texts that CPrinterService prints for numeric codes. One test walks a list of tables,
 * each pairing a conversion function with codes and their expected texts, and compares the results
 * as UTF-8. Besides the named codes, the tables hold gaps and codes past the ends, so the fallback
 * text is fixed too. A second test covers the one sample introduction text that depends on a
 * setting. A changed or added code needs its row changed here as well.
 */
#include "report_printer/printer_service.h"

#include "printer_test_support.h"

#include <functional>
#include <map>
#include <string>

namespace {

using printer_test::LineTest;

using TextFunction = std::function<CString(int)>;

// One conversion function with its expected results. The function is held behind a common int
// signature, so that one loop can run them all. The name appears only in failure messages. Since
// values is a map, the rows run in ascending order, and a code listed twice would silently keep
// just its first text.
struct EnumTable {
    const char* name;
    TextFunction text;
    std::map<int, std::string> values; // every value of the table and the rows outside it
};

class EnumTextTest : public LineTest {};

TEST_F(EnumTextTest, EveryValueAndTheRowsOutside) {
    // The fallback differs from table to table and must not be unified: an unknown volume gives an
    // empty text, an oxidation mode "UnKnown", a relay action "Invalid Selection" and a self test
    // a single space. Gaps inside a range count too: relay purposes 15 to 19 are empty, but 20 is
    // "Invalid Selection". Primary modes are the single values 1, 2, 4, 8 and 16, so 3 is empty
    // and not a combination of "TIC" and "TOC". Syringe codes are matched exactly: 250 is invalid
    // between 100 and 500.
    const EnumTable tables[] = {
        {"volume", &CPrinterService::GetStringFromVol, {{-1, ""}, {0, "ml"}, {1, "ul"}, {2, ""}}},
        {"concentration",
         &CPrinterService::GetStringFromConc,
         {{-1, ""}, {0, "ppm"}, {1, "ppb"}, {2, "mgC"}, {3, ""}}},
        {"oxidation",
         &CPrinterService::GetStringFromOxidationMode,
         {{0, "UnKnown"}, {1, "Wet-Chemistry"}, {2, "Combustion"}, {3, "Solids"}, {4, "UnKnown"}}},
        {"analysis mode",
         &CPrinterService::GetStringFromAnalysisMode,
         {{-1, ""},
          {0, "TIC/TOC"},
          {1, "TIC"},
          {2, "POC"},
          {3, "NPOC"},
          {4, "TC"},
          {5, "TOC"},
          {6, "TC TRUE"},
          {7, "TIC/POC"},
          {8, "TIC & NPOC"},
          {9, "TIC/POC/NPOC"},
          {10, "TC (TIC + NPOC)"},
          {11, "TOC/POC/NPOC"},
          {12, "TOC (TC - TIC)"},
          {13, "TNb"},
          {14, "NPOC/TNb"},
          {15, "TC/TNb"},
          {16, "TIC/NPOC/TNb"},
          {17, "TIC/POC/NPOC/TNb"},
          {18, "TOC/POC/NPOC/TNb"},
          {19, "TOC (TC - TIC)"},
          {20, "TIC (TC - TOC)"},
          {21, "TIC/TC/NPOC"},
          {22, ""},
          {23, "TC"},
          {24, "TIC"},
          {25, "TIC & NPOC"},
          {26, "NPOC"},
          {27, "Solids TC"},
          {28, "Solids NPOC"},
          {29, "Solids TC w/CRDS"},
          {30, "Solids NPOC w/CRDS"},
          {31, "TIC Only w/CRDS"},
          {32, "NPOC Only w/CRDS"},
          {33, "TC Only w/CRDS"},
          {34, ""}}},
        {"primary mode",
         &CPrinterService::GetStringFromPrimaryAnalysisMode,
         {{0, ""}, {1, "TIC"}, {2, "TOC"}, {3, ""}, {4, "TC"}, {8, "POC"}, {16, "TNb"}, {32, ""}}},
        {"pass/fail action",
         &CPrinterService::GetStringFromPassFailAction,
         {{-1, ""}, {0, "Continue"}, {1, "Prompt"}, {2, "Abort"}, {3, "Rerun"}, {4, ""}}},
        {"criteria",
         &CPrinterService::GetStringFromCalibCriteria,
         {{0, "Recovery(%)"}, {1, "Std. Deviation"}, {2, ""}}},
        {"sample type",
         &CPrinterService::GetStringFromSampleType,
         {{-1, ""},       {0, "Spl"},      {1, "Cal"},     {2, "QC1"},      {3, "QC2"},      {4, "QC3"},
          {5, "QC4"},     {6, "CkStd1"},   {7, "CkStd2"},  {8, "CkStd3"},   {9, "CkStd4"},   {10, "CkStd5"},
          {11, "CkStd6"}, {12, "CkStd7"},  {13, "CkStd8"}, {14, "CkStd9"},  {15, "CkStd10"}, {16, "Blank"},
          {17, "Std"},    {18, "QC Blk"},  {19, ""},       {20, "CleanUp"}, {21, ""},        {22, "RW"},
          {23, "Benzo"},  {24, "Sucrose"}, {25, ""},       {26, "CkStd11"}, {27, "CkStd12"}, {28, ""}}},
        {"sample intro",
         &CPrinterService::GetStringFromSampleIntro,
         {{0, ""},
          {1, "Rotary Autosampler"},
          {2, "XYZ Autosampler"},
          {3, "Manual Syringe"},
          {4, "Sipper"},
          {5, "At-Line Autosampler"},
          {6, "Solids"},
          {7, ""}}},
        {"syringe",
         &CPrinterService::GetStringFromSyringeSize,
         {{-1, "Not Selected"},
          {0, "0"},
          {5, "5"},
          {100, "100"},
          {500, "500"},
          {1000, "1000"},
          {2500, "2500"},
          {5000, "5000"},
          {10000, "10000"},
          {25000, "25000"},
          {250, "Invalid Selection"}}},
        {"relay purpose",
         &CPrinterService::GetStringFromRelayPurpose,
         {{-1, "Invalid Selection"},
          {0, "Not Selected"},
          {1, "Remote Start"},
          {2, "Remote Stop"},
          {3, "System Error"},
          {4, "End of Sequence"},
          {5, "End of Sample"},
          {6, "End of Replicate"},
          {7, "Conc.-TIC"},
          {8, "Conc.-TOC"},
          {9, "Conc.-TC"},
          {10, "Conc.-TNb"},
          {11, "Conc.-POC"},
          {12, "Fail-CK Std"},
          {13, "Fail-QC"},
          {14, "Fail-Calibration"},
          {15, ""},
          {16, ""},
          {17, ""},
          {18, ""},
          {19, ""},
          {20, "Invalid Selection"}}},
        {"relay input frequency",
         &CPrinterService::GetStringFromRelayInpurFreq,
         {{0, "Not Selected"},
          {1, "Once Per Sample"},
          {2, "Once Per Sequence"},
          {3, "Once Per Replicate"},
          {4, "Invalid Selection"}}},
        {"reset alarms",
         &CPrinterService::GetStringFromResetAlarmsAfter,
         {{0, "Not Selected"},
          {1, "User Acknowledgement Only"},
          {2, "End of Current Replication"},
          {3, "End of Current Sample"},
          {4, "Invalid Selection"}}},
        {"relay action",
         &CPrinterService::GetStringFromRelayAction,
         {{0, "Not Selected"}, {1, "Continue"}, {2, "Prompt"}, {3, "Abort"}, {4, "Invalid Selection"}}},
        {"output data format",
         &CPrinterService::GetStringFromOutputDataFormat,
         {{0, "Not Selected"},
          {1, "Conc.-TIC"},
          {2, "Conc.-TOC"},
          {3, "Conc.-TC"},
          {4, "Conc.-TNb"},
          {5, "Conc.-POC"},
          {6, "Conc.-QC1"},
          {7, "Conc.-QC2"},
          {8, "Conc.-QC3"},
          {9, "Conc.-QC4"},
          {10, "Mass-TIC"},
          {11, "Mass-TOC"},
          {12, "Mass-TC"},
          {13, "Mass-TNb"},
          {14, "Mass-POC"},
          {15, "Invalid Selection"}}},
        {"output frequency",
         &CPrinterService::GetStringFromOutputFrequency,
         {{0, "Not Selected"}, {1, "Once Per Sample"}, {2, "Once Per Replicate"}, {3, "Invalid Selection"}}},
        {"XYZ sample tray",
         &CPrinterService::GetStringFromSmplTrayTypeXYZAS,
         {{0, "40mL X 24vials X 4"}, {1, "Invalid Tray Type"}}},
        {"XYZ standard tray",
         &CPrinterService::GetStringFromStdTrayTypeXYZAS,
         {{0, "40mL X 12vials"}, {1, "Invalid Tray Type"}}},
        {"rotary tray",
         &CPrinterService::GetStringFromSmplTrayTypeRotaryAS,
         {{0, "40mL X 88vials"}, {1, "14mL X XXXvials"}, {2, "Invalid Tray Type"}}},
        {"leak test",
         &CPrinterService::GetLeakTestText,
         {{0, "Passed"}, {1, "Warning - %s"}, {2, "Failed - %s"}, {3, ""}}},
        {"self test",
         &CPrinterService::GetSelfTestStatus,
         {{0, "- PASSED"}, {-2, "- FAILED"}, {-3, "- ABORTED"}, {-1, " "}, {1, " "}}},
    };
    // Some texts belong to several codes, such as "TC" for analysis modes 4 and 23, so a text
    // cannot be turned back into its code. The leak test texts come back with their "%s" still in
    // place, for the caller to fill in.
    for (const auto& table : tables) {
        for (const auto& [value, text] : table.values) {
            // All the rows share this one check, so the table name and the code are added to the
            // message to show which row failed. EXPECT lets the loop go on, and a single run
            // reports every wrong row.
            EXPECT_EQ(table.text(value).ToUtf8(), text) << table.name << " " << value;
        }
    }
}

// Code 6 is the only sample introduction whose text is tested against a setting. Both states are
// checked in one test, which shows that the flag is read at each call and not remembered from the
// first.
TEST_F(EnumTextTest, SolidsIntroNeedsTheSolidsModule) {
    // The settings object is shared, so this change is seen by the service at once and would
    // outlast the test if nothing set it back.
    CTOCQ750IniConfig::GetInstance()->SolidsModulePresent = false;
    EXPECT_EQ(CPrinterService::GetStringFromSampleIntro(6).ToUtf8(), "");
    // Setting the flag to true last also leaves it in the state that row 6 of the "sample intro"
    // table needs, where "Solids" is expected without the flag being set first.
    CTOCQ750IniConfig::GetInstance()->SolidsModulePresent = true;
    EXPECT_EQ(CPrinterService::GetStringFromSampleIntro(6).ToUtf8(), "Solids");
}

} // namespace
