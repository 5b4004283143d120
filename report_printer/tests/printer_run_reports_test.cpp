/*
 * Prints the reports that frame a run, namely title, header, leak test, self-test and the plain
 * rules and feeds, and checks the paper as the result tests do. Reports that show the current time
 * run with the device clock set to a fixed minute, which the fixture puts back afterwards. The
 * last test turns to failure: it runs a table of report calls first with the port taken and then
 * with a printer that stops accepting data. That part depends on the order in which port owner,
 * flow control, timeout and instance are set.
 */
#include "report_test_support.h"

#include <functional>
#include <string>

namespace {

using printer_test::ReportTest;

class RunReportTest : public ReportTest {
protected:
    // The device clock at a known minute for the reports that print "now".
    void SetClock() {
        platform::SystemTime time;
        time.wYear = 2025;
        time.wMonth = 1;
        time.wDay = 9;
        time.wHour = 13;
        time.wMinute = 5;
        // The old time has to be read before the new one is set, or TearDown would restore the
        // test's own time.
        m_saved = platform::Clock::GetLocalTime();
        // A failure here leaves only SetClock; the test body that called it carries on.
        ASSERT_TRUE(platform::Clock::SetLocalTime(time));
    }
    void TearDown() override {
        // A year of 0 means that SetClock was not called, and the clock is then left alone.
        if (m_saved.wYear != 0) {
            platform::Clock::SetLocalTime(m_saved);
        }
        // The clock may still be running at 20 times its speed after the lost-line test, so it is
        // set back for whatever runs next.
        platform::Clock::SetScaleForTesting(1);
        ReportTest::TearDown();
    }

    // Limits for the leak test; only the loss duration varies. For loss and flow difference a
    // larger value is worse, so the limits rise from pass to fail (1, 1, 3). R2 runs the other
    // way, with 0.995 to pass and 0.99 below it.
    static CTOCLeakTestSettings Criteria(int lossSeconds) {
        CTOCLeakTestSettings criteria;
        criteria.fLossPassPct = 1.0f;
        criteria.fLossWarnPct = 1.0f;
        criteria.fLossFailPct = 3.0f;
        criteria.ctsLossDuration = CTimeSpan(lossSeconds);
        criteria.fTestPressure = 20.0f;
        criteria.fR2Pass = 0.995f;
        criteria.fR2Warn = 0.99f;
        criteria.fR2Fail = 0.99f;
        criteria.ctsCorrelationDuration = CTimeSpan(10);
        criteria.nCorrelationCycles = 2;
        criteria.fRSD = 2.0f;
        criteria.fFlowDiffPassPct = 2.0f;
        criteria.fFlowDiffWarnPct = 2.0f;
        criteria.fFlowDiffFailPct = 5.0f;
        return criteria;
    }

    platform::SystemTime m_saved;
};

TEST_F(RunReportTest, TitleAndHeaderInBothVolumeUnits) {
    const COleDateTime start(2025, 1, 9, 13, 5, 0);
    for (const auto& [unitOfCase, golden] :
         {std::pair{VOL_UNIT_ML, "title_header_ml.txt"}, std::pair{VOL_UNIT_UL, "title_header_ul.txt"}}) {
        const auto unit = unitOfCase; // clang 14 cannot capture a structured binding in a lambda
        // Title and header clear the error on success, so the old text must be gone at the end.
        CString error(u"old");
        const std::string paper = PaperOf([&] {
            EXPECT_EQ(m_service->PrintTheTitle(error), 0);
            EXPECT_EQ(m_service->PrintTheHeader(start, OXIDATION_MODE_WET_CHEMISTRY, 2500, unit, SI_ROTARY_AS,
                                                u"analyst", error),
                      0);
        });
        EXPECT_EQ(paper, Golden(golden)) << golden;
        EXPECT_TRUE(error.IsEmpty());
    }
}

TEST_F(RunReportTest, HeaderLinesAreCutToTheLineWidth) {
    const std::u16string user(40, u'u');
    CString error;
    const std::string paper = PaperOf([&] {
        m_service->PrintTheHeader(COleDateTime(2025, 1, 9, 0, 0, 0), static_cast<TOCOxidationMode>(3), 100,
                                  VOL_UNIT_UL, SI_MANUAL_SYRINGE, user.c_str(), error);
    });
    // The label takes 15 columns, so 23 of the 40 letters fit into a line of 38. The newline right
    // after them shows that the rest is cut and not wrapped.
    EXPECT_NE(paper.find("\nUser ID      : " + std::string(23, 'u') + "\n"), std::string::npos) << paper;
    // Oxidation mode 3 is passed as a plain number and prints as the solids configuration.
    EXPECT_NE(paper.find("\nConfiguration: Solids"), std::string::npos) << paper;
}

TEST_F(RunReportTest, LeakTestResultsAndCriteria) {
    // The clock stands at 9 January while the test date below is 8 January, so the golden text can
    // tell the time of printing from the time of the test.
    SetClock();
    CTOCLeakTestStruct results;
    // The loop below reads one entry for each zone, so this array must keep at least kZoneCount
    // entries.
    const char* zones[] = {"Passed", "Passed",        "Warning - 1.2%", "Passed",
                           "Passed", "Failed - 7.0%", "Passed",         "Passed"};
    for (int i = 0; i < CTOCLeakTestStruct::kZoneCount; ++i) {
        results.astrZoneStatus[i] = zones[i];
    }
    results.dtTestDate = COleDateTime(2025, 1, 8, 9, 30, 0);
    results.strStatus = u"Failed";
    // Unlike title and header, the two leak test reports leave the error string untouched on
    // success.
    CString error(u"kept");
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(m_service->PrintLeakTestResults(results, OXIDATION_MODE_WET_CHEMISTRY,
                                                            u"QXC-0001", u"analyst", error),
                            0);
              }),
              Golden("leak_test_results.txt"));
    // One duration lies below a minute and one above it, 75 seconds being 1 minute 15, so both
    // ways of showing a duration are covered.
    for (const auto& [secondsOfCase, golden] :
         {std::pair{30, "leak_test_criteria_30s.txt"}, std::pair{75, "leak_test_criteria_75s.txt"}}) {
        const int seconds = secondsOfCase; // clang 14 cannot capture a structured binding in a lambda
        EXPECT_EQ(PaperOf([&] {
                      EXPECT_EQ(m_service->PrintLeakTestPassFailStruct(Criteria(seconds),
                                                                       OXIDATION_MODE_WET_CHEMISTRY,
                                                                       u"QXC-0001", u"analyst", error),
                                0);
                  }),
                  Golden(golden))
            << golden;
    }
    EXPECT_EQ(error.ToUtf8(), "kept");
}

