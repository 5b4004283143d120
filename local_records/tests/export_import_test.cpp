// The LIMS import: the line parser and its refusals, the device-folder and
// share listings and reads, refused names, the disabled import, and the
// share password kept sealed in the page file.
#include "export_test_support.h"
#include "local_records/export/lims_import_parser.h"
#include "local_records/export/lims_import_service.h"
#include "local_records/settings/device_secret.h"
#include "local_records/share/smb_share.h"
#include "local_records/testing/smb_server.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace export_test;

// Plain strings copied out of the parser's rows, so that cases compare with one equality check and
// the rows can be freed at once.
struct Parsed {
    int result;
    std::vector<std::vector<std::string>>
        rows; // id, reps, method, alt1, alt2, type, customer, priority, comment, mass in grams
    std::string error;
};

// Runs the parser on bytes in memory under the fixed name List.imp, which the refusal texts are
// expected to repeat.
Parsed Parse(const std::string& bytes) {
    OwnedList<CTOCSequenceRow> rows;
    CString error;
    // The order inside the braces matters: initialisers in a braced list run from left to right,
    // so ParseFile has filled the error before it is converted.
    Parsed parsed{lims_import::ParseFile(bytes, _T("List.imp"), rows, error), {}, error.ToUtf8()};
    for (POSITION p = rows.GetHeadPosition(); p != nullptr;) {
        const CTOCSequenceRow* row = rows.GetNext(p);
        parsed.rows.push_back({row->strSmplID.ToUtf8(), std::to_string(row->usReps),
                               row->strPrimaryMthNm.ToUtf8(), row->strAltMthNm1.ToUtf8(),
                               row->strAltMthNm2.ToUtf8(), std::to_string(row->smplType),
                               row->strCustID.ToUtf8(), std::to_string(row->nSmplPriority),
                               row->strComments.ToUtf8(), std::to_string(row->dSampleMass)});
    }
    // The list holds pointers, so the rows are deleted here, after their values have been copied.
    owned_list::DeleteAll(rows);
    return parsed;
}

// The parser needs no settings or folders, only the text module from which its messages are built.
class LimsImportParser : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text")); }
};

TEST_F(LimsImportParser, Lines) {
    // Fields that a line leaves out must keep the values of a fresh row. Taking them from the type
    // itself keeps the cases right when a default changes.
    const CTOCSequenceRow defaults;
    const std::string reps = std::to_string(defaults.usReps);
    const std::string type = std::to_string(defaults.smplType);
    const std::string priority = std::to_string(defaults.nSmplPriority);
    const std::string none = std::to_string(defaults.dSampleMass);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::vector<std::string>> rows;
    };
    // The mass is the tenth field, in milligrams, and is kept in grams: 12.5 becomes 0.012500 and
    // 250 becomes 0.250000. Bytes that are not valid UTF-8 are read as Windows-1252, so E9 becomes
    // é and 80 becomes the euro sign. A file of blank lines alone is accepted with no rows, unlike
    // a file without any bytes.
    const Case cases[] = {
        {"all nine, an eleventh ignored",
         "S1,2,M1,A1,A2,5,C1,0,X,,extra\n",
         {{"S1", "2", "M1", "A1", "A2", "5", "C1", "0", "X", none}}},
        {"a mass in milligrams",
         "S1,2,M1,,,0,,1,, 12.5 \n",
         {{"S1", "2", "M1", "", "", "0", "", "1", "", "0.012500"}}},
        {"a whole mass",
         "S1,2,M1,,,0,,1,X,250\n",
         {{"S1", "2", "M1", "", "", "0", "", "1", "X", "0.250000"}}},
        {"an empty or blank mass is none",
         "S1,2,M1,,,0,,1,X,\nS2,2,M1,,,0,,1,X,  \n",
         {{"S1", "2", "M1", "", "", "0", "", "1", "X", none},
          {"S2", "2", "M1", "", "", "0", "", "1", "X", none}}},
        {"empty fields keep their place",
         "S1,,M1,,,2,C1\r\n",
         {{"S1", reps, "M1", "", "", "2", "C1", priority, "", none}}},
        {"quotes",
         "\"A,\"\"B\"\"\",3,\"M 1\"\n",
         {{"A,\"B\"", "3", "M 1", "", "", type, "", priority, "", none}}},
        {"blank lines skipped", "\n\r\n  \nS1\n\n", {{"S1", reps, "", "", "", type, "", priority, "", none}}},
        {"no line end at the end", "S1,1", {{"S1", "1", "", "", "", type, "", priority, "", none}}},
        {"empty first field gives no row",
         ",2,M1\nS2\n",
         {{"S2", reps, "", "", "", type, "", priority, "", none}}},
        {"UTF-8", "Caf\xC3\xA9,1\n", {{"Caf\xC3\xA9", "1", "", "", "", type, "", priority, "", none}}},
        {"Windows-1252",
         "Caf\xE9 \x80,1\n",
         {{"Caf\xC3\xA9 \xE2\x82\xAC", "1", "", "", "", type, "", priority, "", none}}},
        {"byte-order mark", "\xEF\xBB\xBFS1\n", {{"S1", reps, "", "", "", type, "", priority, "", none}}},
        {"only blank lines", "\r\n \n\t\n", {}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.bytes);
        EXPECT_EQ(0, parsed.result) << c.what << ": " << parsed.error;
        EXPECT_EQ(c.rows, parsed.rows) << c.what;
    }
}

