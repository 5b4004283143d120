// The run monitor's reports on the simulated printer: sample results (wet
// and solids), the active sequence, the result log and the run and
// instrument logs, each compared with its golden printout, with the values
// the reports must show checked on the paper.
#include "analyzer_engine/tests/reports_test_support.h"

namespace reports_test {
namespace {

// Builds a replicate in the small units, so a concentration of 1500 prints as 1.500 in PPM. The
// rejected flag defaults to 0, meaning the replicate counts in the statistics.
CTOCSmplReplResults* Replicate(int number, double area, double mass, double conc, BOOL rejected = 0) {
    auto* replicate = new CTOCSmplReplResults();
    replicate->nReplNum = number;
    replicate->dArea = area;
    replicate->dMass = mass;
    replicate->dConc = conc;
    replicate->bOutlier = rejected;
    return replicate;
}

// Extends the plain replicate with the solids percentages and leaves the concentration at 0. A
// percentage of -1 stands for "no value". The flag decides whether the row shows its SOM, apart
// from whether a value is stored.
CTOCSmplReplResults* SolidsReplicate(int number, double area, double mass, double carbon, double som,
                                     BOOL showSom) {
    CTOCSmplReplResults* replicate = Replicate(number, area, mass, 0);
    replicate->dCarbon = carbon;
    replicate->dPercentSOM = som;
    replicate->bSOMFlag = showSom;
    return replicate;
}

// One analysis line of the result log, with averages given ready made: no replicates lie behind
// them.
CTOCSmplResultsDetail* Detail(PrimaryAnalysisMode analysis, double area, double conc, double sd, double rsd) {
    auto* detail = new CTOCSmplResultsDetail();
    detail->pamMode = analysis;
    detail->dAvgArea = area;
    detail->dAvgConc = conc;
    detail->dStdDev = sd;
    detail->dRelStdDev = rsd;
    return detail;
}

// A result without analysis lines; the tests add those. Run order and vial number also carry
// special meanings, such as -1 for both on a calibration entry.
CTOCSmplResultsHeader* Sample(int runOrder, int vial, const char16_t* name) {
    auto* sample = new CTOCSmplResultsHeader();
    sample->nRunOrder = runOrder;
    sample->nVialNum = vial;
    sample->strSmplNm = name;
    return sample;
}

// Priority and mass come last with defaults, because most rows are ordinary wet samples. A mass of
// 0 prints as a dash on the solids form.
CTOCActiveSequenceRow* Row(int id, int vial, const char16_t* sampleId, int reps, SmplType type, int stdNo,
                           const char16_t* method, SmplPriority flag = PRIORITY_NORMAL, double mass = 0) {
    auto* row = new CTOCActiveSequenceRow();
    row->nSeqRowID = id;
    row->nVialNum = vial;
    row->strSmplID = sampleId;
    row->usReps = static_cast<unsigned short>(reps);
    row->smplType = type;
    row->nStdNo = stdNo;
    row->strPrimaryMthNm = method;
    row->nSmplPriority = flag;
    row->dSampleMass = mass;
    return row;
}

class MonitorReportsTest : public ReportsTest {
protected:
    using Printer = std::function<int(VolUnits, ConcUnits)>;

