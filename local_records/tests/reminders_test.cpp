// The recalibration and fresh-reagent reminders: ages in whole 24-hour
// periods, the checks over the stored methods and the reagent renewal.
#include "local_records/settings/reminders_service.h"
#include "methods_test_support.h"
#include "shared_types/records/calibration.h"

namespace methods_test {
namespace {

// Tests the age arithmetic of the reminders directly against a fixed clock, then the reminders
// service against records stored on disk. The fixture creates the settings folder but no page
// file, so a test has to call StoreReminders before a check can do more than fail with -15.
// Calibration checks also read the method files written by StoreMethod, while reagent checks
// depend on the renewal date in the page record. The checks return 0 when nothing is due, 1 when
// something is overdue and a negative code on failure.
constexpr LPCTSTR kUser = _T("operator");
constexpr double kSecond = 1.0 / (24 * 60 * 60);

struct AgeCase {
    ReminderFrequency frequency;
    double secondsOld;
    bool overdue;
};

TEST(ReminderAgeTest, CountsWholeDaysToTheNearestSecond) {
    const COleDateTime now(2024, 3, 31, 15, 0, 0);
    // The rows sit on both sides of each limit. The cast values 4 and -1 must not come due even at
    // 400 days.
    const AgeCase cases[] = {
        {REMIND_EVERY_DAY, 86400, true},
        {REMIND_EVERY_DAY, 86399.6, true}, // within half a second
        {REMIND_EVERY_DAY, 86399.0, false},
        {REMIND_EVERY_DAY, 0, false},
        {REMIND_EVERY_WEEK, 7 * 86400 - 1, false},
        {REMIND_EVERY_WEEK, 7 * 86400, true},
        {REMIND_EVERY_2_WEEKS, 14 * 86400 - 1, false},
        {REMIND_EVERY_2_WEEKS, 14 * 86400, true},
        // A month is 30 days, however long March is.
        {REMIND_EVERY_MONTH, 30 * 86400 - 1, false},
        {REMIND_EVERY_MONTH, 30 * 86400, true},
        {REMIND_EVERY_DAY, -86400 * 3, false}, // a date in the future
        {static_cast<ReminderFrequency>(4), 400 * 86400, false},
        {static_cast<ReminderFrequency>(-1), 400 * 86400, false},
    };
    for (const AgeCase& c : cases) {
        // The product is not exact in binary, so a date meant to be 86400 s old can fall a hair
        // short of a day. Counting to the nearest second absorbs that.
        const COleDateTime date(now.m_dt - c.secondsOld * kSecond);
        EXPECT_EQ(c.overdue, reminders::IsOverdue(c.frequency, now, date))
            << "frequency " << c.frequency << ", " << c.secondsOld << " s old";
    }
    EXPECT_EQ(1, reminders::AgeInDays(now, COleDateTime(now.m_dt - 86399.6 * kSecond)));
    // The date lies 172800.8 s ahead, which rounds to 172801 s. Dropping the fraction towards zero
    // gives -2, where rounding down would give -3.
    EXPECT_EQ(-2, reminders::AgeInDays(now, COleDateTime(now.m_dt + 2 * 86400.4 * kSecond)));

    // The copy differs from now in its status alone, so the age must be refused because of the
    // status and not the value.
    COleDateTime invalid = now;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(reminders::AgeInDays(now, invalid).has_value());
    EXPECT_FALSE(reminders::IsOverdue(REMIND_EVERY_DAY, now, invalid));
}

class RemindersTest : public MethodsTest {
protected:
    void SetUp() override {
        MethodsTest::SetUp();
        MakeFolder(Db("UnNamedConfig"));
        CCnfgRemindersService::SetOxidationMode(kMode);
    }

    static CCnfgRemindersService& Service() { return *CCnfgRemindersService::GetInstance(); }

    static void StoreReminders(BOOL calibration, ReminderFrequency calibrationEvery, BOOL reagent,
                               ReminderFrequency reagentEvery, const COleDateTime& renewed) {
        CTOCCnfgReminders record;
        record.bRecalibrationReminder = calibration;
        record.recalibrationFrequency = calibrationEvery;
        record.bFreshReagentReminder = reagent;
        record.reagentFrequency = reagentEvery;
        record.oleLastReagentRenewal = renewed;
        CString error;
        // A fatal assertion returns from this helper only; the calling test goes on.
        ASSERT_EQ(0, Service().UpdateCnfgReminders(kUser, &record, error)) << error.ToUtf8();
    }