TEST_F(LimsImportParser, RefusalsNameTheFileAndLine) {
    struct Case {
        std::string bytes;
        std::string reason;
    };
    const std::string good = "S0,1,M1\n";
    // The numeric cases sit at the edges: 200 characters against a limit of 199, and 0 and 16
    // replicates around the range 1 to 15. The mass 1e400 is well formed but too large for a
    // double, and 1.2.3 starts like a number but does not end as one.
    const Case cases[] = {
        {good + std::string(200, 'x') + "\n", "line 2: the line is longer than 199 characters"},
        {good + "S1,0\n", "line 2: the number of replicates must be 1 to 15"},
        {good + "S1,16\n", "line 2: the number of replicates must be 1 to 15"},
        {good + "S1,x\n", "line 2: the number of replicates must be 1 to 15"},
        {good + "S1,1,M1,,,17\n", "line 2: the sample type is not one a sequence can hold"},
        {good + "S1,1,M1,,,99\n", "line 2: the sample type is not one a sequence can hold"},
        {good + "S1,1,M1,,,0,C,2\n", "line 2: the priority must be 0 or 1"},
        {good + "S1,1,..\\x\n", "line 2: a method name holds characters"},
        {good + "S1,1,M1,a/b\n", "line 2: a method name holds characters"},
        {good + "\"S1,1\n", "line 2: a quote is not closed"},
        {good + "S1,1,M1,,,0,,1,X,heavy\n", "line 2: the sample mass must be a number of milligrams"},
        {good + "S1,1,M1,,,0,,1,X,-5\n", "line 2: the sample mass must be a number of milligrams"},
        {good + "S1,1,M1,,,0,,1,X,1e400\n", "line 2: the sample mass must be a number of milligrams"},
        {good + "S1,1,M1,,,0,,1,X,1.2.3\n", "line 2: the sample mass must be a number of milligrams"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.bytes);
        EXPECT_EQ(lims_import::kRefused, parsed.result) << c.bytes;
        EXPECT_TRUE(parsed.rows.empty()) << c.bytes;
        EXPECT_THAT(parsed.error, ::testing::HasSubstr("List.imp, " + c.reason)) << c.bytes;
    }
    // A byte-order mark by itself counts as no content, so both inputs give kEmptyFile and not the
    // success that blank lines give.
    for (const std::string empty : {"", "\xEF\xBB\xBF"}) {
        const Parsed parsed = Parse(empty);
        EXPECT_EQ(lims_import::kEmptyFile, parsed.result) << empty.size();
        EXPECT_EQ(parsed.error, "[E.01.1426] The LIMS import file List.imp does not contain any information.");
    }
    // One byte above the limit. The text is also a single line far beyond 199 characters, so the
    // message about the size shows that the size is checked before the lines.
    std::string large(lims_import::kMaxFileBytes + 1, 'x');
    const Parsed parsed = Parse(large);
    EXPECT_EQ(lims_import::kRefused, parsed.result);
    EXPECT_THAT(parsed.error, ::testing::HasSubstr("List.imp is larger than 1 MiB"));
}