    // Supplies the fixed user, instrument and error text to a report call and expects it to
    // succeed, so it suits only tests of working reports. It returns the raw bytes for the golden
    // comparison.
    std::string Print(const std::function<int(const CString&, const CString&, CString&)>& print) {
        const std::string bytes = Bytes([&] { return print(CString(kUser), CString(kInstrument), m_error); });
        EXPECT_EQ(m_result, 0) << m_error;
        return bytes;
    }
};

TEST_F(MonitorReportsTest, SampleResultsMarkLeftOutReplicatesAndAverageTheOthers) {
    CTOCSmplReplDetails details;
    details.strSmplNm = u"River inlet";
    details.nVialNum = 12;
    details.oleDtsSmpl = COleDateTime(2026, 1, 5, 14, 30, 0);
    // Areas are cut to whole counts before the statistics. Replicates 1 and 3 give 1000 and 999,
    // whose mean 999.5 prints as 999. Their sample deviation is about 0.707, printed as 0, and the
    // RSD is 0.07; the uncut areas would give 0.06.
    details.lstTIC.AddTail(Replicate(1, 1000.7, 1.25, 1500));
    // Rejected and far off the others, so a mean that wrongly took it in would be plain to see.
    details.lstTIC.AddTail(Replicate(2, 5000.2, 6.0, 7000, 1));
    details.lstTIC.AddTail(Replicate(3, 999.9, 1.75, 1490));
    // A null entry in the list must neither stop the report nor count as a replicate.
    details.lstTIC.AddTail(nullptr);
    details.lstTNb.AddTail(Replicate(1, 2999, 0.5, 250));
    details.lstTOC.AddTail(Replicate(1, 1000, 1.0, 1000));
    // Rejecting one of two leaves a single value for the TOC statistics, a case the golden
    // printout covers.
    details.lstTOC.AddTail(Replicate(2, 1002, 1.0, 1002, 1));
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintSampleResultsReport(OXIDATION_MODE_WET_CHEMISTRY, details, VOL_UNIT_UL, CONC_UNIT_PPM,
                                        user, instrument, error);
    });
    ExpectGolden("sample_results_wet.bin", bytes);
    const std::string paper = Paper(bytes);
    // Replicate 2 is printed and marked; the statistics take 1000 and 999.
    EXPECT_NE(paper.find("   1      1000    1.250    1.500\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("*  2      5000"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Mean       999    1.500    1.495\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Std dev: 0\n%RSD:     0.07\n"), std::string::npos) << paper;
    // TOC before TNb, whose mass is nitrogen.
    EXPECT_LT(paper.find("TOC (vial 12)"), paper.find("TNb (vial 12)"));
    EXPECT_NE(paper.find("ugN Conc PPM"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, SampleResultsWithoutReplicatesDropTheBlocks) {
    CTOCSmplReplDetails details;
    details.strSmplNm = u"Blank";
    // Vial numbers in this range name standard positions: 2002 prints as "Std#2".
    details.nVialNum = 2002;
    // A list holding only a null entry has to count as empty, or a heading and statistics would
    // print with no rows.
    details.lstTOC.AddTail(nullptr);
    const std::string paper =
        Paper(Print([&](const CString& user, const CString& instrument, CString& error) {
            return PrintSampleResultsReport(OXIDATION_MODE_WET_CHEMISTRY, details, VOL_UNIT_UL, CONC_UNIT_PPB,
                                            user, instrument, error);
        }));
    // The search is for three letters anywhere on the paper, so a header or title containing
    // "Report" would fail this test too.
    EXPECT_EQ(paper.find("Rep"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Vial:   Std#2\n"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, SolidsSampleResultsShowCarbonAndSom) {
    CTOCSmplReplDetails details;
    details.strSmplNm = u"Soil A";
    details.nVialNum = 0;
    details.oleDtsSmpl = COleDateTime(2026, 3, 2, 9, 5, 7);
    // Masses and percentages are rounded, 12.3456 to 12.346 and 37.256 to 37.26, while the area is
    // cut from 1200.9 to 1200.
    details.lstTOC.AddTail(SolidsReplicate(1, 1200.9, 12.3456, 37.256, 64.2, 1));
    // The -1 prints as N/A for carbon, and the cleared flag turns SOM into a dash. Taken into the
    // mean, this row would pull the carbon from 37.26 down to about 18.13.
    details.lstTOC.AddTail(SolidsReplicate(2, 1300, 12.0, -1.0, -1.0, 0));
    // Has a SOM of 70.0 but a cleared flag, so its row shows a dash although the value is there
    // for the mean.
    details.lstTC.AddTail(SolidsReplicate(1, 4000, 11.5, 40.5, 70.0, 0));
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintSolidsSampleResultsReport(OXIDATION_MODE_SOLIDS, details, VOL_UNIT_UL, CONC_UNIT_MGC,
                                              user, instrument, error);
    });
    ExpectGolden("sample_results_solids.bin", bytes);
    const std::string paper = Paper(bytes);
    EXPECT_NE(paper.find("  1     1200 12.346 37.26 64.20\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("  2     1300 12.000 N/A -\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("  1     4000    11.500   40.50 -\n"), std::string::npos) << paper;
    // Percentages without a value take no part in the means.
    EXPECT_NE(paper.find("Mean %C:     37.26\nMean %SOM: 64.20\n"), std::string::npos) << paper;
    // A SOM shown in the TOC block makes the TC block print its mean SOM.
    EXPECT_NE(paper.find("Mean %SOM: 70.00\n"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, ActiveSequenceMarksPriorityRowsAndCutsLongTexts) {
    CTOCActiveSequence sequence;
    sequence.strSeqNm = u"Monday morning river sampling run";
    sequence.oleDtsLastModifiedDts = COleDateTime(2026, 1, 5, 0, 5, 0);
    // Each column has a fixed width, and longer text is cut without a mark: ten characters for
    // sample ID and method, four for the type. The sequence name is cut to 23.
    sequence.lstRows.AddTail(Row(7, 5, u"Inlet-2026-01", 3, SMPL_TYPE_SAMPLE, 0, u"NPOC-Low-Range"));
    // High priority sets the whole row in bold, shown as <b> on the paper text. The standard at
    // vial 2002 is shortened to "St2" in this narrow column.
    sequence.lstRows.AddTail(Row(8, 2002, u"Std 2", 2, SMPL_TYPE_STANDARD, 2, u"Calib", PRIORITY_HIGH));
    // Placed between real rows to show that a null entry does not end the loop: the row after it
    // must still print.
    sequence.lstRows.AddTail(nullptr);
    // Row ID -1 prints as a dash and vial 1003 as "S3". The characters ~ and ^ in the sample ID
    // are replaced by question marks.
    sequence.lstRows.AddTail(Row(-1, 1003, u"Rinse~^", 1, SMPL_TYPE_CLEAN_UP, 0, u"Clean"));
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintActiveSequenceReport(OXIDATION_MODE_WET_CHEMISTRY, sequence, VOL_UNIT_UL, CONC_UNIT_PPB,
                                         user, instrument, error);
    });
    ExpectGolden("active_sequence_wet.bin", bytes);
    const std::string paper = Paper(bytes);
    EXPECT_NE(paper.find("Name:     Monday morning river sa\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("  7 5   Inlet-2026  3 SampNPOC-Low-R\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("<b>  8 St2 Std 2       2 Std#     Calib</b>\n"), std::string::npos) << paper;
    // User text never switches bold.
    EXPECT_NE(paper.find("  - S3  Rinse??     1 Clea     Clean\n"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, SolidsActiveSequencePrintsMassesAndDashes) {
    CTOCActiveSequence sequence;
    sequence.strSeqNm = u"Soils";
    sequence.oleDtsLastModifiedDts = COleDateTime(2026, 3, 2, 12, 0, 0);
    sequence.lstRows.AddTail(
        Row(1, 0, u"Soil-sample-12", 2, SMPL_TYPE_SAMPLE, 0, u"SolidsTOC-A", PRIORITY_HIGH, 0.0123));
    sequence.lstRows.AddTail(Row(2, 0, u"Check", 1, SMPL_TYPE_CHKSTD1, 0, u"SolidsTOC"));
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintSolidsActiveSequenceReport(OXIDATION_MODE_SOLIDS, sequence, VOL_UNIT_UL, CONC_UNIT_PPB,
                                               user, instrument, error);
    });
    ExpectGolden("active_sequence_solids.bin", bytes);
    const std::string paper = Paper(bytes);
    // The bold marks enclose the row from its ID to its method, so the priority formatting must
    // not shift the columns.
    EXPECT_NE(paper.find("<b>  1 - Soil-sam 12.30  2 SampSolidsTO</b>\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("  2 - Check      -    1 ChkSSolidsTO\n"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, ResultLogPrintsCalibrationSstAndOrdinaryBlocks) {
    CTOCResultHeader results;
    // Run -1 leaves the run number blank and vial -1 prints as "Cal". The detail has real numbers,
    // but all of them must come out as dashes, with only the analysis name and unit kept.
    CTOCSmplResultsHeader* calibration = Sample(-1, -1, u"Cal curve");
    calibration->lstDetails.AddTail(Detail(PRIMARY_TOC, 5000, 1000, 3, 0.5));
    // For this sample the area and concentration print but deviation and RSD are dashes, although
    // both are set. Vial 2005 prints as "QC#2".
    CTOCSmplResultsHeader* sst = Sample(4, 2005, u"SST Sample");
    sst->lstDetails.AddTail(Detail(PRIMARY_TC, 12345.6, 1500, 3, 0.5));
    // Run 0 prints blank like -1, but vial 0 prints as "--" and not as "Cal", and all four
    // statistics are shown.
    CTOCSmplResultsHeader* ordinary = Sample(0, 0, u"Effluent");
    ordinary->lstDetails.AddTail(Detail(PRIMARY_TC, 1000.4, 1500, 12.4, 0.83));
    ordinary->lstDetails.AddTail(Detail(PRIMARY_TNB, 200, 80, 1, 1.25));
    results.lstSmplResults.AddTail(calibration);
    results.lstSmplResults.AddTail(sst);
    results.lstSmplResults.AddTail(nullptr);
    results.lstSmplResults.AddTail(ordinary);
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintResultLogReport(OXIDATION_MODE_WET_CHEMISTRY, results, VOL_UNIT_UL, CONC_UNIT_PPM, user,
                                    instrument, error);
    });
    ExpectGolden("result_log_wet.bin", bytes);
    const std::string paper = Paper(bytes);
    EXPECT_NE(paper.find("Run   Vial Cal\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find(" TOC -- -- PPM\n     -- --\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Run 4  Vial QC#2\n"), std::string::npos) << paper;
    // The result log rounds areas, 12345.6 to 12346, where the sample results report cuts them.
    EXPECT_NE(paper.find("  TC     12346 1.500 PPM\n     -- --\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Run   Vial --\n"), std::string::npos) << paper;
    EXPECT_NE(paper.find("  TC      1000     1.500 PPM\n         12   0.83\n"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, SolidsResultLogPrintsPercentagesAndNotes) {
    CTOCResultHeader results;
    CTOCSmplResultsHeader* sample = Sample(3, 0, u"Soil A");
    // The two details differ in every optional column: this one has carbon, SOM and a pass note,
    // the other has none of the percentages and a fail note, so one printout covers both forms of
    // each.
    CTOCSmplResultsDetail* toc = Detail(PRIMARY_TOC, 1200.4, 0, 0, 2.5);
    toc->dCarbon = 37.256;
    toc->dPercentSOM = 64.2;
    toc->bSOMFlag = 1;
    toc->snNotes = NOTES_PASS;
    CTOCSmplResultsDetail* tc = Detail(PRIMARY_TC, 4000, 0, 0, 1);
    // As with the replicates, -1 means no carbon value and prints as N/A; the cleared flag prints
    // SOM as "--".
    tc->dCarbon = -1;
    tc->bSOMFlag = 0;
    tc->snNotes = NOTES_FAIL;
    sample->lstDetails.AddTail(toc);
    sample->lstDetails.AddTail(tc);
    results.lstSmplResults.AddTail(sample);
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintSolidsResultLogReport(OXIDATION_MODE_SOLIDS, results, VOL_UNIT_UL, CONC_UNIT_PPM, user,
                                          instrument, error);
    });
    ExpectGolden("result_log_solids.bin", bytes);
    const std::string paper = Paper(bytes);
    EXPECT_NE(paper.find(" TOC      1200   37.26 64.20\n     %RSD  2.50  Pass\n"), std::string::npos)
        << paper;
    EXPECT_NE(paper.find("  TC      4000 N/A --\n     %RSD  1.00  Fail\n"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, RunLogRowsPrintTypeDateAndTimeInListOrder) {
    OwnedList<CTOCRunLogStruct> log;
    // Three types in a chosen order, with IDs and seconds rising, so the order on paper can be
    // compared with that of the list.
    const RunLogType types[] = {RUNLOG_ERROR, RUNLOG_INFO, RUNLOG_WARNING};
    for (int i = 0; i < 3; ++i) {
        auto* entry = new CTOCRunLogStruct();
        entry->nRunLogID = 10 + i;
        entry->typeRunLog = types[i];
        entry->tmTimeStamp = COleDateTime(2026, 1, 5, 14, 30, i);
        // The last text is long enough to wrap and ends in a marker that looks like the template's
        // own loop end. It must print as plain text; read as a marker, it would disturb the table.
        entry->strDescription =
            i == 2 ? u"A description long enough to wrap onto a second line\t#END-LOOP-LOG-TABLE"
                   : u"Run started";
        log.AddTail(entry);
    }
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintRunLogReport(OXIDATION_MODE_WET_CHEMISTRY, log, VOL_UNIT_UL, CONC_UNIT_PPB, user,
                                 instrument, error);
    });
    // The list is the test's own, so its entries are freed here, once the bytes are captured and
    // nothing needs them any more.
    owned_list::DeleteAll(log);
    ExpectGolden("run_log.bin", bytes);
    const std::string paper = Paper(bytes);
    // The 24-hour time 14:30:00 prints on a 12-hour clock as 02:30:00 PM.
    EXPECT_NE(paper.find("Entry 10  Error.\n Mon Jan 05, 2026 02:30:00 PM\n"), std::string::npos) << paper;
    EXPECT_LT(paper.find("Info."), paper.find("Warning"));
    EXPECT_NE(paper.find("#END-LOOP-LOG-TABLE"), std::string::npos) << paper;
}

TEST_F(MonitorReportsTest, InstrumentLogPrintsItsEntriesOrNoRows) {
    OwnedList<CTOCInstrumentLogStruct> log;
    auto* entry = new CTOCInstrumentLogStruct();
    entry->m_strUserID = u"service";
    // The comment contains what looks like a template field. It must reach the paper unchanged and
    // not be replaced by the user ID, "service".
    entry->m_strComment = u"Replaced the $$m_strUserID$$ pump seal";
    entry->dtDateTime = COleDateTime(2026, 2, 14, 8, 0, 0);
    log.AddTail(entry);
    const std::string bytes = Print([&](const CString& user, const CString& instrument, CString& error) {
        return PrintInstrumentLogReport(OXIDATION_MODE_COMBUSTION, log, VOL_UNIT_UL, CONC_UNIT_PPB, user,
                                        instrument, error);
    });
    ExpectGolden("instrument_log.bin", bytes);
    // The comment wraps after 37 characters, even inside a word, and the rest goes on the next
    // line behind the same one-space indent.
    EXPECT_NE(Paper(bytes).find(" Replaced the $$m_strUserID$$ pump sea\n l\n"), std::string::npos)
        << Paper(bytes);
    // Frees the entry and empties the list, which is then printed a second time as the case
    // without rows.
    owned_list::DeleteAll(log);
    const std::string empty =
        Paper(Print([&](const CString& user, const CString& instrument, CString& error) {
            return PrintInstrumentLogReport(OXIDATION_MODE_COMBUSTION, log, VOL_UNIT_UL, CONC_UNIT_PPB, user,
                                            instrument, error);
        }));
    // With no entries the title still prints and the call succeeds; only the rows, each with its
    // "User:" label, are gone.
    EXPECT_EQ(empty.find("User:"), std::string::npos) << empty;
    EXPECT_NE(empty.find("INSTRUMENT LOG\n"), std::string::npos) << empty;
}

} // namespace
} // namespace reports_test
