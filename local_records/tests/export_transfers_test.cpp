// The export transfers as the uplink queued them: frequencies, difference
// mode, statistics, field counts, pass/fail lines, CRDS blocks, and the
// LIMS lines against the CSV lines.
#include "export_test_support.h"
#include "local_records/export/export_flush.h"
#include "local_records/export/export_render.h"
#include "local_records/records/method_service.h"
#include "shared_types/records/method.h"

namespace {

using namespace export_test;
using ::testing::ElementsAre;

// The date text holds a comma inside its quotes, so expected lines can't be cut at commas without
// tracking quotes. It is the text of the fixture's kWhen, which Details() puts on the replicate
// records.
const std::string kDate = "\"Jan 05, 2024\",\"01:05:09 PM\"";
// Begins with its own comma, so it is appended straight after the last value of a line. The sample
// and replicate lines of ordinary vials share it, but the calibration line of the once-per-sample
// layout puts the sample name where "M1" stands and has to spell out its end.
const std::string kTail = ",\"M1\",\"TOC-1\",\"admin\",\"c1\"";

TEST(ExportRender, VialAndSampleTypeTexts) {
    // The expected texts include their own quotes: named positions are quoted, while the dash for
    // vial 0 and a plain number such as 17 are bare. The codes from 2000 up aren't one run of
    // standards: 2000 is a rinse, 2002 a standard and 2005 a QC.
    const std::pair<int, const char*> vials[] = {
        {0, "-"},           {1005, "\"Std#5\""}, {2002, "\"Std#2\""}, {2000, "\"Rinse\""},
        {2005, "\"QC#2\""}, {17, "17"}};
    for (const auto& [vial, text] : vials) {
        EXPECT_EQ(text, export_render::VialText(vial).ToUtf8()) << vial;
    }
    struct Type {
        SmplType type;
        int standard;
        const char* text;
    };
    // For SMPL_TYPE_STANDARD the standard number decides the text: 0 gives "Reagent Water", 3
    // gives "Std#3". Calibration, RW standard, empty and the raw value 28 all fall back to the
    // dash.
    const Type types[] = {{SMPL_TYPE_QC3, 0, "QC#3"},          {SMPL_TYPE_CHKSTD10, 0, "CkStd#10"},
                          {SMPL_TYPE_CHKSTD12, 0, "CkStd#12"}, {SMPL_TYPE_STANDARD, 0, "Reagent Water"},
                          {SMPL_TYPE_STANDARD, 3, "Std#3"},    {SMPL_TYPE_SST_SUCROSE, 0, "500 ppb Sucrose"},
                          {SMPL_TYPE_CALIBRATION, 0, "-"},     {SMPL_TYPE_RW_STANDARD, 0, "-"},
                          {SMPL_TYPE_EMPTY, 0, "-"},           {static_cast<SmplType>(28), 0, "-"}};
    for (const Type& t : types) {
        CTOCActiveSequenceRow row;
        row.smplType = t.type;
        row.nStdNo = t.standard;
        EXPECT_EQ(t.text, export_render::SampleTypeText(row).ToUtf8()) << t.type;
    }
}

// Holds the two ways results reach the CSV export: EndSample() hands over a finished sample from
// m_result, Replicate() a replicate record. Both use the fixture's m_row, so a test that changes
// its mode or method changes the lines of later calls too.
class ExportTransfersTest : public ExportTest {
protected:
    // Ends one sample of one TC analysis as the engine does.
    int EndSample(const CString& name, int last, int flowPath = 4) {
        // Samples pile up in m_result across calls, as they do during a run. A second call
        // therefore passes both samples to the service, and the tests rely on the newest one alone
        // being turned into a line.
        CTOCSmplResultsHeader* header = AddSample(m_result, name, 7);
        AddDetail(*header, PRIMARY_TC, 1000.0, 2.5, 12345.0);
        CString error;
        return CSV().StoreSampleResult(u"admin", &m_row, &m_result, last, flowPath, error);
    }

    // A statistics value of 1 isn't enough to get the Avg, StDev and %RSD lines: they also need
    // the third argument of SetCSV(). The once-per-replicate test passes 1 here without that
    // setting and expects a single line.
    int Replicate(CTOCSmplReplDetails& details, int statistics, int flowPath = 4) {
        CString error;
        return CSV().CreateSmplReplResultForCSVExport(u"admin", &m_row, &details, 1, statistics, flowPath,
                                                      error);
    }

    CTOCSmplReplDetails Details(const CString& name = _T("S1")) {
        CTOCSmplReplDetails details;
        details.strSmplNm = name;
        // The same run name as m_result, so replicate records and finished samples count as one
        // run. A different name would make the service send the held lines first, as the next-run
        // test shows.
        details.strResultName = m_result.strResultName;
        details.nVialNum = 7;
        details.oleDtsSmpl = kWhen;
        return details;
    }

