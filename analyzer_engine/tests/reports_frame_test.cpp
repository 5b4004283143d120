// The frame every printer shares, printer by printer: no printer gives text
// 503 and no paper; a missing template of its own gives its read error with
// only the header printed; a missing header template stops every printer
// that prints one. And values that no report layout foresees (huge, infinite,
// not a number) print without harm.
#include "analyzer_engine/tests/reports_test_support.h"

#include <limits>
#include <type_traits>
#include <vector>

namespace reports_test {
namespace {

// Runs a table of printers through the same failures, so a new report is covered by adding a row.
// With turns a printer into a call that takes only the error text, which lets printers with
// different record types share the table. The frame tests change the surroundings (the printer
// port or a template file), call each row and compare the return value, the error text and the
// printed bytes. The last test leaves the table aside and gives extreme numbers to the two sample
// result printers, looking for the limited values on the paper.
constexpr const char16_t* kNoPrinter = u"[E.01.0849] Could not open Serial Printer.";
constexpr const char16_t* kNoTemplate =
    u"[E.01.0850] Could not find report format file or report file is corrupted";
// Only the named configuration expects this text for its own template; the other rows expect the
// one above.
constexpr const char16_t* kReadError = u"[E.01.0584] Report file read error";

using Call = std::function<int(CString& error)>;

// The signature With can wrap. Record is deduced from the function passed in, so a row of the
// table names just the printer.
template <class Record>
using Printer = int (*)(TOCOxidationMode, const Record&, VolUnits, ConcUnits, const CString&, const CString&,
                        CString&);

// The printer called in wet chemistry with an empty record.
template <class Record> Call With(Printer<Record> printer) {
    return [printer](CString& error) {
        // Built anew for each call and value-initialized, so no data passes from one case to the
        // next.
        const Record record{};
        return printer(OXIDATION_MODE_WET_CHEMISTRY, record, VOL_UNIT_UL, CONC_UNIT_PPB, kUser, kInstrument,
                       error);
    };
}

struct PrinterCase {
    const char* name;
    // Has to be the file the printer opens in wet chemistry, because the calls use that mode.
    const char* templateName;
    // Whether the printer puts out the shared header first. This decides what remains on the paper
    // when its own template is missing, and whether a missing header template stops it.
    bool header;
    const char16_t* readError;
    Call call;
};

std::vector<PrinterCase> Printers() {
    return {
        {"method", "EditorMethodFormatW.srt", true, kNoTemplate, With(PrintMethodReport)},
        {"solids method", "EditorMethodFormatSW.srt", true, kNoTemplate, With(PrintSolidsMethodReport)},
        {"method calibration", "EdMthCalbFormatWC.srt", false, kNoTemplate,
         With(PrintMethodCalibrationReport)},
        {"solids method calibration", "EdMthCalbFormatSWC.srt", false, kNoTemplate,
         With(PrintSolidsMethodCalibrationReport)},
        {"criteria", "EdMthPassFailCriteriaFormatWC.srt", false, kNoTemplate,
         With(PrintMethodPassFailCriteriaReport)},
        {"solids criteria", "EdMthPassFailCriteriaFormatSWC.srt", false, kNoTemplate,
         With(PrintSolidsMethodPassFailCriteriaReport)},
        {"calibration results", "MonitorCalbFormatWC.srt", true, kNoTemplate,
         With(PrintCalibrationResultsReport)},
        {"solids calibration results", "MonitorCalbFormatSWC.srt", true, kNoTemplate,
         With(PrintSolidsCalibrationResultsReport)},
        {"named configuration", "CnfgNamedConfigFormatW.srt", true, kReadError, With(PrintNamedConfigReport)},
        {"at-line", "CnfgSIAtlineFormatWC.srt", true, kNoTemplate, With(PrintAtLineSamplerReport)},
        {"xyz", "CnfgSIXYZFormatWC.srt", true, kNoTemplate, With(PrintXYZSamplerReport)},
        {"rotary", "CnfgSIRotaryFormatWC.srt", true, kNoTemplate, With(PrintRotarySamplerReport)},
        {"sipper", "CnfgSISipperFormatWC.srt", true, kNoTemplate, With(PrintSipperReport)},
        {"solids intro", "CnfgSISolidsFormatWC.srt", true, kNoTemplate, With(PrintSolidsSampleIntroReport)},
        {"manual syringe", "CnfgSIManualSyringeFormatWC.srt", true, kNoTemplate,
         With(PrintManualSyringeReport)},
        {"co2", "CnfgAdvCO2DetectorFormatWC.srt", true, kNoTemplate, With(PrintCO2DetectorReport)},
        {"solid-state co2", "CnfgAdvCO2DetectorFormatQZWC.srt", true, kNoTemplate,
         With(PrintSolidStateCO2DetectorReport)},
        {"tnb", "CnfgAdvTNbModuleFormatC.srt", true, kNoTemplate, With(PrintTNbModuleReport)},
        {"heated zones", "CnfgAdvHeatedZonesFormatW.srt", true, kNoTemplate, With(PrintHeatedZonesReport)},
        {"syringe pumps", "CnfgAdvSyringePumpFormatWC.srt", true, kNoTemplate, With(PrintSyringePumpReport)},
        {"system info", "MaintSystemInfoFormatWC.srt", true, kNoTemplate, With(PrintSystemInfoReport)},
        {"counters", "MaintSystemcounterFormatWC.srt", true, kNoTemplate, With(PrintSystemCountersReport)},
        {"users", "SALocalUsersFormatWC.srt", true, kNoTemplate, With(PrintLocalUsersReport)},
        {"audit policies", "SALocalAuditPoliciesFormatWC.srt", true, kNoTemplate,
         [](CString& error) {
             // This printer also takes the name of the policy, so With cannot wrap it and the row
             // brings its own lambda.
             const CTOCLocalAuditPolicyHeader policies;
             return PrintLocalAuditPoliciesReport(OXIDATION_MODE_WET_CHEMISTRY, policies, u"Standard",
                                                  VOL_UNIT_UL, CONC_UNIT_PPB, kUser, kInstrument, error);
         }},
        {"sample ids", "EditorSampleIDFormatWC.srt", true, kNoTemplate, With(PrintSampleIDReport)},
        {"sequence", "EditorSeqFormatWC.srt", true, kNoTemplate, With(PrintSequenceReport)},
        {"solids sequence", "EditorSeqFormatSWC.srt", true, kNoTemplate, With(PrintSolidsSequenceReport)},
        {"sample results", "MonitorSampleFormatWC.srt", true, kNoTemplate, With(PrintSampleResultsReport)},
        {"solids sample results", "MonitorSampleFormatS.srt", true, kNoTemplate,
         With(PrintSolidsSampleResultsReport)},
        {"active sequence", "MonSeqFormatWC.srt", true, kNoTemplate, With(PrintActiveSequenceReport)},
        {"solids active sequence", "MonSeqFormatSWC.srt", true, kNoTemplate,
         With(PrintSolidsActiveSequenceReport)},
        {"result log", "MonResultLogFormatWC.srt", true, kNoTemplate, With(PrintResultLogReport)},
        {"solids result log", "MonResultLogFormatS.srt", true, kNoTemplate, With(PrintSolidsResultLogReport)},
        {"run log", "MonRunLogFormatWC.srt", true, kNoTemplate, With(PrintRunLogReport)},
        {"instrument log", "MaintInstLogWC.srt", true, kNoTemplate, With(PrintInstrumentLogReport)},
    };
}

using FrameTest = ReportsTest;

TEST_F(FrameTest, WithoutThePrinterEveryReportSaysSoAndPrintsNothing) {
    CPrinterService::SetPrinterPort(7);
    // Drops what was sent before, so the check after the loop speaks for the calls below alone.
    m_printer->Clear();
    for (const PrinterCase& c : Printers()) {
        // A known text beforehand shows that each printer replaces the error text rather than
        // adding to it.
        m_error = u"unchanged";
        EXPECT_EQ(c.call(m_error), -1) << c.name;
        EXPECT_EQ(m_error, CString(kNoPrinter)) << c.name;
    }
    EXPECT_TRUE(m_printer->Transmissions().empty());
}

TEST_F(FrameTest, AMissingTemplateOfItsOwnLeavesOnlyTheHeaderPrinted) {
    // The header is printed once by itself to get its exact bytes, with which the rows that print
    // one are then compared.
    const std::string header =
        Bytes([&] { return PrintReportHeader(OXIDATION_MODE_WET_CHEMISTRY, kUser, kInstrument, m_error); });
    ASSERT_EQ(m_result, 0);
    // If the header were empty, the comparisons below would pass with nothing on the paper.
    ASSERT_NE(Paper(header).find("Printed by: analyst\n"), std::string::npos) << Paper(header);
    for (const PrinterCase& c : Printers()) {
        RemoveTemplate(c.templateName);
        // Cleared so that the error text of the previous row cannot satisfy this one.
        m_error.Empty();
        const std::string bytes = Bytes([&] { return c.call(m_error); });
        EXPECT_EQ(m_result, -1) << c.name;
        EXPECT_EQ(m_error, CString(c.readError)) << c.name;
        EXPECT_EQ(bytes, c.header ? header : std::string()) << c.name << ":\n" << Paper(bytes);
        // Put back before the next row, so that one template at a time is missing.
        WriteTemplate(c.templateName, ShippedTemplate(c.templateName));
    }
}

TEST_F(FrameTest, AMissingHeaderTemplateStopsEveryReportThatPrintsOne) {
    RemoveTemplate("ReportHeaderFormatWC.srt");
    for (const PrinterCase& c : Printers()) {
        m_error.Empty();
        const std::string paper = Paper(Bytes([&] { return c.call(m_error); }));
        if (c.header) {
            EXPECT_EQ(m_result, -1) << c.name;
            // The named configuration is held to this text as well, although its own template
            // gives the read error: here the failure comes from the header.
            EXPECT_EQ(m_error, CString(kNoTemplate)) << c.name;
            EXPECT_EQ(paper, "") << c.name;
        } else {
            // The reports that follow the method settings print on.
            EXPECT_EQ(m_result, 0) << c.name << " " << m_error;
            EXPECT_NE(paper, "") << c.name;
        }
    }
}

// Areas beyond the 32-bit range, infinite or not a number are held at the
// range's limits (0 for not a number) and summed without overflow.
TEST_F(FrameTest, HugeAndNonFiniteValuesPrintWithoutHarm) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    CTOCSmplReplDetails details;
    details.strSmplNm = u"Overrange";
    details.nVialNum = 3;
    // In order: above the 32-bit maximum, infinite and not a number. They are held as 2147483647,
    // 2147483647 and 0.
    const double areas[] = {3.0e9, kInfinity, std::numeric_limits<double>::quiet_NaN()};
    int number = 0;
    for (const double area : areas) {
        auto* replicate = new CTOCSmplReplResults();
        replicate->nReplNum = ++number;
        replicate->dArea = area;
        replicate->dMass = 1.0;
        // 1.0e300 is finite, but written out in full it has 301 digits, far more than its column.
        replicate->dConc = number == 1 ? 1.0e300 : 1000.0;
        details.lstTIC.AddTail(replicate);
    }
    // A single replicate in the second list covers the lower limit; its mean is the held value
    // itself.
    auto* low = new CTOCSmplReplResults();
    low->nReplNum = 1;
    low->dArea = -kInfinity;
    // The solids template has tokens for carbon and SOM and the wet one has none, so these two
    // values matter to the second print below.
    low->dCarbon = kInfinity;
    low->dPercentSOM = std::numeric_limits<double>::max();
    low->bSOMFlag = 1;
    details.lstTOC.AddTail(low);