    static CTOCCnfgReminders LoadReminders() {
        CTOCCnfgReminders record;
        CString error;
        EXPECT_EQ(0, Service().GetCnfgReminders(kUser, &record, error)) << error.ToUtf8();
        return record;
    }

    // Fractions and negative values work too: DaysAgo(-20) is 20 days ahead. The clock is read on
    // each call, so a stored date is slightly older than asked by the time the service checks it.
    static COleDateTime DaysAgo(double days) {
        return COleDateTime(COleDateTime::GetCurrentTime().m_dt - days);
    }

    // Stores a method file whose summaries carry the given dates, in list order.
    static void StoreMethod(LPCTSTR name, AnalysisMode mode, const std::vector<COleDateTime>& calibrated) {
        TOCMethodStruct method;
        method.strName = name;
        method.amActive = mode;
        for (const COleDateTime& date : calibrated) {
            auto* summary = new TOCMthCalibSummary;
            summary->oleDtsCalib = date;
            method.lstCalibSummary.AddTail(summary);
        }
        StoreRecord(CString(_T("\\Methods\\")) + name + _T(".mth"), method);
    }

    static std::string Line(const char* method, const char* mode) {
        CString line;
        line.Format(TOCGenUtil::LoadStringW(130).GetString(), CString(method), CString(mode));
        return line.ToUtf8();
    }