    // The line EndSample() must produce. The stored concentration 12345.0 is written divided by
    // 1000, as 12.345, and the area and mass keep three decimals. The three fields before the tail
    // exist on sample lines and are absent from replicate lines.
    static std::string SampleLine(const std::string& name) {
        return kDate + ",7,1,3,\"" + name + "\",\"Sample\",\"TC\",1000.000,2.500,12.345,10,1.23,\"Pass\"" +
               kTail;
    }
};

TEST_F(ExportTransfersTest, OncePerSampleSendsEachSampleAlone) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    EXPECT_EQ(0, EndSample(_T("S1"), 0));
    EXPECT_EQ(0, EndSample(_T("S2"), 0));
    EXPECT_EQ(0, EndSample(_T("S3"), 1));
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(3u, transfers.size());
    const char* names[] = {"S1", "S2", "S3"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(".csv", transfers[i].extension);
        EXPECT_EQ(TOC_DT_CSV_DATA, transfers[i].dataType);
        // All three transfers carry the same file name, so the order in the queue is what tells
        // the samples apart here.
        EXPECT_EQ("Run1.csv", transfers[i].fileName);
        EXPECT_EQ("SampleWise", transfers[i].marker);
        EXPECT_EQ("Comma", transfers[i].format);
        EXPECT_EQ("N", transfers[i].solids);
        EXPECT_EQ("Y", transfers[i].header);
        EXPECT_EQ(SampleLine(names[i]) + "\n", transfers[i].lines);
    }
}

TEST_F(ExportTransfersTest, OncePerSequenceSendsAllAtTheLastSample) {
    SetCSV(EXPORT_ONCE_PER_SEQUENCE);
    EndSample(_T("S1"), 0);
    EndSample(_T("S2"), 0);
    // Until the last sample the lines are held in the service and nothing is queued. The call with
    // last = 1 releases S1, S2 and S3 together, in the order they ended.
    EXPECT_TRUE(QueuedTransfers().empty());
    EndSample(_T("S3"), 1);
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(1u, transfers.size());
    EXPECT_THAT(SplitLines(transfers[0].lines),
                ElementsAre(SampleLine("S1"), SampleLine("S2"), SampleLine("S3")));
}

TEST_F(ExportTransfersTest, OncePerReplicateSendsEachReplicate) {
    SetCSV(EXPORT_ONCE_PER_REPLICATE);
    for (const LPCTSTR name : {_T("S1"), _T("S2"), _T("S3")}) {
        CTOCSmplReplDetails details = Details(name);
        AddReplicate(details, PRIMARY_TC, 1, 1000.0, 2.5, 12345.0);
        EXPECT_EQ(0, Replicate(details, 1));
        // Ending the sample adds no transfer at this frequency. Three samples with both calls give
        // three transfers, not six.
        EXPECT_EQ(0, EndSample(name, 0));
    }
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(3u, transfers.size());
    EXPECT_EQ("Repl", transfers[2].marker);
    // The third number after the date and time is the replicate number, 1 for each record here.
    // The line stops at the concentration before the tail, with no statistics or pass/fail fields.
    EXPECT_EQ(kDate + ",7,1,1,\"S3\",\"Sample\",\"TC\",1000.000,2.500,12.345" + kTail + "\n",
              transfers[2].lines);
}

TEST_F(ExportTransfersTest, HeldLinesGoOutAtTheRunEndAndNeverWithTheNextRun) {
    SetCSV(EXPORT_ONCE_PER_SEQUENCE);
    EndSample(_T("S1"), 0);
    CString error;
    // A new run: the earlier run's line goes out alone first.
    CTOCResultHeader next;
    next.strResultName = _T("Run-B");
    CTOCSmplResultsHeader* header = AddSample(next, _T("T1"), 7);
    AddDetail(*header, PRIMARY_TC, 1000.0, 2.5, 12345.0);
    // The last flag is 0, so the one transfer found next can't come from the end of a sequence. It
    // is caused by the run name changing from that of m_result to Run-B, and T1 itself stays held
    // until FlushAtRunEnd().
    CSV().StoreSampleResult(u"admin", &m_row, &next, 0, 4, error);
    ASSERT_EQ(1u, QueuedTransfers().size());
    EXPECT_EQ(SampleLine("S1") + "\n", QueuedTransfers()[0].lines);
    EXPECT_EQ(0, result_export::FlushAtRunEnd(u"admin", error));
    ASSERT_EQ(2u, QueuedTransfers().size());
    EXPECT_EQ(SampleLine("T1") + "\n", QueuedTransfers()[1].lines);
}

TEST_F(ExportTransfersTest, ReleaseSendsTheHeldLines) {
    SetCSV(EXPORT_ONCE_PER_SEQUENCE);
    EndSample(_T("S1"), 0);
    EXPECT_TRUE(QueuedTransfers().empty());
    // No sample was marked as last, so this call is the only thing that can send the line. The
    // queue is read afterwards, which shows the transfer outlives the service instance.
    CTOCCSVExportService::Release();
    ASSERT_EQ(1u, QueuedTransfers().size());
    EXPECT_EQ(SampleLine("S1") + "\n", QueuedTransfers()[0].lines);
}