// Works on a device folder under the test root. Tests store a settings page with SetImport and
// then call the service through List and Read, which turn its output into plain strings.
class ImportTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        CTOCLIMSImportService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        MakeFolder("Hard Disk/LIMS");
        m_folder = Host("Hard Disk/LIMS");
    }

    // The share port lives in the registry, outside the service, so it is removed here to keep one
    // test's port from reaching the next. When the key cannot be opened there is nothing to
    // remove.
    void TearDown() override {
        CTOCLIMSImportService::Release();
        platform::RegistryKey hosting;
        if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, platform::kHostingSettingsKey,
                                        hosting) == 0) {
            hosting.DeleteValue(smb_share::kPortSetting);
        }
        ExportTest::TearDown();
    }

    // The flag is an int and not a bool because the tests also store a value other than 0 and 1.
    // The default login lets device-folder tests check what comes back of it.
    static void SetImport(int enabled, const CString& path, const CString& user = _T("lab"),
                          const CString& password = _T("secret")) {
        CTOCCnfgLIMSSettings page;
        page.bEnableLIMSImport = enabled;
        page.strLIMSImportDir = path;
        page.strLIMSUserName = user;
        page.strLIMSPassword = password;
        CString error;
        ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->UpdateCnfgLIMSSettings(u"", &page, error))
            << error;
    }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and the
    // service can read it straight away.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    struct Listing {
        int result;
        std::vector<std::string> names;
        std::string user, password, path, error;
    };
    // The three output strings start as "untouched", so an empty string in the result proves that
    // the service cleared it, and not that it left it alone.
    static Listing List() {
        CString user = _T("untouched");
        CString password = _T("untouched");
        CString path = _T("untouched");
        CStringArray names;
        CString error;
        // As in Parse, the call comes first in the braces, and the strings are converted after it
        // has set them. The names are copied below, once the array is filled.
        Listing listing{CTOCLIMSImportService::GetInstance()->GetAllLIMSImportFileNames(u"op", user, password,
                                                                                        path, names, error),
                        {},
                        user.ToUtf8(),
                        password.ToUtf8(),
                        path.ToUtf8(),
                        error.ToUtf8()};
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            listing.names.push_back(names.GetAt(i).ToUtf8());
        }
        return listing;
    }

    // Adds to ids without clearing them, so a caller that reads more than once must clear them
    // between calls. The error text is replaced each time.
    static int Read(const CString& name, std::vector<std::string>& ids, std::string& error) {
        OwnedList<CTOCSequenceRow> rows;
        CString text;
        const int result =
            CTOCLIMSImportService::GetInstance()->GetSeqenceRowFromLIMSFile(u"op", name, rows, text);
        for (POSITION p = rows.GetHeadPosition(); p != nullptr;) {
            ids.push_back(rows.GetNext(p)->strSmplID.ToUtf8());
        }
        owned_list::DeleteAll(rows);
        error = text.ToUtf8();
        return result;
    }

    std::filesystem::path m_folder;
};

// Whatever is listed must also be readable by name, so names that a later read would refuse are
// left out, here the one with a leading blank and the one with a colon.
TEST_F(ImportTest, DeviceFolderListingIsSortedAndRequestable) {
    SetImport(1, _T("\\Hard Disk\\LIMS"));
    for (const char* name : {"b.imp", "A.imp", " C.imp", "notes.txt", "D.IMP", "bad:name.imp"}) {
        Write(name, "S1\n");
    }
    std::filesystem::create_directory(m_folder / "folder.imp");
    std::ofstream(Host("Hard Disk/secret.imp")) << "X1\n";
    // This link leads out of the import folder and must not be listed. The next one, E.imp, points
    // to a file within the folder and must be.
    std::filesystem::create_symlink(Host("Hard Disk/secret.imp"), m_folder / "link.imp");
    std::filesystem::create_symlink(m_folder / "A.imp", m_folder / "E.imp");
    const Listing listing = List();
    ASSERT_EQ(0, listing.result) << listing.error;
    // The extension matches in either case, as D.IMP shows, and is cut off. Sorting goes by
    // character value, so capitals come before "b".
    EXPECT_EQ((std::vector<std::string>{"A", "D", "E", "b"}), listing.names);
    EXPECT_EQ("lab", listing.user);
    // SetImport stored "secret", yet the caller gets an empty password in place of the start
    // value.
    EXPECT_EQ("", listing.password);
    EXPECT_EQ("\\Hard Disk\\LIMS", listing.path);
}

// A folder that exists but holds no import file has a result of its own, -13, so callers can tell
// it from a failure.
TEST_F(ImportTest, AFolderWithoutImportFilesHasNoRecords) {
    SetImport(1, _T("\\Hard Disk\\LIMS"));
    Write("notes.txt", "x");
    const Listing listing = List();
    EXPECT_EQ(-13, listing.result);
    EXPECT_EQ("[?.01.0065] There are no LIMS records in the database.", listing.error);
}