    // Gives the names in the service's own listing order, so that the expected text does not
    // depend on how the folder happens to be listed.
    static std::vector<std::string> ListedNames() {
        CArray<CString> names;
        CString error;
        EXPECT_EQ(0, Methods().FindAllMethodKey(names, error));
        std::vector<std::string> listed;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            listed.push_back(names[i].ToUtf8());
        }
        return listed;
    }
};

TEST_F(RemindersTest, MissingPageFileFailsEveryOperationAndCreatesNoFile) {
    CString messages(_T("stale"));
    EXPECT_EQ(-15, Service().CheckIfCalibOutdated(kUser, messages));
    EXPECT_TRUE(messages.IsEmpty());
    messages = _T("stale");
    EXPECT_EQ(-15, Service().CheckIfRgntOutdated(kUser, messages));
    EXPECT_TRUE(messages.IsEmpty());
    // The checks empty their message before failing, but the two renewals leave the caller's text
    // as it was.
    CString error(_T("untouched"));
    EXPECT_EQ(-15, Service().UpdateRgnt(kUser, error));
    EXPECT_EQ(-15, Service().UpdateLastRgntDate(DaysAgo(1), kUser, error));
    EXPECT_EQ("untouched", error.ToUtf8());
    EXPECT_FALSE(std::filesystem::exists(HostOf(Service().GetRecordFilePath())));
}

// With a limit of 7 days, Alpha is due because its last summary is 8 days old, while Recent ends
// on 6.9 days, which counts as 6. Never has no summary and is not reported.
TEST_F(RemindersTest, CalibrationCheckReportsEachOverdueMethodOnce) {
    StoreReminders(TRUE, REMIND_EVERY_WEEK, FALSE, REMIND_EVERY_DAY, DaysAgo(0));
    // The last summary in list order counts, even when an earlier one is newer.
    StoreMethod(_T("Alpha"), AM_TIC_TOC, {DaysAgo(1), DaysAgo(8)});
    // Mode 27 has no name, so Beta's line is expected with an empty mode text.
    StoreMethod(_T("Beta"), static_cast<AnalysisMode>(27), {DaysAgo(30)});
    StoreMethod(_T("Never"), AM_TIC_TOC, {});
    StoreMethod(_T("Recent"), AM_TIC_TOC, {DaysAgo(8), DaysAgo(6.9)});
    // Three bytes do not make a readable method; the check must pass over the file and still
    // return 1.
    WriteFile(Host(Db("Methods/Broken.mth")), settings_test::Bytes{1, 2, 3});

    CString messages;
    EXPECT_EQ(1, Service().CheckIfCalibOutdated(kUser, messages));
    std::string expected;
    for (const std::string& name : ListedNames()) {
        if (name == "Alpha") {
            expected += Line("Alpha", "TIC/TOC");
        } else if (name == "Beta") {
            expected += Line("Beta", "");
        }
    }
    EXPECT_EQ(expected, messages.ToUtf8());
    // The expected text comes from the same string table as the message, so this pins the wording
    // and proves that Alpha was listed at all.
    EXPECT_NE(std::string::npos, expected.find("'Alpha' analysis mode = 'TIC/TOC'\r\n"));
}

TEST_F(RemindersTest, CalibrationCheckIsQuietWhenOffOrNothingIsDue) {
    StoreMethod(_T("Old"), AM_TIC_TOC, {DaysAgo(365)});
    StoreReminders(FALSE, REMIND_EVERY_DAY, FALSE, REMIND_EVERY_DAY, DaysAgo(0));
    CString messages(_T("stale"));
    EXPECT_EQ(0, Service().CheckIfCalibOutdated(kUser, messages));
    EXPECT_TRUE(messages.IsEmpty());

    StoreReminders(TRUE, static_cast<ReminderFrequency>(4), FALSE, REMIND_EVERY_DAY, DaysAgo(0));
    EXPECT_EQ(0, Service().CheckIfCalibOutdated(kUser, messages));
    EXPECT_TRUE(messages.IsEmpty());
}

TEST_F(RemindersTest, CalibrationCheckWithoutMethodsPassesTheListingFailureOn) {
    StoreReminders(TRUE, REMIND_EVERY_DAY, FALSE, REMIND_EVERY_DAY, DaysAgo(0));
    CString messages;
    EXPECT_EQ(-13, Service().CheckIfCalibOutdated(kUser, messages));
    CArray<CString> names;
    CString listing;
    Methods().FindAllMethodKey(names, listing);
    EXPECT_EQ(listing.ToUtf8(), messages.ToUtf8());
    EXPECT_FALSE(messages.IsEmpty());
}

TEST_F(RemindersTest, ReagentCheckAndRenewal) {
    StoreReminders(TRUE, REMIND_EVERY_WEEK, TRUE, REMIND_EVERY_2_WEEKS, DaysAgo(15));
    CString messages;
    EXPECT_EQ(1, Service().CheckIfRgntOutdated(kUser, messages));
    EXPECT_EQ("[W.01.0080] Reagent is outdated", messages.ToUtf8());

    CString error;
    ASSERT_EQ(0, Service().UpdateRgnt(kUser, error));
    EXPECT_EQ(0, Service().CheckIfRgntOutdated(kUser, messages));
    EXPECT_TRUE(messages.IsEmpty());
    // Only the renewal date changed.
    const CTOCCnfgReminders renewed = LoadReminders();
    EXPECT_EQ(TRUE, renewed.bRecalibrationReminder);
    EXPECT_EQ(REMIND_EVERY_WEEK, renewed.recalibrationFrequency);
    EXPECT_EQ(REMIND_EVERY_2_WEEKS, renewed.reagentFrequency);
    EXPECT_EQ(0, reminders::AgeInDays(COleDateTime::GetCurrentTime(), renewed.oleLastReagentRenewal));

    // A date in the future (the clock set back) is never overdue.
    ASSERT_EQ(0, Service().UpdateLastRgntDate(DaysAgo(-20), kUser, error));
    EXPECT_EQ(0, Service().CheckIfRgntOutdated(kUser, messages));
    // The extra 0.01 day puts the date about 14 minutes past the two-week limit.
    ASSERT_EQ(0, Service().UpdateLastRgntDate(DaysAgo(14.01), kUser, error));
    EXPECT_EQ(1, Service().CheckIfRgntOutdated(kUser, messages));

    StoreReminders(TRUE, REMIND_EVERY_WEEK, FALSE, REMIND_EVERY_DAY, DaysAgo(100));
    // The previous check reported an overdue reagent, so the empty text below shows that a
    // switched-off reminder clears the message, even with a renewal 100 days old.
    EXPECT_EQ(0, Service().CheckIfRgntOutdated(kUser, messages));
    EXPECT_TRUE(messages.IsEmpty());
}

TEST_F(RemindersTest, CorruptedPageFileIsReportedAndNotRewritten) {
    const auto path = HostOf(Service().GetRecordFilePath());
    WriteFile(path, settings_test::Bytes{9});
    CString messages;
    EXPECT_EQ(-12, Service().CheckIfRgntOutdated(kUser, messages));
    EXPECT_EQ(settings_test::Text(89), messages.ToUtf8());
    CString error;
    // Renewal changes one field of the stored record, so an unreadable file stops it with the same
    // code, and the single byte must survive.
    EXPECT_EQ(-12, Service().UpdateRgnt(kUser, error));
    EXPECT_EQ(settings_test::Bytes{9}, ReadFile(path));
}

} // namespace
} // namespace methods_test
