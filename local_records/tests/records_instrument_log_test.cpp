/*
 * Writes entries through the instrument log service and reads them back by type and date range,
 * comparing only the comment texts. Add and Comments wrap the service's AddLog and GetLog, and the
 * maxima that cut the logs come from a separate settings service. The expected texts run from the
 * newest entry to the oldest, because that is the order in which GetLog fills the list.
 */
#include "records_test_support.h"

namespace records_test {
namespace {

using InstrumentLogList = CTOCInstrumentLogService::InstrumentLogList;

class InstrumentLogTest : public RecordsTest {
protected:
    CTOCInstrumentLogService& Service() { return *CTOCInstrumentLogService::GetInstance(); }

    int Add(InstLogType type, const COleDateTime& time, const char* comment = "note") {
        CTOCInstrumentLogStruct entry;
        entry.eLogType = type;
        entry.dtDateTime = time;
        entry.m_strComment = comment;
        CString error;
        return Service().AddLog(_T("op"), entry, error);
    }

    // Copies the texts out before OwnedEntries goes out of scope. The result and error are
    // optional, so a caller that passes neither sees only an empty vector when GetLog fails.
    std::vector<std::string> Comments(InstLogType type, COleDateTime first, COleDateTime last,
                                      int* result = nullptr, CString* error = nullptr) {
        OwnedEntries<InstrumentLogList> entries;
        CString text;
        const int got =
            Service().GetLog(_T("op"), type, entries.list, first, last, error != nullptr ? *error : text);
        if (result != nullptr) {
            *result = got;
        }
        std::vector<std::string> comments;
        for (POSITION position = entries.list.GetHeadPosition(); position != nullptr;) {
            comments.push_back(entries.list.GetNext(position)->m_strComment.ToUtf8());
        }
        return comments;
    }

    static COleDateTime Day(int day, int hour = 0, int minute = 0) {
        return COleDateTime(2024, 3, day, hour, minute, 0);
    }

    // Counts down to match the log's order: Numbered(6, 4) gives "6", "5", "4".
    static std::vector<std::string> Numbered(int first, int last) {
        std::vector<std::string> texts;
        for (int n = first; n >= last; --n) {
            texts.push_back(std::to_string(n));
        }
        return texts;
    }

