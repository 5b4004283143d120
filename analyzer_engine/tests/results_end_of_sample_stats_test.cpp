// One kind's statistics of a sample: means over the included replicates, the
// spread of the areas, the verdict by sample type, the re-run notice and TOC
// as the difference of TC and TIC.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analyzer_engine/tests/results_end_of_sample_support.h"
#include "local_records/records/audit_log_service.h"
#include "shared_types/records/result.h"

namespace {

using engine_test::EndOfSampleTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Details pile up in m_header over the calls of one test, and a later kind may draw on earlier
// ones, as TOC does on TC and TIC. A reference returned by Stats points into that list, so it must
// not be used after m_header.Cleanup().
class SampleStatsTest : public EndOfSampleTest {
protected:
    // The kind's detail of the current replicates, appended to m_header.
    const CTOCSmplResultsDetail& Stats(PrimaryAnalysisMode kind, int sampleType = SMPL_TYPE_SAMPLE) {
        Run(1);
        auto* detail = new CTOCSmplResultsDetail();
        detail->Initialize();
        // The calculation itself appends the detail to the header, which is why Stats neither adds
        // nor deletes it and then reads the tail.
        CTOCStateUtil::CalculateSampleStatsForKind(m_machine.get(), SM_FIRST, kind, sampleType, &m_header,
                                                   detail);
        return *m_header.lstDetails.GetTail();
    }

    // Independent reference: sample standard deviation by the two-pass formula.
    static double SampleSD(const std::vector<double>& values) {
        double mean = 0.0;
        for (double v : values) {
            mean += v / values.size();
        }
        double squares = 0.0;
        for (double v : values) {
            squares += (v - mean) * (v - mean);
        }
        // Dividing by n - 1 needs at least two values; a single one would give 0 / 0, which is
        // NaN.
        return std::sqrt(squares / (values.size() - 1));
    }