    const std::string wet = Paper(Bytes([&] {
        return PrintSampleResultsReport(OXIDATION_MODE_WET_CHEMISTRY, details, VOL_UNIT_UL, CONC_UNIT_PPM,
                                        kUser, kInstrument, m_error);
    }));
    EXPECT_EQ(m_result, 0) << m_error;
    // 2147483647 twice and 0: mean 1431655764, deviation 2147483647 / sqrt(3),
    // relative deviation 50 x sqrt(3).
    EXPECT_NE(wet.find("   22147483647"), std::string::npos) << wet;
    // The replicate number takes 4 characters and the area 10, so the 0 for not a number has nine
    // blanks before it. An area of ten digits stands directly against the replicate number.
    EXPECT_NE(wet.find("   3         0"), std::string::npos) << wet;
    // The sum 4294967294 exceeds 32 bits. A third of it is 1431655764.67, and the fraction is cut
    // off, not rounded.
    EXPECT_NE(wet.find("Mean1431655764"), std::string::npos) << wet;
    // The deviation is 1239850261.68 before its fraction is cut off as well.
    EXPECT_NE(wet.find("Std dev: 1239850261\n%RSD:    86.60\n"), std::string::npos) << wet;
    // With its sign the lower limit has 11 characters, one more than the column, and is placed
    // whole.
    EXPECT_NE(wet.find("   1-2147483648"), std::string::npos) << wet;
    EXPECT_NE(wet.find("Mean-2147483648"), std::string::npos) << wet;

    const std::string solids = Paper(Bytes([&] {
        return PrintSolidsSampleResultsReport(OXIDATION_MODE_SOLIDS, details, VOL_UNIT_UL, CONC_UNIT_PPM,
                                              kUser, kInstrument, m_error);
    }));
    EXPECT_EQ(m_result, 0) << m_error;
    EXPECT_NE(solids.find("-2147483648"), std::string::npos) << solids;
    EXPECT_NE(solids.find("inf"), std::string::npos) << solids;
}

} // namespace
} // namespace reports_test