    // ASSERT_EQ returns from this helper alone, so a failed update is reported but the calling
    // test runs on.
    void SetMaxima(int maintenance, int operatorLog, int service) {
        CTOCInstrumentLogSetting setting;
        setting.nMaxMaintenanceLogCount = maintenance;
        setting.nMaxOperatorLogCount = operatorLog;
        setting.nMaxServiceLogCount = service;
        CString error;
        ASSERT_EQ(0, CTOCInstrumentLogSettingService::GetInstance()->UpdateInstrumentLogSetting(
                         _T(""), &setting, error));
    }
};

TEST_F(InstrumentLogTest, NewestFirstAndCutToTheMaximum) {
    for (int n = 1; n <= 51; ++n) {
        ASSERT_EQ(0, Add(INST_LOG_OPERATOR, Day(5), std::to_string(n).c_str()));
    }
    // 50 by default: the 51st pushed the first out.
    EXPECT_EQ(Numbered(51, 2), Comments(INST_LOG_OPERATOR, Day(1), Day(31)));
}

TEST_F(InstrumentLogTest, ALowerMaximumTrimsTheLogWithTheNextEntry) {
    for (int n = 1; n <= 5; ++n) {
        ASSERT_EQ(0, Add(INST_LOG_MAINTENANCE, Day(5), std::to_string(n).c_str()));
    }
    SetMaxima(3, 50, 50);
    // The five entries stay until this call; it makes six and cuts them to the newest three, 6, 5
    // and 4.
    ASSERT_EQ(0, Add(INST_LOG_MAINTENANCE, Day(5), "6"));
    EXPECT_EQ(Numbered(6, 4), Comments(INST_LOG_MAINTENANCE, Day(1), Day(31)));
}

TEST_F(InstrumentLogTest, EachTypeHasItsOwnFile) {
    ASSERT_EQ(0, Add(INST_LOG_SERVICE, Day(5), "service"));
    EXPECT_TRUE(std::filesystem::exists(Host(Db("InstrumentLog/InstrumentLogSrv.log"))));
    int result = 0;
    EXPECT_TRUE(Comments(INST_LOG_MAINTENANCE, Day(1), Day(31), &result).empty());
    // A type whose file does not exist yet reports -15, not an empty success.
    EXPECT_EQ(-15, result);
    EXPECT_TRUE(Comments(INST_LOG_OPERATOR, Day(1), Day(31)).empty());
    EXPECT_EQ((std::vector<std::string>{"service"}), Comments(INST_LOG_SERVICE, Day(1), Day(31)));
    // EXPECT_GT(0, x) demands a negative result: an unknown type is refused.
    EXPECT_GT(0, Add(static_cast<InstLogType>(5), Day(5)));
}

TEST_F(InstrumentLogTest, DateRangeTakesWholeDays) {
    // Entries one minute before midnight and one minute after it sit just outside the range of
    // days 10 to 11.
    ASSERT_EQ(0, Add(INST_LOG_OPERATOR, Day(9, 23, 59), "before"));
    ASSERT_EQ(0, Add(INST_LOG_OPERATOR, Day(10, 8), "first day, early"));
    ASSERT_EQ(0, Add(INST_LOG_OPERATOR, Day(11, 18), "last day, late"));
    ASSERT_EQ(0, Add(INST_LOG_OPERATOR, Day(12, 0, 1), "after"));
    // The first bound's time of day is later than the entry of that day.
    EXPECT_EQ((std::vector<std::string>{"last day, late", "first day, early"}),
              Comments(INST_LOG_OPERATOR, Day(10, 14), Day(11)));
    EXPECT_EQ((std::vector<std::string>{"first day, early"}), Comments(INST_LOG_OPERATOR, Day(10), Day(10)));

    int result = 0;
    CString error;
    // A range whose first day is after its last is refused with -1.
    EXPECT_TRUE(Comments(INST_LOG_OPERATOR, Day(10), Day(9), &result, &error).empty());
    EXPECT_EQ(-1, result);
    CString expected;
    // Text 464 is the format and text 462 its first argument; the dates carry no leading zeros.
    expected.Format(TOCGenUtil::LoadStringW(464), TOCGenUtil::LoadStringW(462), _T("3/10/2024"),
                    _T("3/9/2024"));
    EXPECT_EQ(expected, error);
}

TEST_F(InstrumentLogTest, MissingFileAndFolder) {
    CString error;
    int result = 0;
    Comments(INST_LOG_OPERATOR, Day(1), Day(2), &result, &error);
    EXPECT_EQ(-15, result);
    EXPECT_EQ(settings_test::Text(132), error.ToUtf8());

    // Clearing a log that has no file fails and names the file; once an entry has created it, the
    // same call succeeds.
    EXPECT_EQ(-1, Service().ClearData(INST_LOG_OPERATOR, error));
    EXPECT_NE(-1, error.Find(_T("InstrumentLogOpr.log")));
    ASSERT_EQ(0, Add(INST_LOG_OPERATOR, Day(3)));
    EXPECT_EQ(0, Service().ClearData(INST_LOG_OPERATOR, error));

    // A missing folder gives -19 for adding and clearing alike, and neither call creates it again.
    std::filesystem::remove_all(Host(Db("InstrumentLog")));
    EXPECT_EQ(-19, Add(INST_LOG_OPERATOR, Day(3)));
    EXPECT_EQ(-19, Service().ClearData(INST_LOG_OPERATOR, error));
    EXPECT_FALSE(std::filesystem::exists(Host(Db("InstrumentLog"))));
}

TEST_F(InstrumentLogTest, ModeGate) {
    // The existing instance is released first, so that GetInstance has to decide by the new mode.
    CTOCInstrumentLogService::Release();
    CTOCInstrumentLogService::SetOxidationMode(OXIDATION_MODE_NONE);
    EXPECT_EQ(nullptr, CTOCInstrumentLogService::GetInstance());
    // A value cast in from outside the named modes still yields an instance; OXIDATION_MODE_NONE
    // does not.
    CTOCInstrumentLogService::SetOxidationMode(static_cast<TOCOxidationMode>(7));
    EXPECT_NE(nullptr, CTOCInstrumentLogService::GetInstance());
}

} // namespace
} // namespace records_test