    CTOCSmplResultsHeader m_header;
};

TEST_F(SampleStatsTest, MeansAndSpreadCountIncludedReplicatesOnly) {
    struct Case {
        const char* name;
        std::vector<double> included;
        std::vector<double> excluded;
    };
    // In the last case the mean of 1000 and 1010 is 1005. Counting the excluded 1300 as well would
    // give 1103.33, far outside the tolerance.
    const Case cases[] = {
        {"three replicates", {1000.0, 1010.0, 990.0}, {}},
        {"two replicates", {1000.0, 1100.0}, {}},
        {"an outlier left out", {1000.0, 1010.0}, {1300.0}},
    };
    for (const Case& c : cases) {
        // Both must be emptied between cases: the replicates that feed the statistics and the
        // details that earlier cases left in the header.
        Details().Cleanup();
        m_header.Cleanup();
        for (double area : c.included) {
            // The concentration is set to a tenth of the area, so its mean can be checked from the
            // same reference as the area.
            AddReplicate(PRIMARY_TOC, area, area / 10.0);
        }
        for (double area : c.excluded) {
            AddReplicate(PRIMARY_TOC, area, area / 10.0, true);
        }
        const CTOCSmplResultsDetail& detail = Stats(PRIMARY_TOC);
        double mean = 0.0;
        for (double area : c.included) {
            mean += area / c.included.size();
        }
        const double sd = SampleSD(c.included);
        EXPECT_NEAR(mean, detail.dAvgArea, 1e-9) << c.name;
        EXPECT_NEAR(mean / 10.0, detail.dAvgConc, 1e-9) << c.name;
        EXPECT_NEAR(mean * 0.001, detail.dAvgMass, 1e-9) << c.name;
        EXPECT_NEAR(sd, detail.dStdDev, 1e-6) << c.name;
        EXPECT_NEAR(sd / mean * 100.0, detail.dRelStdDev, 1e-6) << c.name;
        EXPECT_EQ(PRIMARY_TOC, detail.pamMode) << c.name;
        EXPECT_EQ(NOTES_PASS, detail.snNotes) << c.name;
    }
    // The figures the lab checks by hand.
    EXPECT_NEAR(70.71, SampleSD({1000.0, 1100.0}), 0.005);
    EXPECT_NEAR(6.73, SampleSD({1000.0, 1100.0}) / 1050.0 * 100.0, 0.005);
    EXPECT_NEAR(10.0, SampleSD({1000.0, 1010.0, 990.0}), 1e-9);
}

// A replicate with a NaN or infinite area is left out of the mean instead of spoiling it: 1000,
// NaN and 1010 average to 1005. If nothing usable remains, the mean is 0.
TEST_F(SampleStatsTest, DegenerateReplicatesNeverReportANonFiniteFigure) {
    struct Case {
        const char* name;
        std::vector<double> areas;
        double mean;
    };
    const Case cases[] = {
        {"no replicate", {}, 0.0},
        {"one replicate", {1200.0}, 1200.0},
        {"zero areas", {0.0, 0.0, 0.0}, 0.0},
        {"a NaN area", {1000.0, kNaN, 1010.0}, 1005.0},
        {"an infinite area", {kInf, 1000.0}, 1000.0},
        {"only non-finite areas", {kNaN, -kInf}, 0.0},
    };
    for (const Case& c : cases) {
        Details().Cleanup();
        m_header.Cleanup();
        for (double area : c.areas) {
            AddReplicate(PRIMARY_TOC, area, 1.0);
        }
        const CTOCSmplResultsDetail& detail = Stats(PRIMARY_TOC);
        for (double figure : {detail.dAvgArea, detail.dAvgMass, detail.dAvgConc, detail.dStdDev,
                              detail.dRelStdDev, detail.dCarbon, detail.dPercentSOM}) {
            EXPECT_TRUE(std::isfinite(figure)) << c.name;
        }
        EXPECT_NEAR(c.mean, detail.dAvgArea, 1e-9) << c.name;
        // With one value the divisor n - 1 is 0, and with a mean of 0 the relative deviation has
        // no divisor. Both spreads are then reported as 0.
        if (c.areas.size() < 2 || c.mean == 0.0) {
            EXPECT_EQ(0.0, detail.dStdDev) << c.name;
            EXPECT_EQ(0.0, detail.dRelStdDev) << c.name;
        }
    }
}

TEST_F(SampleStatsTest, VerdictAndPercentFiguresFollowTheSampleType) {
    AddReplicate(PRIMARY_TIC, 800.0, 2.0)->dCarbon = 4.0;
    // State 3 turns the verdict to out of range for the same replicate that passes once the state
    // is back at 0.
    CTOCStateUtil::nAltMethodState.store(3);
    EXPECT_EQ(NOTES_RANGE, Stats(PRIMARY_TIC).snNotes) << "out of every calibration range";
    CTOCStateUtil::nAltMethodState.store(0);
    EXPECT_EQ(NOTES_PASS, Stats(PRIMARY_TIC).snNotes);
    EXPECT_DOUBLE_EQ(4.0, Stats(PRIMARY_TIC).dCarbon);
    EXPECT_EQ(NOTES_NONE, Stats(PRIMARY_TIC, SMPL_TYPE_REAGENT_BLANK).snNotes);
    // A check standard never reports percent carbon or SOM; a kind that is
    // not the primary one keeps the verdict the caller set.
    const CTOCSmplResultsDetail& check = Stats(PRIMARY_TIC, SMPL_TYPE_CHKSTD1 + 2);
    // The replicate does have a carbon figure of 4, so -1 comes from the sample type. It stays
    // distinct from a measured 0.
    EXPECT_EQ(-1.0, check.dCarbon);
    EXPECT_EQ(-1.0, check.dPercentSOM);
    // A newly built detail stands for what the caller passed in, since Stats sets no verdict of
    // its own.
    EXPECT_EQ(CTOCSmplResultsDetail().snNotes, check.snNotes);
    // Only the primary kind counts a pass/fail attempt, from the failure count.
    CTOCStateUtil::ms_nPassFailCount = 1;
    Stats(PRIMARY_TOC);
    EXPECT_EQ(2, CTOCStateUtil::ms_nPassFailAttempt);
    Stats(PRIMARY_TIC);
    EXPECT_EQ(2, CTOCStateUtil::ms_nPassFailAttempt);
}

TEST_F(SampleStatsTest, RerunNoticeListsEveryAreaAndIsAuditedUnderTheActiveUser) {
    // The audit trail in this mode for this test only.
    struct AuditTrail {
        // The member initializer runs before the constructor body, so it still sees the old mode.
        // As the destructor does the restoring, this also happens when an ASSERT leaves the test
        // early.
        TOCOxidationMode before = CTOCAuditLogService::m_stcOxidationMode;
        AuditTrail() { CTOCAuditLogService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY); }
        ~AuditTrail() {
            CTOCAuditLogService::Release();
            CTOCAuditLogService::m_stcOxidationMode = before;
            CCoreInterface::SetActiveUserID(CString());
        }
    } trail;
    // The audit trail's folder for this mode is made before anything is logged.
    std::filesystem::create_directories(Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/Maint"));
    CCoreInterface::SetActiveUserID(_T("anna"));
    // The notice cuts areas to whole counts, 1000.9 to 1000 and 1300.2 to 1300, and it lists the
    // excluded replicate too. The mean uses the full values of the included ones: (1000.9 +
    // 1010.0) / 2 = 1005.45.
    AddReplicate(PRIMARY_TOC, 1000.9);
    AddReplicate(PRIMARY_TOC, 1300.2, 0.0, true);
    AddReplicate(PRIMARY_TOC, 1010.0);
    m_row.nVialNum = 7;
    // This flag marks the sample as failed and due for a re-run, which is what brings out the
    // notice.
    CTOCStateUtil::ms_bPassFailRerun = 1;
    const CTOCSmplResultsDetail& detail = Stats(PRIMARY_TOC);
    EXPECT_NEAR(1005.45, detail.dAvgArea, 1e-9) << "the excluded replicate counts in no mean";
    EXPECT_TRUE(
        Logged("[N.03.0001] Pass/fail criteria required a re-run of vial# 7, sample 'River'.  Area counts "
               "for failed sample are  1000,1300,1010"));
    CTOCAuditLogService::AuditLogList entries;
    CString error;
    ASSERT_EQ(0, CTOCAuditLogService::GetInstance()->GetLogDetails(u"anna", 0, entries, error))
        << error.ToUtf8();
    ASSERT_FALSE(entries.IsEmpty());
    EXPECT_EQ(CString(_T("anna")), entries.GetTail()->m_strUserID);
    EXPECT_NE(-1, entries.GetTail()->m_strDescription.Find(_T("[N.03.0001]")));
    // The entries are released through the service's own call once the checks are done with them.
    CTOCAuditLogService::DeleteContent(entries);
}

TEST_F(SampleStatsTest, TOCOfTheDifferenceModesIsTCMinusTIC) {
    struct Case {
        double tc;
        double tic;
        double toc;
    };
    // A negative difference is reported as 0: 5 - 7 gives 0, not -2.
    for (const Case& c : {Case{5.0, 7.0, 0.0}, Case{7.0, 5.0, 2.0}, Case{5.0, 5.0, 0.0}}) {
        Details().Cleanup();
        m_header.Cleanup();
        m_row.anaMode = static_cast<AnalysisMode>(12);
        AddReplicate(PRIMARY_TC, 100.0, c.tc);
        AddReplicate(PRIMARY_TIC, 100.0, c.tic);
        // The 99 is a decoy: in this mode the TOC concentration must not come from the TOC
        // replicates.
        AddReplicate(PRIMARY_TOC, 100.0, 99.0);
        // TC and TIC have to be calculated first, because the difference is taken from their
        // details in m_header.
        Stats(PRIMARY_TC);
        Stats(PRIMARY_TIC);
        EXPECT_DOUBLE_EQ(c.toc, Stats(PRIMARY_TOC).dAvgConc) << c.tc << " - " << c.tic;
    }
    // Without TC and TIC details there is no difference to report.
    m_header.Cleanup();
    // The replicates of the last case are still there; only the header's details are gone. The
    // result is 0 and does not fall back to the replicate's 99.
    EXPECT_DOUBLE_EQ(0.0, Stats(PRIMARY_TOC).dAvgConc);
}

} // namespace
