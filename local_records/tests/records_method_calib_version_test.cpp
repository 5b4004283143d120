/*
 * Records calibrations for stored methods and checks the version numbers, the refusals, the queue
 * and the audit trail. A test creates a method, fills a Calibration with analyses, calls Record
 * and then loads the method again to compare the stored summary with the caller's copy. A minor
 * version needs an earlier major one and an up-to-date summary from the caller, which is why tests
 * copy the stored summaries into the next Calibration first.
 */
#include "methods_test_support.h"

namespace methods_test {
namespace {

// The settings in force at a calibration, and the caller's lists.
struct Calibration {
    CTOCCnfgCO2Detector co2;
    CTOCCnfgTNbModule tnb;
    CTOCCnfgPeakSettings peak;
    CTOCCnfgRWRBSettings rwrb;
    CTOCLinearizationInfo linearization;
    OwnedList<TOCMthCalibAnaStruct> analyses;
    OwnedList<TOCMthCalibSummary> summaries;
    COleDateTime time;
    CString error;

    // Frees the analyses added by the test and the summaries, whether the test added them or
    // Record did.
    ~Calibration() {
        owned_list::DeleteAll(analyses);
        owned_list::DeleteAll(summaries);
    }

    // Zero for minor records a major version, 1 a minor one. All settings records are passed, so
    // tests that leave some out call the service directly. The time and error members are filled
    // by the call.
    int Record(const CString& name, int minor, int auditLevel = 0, LPCTSTR reason = _T("")) {
        return CMethodService::GetInstance()->SetMethodCalibVer(
            _T("analyst"), name.GetString(), analyses, summaries, minor, auditLevel, reason, &co2, &tnb,
            &peak, &rwrb, &linearization, time, error);
    }
};

struct Numbers {
    // The order matters for the braces in the tests: {1, 2, 0, 0, 0, 1} is TIC 1, TOC 2 and major
    // version 1.
    int tic, toc, tc, poc, tnb, major;
    bool operator==(const Numbers&) const = default;
};

Numbers NumbersOf(const TOCMthCalibSummary& summary) {
    return {summary.nTICCalibCnt, summary.nTOCCalibCnt, summary.nTCCalibCnt,
            summary.nPOCCalibCnt, summary.nTNbCalibCnt, summary.nMajorVersion};
}

// Keeps the list's order, so a comparison checks the sequence of the analyses as well as their
// versions.
std::vector<std::pair<PrimaryAnalysisMode, int>> VersionsOf(const TOCMethodStruct& method) {
    std::vector<std::pair<PrimaryAnalysisMode, int>> versions;
    for (POSITION pos = method.lstCalibAna.GetHeadPosition(); pos != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(pos);
        versions.emplace_back(analysis->amaMode, analysis->nCalibVersion);
    }
    return versions;
}

class CalibVersionTest : public MethodsTest {
protected:
    // The device path, for calls that take one; HostFile names the same method file below the host
    // folder.
    CString MethodFile(const CString& name) const { return _T("\\Methods\\") + name + _T(".mth"); }
    std::string HostFile(const CString& name) const { return Db("Methods/" + name.ToUtf8() + ".mth"); }
};

TEST_F(CalibVersionTest, MajorAndMinorVersionsNumberTheCalibrations) {
    const CString name = CreateMethod(_T("Curve"));
    Calibration major;
    major.analyses.AddTail(Analysis(PRIMARY_TIC));
    major.analyses.AddTail(Analysis(PRIMARY_TOC));
    ASSERT_EQ(0, major.Record(name, 0)) << major.error.ToUtf8();
    TOCMethodStruct stored = Load(name);
    ASSERT_EQ(1, stored.lstCalibSummary.GetCount());
    const TOCMthCalibSummary& first = *stored.lstCalibSummary.GetHead();
    // Only the calibrated curves start at 1; the others stay at 0.
    EXPECT_EQ((Numbers{1, 1, 0, 0, 0, 1}), NumbersOf(first));
    EXPECT_EQ(CString(_T("Maj")), first.strReleaseType);
    EXPECT_EQ(major.time, first.oleDtsCalib);
    EXPECT_EQ((std::vector<std::pair<PrimaryAnalysisMode, int>>{{PRIMARY_TIC, 1}, {PRIMARY_TOC, 1}}),
              VersionsOf(stored));
    // The caller's list was empty and now holds the stored summary too.
    ASSERT_EQ(1, major.summaries.GetCount());
    EXPECT_EQ(NumbersOf(first), NumbersOf(*major.summaries.GetHead()));

    // A minor version of the TOC curve alone.
    Calibration minor;
    // The service compares the caller's summary with the stored one, so a minor version has to
    // start from a current copy.
    owned_list::AppendCopies(minor.summaries, stored.lstCalibSummary);
    minor.analyses.AddTail(Analysis(PRIMARY_TOC));
    ASSERT_EQ(0, minor.Record(name, 1)) << minor.error.ToUtf8();
    stored = Load(name);
    // TOC goes from 1 to 2, while TIC and the major number stay.
    EXPECT_EQ((Numbers{1, 2, 0, 0, 0, 1}), NumbersOf(*stored.lstCalibSummary.GetHead()));
    EXPECT_EQ(CString(_T("Min")), stored.lstCalibSummary.GetHead()->strReleaseType);
    // The stored analyses are replaced by those of this calibration, so the TIC analysis is gone
    // from the method itself.
    EXPECT_EQ((std::vector<std::pair<PrimaryAnalysisMode, int>>{{PRIMARY_TOC, 2}}), VersionsOf(stored));
    // The caller's summary is replaced, not joined by a second one.
    ASSERT_EQ(1, minor.summaries.GetCount());
    EXPECT_EQ((Numbers{1, 2, 0, 0, 0, 1}), NumbersOf(*minor.summaries.GetHead()));

    // The next major version raises both curves and the major number.
    Calibration next;
    next.analyses.AddTail(Analysis(PRIMARY_TIC));
    next.analyses.AddTail(Analysis(PRIMARY_TOC));
    ASSERT_EQ(0, next.Record(name, 0));
    stored = Load(name);
    // Each curve counts on from its own number: TIC 1 to 2, TOC 2 to 3, major 1 to 2.
    EXPECT_EQ((Numbers{2, 3, 0, 0, 0, 2}), NumbersOf(*stored.lstCalibSummary.GetHead()));

    TOCMethodStruct latest;
    CString error;
    ASSERT_EQ(0, CMethodService::GetInstance()->GetMethodLatestVer(name.GetString(), &latest, error));
    EXPECT_EQ((std::vector<std::pair<PrimaryAnalysisMode, int>>{{PRIMARY_TIC, 2}, {PRIMARY_TOC, 3}}),
              VersionsOf(latest));
}

TEST_F(CalibVersionTest, RefusedVersionsChangeNothing) {
    const CString name = CreateMethod(_T("Refused"));
    const auto before = ReadFile(Host(HostFile(name)));
    const auto text = [](UINT id) { return settings_test::Text(id); };

    Calibration minorFirst;
    minorFirst.analyses.AddTail(Analysis(PRIMARY_TOC));
    // There is no major version yet for a minor one to belong to.
    EXPECT_EQ(-3, minorFirst.Record(name, 1));
    EXPECT_EQ(text(134), minorFirst.error.ToUtf8());
    EXPECT_TRUE(minorFirst.summaries.IsEmpty());

    Calibration empty;
    // No analyses at all. The code -4 is shared by several refusals, so the text tells which one
    // it was.
    EXPECT_EQ(-4, empty.Record(name, 0));
    EXPECT_EQ(text(133), empty.error.ToUtf8());

    // A major version needs every settings record, a minor one the peak and RW/RB settings.
    Calibration noLinearization;
    noLinearization.analyses.AddTail(Analysis(PRIMARY_TOC));
    EXPECT_EQ(-4, CMethodService::GetInstance()->SetMethodCalibVer(
                      _T("op"), name.GetString(), noLinearization.analyses, noLinearization.summaries, 0, 0,
                      _T(""), &noLinearization.co2, &noLinearization.tnb, &noLinearization.peak,
                      &noLinearization.rwrb, nullptr, noLinearization.time, noLinearization.error));
    // A minor version may do without the detector, TNb and linearization records; it is the
    // missing peak settings that refuse it.
    EXPECT_EQ(-4, CMethodService::GetInstance()->SetMethodCalibVer(
                      _T("op"), name.GetString(), noLinearization.analyses, noLinearization.summaries, 1, 0,
                      _T(""), nullptr, nullptr, nullptr, &noLinearization.rwrb, nullptr, noLinearization.time,
                      noLinearization.error));

    // A caller holding an older version than the stored one.
    Calibration first;
    first.analyses.AddTail(Analysis(PRIMARY_TOC));
    ASSERT_EQ(0, first.Record(name, 0));
    const auto calibrated = ReadFile(Host(HostFile(name)));
    Calibration outdated;
    outdated.analyses.AddTail(Analysis(PRIMARY_TOC));
    auto* old = new TOCMthCalibSummary;
    // Any date other than that of the stored summary marks the caller's copy as outdated.
    old->oleDtsCalib = COleDateTime(2001, 1, 1, 0, 0, 0);
    outdated.summaries.AddTail(old);
    EXPECT_EQ(-4, outdated.Record(name, 1));
    EXPECT_EQ(text(135), outdated.error.ToUtf8());
    // The refusal leaves the caller's old summary as it was, so the caller can still see what it
    // held.
    EXPECT_EQ(COleDateTime(2001, 1, 1, 0, 0, 0), outdated.summaries.GetHead()->oleDtsCalib);
    EXPECT_EQ(calibrated, ReadFile(Host(HostFile(name))));
    // Shows that recording does change the file, which gives the equality above its meaning.
    EXPECT_NE(before, calibrated);
}

TEST_F(CalibVersionTest, AFailedStoreKeepsTheMethodTheCallersSummariesAndTheQueue) {
    const CString name = CreateMethod(_T("Locked"));
    // With sending enabled, a method queued before a failed store would leave a file in DTSBuffer.
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
    // The method can still be read, but writing it back fails with -20.
    SetReadOnly(MethodFile(name).GetString());
    const auto before = ReadFile(Host(HostFile(name)));
    Calibration calibration;
    calibration.analyses.AddTail(Analysis(PRIMARY_TOC));
    EXPECT_EQ(-20, calibration.Record(name, 0));
    EXPECT_TRUE(calibration.summaries.IsEmpty());
    EXPECT_EQ(before, ReadFile(Host(HostFile(name))));
    EXPECT_EQ(0u, FilesIn(Db("DTSBuffer")));
}

TEST_F(CalibVersionTest, TheMethodIsStoredBeforeItIsQueued) {
    const CString name = CreateMethod(_T("Queued"));
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
    Calibration queued;
    queued.analyses.AddTail(Analysis(PRIMARY_TOC));
    ASSERT_EQ(0, queued.Record(name, 0)) << queued.error.ToUtf8();
    EXPECT_EQ(1u, FilesIn(Db("DTSBuffer")));

    // A queue that cannot take the method: the failure is reported, the version is kept.
    std::filesystem::remove_all(Host(Db("DTSBuffer")));
    Calibration unqueued;
    // Brings the caller up to date after the first recording.
    owned_list::AppendCopies(unqueued.summaries, Load(name).lstCalibSummary);
    unqueued.analyses.AddTail(Analysis(PRIMARY_TOC));
    EXPECT_GT(0, unqueued.Record(name, 0));
    EXPECT_FALSE(unqueued.error.IsEmpty());
    // TOC and major both went from 1 to 2, in the file and in the caller's list, although the call
    // returned an error. Repeating the call would therefore record yet another version.
    EXPECT_EQ((Numbers{0, 2, 0, 0, 0, 2}), NumbersOf(*Load(name).lstCalibSummary.GetHead()));
    EXPECT_EQ((Numbers{0, 2, 0, 0, 0, 2}), NumbersOf(*unqueued.summaries.GetHead()));
}

TEST_F(CalibVersionTest, AMinorVersionAuditsExcludedAndIncludedReplicates) {
    const CString name = CreateMethod(_T("Audited"));
    Calibration major;
    // One inner list for each standard, one number for each replicate; 1 means excluded. A major
    // version writes no such audit entry, even at level 3.
    major.analyses.AddTail(Analysis(PRIMARY_TOC, {{0, 0, 0}, {0, 0}, {1, 0}}));
    ASSERT_EQ(0, major.Record(name, 0, 3, _T("major")));
    EXPECT_TRUE(AuditDescriptions().empty());

    Calibration minor;
    owned_list::AppendCopies(minor.summaries, Load(name).lstCalibSummary);
    // Against the major version, replicate 2 of standard 1 is newly excluded, standard 2 loses
    // both replicates and is reported as a whole, and standard 3 has its one excluded replicate
    // back.
    minor.analyses.AddTail(Analysis(PRIMARY_TOC, {{0, 1, 0}, {1, 1}, {0, 0}}));
    ASSERT_EQ(0, minor.Record(name, 1, 2));
    ASSERT_EQ(1u, AuditDescriptions().size());
    EXPECT_EQ("[N.01.0621] Method " + name.ToUtf8() +
                  " has changed\r\n\tReplication 2 of Standard 1 is Excluded\r\n\tStandard 2 is excluded"
                  "\r\n\tStandard 3 is included",
              AuditDescriptions()[0]);

    Calibration level3;
    owned_list::AppendCopies(level3.summaries, Load(name).lstCalibSummary);
    // Only standard 1 changes, from {0, 1, 0} to {0, 0, 0}; standards 2 and 3 are the same as
    // before and are not mentioned. Level 3 adds the reasons heading even when the reason is
    // empty.
    level3.analyses.AddTail(Analysis(PRIMARY_TOC, {{0, 0, 0}, {1, 1}, {0, 0}}));
    ASSERT_EQ(0, level3.Record(name, 1, 3));
    ASSERT_EQ(2u, AuditDescriptions().size());
    EXPECT_EQ("[N.01.0621] Method " + name.ToUtf8() +
                  " has changed\r\n\tStandard 1 is included\r\nReasons:\r\n",
              AuditDescriptions()[1]);

    Calibration level1;
    owned_list::AppendCopies(level1.summaries, Load(name).lstCalibSummary);
    level1.analyses.AddTail(Analysis(PRIMARY_TOC, {{1, 1, 1}}));
    ASSERT_EQ(0, level1.Record(name, 1, 1));
    // Still two: level 1 writes nothing, although all of standard 1 is now excluded.
    EXPECT_EQ(2u, AuditDescriptions().size());
}

TEST_F(CalibVersionTest, SetAndGetRunsTheStepsItIsAskedFor) {
    const CString name = CreateMethod(_T("Steps"));
    Calibration settings;
    TOCMethodStruct method = Load(name);
    method.lstCalibAna.AddTail(Analysis(PRIMARY_TOC));
    CString error;
    CMethodService& service = *CMethodService::GetInstance();
    // Runs one step on the same method object, so what a step puts into it is there for the next
    // one.
    const auto run = [&](int step) {
        return service.SetMethodCalibVerAndGet(_T("op"), name.GetString(), &method, 0, 0, _T(""),
                                               &settings.co2, &settings.tnb, &settings.peak, &settings.rwrb,
                                               &settings.linearization, step, error);
    };
    // Step 2 succeeds without storing the analysis.
    EXPECT_EQ(0, run(2));
    EXPECT_TRUE(Load(name).lstCalibAna.IsEmpty());
    // Step 0 stores the analysis but makes no version, so there is no summary yet.
    ASSERT_EQ(0, run(0));
    EXPECT_TRUE(Load(name).lstCalibSummary.IsEmpty());
    EXPECT_EQ(1, Load(name).lstCalibAna.GetCount());
    // Step 1 records the version and hands the summary back in the caller's method.
    ASSERT_EQ(0, run(1)) << error.ToUtf8();
    ASSERT_EQ(1, method.lstCalibSummary.GetCount());
    EXPECT_EQ((Numbers{0, 1, 0, 0, 0, 1}), NumbersOf(*method.lstCalibSummary.GetHead()));
    EXPECT_EQ(-2, service.SetMethodCalibVerAndGet(_T("op"), name.GetString(), nullptr, 0, 0, _T(""), nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, 1, error));

    TOCMethodStruct uncalibrated;
    const CString other = CreateMethod(_T("Uncalibrated"));
    // A method without a calibration has no latest version to give, and this is an error, not an
    // empty result.
    EXPECT_EQ(-2, service.GetMethodLatestVer(other.GetString(), &uncalibrated, error));
    EXPECT_EQ(settings_test::Text(2663), error.ToUtf8());
}

} // namespace
} // namespace methods_test