TEST_F(ImportTest, DisabledImportRefusesBoth) {
    // Only 1 switches the import on; 2 must act like 0.
    for (const int flag : {0, 2}) {
        SetImport(flag, _T("\\Hard Disk\\LIMS"));
        // With a valid file in place, neither refusal can come from an empty folder or a missing
        // name.
        Write("A.imp", "S1\n");
        const Listing listing = List();
        EXPECT_EQ(-1, listing.result);
        EXPECT_EQ("[E.01.0628] LIMS Import is not enabled", listing.error);
        // The user name is filled in even when the import is off, while the path is cleared.
        EXPECT_EQ("lab", listing.user);
        EXPECT_EQ("", listing.password);
        EXPECT_EQ("", listing.path);
        std::vector<std::string> ids;
        std::string error;
        EXPECT_EQ(-1, Read(_T("A"), ids, error));
        EXPECT_EQ("[E.01.0628] LIMS Import is not enabled", error);
    }
}

// Two failures are kept apart: -23 for a name that is not allowed, and -15 for a proper name with
// no file behind it.
TEST_F(ImportTest, ReadsAFileAndRefusesNamesOutsideTheFolder) {
    SetImport(1, _T("\\Hard Disk\\LIMS"));
    Write("A.imp", "S1,2\nS2,3\n");
    std::ofstream(Host("Hard Disk/secret.imp")) << "X1\n";
    // "link" is a harmless name as text, so refusing it takes a check of where the file really
    // lies.
    std::filesystem::create_symlink(Host("Hard Disk/secret.imp"), m_folder / "link.imp");
    std::vector<std::string> ids;
    std::string error;
    ASSERT_EQ(0, Read(_T("A"), ids, error)) << error;
    EXPECT_EQ((std::vector<std::string>{"S1", "S2"}), ids);
    for (const LPCTSTR name :
         {_T("..\\secret"), _T("../secret"), _T("a/b"), _T("C:x"), _T(".."), _T(""), _T("link")}) {
        // Read appends, so without this the S1 and S2 of the first read would fail the check for
        // no rows.
        ids.clear();
        EXPECT_EQ(-23, Read(name, ids, error)) << CString(name).ToUtf8();
        EXPECT_THAT(error, ::testing::HasSubstr("name is not allowed"));
        EXPECT_TRUE(ids.empty());
    }
    EXPECT_EQ(-15, Read(_T("missing"), ids, error));
    EXPECT_EQ("[E.01.1422] The LIMS import file missing does not exist.", error);
}

TEST_F(ImportTest, TheSharePasswordIsSealedAndNeverReadBack) {
    SetImport(1, _T("\\Hard Disk\\LIMS"), _T("lab"), _T("Pa55word"));
    const std::filesystem::path page = HostOf(CCnfgLIMSSettingsService::GetInstance()->GetRecordFilePath());
    // Reads the page file afresh on each call and searches it for the text both as single bytes
    // and as UTF-16, so the password would be found in whichever form strings are stored.
    const auto contains = [&page](const std::string& text) {
        const settings_test::Bytes bytes = settings_test::SettingsTest::ReadFile(page);
        const std::string image(bytes.begin(), bytes.end());
        std::u16string wide = CString(text).Utf16();
        const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        return image.find(text) != std::string::npos || image.find(utf16) != std::string::npos;
    };
    EXPECT_FALSE(contains("Pa55word"));
    CTOCCnfgLIMSSettings read;
    CString error;
    ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->GetCnfgLIMSSettings(u"", &read, error));
    EXPECT_TRUE(read.strLIMSPassword.IsEmpty());
    // Storing the page as read (empty password) keeps the secret.
    read.strLIMSUserName = _T("lab2");
    ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->UpdateCnfgLIMSSettings(u"", &read, error));
    CTOCCnfgLIMSSettings stored;
    // Loads the record directly, past the settings service, because the service blanks the
    // password and would hide what the file holds.
    ASSERT_EQ(0, record_file::Load(CCnfgLIMSSettingsService::GetInstance()->GetRecordFilePath(), nullptr,
                                   stored, error));
    CString clear;
    ASSERT_TRUE(device_secret::Open(stored.strLIMSPassword, clear));
    EXPECT_EQ(CString(_T("Pa55word")), clear);
    struct stat info {};
    // The key that opens the sealed password lies in a file of its own. The mask drops the
    // file-type bits, leaving the permissions: read and write for the owner alone.
    ASSERT_EQ(0, ::stat((m_root / "device_secret.key").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}

TEST_F(ImportTest, AnOlderClearPasswordIsSealedOnLoad) {
    CTOCCnfgLIMSSettings page;
    page.strLIMSPassword = _T("OldClear1");
    CString error;
    // Writes the page past the settings service, which would seal the password, to produce a file
    // with the password in clear.
    ASSERT_EQ(0, record_file::Store(CCnfgLIMSSettingsService::GetInstance()->GetRecordFilePath(), nullptr,
                                    page, error));
    CTOCCnfgLIMSSettings read;
    ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->GetCnfgLIMSSettings(u"", &read, error));
    EXPECT_TRUE(read.strLIMSPassword.IsEmpty());
    // The empty password above does not prove sealing, since it is blanked on each read. The
    // second load shows that reading the page also rewrote the file.
    CTOCCnfgLIMSSettings stored;
    ASSERT_EQ(0, record_file::Load(CCnfgLIMSSettingsService::GetInstance()->GetRecordFilePath(), nullptr,
                                   stored, error));
    EXPECT_TRUE(device_secret::IsSealed(stored.strLIMSPassword));
}