TEST_F(ExportTransfersTest, DisabledTransferDropsWithOneWarningPerRun) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
    EndSample(_T("S1"), 0);
    EndSample(_T("S2"), 0);
    EXPECT_TRUE(QueuedTransfers().empty());
    // With transfer disabled the lines are dropped, not kept for later. This differs from a failed
    // queue, where they stay held.
    EXPECT_TRUE(CSV().HeldLines().IsEmpty());
    CTOCRunLogService::RunLogList entries;
    CString error;
    ASSERT_EQ(0, CTOCRunLogService::GetInstance()->GetLogDetails(u"", 0, entries, error));
    // Two samples were ended, yet one log entry is expected: the warning is given once per run and
    // not per sample.
    ASSERT_EQ(1, entries.GetCount());
    EXPECT_THAT(entries.GetHead()->strDescription.ToUtf8(),
                ::testing::HasSubstr("data transfer is disabled"));
    // The entries are pointers the log service handed out, so the list is emptied through the
    // service's own routine.
    CTOCRunLogService::DeleteContent(entries);
}

TEST_F(ExportTransfersTest, AFailedQueueKeepsTheLinesAndReturnsTheError) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    // Without the buffer folder the transfer can't be written, which forces the failure after the
    // line has been built. The line must then still be in HeldLines(), or the result would be
    // lost.
    std::filesystem::remove_all(
        Host(std::string(settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/DTSBuffer"));
    EXPECT_LT(EndSample(_T("S1"), 0), 0);
    EXPECT_EQ(CString(SampleLine("S1") + "\n"), CSV().HeldLines());
}

TEST_F(ExportTransfersTest, DifferenceModeSendsTheComputedTOCOnTheSecondPass) {
    SetCSV(EXPORT_ONCE_PER_REPLICATE);
    m_row.anaMode = AM_TOC_TC_MINUS_TIC;
    CTOCSmplReplDetails details = Details();
    AddReplicate(details, PRIMARY_TC, 1, 900.0, 3.0, 10500.0);
    // The first pass delivers TC with flow path 1. In difference mode the TOC isn't known yet, so
    // the record must produce no transfer at all, not even its TC line.
    EXPECT_EQ(0, Replicate(details, 0, 1));
    EXPECT_TRUE(QueuedTransfers().empty());
    // Added to the same details object, so the second call, with flow path 0, sees both readings
    // and can form the difference.
    AddReplicate(details, PRIMARY_TIC, 1, 100.0, 0.5, 500.0);
    EXPECT_EQ(0, Replicate(details, 0, 0));
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(1u, transfers.size());
    const std::string head = kDate + ",7,1,1,\"S1\",\"Sample\",";
    // TOC is TC less TIC for both mass and concentration: 3.0 - 0.5 = 2.500 and 10500 - 500 =
    // 10000, written 10.000. A computed TOC has no peak area, so that field is a dash.
    EXPECT_THAT(SplitLines(transfers[0].lines), ElementsAre(head + "\"TC\",900.000,3.000,10.500" + kTail,
                                                            head + "\"TIC\",100.000,0.500,0.500" + kTail,
                                                            head + "\"TOC\",-,2.500,10.000" + kTail));
}

TEST_F(ExportTransfersTest, DifferenceModeWithoutTICHasNoTOCLine) {
    SetCSV(EXPORT_ONCE_PER_REPLICATE);
    m_row.anaMode = AM_TOC_TC_MINUS_TIC;
    CTOCSmplReplDetails details = Details();
    AddReplicate(details, PRIMARY_TC, 1, 900.0, 3.0, 10500.0);
    // This is already the final pass, so the TC line goes out alone. With no TIC there is nothing
    // to subtract, and the TOC line is left out instead of being filled with the TC value.
    EXPECT_EQ(0, Replicate(details, 0, 0));
    ASSERT_EQ(1u, QueuedTransfers().size());
    EXPECT_EQ(1u, SplitLines(QueuedTransfers()[0].lines).size());
}

TEST_F(ExportTransfersTest, DifferenceModeStatisticsComeFromTheComputedPairs) {
    SetCSV(EXPORT_ONCE_PER_REPLICATE, 3, 1);
    m_row.anaMode = AM_TOC_TC_MINUS_TIC;
    CTOCSmplReplDetails details = Details();
    AddReplicate(details, PRIMARY_TC, 1, 900.0, 3.0, 10500.0);
    AddReplicate(details, PRIMARY_TC, 2, 910.0, 3.0, 10600.0);
    AddReplicate(details, PRIMARY_TC, 3, 890.0, 3.0, 10400.0);
    AddReplicate(details, PRIMARY_TIC, 1, 100.0, 0.5, 500.0);
    AddReplicate(details, PRIMARY_TIC, 2, 100.0, 0.5, 500.0);
    // Three TC but two TIC readings, so the third TC has no partner. One call writes three reading
    // lines (TC, TIC, TOC) and three statistics lines for each of them, 12 in all.
    EXPECT_EQ(0, Replicate(details, 1, 0));
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(1u, transfers.size());
    const std::vector<std::string> lines = SplitLines(transfers[0].lines);
    ASSERT_EQ(12u, lines.size());
    // Pairs (10500-500, 10600-500): mean 10050, sample deviation sqrt(5000) = 70.7, 0.70 % of the mean.
    const std::string head = kDate + ",7,1,";
    // The reading line uses the latest TC and the latest TIC: 10400 - 500 = 9900, written 9.900
    // under replicate number 2. The statistics further down use the pairs instead.
    EXPECT_EQ(head + "2,\"S1\",\"Sample\",\"TOC\",-,2.500,9.900" + kTail, lines[2]);
    EXPECT_EQ(head + "\"Avg\",\"S1\",\"Sample\",\"TC\",900.000,3.000,10.500" + kTail, lines[3]);
    // TC deviation is taken from the areas: 900, 910 and 890 give 10. The computed TOC has no
    // areas, so its deviation comes from the concentrations, which is why it shows 71.
    EXPECT_EQ(head + "\"StDev\",\"S1\",\"Sample\",\"TC\",10,0.000,0.000" + kTail, lines[4]);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 9, lines.end()),
                ElementsAre(head + "\"Avg\",\"S1\",\"Sample\",\"TOC\",-,2.500,10.050" + kTail,
                            head + "\"StDev\",\"S1\",\"Sample\",\"TOC\",71,0.000,0.000" + kTail,
                            head + "\"%RSD\",\"S1\",\"Sample\",\"TOC\",0.70,0.000,0.000" + kTail));
}