TEST_F(RunReportTest, SelfTestReports) {
    CString error;
    // A default self-test object is not printed: the call returns -1, sets the error and sends
    // nothing.
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(m_service->PrintSelfTestResults(OXIDATION_MODE_COMBUSTION, u"analyst",
                                                            u"QXC-0001", CTOCSelfTest(), error),
                            -1);
              }),
              "");
    EXPECT_FALSE(error.IsEmpty());

    const CString description(
        u"The heater of the TC furnace did not reach its set point within the time allowed");
    // A passed test needs no explanation, so the call succeeds without printing.
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(m_service->PrintDetailedSelfTestResults(description, SELF_TEST_PASSED), 0);
              }),
              "");
    const std::string paper = PaperOf(
        [&] { EXPECT_EQ(m_service->PrintDetailedSelfTestResults(description, SELF_TEST_FAILED), 0); });
    // Lines break at spaces and keep the space at their end. Each is indented by three columns,
    // and only the first carries the asterisks.
    EXPECT_EQ(paper, "   ** The heater of the TC furnace \n"
                     "   did not reach its set point \n"
                     "   within the time allowed\n");
}

TEST_F(RunReportTest, PrimitivesPrintRulesBlanksAndFormFeed) {
    CString error(u"old");
    const std::string paper = PaperOf([&] {
        EXPECT_EQ(m_service->PrintLine(5, error), 0);
        // PrintLine leaves the error alone; it is empty only once the blank line and the end of
        // block have been printed.
        EXPECT_EQ(error.ToUtf8(), "old");
        EXPECT_EQ(m_service->PrintOneBlankLine(error), 0);
        EXPECT_EQ(m_service->PrintEndOfBlock(error), 0);
        EXPECT_TRUE(error.IsEmpty());
        EXPECT_EQ(m_service->FormFeed(), 0);
        EXPECT_EQ(m_service->PrintOneLine(error), 0);
    });
    const std::string rule(38, '-');
    // The end of block gives a blank line and a full rule of 38 dashes, which accounts for the two
    // empty lines after the short rule. PaperOf shows the form feed as <FF>.
    EXPECT_EQ(paper, "-----\n\n\n" + rule + "\n<FF>\n" + rule + "\n");
    const auto sent = m_printer->Transmissions();
    ASSERT_GE(sent.size(), 5u);
    // The end of block is sent as two lines, so the form feed is the fifth transmission, at index
    // 4. On the wire it is followed by CR LF.
    EXPECT_EQ(sent[4].bytes, "\f\r\n");
}