// The same import against a real SMB server. Its files are served in the folder "in" of the share
// "lims".
class ShareImportTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        if (!SmbServer::Available()) {
            // A skip in SetUp also skips the test body, so no test runs against a server that was
            // not started.
            GTEST_SKIP() << "smbd is not installed";
        }
        std::string reason;
        // The files are given with B before A, so that a sorted listing cannot be mere luck.
        ASSERT_TRUE(m_server.Start(
            reason, {{"B.imp", "S1,2\nS2\n"}, {"A.imp", "S1,2\nS2\n"}, {"notes.txt", "S1,2\nS2\n"}}))
            << reason;
        // Points the import at the port this server got. Without it the import would try the port
        // it uses otherwise.
        export_test::UseSharePort(m_server.Port());
    }

    SmbServer m_server;
};

TEST_F(ShareImportTest, ListsAndReadsWithTheRightLogin) {
    SetImport(1, _T("\\\\127.0.0.1\\lims\\in"), _T("daemon"), CString(SmbServer::kPassword));
    const Listing listing = List();
    ASSERT_EQ(0, listing.result) << listing.error;
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), listing.names);
    EXPECT_EQ("", listing.password);
    std::vector<std::string> ids;
    std::string error;
    ASSERT_EQ(0, Read(_T("B"), ids, error)) << error;
    EXPECT_EQ((std::vector<std::string>{"S1", "S2"}), ids);
    // A missing file gives the same result on a share as in a device folder.
    EXPECT_EQ(-15, Read(_T("C"), ids, error));
    // Written into the served folder from the host side, so no SMB session is involved. The limit
    // of one MiB must hold for shares as well.
    std::ofstream(m_server.ShareFolder() / "in" / "Big.imp")
        << std::string(lims_import::kMaxFileBytes + 1, 'x');
    ids.clear();
    EXPECT_EQ(lims_import::kRefused, Read(_T("Big"), ids, error));
    EXPECT_THAT(error, ::testing::HasSubstr("Big.imp is larger than 1 MiB"));
    EXPECT_TRUE(ids.empty());
    // Covers the failed reads too: the missing and the oversized file must also end with the
    // session closed.
    EXPECT_TRUE(m_server.NoSessionLeft());
}

TEST_F(ShareImportTest, NetworkErrorsHaveTheirTexts) {
    struct Case {
        CString path;
        CString password;
        std::string text;
    };
    // One thing is wrong in each case: the password, the share, then the folder within a good
    // share. The last two give the same text, so a user cannot tell them apart by it.
    const Case cases[] = {
        {_T("\\\\127.0.0.1\\lims\\in"), _T("wrong"), "Logon failure: unknown user name or bad password."},
        {_T("\\\\127.0.0.1\\nosuch\\in"), CString(SmbServer::kPassword), "Network Path is not correct."},
        {_T("\\\\127.0.0.1\\lims\\nosuch"), CString(SmbServer::kPassword), "Network Path is not correct."},
    };
    for (const Case& c : cases) {
        SetImport(1, c.path, _T("daemon"), c.password);
        const Listing listing = List();
        EXPECT_EQ(-1, listing.result) << c.path.ToUtf8();
        EXPECT_EQ(c.text, listing.error) << c.path.ToUtf8();
    }
    EXPECT_TRUE(m_server.NoSessionLeft());
    // No server listens on that port.
    export_test::UseSharePort(1);
    // The path and login are the ones that work in the test above, so the port alone explains the
    // failure.
    SetImport(1, _T("\\\\127.0.0.1\\lims\\in"), _T("daemon"), CString(SmbServer::kPassword));
    const Listing listing = List();
    EXPECT_EQ(-1, listing.result);
    EXPECT_EQ("Remote computer is not available.", listing.error);
}

} // namespace