TEST_F(ExportTransfersTest, StatisticsLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, bool>> areas;
        std::string avg, stdDev, rsd;
    };
    // The deviation divides by n - 1: 1000, 1010 and 990 give sqrt(200 / 2) = 10, or 1.00 % of the
    // mean. A single replicate would divide by zero and must give 0. When all are excluded the
    // mean is 0 too, and %RSD must not divide by it.
    const Case cases[] = {
        {"three", {{1000.0, false}, {1010.0, false}, {990.0, false}}, "1000.000,2.000,10.000", "10", "1.00"},
        {"one", {{1000.0, false}}, "1000.000,2.000,10.000", "0", "0.00"},
        {"all excluded", {{1000.0, true}, {1010.0, true}}, "0.000,0.000,0.000", "0", "0.00"},
        {"identical", {{500.0, false}, {500.0, false}, {500.0, false}}, "500.000,2.000,10.000", "0", "0.00"},
    };
    SetCSV(EXPORT_ONCE_PER_REPLICATE, 3, 1);
    for (const Case& c : cases) {
        // Empties the queue between cases so that transfers[0] belongs to the current one. The
        // folder has to be made again before the next export, since a missing folder makes
        // queueing fail.
        std::filesystem::remove_all(
            Host(std::string(settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/DTSBuffer"));
        MakeFolder(std::string(settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/DTSBuffer");
        CTOCDTSWriteBuffer::Release();
        CTOCSmplReplDetails details = Details();
        int number = 0;
        for (const auto& [area, excluded] : c.areas) {
            AddReplicate(details, PRIMARY_TC, ++number, area, 2.0, 10000.0, excluded);
        }
        EXPECT_EQ(0, Replicate(details, 1)) << c.what;
        const std::vector<Transfer> transfers = QueuedTransfers();
        ASSERT_EQ(1u, transfers.size()) << c.what;
        const std::vector<std::string> lines = SplitLines(transfers[0].lines);
        // One call writes the reading line of the newest replicate and then the three statistics
        // lines. The count stays 4 for one, two or three replicates, and also when they are
        // excluded.
        ASSERT_EQ(4u, lines.size()) << c.what;
        const std::string head = kDate + ",7,1,";
        EXPECT_EQ(head + "\"Avg\",\"S1\",\"Sample\",\"TC\"," + c.avg + kTail, lines[1]) << c.what;
        EXPECT_EQ(head + "\"StDev\",\"S1\",\"Sample\",\"TC\"," + c.stdDev + ",0.000,0.000" + kTail, lines[2])
            << c.what;
        EXPECT_EQ(head + "\"%RSD\",\"S1\",\"Sample\",\"TC\"," + c.rsd + ",0.000,0.000" + kTail, lines[3])
            << c.what;
    }
}

// The fields of a line, read the way a spreadsheet reads them.
std::size_t FieldCount(const std::string& line, char separator) {
    std::size_t count = 1;
    bool quoted = false;
    for (const char ch : line) {
        // A doubled quote inside a field flips the state twice and so leaves it unchanged: "A,
        // ""B"" C" counts as one field. An empty line counts as one field as well.
        if (ch == '"') {
            quoted = !quoted;
        } else if (ch == separator && !quoted) {
            ++count;
        }
    }
    return count;
}

TEST_F(ExportTransfersTest, FieldCountsPerSeparator) {
    struct Case {
        int format;
        char separator;
        AnalysisMode mode;
        std::size_t replicateFields;
        std::size_t sampleFields;
    };
    // A replicate line has 2 date and time fields, 3 numbers, 3 texts, 3 values and 4 tail fields,
    // 15 in all; a sample line adds 3. Solids write five values instead of three, which adds 2 to
    // both. The separator must not change any count.
    const Case cases[] = {{3, ',', AM_TC, 15, 18},
                          {1, '\t', AM_TC, 15, 18},
                          {2, ' ', AM_TC, 15, 18},
                          {3, ',', AM_SOLIDS_TC, 17, 20},
                          {1, '\t', AM_SOLIDS_TC, 17, 20}};
    for (const Case& c : cases) {
        SetCSV(EXPORT_ONCE_PER_SAMPLE, c.format);
        m_row.anaMode = c.mode;
        // The name contains a comma, quotes, a tab and spaces, so it holds all three separators.
        // The export must double the quotes and turn the tab into a space, or a field would split.
        CTOCSmplReplDetails details = Details(_T("A, \"B\"\tC"));
        AddReplicate(details, PRIMARY_TC, 1, 1000.0, 2.5, 12345.0);
        CTOCSmplResultsHeader header;
        header.strSmplNm = details.strSmplNm;
        header.strResultName = m_result.strResultName;
        // Kept in step with the mode on the row, so that the header and the row agree on whether
        // this is a solids sample.
        header.bSolid = TOCGenUtil::IsSolidsAnalysisMode(c.mode) ? 1 : 0;
        AddDetail(header, PRIMARY_TC, 1.0, 2.0, 3.0);
        CString error;
        // With these zero flags the replicate line stays held, so the sample line of the next call
        // joins it and both can be read from HeldLines() in that order.
        ASSERT_EQ(0, CSV().CreateSmplReplResultForCSVExport(u"admin", &m_row, &details, 0, 0, 4, error));
        ASSERT_EQ(0, CSV().CreateSmplResultHeaderForCSVExport(u"admin", &m_row, &header, 0, error));
        const std::vector<std::string> lines = SplitLines(CSV().HeldLines().ToUtf8());
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(c.replicateFields, FieldCount(lines[0], c.separator)) << c.format << " " << c.mode;
        EXPECT_EQ(c.sampleFields, FieldCount(lines[1], c.separator)) << c.format << " " << c.mode;
        EXPECT_NE(std::string::npos, lines[0].find("\"A, \"\"B\"\" C\"")) << lines[0];
        // Clears the held lines. Without it the next case would find the lines of this one in
        // front of its own and fail the count of two.
        CSV().FlushRun(u"admin", error);
    }
}

TEST_F(ExportTransfersTest, SSTVerdictsAtTheBounds) {
    const TOCMethodStruct method = StoreSSTMethod();
    CString error;
    SetCSV(EXPORT_ONCE_PER_REPLICATE);
    struct Case {
        PrimaryAnalysisMode mode;
        double conc;
        const char* verdict;
        // Left null in the cases that use the stored method. A name that isn't stored, such as
        // "Gone", tests the lookup failing.
        LPCTSTR method = nullptr; // the method made above
    };
    // Both bounds belong to the passing range: 85000 and 115000 pass, 84000 and 115100 fail. A TC
    // result and a missing method give "--", meaning no verdict and not a failure, even at 100000.
    const Case cases[] = {{PRIMARY_TOC, 85000.0, "Pass"},           {PRIMARY_TOC, 115000.0, "Pass"},
                          {PRIMARY_TOC, 95000.0, "Pass"},           {PRIMARY_TOC, 84000.0, "Fail"},
                          {PRIMARY_TOC, 115100.0, "Fail"},          {PRIMARY_TC, 100000.0, "--"},
                          {PRIMARY_TOC, 100000.0, "--", _T("Gone")}};
    for (const Case& c : cases) {
        m_row.strPrimaryMthNm = c.method != nullptr ? CString(c.method) : method.strName;
        // Removes the previous case's sample so the result holds just this one. The queue isn't
        // emptied between cases, so the newest transfer is the one to read.
        m_result.Cleanup();
        CTOCSmplResultsHeader* header = AddSample(m_result, _T("SST Sample"), 7);
        AddDetail(*header, c.mode, 0.0, 0.0, c.conc);
        ASSERT_EQ(0, CSV().StoreSampleResult(u"admin", &m_row, &m_result, 0, 4, error)) << error.ToUtf8();
        const std::vector<Transfer> transfers = QueuedTransfers();
        ASSERT_FALSE(transfers.empty());
        const std::string& line = transfers.back().lines;
        EXPECT_NE(std::string::npos, line.find(",-,SST,n/a,\"" + std::string(c.verdict) + "\",\"SST\","))
            << line;
    }
    CMethodService::Release();
}

TEST_F(ExportTransfersTest, CalibrationVerdictLinesCarryTheirOwnNotes) {
    SetCSV(EXPORT_ONCE_PER_REPLICATE);
    CTOCSmplResultsHeader* header = AddSample(m_result, _T("Cal M1"), -1);
    // A calibration result is recognisable here by -1 for both the vial and the run order, and its
    // line is built differently from a sample line.
    header->nRunOrder = -1;
    // The two details get different notes so that a line taking its verdict from the wrong detail
    // would show up. Unlike an ordinary sample, this result is exported at the once-per-replicate
    // frequency.
    AddDetail(*header, PRIMARY_TC, 0.0, 0.0, 0.0)->snNotes = NOTES_FAIL_RF;
    AddDetail(*header, PRIMARY_TIC, 0.0, 0.0, 0.0)->snNotes = NOTES_PASS;
    CString error;
    ASSERT_EQ(0, CSV().StoreSampleResult(u"admin", &m_row, &m_result, 0, 4, error));
    ASSERT_EQ(1u, QueuedTransfers().size());
    EXPECT_THAT(SplitLines(QueuedTransfers()[0].lines),
                ElementsAre(kDate + ",-,CAL,n/a,\"Fail-RF\",\"CAL\",\"TC\",-,-,-" + kTail,
                            kDate + ",-,CAL,n/a,\"Pass\",\"CAL\",\"TIC\",-,-,-" + kTail));
}

TEST_F(ExportTransfersTest, CalibrationSampleLineTakesThePreviousSampleAlong) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    EndSample(_T("S1"), 0);
    CTOCSmplResultsHeader* header = AddSample(m_result, _T("Cal M1"), -1);
    header->nRunOrder = -1;
    AddDetail(*header, PRIMARY_TC, 0.0, 0.0, 0.0);
    CString error;
    ASSERT_EQ(0, CSV().StoreSampleResult(u"admin", &m_row, &m_result, 0, 4, error));
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(2u, transfers.size());
    // The second transfer repeats the line of S1, which the first one already carried, ahead of
    // the calibration line. That line keeps the 18 fields of a sample line by filling the unused
    // ones with dashes.
    EXPECT_THAT(SplitLines(transfers[1].lines),
                ElementsAre(SampleLine("S1"),
                            kDate + ",CAL,--,--,--,\"CAL\",\"TC\",--,--,--,--,--,\"Pass\",\"Cal M1\"," +
                                "\"TOC-1\",\"admin\",\"c1\""));
}

TEST_F(ExportTransfersTest, CRDSBlock) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    CTOCSmplResultsHeader* header = AddSample(m_result, _T("S1"), 1005);
    CTOCSmplResultsDetail* detail = AddDetail(*header, PRIMARY_TC, 1000.0, 2.5, 12345.0);
    // The two flags decide that sniff and pulse data are present; the texts and lists filled in
    // below are the content of the block.
    detail->bSniffResults = 1;
    detail->bPulseResults = 1;
    detail->pSniffResults->strTimeStamp = _T("2024-01-05 13:05");
    // Concentrations and split fractions are written without decimals, so 399.6 becomes 400 and
    // 49.6 becomes 50. The second value shows that it is rounded and not cut off.
    detail->pSniffResults->dTargetConc = 399.6;
    detail->pSniffResults->dInitialSplitFraction = 50.0;
    detail->pSniffResults->dCalculatedSplitFraction = 49.6;
    for (const auto& [name, value] : {std::pair{_T("A"), 1.0}, std::pair{_T("B"), 2.0}}) {
        auto* token = new TokenValueWithLabelNumberStruct();
        token->strLabel = name;
        token->dValue = value;
        detail->pSniffResults->lstConcentrations.AddTail(token);
    }
    detail->pPulseResults->dPulseTime = 1.5;
    auto* row = new CRingdownPulseToken();
    row->strTokenName = _T("P1");
    row->lstValues.AddTail(0.25);
    row->lstValues.AddTail(0.5);
    detail->pPulseResults->lstTokens.AddTail(row);
    CString error;
    ASSERT_EQ(0, CSV().StoreSampleResult(u"admin", &m_row, &m_result, 0, 4, error));
    const std::vector<Transfer> transfers = QueuedTransfers();
    // The CRDS block travels in a transfer of its own, queued before the sample line and marked as
    // having no header because the block brings its own headings.
    ASSERT_EQ(2u, transfers.size());
    EXPECT_EQ("Run1_CRDS.csv", transfers[0].fileName);
    EXPECT_EQ("SampleWise", transfers[0].marker);
    EXPECT_EQ("N", transfers[0].header);
    // The text is compared whole, so the doubled percent signs, the space at the end of the list
    // rows and the blank lines between the parts are fixed as well. The sniff time is text, while
    // the pulse time is a number with six decimals.
    EXPECT_EQ("\"Date\",\"Time\",\"Spl#\",\"Vial#\",\"Sample ID\",\"Instrument ID\"\n" + kDate +
                  ",1,\"Std#5\",\"S1\",\"TOC-1\"\n"
                  "\n\"Date/Time of Sniff\",\"2024-01-05 13:05\"\n"
                  "\"Target 12CO2 Concentration (ppmV)\",400\n"
                  "\"Initial Sample Split Fraction (%%)\",50\n"
                  "\"Calculated Sample Split Fraction (%%)\",50\n"
                  "\n\"A\",\"B\" \n1.00000,2.00000 \n"
                  "\n\"Date/Time of Pulse\",1.500000\n"
                  "\"Token Name\",\"P1\",0.25000,0.50000 \n\n",
              transfers[0].lines);
}

TEST_F(ExportTransfersTest, ACRDSBufferTakesOnlySamplesWithCRDSData) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    EndSample(_T("S1"), 0);
    EXPECT_TRUE(CSV().HeldCRDS().IsEmpty());
}

TEST_F(ExportTransfersTest, LIMSLinesDifferOnlyWhereTheLIMSLayoutSays) {
    SetCSV(EXPORT_ONCE_PER_REPLICATE, 3, 1);
    SetLIMS(EXPORT_ONCE_PER_REPLICATE, 3, 1);
    m_row.anaMode = AM_SOLIDS_TC;
    m_row.dSampleMass = 0.0125;
    // A name that a spreadsheet would run as a formula. The CSV lines put an apostrophe in front
    // of it to make it plain text; the LIMS lines must leave the name unchanged.
    CTOCSmplReplDetails details = Details(_T("=SUM(A1)"));
    // Both replicates are identical, so deviation and %RSD are 0 and the remaining differences
    // come from the two layouts. The reading line is that of replicate 2.
    for (int i = 1; i <= 2; ++i) {
        CTOCSmplReplResults* result = AddReplicate(details, PRIMARY_TC, i, 1000.0, 2.5, 12345.0);
        result->dCarbon = 1.5;
        result->bSOMFlag = 1;
        result->dPercentSOM = 3.0;
    }
    CString error;
    ASSERT_EQ(0, LIMS().CreateSmplReplResultForLIMSExport(u"admin", &m_row, &details, 1, 1, 4, error));
    ASSERT_EQ(0, CSV().CreateSmplReplResultForCSVExport(u"admin", &m_row, &details, 1, 1, 4, error));
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(2u, transfers.size());
    EXPECT_EQ(".lim", transfers[0].extension);
    EXPECT_EQ(TOC_DT_LIMS_DATA, transfers[0].dataType);
    EXPECT_EQ("Run1.txt", transfers[0].fileName);
    EXPECT_EQ("Y", transfers[0].solids);
    const std::string head = kDate + ",7,1,";
    const std::string tail = ",\"M1\",\"TOC-1\",\"admin\",\"c1\"";
    // The row's sample mass 0.0125 is written times 1000, as 12.500. LIMS quotes the values of the
    // reading and average lines but leaves the words Avg, StDev and %RSD bare.
    EXPECT_THAT(
        SplitLines(transfers[0].lines),
        ElementsAre(
            head + "2,\"=SUM(A1)\",\"Sample\",\"TC\",1000.000,\"12.500\",\"2.500\",\"1.500\",\"3.000\"" +
                tail,
            head + "Avg,\"=SUM(A1)\",\"Sample\",\"TC\",1000.000,\"12.500\",\"2.500\",\"1.500\",\"3.000\"" +
                tail,
            head + "StDev,\"=SUM(A1)\",\"Sample\",\"TC\",0,0.000,0.000,0.000,0.000" + tail,
            head + "%RSD,\"=SUM(A1)\",\"Sample\",\"TC\",0.00,0.000,0.000,0.000,0.000" + tail));
    // CSV does the reverse on the reading line, leaving its values bare, and quotes the statistics
    // words. Its StDev and %RSD lines also carry 3.000 in the last value, where LIMS writes 0.000.
    EXPECT_THAT(
        SplitLines(transfers[1].lines),
        ElementsAre(
            head + "2,\"'=SUM(A1)\",\"Sample\",\"TC\",1000.000,12.500,2.500,1.500,3.000" + tail,
            head +
                "\"Avg\",\"'=SUM(A1)\",\"Sample\",\"TC\",1000.000,\"12.500\",\"2.500\",\"1.500\",\"3.000\"" +
                tail,
            head + "\"StDev\",\"'=SUM(A1)\",\"Sample\",\"TC\",0,0.000,0.000,0.000,3.000" + tail,
            head + "\"%RSD\",\"'=SUM(A1)\",\"Sample\",\"TC\",0.00,0.000,0.000,0.000,3.000" + tail));
}

TEST_F(ExportTransfersTest, LIMSTargetsAndSolidsSampleLine) {
    SetCSV(EXPORT_ONCE_PER_SAMPLE);
    SetLIMS(EXPORT_ONCE_PER_SAMPLE);
    m_row.anaMode = AM_SOLIDS_TC;
    m_row.dSampleMass = 0.0125;
    m_result.strInstrumentID = _T("TOC-1");
    m_result.strUserID = _T("op");
    m_result.strComments = _T("note");
    m_result.oleDtsStart = kWhen;
    CTOCSmplResultsHeader* header = AddSample(m_result, _T("S1"), 7);
    header->bSolid = 1;
    CTOCSmplResultsDetail* detail = AddDetail(*header, PRIMARY_TC, 1000.0, 2.5, 12345.0);
    detail->dCarbon = 1.5;
    detail->bSOMFlag = 1;
    detail->dPercentSOM = 3.0;
    detail->bPulseResults = 1;
    // One token without name or values is enough to give the sample a CRDS block, so each of the
    // two exports queues two transfers for it.
    detail->pPulseResults->lstTokens.AddTail(new CRingdownPulseToken());
    CString error;
    ASSERT_EQ(0, LIMS().StoreSampleResult(u"admin", &m_row, &m_result, 0, 4, error));
    ASSERT_EQ(0, CSV().StoreSampleResult(u"admin", &m_row, &m_result, 0, 4, error));
    ASSERT_EQ(0, LIMS().CreateResultHdrForLIMSExport(u"admin", &m_result, 0, error));
    const std::vector<Transfer> transfers = QueuedTransfers();
    ASSERT_EQ(5u, transfers.size());
    // Joins extension, file name, marker and header flag into one text, so a transfer in the wrong
    // place shows all four at once when the comparison fails.
    const auto target = [](const Transfer& t) {
        return t.extension + " " + t.fileName + " " + t.marker + " " + t.header;
    };
    EXPECT_THAT(std::vector<std::string>({target(transfers[0]), target(transfers[1]), target(transfers[2]),
                                          target(transfers[3]), target(transfers[4])}),
                ElementsAre(".lim Run1_CRDS.txt SampleWise N", ".lim Run1.txt SampleWise Y",
                            ".csv Run1_CRDS.csv SampleWise N", ".csv Run1.csv SampleWise Y",
                            ".lim Run1.txt RsltHeader Y"));
    const std::string head = kDate + ",7,1,3,\"S1\",\"Sample\",\"TC\",1000.000,\"12.500\",";
    const std::string tail = ",10,1.23,\"Pass\"" + kTail + "\n";
    EXPECT_EQ(head + "\"2.500\",\"1.500\",\"3.000\"" + tail, transfers[1].lines);
    // The CSV sample line quotes the sample mass and carbon but not the two other values, while
    // the LIMS line above quotes all four.
    EXPECT_EQ(head + "2.500,\"1.500\",3.000" + tail, transfers[3].lines);
    // The run header takes its user from the result ("op"), while the sample lines end with the
    // user of the call ("admin"). Date and time form one quoted field here, joined by a semicolon.
    EXPECT_EQ("RLH,\"TOC-1\",\"op\",\"Run-A\",\"Jan 05, 2024; 01:05:09 PM\",\"note\"\n", transfers[4].lines);
    EXPECT_EQ("Y", transfers[4].solids);
}

TEST_F(ExportTransfersTest, AnUnsafeFileNameBuildsNoTransfer) {
    // A parent folder, a subfolder, a drive prefix and an empty name: none of them is a plain file
    // name. Each must be refused with -23 even at the last sample, when lines would otherwise go
    // out.
    for (const LPCTSTR name : {_T("..\\x"), _T("a/b"), _T("C:x"), _T("")}) {
        CTOCCnfgCSVSettings page;
        page.bEnableCSVOutput = 1;
        page.strCSVFileName = name;
        CString error;
        ASSERT_EQ(0, CCnfgCSVSettingsService::GetInstance()->UpdateCnfgCSVSettings(u"", &page, error));
        EXPECT_EQ(-23, EndSample(_T("S1"), 1)) << CString(name).ToUtf8();
        // A refused name leaves nothing held, unlike a failed queue, so a later correct name
        // doesn't send old lines.
        EXPECT_TRUE(CSV().HeldLines().IsEmpty());
    }
    EXPECT_TRUE(QueuedTransfers().empty());
}

TEST_F(ExportTransfersTest, SettingsTexts) {
    CString error;
    DelimitedFormat format = DELIMITED_TAB;
    // This test stores no CSV settings first. The format query reports that as -15 with a message,
    // while the enabled query answers -1.
    EXPECT_EQ(-15, CSV().GetCSVExportFormat(u"admin", format, error));
    EXPECT_EQ(settings_test::Text(4039), error.ToUtf8());
    EXPECT_EQ(-1, CSV().IsCSVExportEnabled(u"admin"));
    CTOCCnfgLIMSSettings page;
    ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->UpdateCnfgLIMSSettings(u"", &page, error));
    CString name = _T("kept");
    int flag = 7;
    EXPECT_EQ(-1, LIMS().GetLIMSExportFileName(u"admin", name, flag, flag, flag, flag, error));
    EXPECT_EQ("[E.01.0629] LIMS Export is not enabled", error.ToUtf8());
    // On failure the name is cleared but the flags are left as they were. A caller therefore can't
    // use the flags without checking the return value.
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(7, flag);
    EXPECT_EQ(0, CTOCCSVExportService::SetOxidationMode(OXIDATION_MODE_NONE));
    EXPECT_EQ(0, CTOCCSVExportService::SetOxidationMode(OXIDATION_MODE_COMBUSTION));
}

} // namespace
