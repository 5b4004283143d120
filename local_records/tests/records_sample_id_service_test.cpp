/*
 * Drives the sample ID table service against a temporary flash store and compares return codes,
 * error texts, stored bytes and audit entries. The fixture's error string is overwritten from call
 * to call, so a test reads it right after the call it belongs to. Tables are filled through one
 * row helper, stored by an update and read back into a second, empty table. The display date and
 * time checks at the end stand apart from the service and work from tables of input and expected
 * text.
 */
#include "methods_test_support.h"

namespace methods_test {
namespace {

constexpr const char* kFile = "SampleID/SampleID.smp";

class SampleIDServiceTest : public MethodsTest {
protected:
    static CSampleIDService& SampleIDs() { return *CSampleIDService::GetInstance(); }

    // The list keeps the pointer, so the row has to be on the heap to outlive this call.
    static void AddRow(CTOCSampleID& table, LPCTSTR id) {
        auto* row = new CTOCSampleIDRow;
        row->strSmplID = id;
        table.lstRows.AddTail(row);
    }

    CString m_error;
};

TEST_F(SampleIDServiceTest, StoresAndReadsTheTable) {
    CTOCSampleID table;
    // Nothing is stored yet, which gives -15; a null table is a different failure, -2, with its
    // own text.
    EXPECT_EQ(-15, SampleIDs().GetCnfgSampleID(_T("op"), &table, m_error));
    EXPECT_EQ(settings_test::Text(6), m_error.ToUtf8());
    EXPECT_EQ(-2, SampleIDs().GetCnfgSampleID(_T("op"), nullptr, m_error));
    EXPECT_EQ("[E.01.0025] Empty Sample IDs data structure supplied.", m_error.ToUtf8());
    EXPECT_EQ(-2, SampleIDs().UpdateSampleID(_T("op"), nullptr, 1, _T(""), m_error));

    AddRow(table, _T("River"));
    AddRow(table, _T("Lake"));
    // The stored table goes into a second object, so the rows checked below can have come from
    // nowhere but the file.
    ASSERT_EQ(0, SampleIDs().UpdateSampleID(_T("op"), &table, 0, _T(""), m_error));
    CTOCSampleID loaded;
    ASSERT_EQ(0, SampleIDs().GetCnfgSampleID(_T("op"), &loaded, m_error));
    ASSERT_EQ(2, loaded.lstRows.GetCount());
    EXPECT_EQ(CString(_T("Lake")), loaded.lstRows.GetTail()->strSmplID);
    // Neither the null update at level 1 nor the stored update at level 0 left an audit entry.
    EXPECT_TRUE(AuditDescriptions().empty());

    // A one-byte file exists but holds no table, so the result is -17 and not the -15 of a missing
    // file.
    settings_test::SettingsTest::WriteFile(Host(Db(kFile)), {5});
    EXPECT_EQ(-17, SampleIDs().GetCnfgSampleID(_T("op"), &loaded, m_error));
    EXPECT_EQ(settings_test::Text(89), m_error.ToUtf8());
}

TEST_F(SampleIDServiceTest, AFailedStoreKeepsTheTable) {
    CTOCSampleID table;
    AddRow(table, _T("Kept"));
    ASSERT_EQ(0, SampleIDs().UpdateSampleID(_T("op"), &table, 0, _T(""), m_error));
    const auto before = ReadFile(Host(Db(kFile)));
    ThrowingOnStore<CTOCSampleID> throwing;
    // The table throws while it is being stored. Level 3 with a reason would be audited on
    // success, so the empty audit list below shows that a failed store is not recorded.
    EXPECT_EQ(-8, SampleIDs().UpdateSampleID(_T("op"), &throwing, 3, _T("no"), m_error));
    EXPECT_EQ(settings_test::Text(16), m_error.ToUtf8());
    EXPECT_EQ(before, ReadFile(Host(Db(kFile))));
    EXPECT_TRUE(AuditDescriptions().empty());
}

TEST_F(SampleIDServiceTest, AMissingFolderCannotBeOpened) {
    // With the folder gone the result is -21 for both directions, unlike the -15 given when just
    // the file is missing.
    std::filesystem::remove_all(Host(Db("SampleID")));
    CTOCSampleID table;
    EXPECT_EQ(-21, SampleIDs().GetCnfgSampleID(_T("op"), &table, m_error));
    EXPECT_EQ("[E.01.0071] Unable to Open file for Reading .", m_error.ToUtf8());
    EXPECT_EQ(-21, SampleIDs().UpdateSampleID(_T("op"), &table, 1, _T(""), m_error));
    EXPECT_EQ("[E.01.0071] Unable to Create file for Writing .", m_error.ToUtf8());
    // The refused update must not have brought the folder back.
    EXPECT_FALSE(std::filesystem::exists(Host(Db("SampleID"))));
}

TEST_F(SampleIDServiceTest, AuditEntryByLevel) {
    CTOCSampleID table;
    // Four updates give three entries: level 0 is silent, 1 and 5 give the plain line, and 3 adds
    // the reasons heading even though the reason is empty.
    for (const int level : {0, 1, 3, 5}) {
        ASSERT_EQ(0, SampleIDs().UpdateSampleID(_T("op"), &table, level, _T(""), m_error));
    }
    EXPECT_EQ((std::vector<std::string>{"Sample ID List Modified", "Sample ID List Modified\r\nReasons:\r\n",
                                        "Sample ID List Modified"}),
              AuditDescriptions());
}

TEST(DisplayDateTime, FormsAndRanges) {
    // There is no fixture here, so the test sets the text module itself before it formats
    // anything.
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
    // The year is padded with blanks to four places, so year 0 shows as three blanks and "0" after
    // the separating blank. A month outside 1 to 12, day 0 or 32, or a negative year gives an
    // empty text.
    const std::vector<std::pair<std::array<int, 3>, std::string>> dates = {
        {{2024, 1, 5}, "Jan 05, 2024"},
        {{2024, 12, 31}, "Dec 31, 2024"},
        {{0, 6, 1}, "Jun 01,    0"},
        {{2024, 13, 5}, ""},
        {{2024, 1, 0}, ""},
        {{2024, 0, 5}, ""},
        {{2024, 1, 32}, ""},
        {{-1, 1, 5}, ""},
    };
    for (const auto& [parts, expected] : dates) {
        EXPECT_EQ(expected, FormatDisplayDate(parts[0], parts[1], parts[2]).ToUtf8());
    }
    // Hour 0 shows as 12 AM, 12 stays 12 PM and 13 becomes 01 PM. Hour 24 and minute 60 give an
    // empty text, while 75 seconds are printed as given.
    const std::vector<std::pair<std::array<int, 3>, std::string>> times = {
        {{0, 5, 9}, "12:05:09 AM"},
        {{11, 59, 59}, "11:59:59 AM"},
        {{12, 0, 0}, "12:00:00 PM"},
        {{13, 0, 0}, "01:00:00 PM"},
        {{23, 1, 75}, "11:01:75 PM"},
        {{24, 0, 0}, ""},
        {{10, 60, 0}, ""},
        {{-1, 0, 0}, ""},
    };
    for (const auto& [parts, expected] : times) {
        EXPECT_EQ(expected, FormatDisplayTime(parts[0], parts[1], parts[2]).ToUtf8());
    }
}

} // namespace
} // namespace methods_test