// Without a printer, or with a line lost, every report says so.
TEST_F(RunReportTest, ReportsFailWithoutAPrinterOrWhenALineIsLost) {
    // Empty objects are enough, because these reports fail at the printer and their content does
    // not matter.
    CTOCSmplResultsHeader sample;
    CTOCSmplReplDetails replicates;
    CTOCResultHeader run;
    TOCMethodStruct method;
    // With a water method the solids calibration would return -1 without touching the error, and
    // the comparison of the error text below would fail.
    method.amActive = AM_SOLIDS_TC;
    OwnedList<CTOCSmplReplResults> none;
    const std::pair<const char*, std::function<int(CPrinterService&, CString&)>> reports[] = {
        {"title", [](CPrinterService& s, CString& e) { return s.PrintTheTitle(e); }},
        {"header",
         [](CPrinterService& s, CString& e) {
             return s.PrintTheHeader(COleDateTime(), OXIDATION_MODE_COMBUSTION, 100, VOL_UNIT_UL, SI_SIPPER,
                                     u"u", e);
         }},
        {"leak test",
         [](CPrinterService& s, CString& e) {
             return s.PrintLeakTestResults(CTOCLeakTestStruct(), OXIDATION_MODE_COMBUSTION, u"id", u"u", e);
         }},
        {"criteria",
         [](CPrinterService& s, CString& e) {
             return s.PrintLeakTestPassFailStruct(CTOCLeakTestSettings(), OXIDATION_MODE_COMBUSTION, u"id",
                                                  u"u", e);
         }},
        {"rule", [](CPrinterService& s, CString& e) { return s.PrintOneLine(e); }},
        {"sample header",
         [](CPrinterService& s, CString& e) {
             return s.PrintTheSampleAndReplHeader(1, u"id", 1, u"m", u"Spl", AM_TC, 1.0, VOL_UNIT_UL, u"1",
                                                  e);
         }},
        {"sample report",
         [&](CPrinterService& s, CString& e) {
             return s.PrintTheSampleResultHeader(sample, replicates, SMPL_TYPE_SAMPLE, VOL_UNIT_UL,
                                                 CONC_UNIT_PPB, e);
         }},
        {"calibration",
         [&](CPrinterService& s, CString& e) {
             return s.PrintTheCalResult(run, method, VOL_UNIT_UL, CONC_UNIT_PPB, e);
         }},
        {"solids calibration",
         [&](CPrinterService& s, CString& e) {
             return s.PrintTheSolidsCalResult(run, method, VOL_UNIT_UL, CONC_UNIT_MGC, e);
         }},
    };
    // The two failures have separate messages: one for having no printer, one for a line that was
    // not sent.
    const CString noPrinter = TOCGenUtil::LoadStringW(503);
    const CString lost = TOCGenUtil::LoadStringW(434);

    CPrinterService::SetSecondaryPort(SECONDARY_PORT_CRDS); // the CRDS analyser holds the port
    for (const auto& [name, report] : reports) {
        CString error;
        EXPECT_EQ(report(*m_service, error), -1) << name;
        EXPECT_EQ(error, noPrinter) << name;
    }
    // From here m_service must not be used until it is fetched again further down.
    CPrinterService::Release();
    // The owner is set again after Release, because giving up the instance can free the port.
    // GetInstance must then return null and leave the CRDS as owner.
    CPrinterService::SetSecondaryPort(SECONDARY_PORT_CRDS);
    EXPECT_EQ(CPrinterService::GetInstance(), nullptr);
    EXPECT_EQ(CPrinterService::GetSecondaryPort(), SECONDARY_PORT_CRDS);
    // The port has to be free again, or the next GetInstance would fail like the one above.
    CPrinterService::SetSecondaryPort(SECONDARY_PORT_NONE);

    // A printer that holds the line with XOFF loses the report's lines; each
    // waits out the write bound, so platform time runs faster here.
    platform::Clock::SetScaleForTesting(20);
    CTOCQ750IniConfig::GetInstance()->PrinterFlowControl = 4;
    // The short timeout is in force only around GetInstance, and 10000 is put back straight after,
    // so that instances made later do not get it. Flow control likewise has to be set before the
    // instance is made.
    CSerialPrinter::SetWriteTimeout(50);
    m_service = CPrinterService::GetInstance();
    CSerialPrinter::SetWriteTimeout(10000);
    ASSERT_NE(m_service, nullptr);
    EXPECT_EQ(CPrinterService::GetSecondaryPort(), SECONDARY_PORT_PRINTER);
    Peer(2).Hold();
    platform::Clock::Sleep(20);
    // Fill what the line can take before it stops.
    CSerialPrinter::GetInstance()->Print(CString(std::string(16 * 1024, 'f')), 0);
    for (const auto& [name, report] : reports) {
        CString error;
        EXPECT_EQ(report(*m_service, error), -1) << name;
        EXPECT_EQ(error, lost) << name;
    }
    // The line is let go before Release, so that closing does not have to deal with a held
    // printer.
    Peer(2).Resume();
    CPrinterService::Release();
    // Giving up the instance also gives back the port it had claimed.
    EXPECT_EQ(CPrinterService::GetSecondaryPort(), SECONDARY_PORT_NONE);
}

} // namespace
