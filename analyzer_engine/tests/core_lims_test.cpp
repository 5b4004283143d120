// The LIMS import commands of the panel: the listing and the rows come from
// the import folder through the import service, whose refusals reach the
// panel unchanged, and the share password never leaves the device.
#include <fstream>
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_test_support.h"
#include "local_records/export/lims_import_service.h"
#include "local_records/settings/lims_settings_service.h"
#include "shared_types/records/sequence.h"

namespace engine_test {
namespace {

// Runs the panel's LIMS commands against real files in a host folder that stands for the device's
// import directory. SetUp creates the folder and stores the settings page pointing to it, Write
// puts import files there, and Read fetches one file's rows through the core and reduces them to
// sample identifiers. The tests check the listing, a normal read, and names that lead out of the
// folder or to no file.
class CoreLimsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_folder = Host("Hard Disk/LIMS");
        std::filesystem::create_directories(m_folder);
        CTOCCnfgLIMSSettings page;
        page.bEnableLIMSImport = 1;
        page.strLIMSImportDir = _T("\\Hard Disk\\LIMS");
        page.strLIMSUserName = _T("lab");
        page.strLIMSPassword = _T("secret");
        CString error;
        ASSERT_EQ(0, CCnfgLIMSSettingsService::GetInstance()->UpdateCnfgLIMSSettings(u"", &page, error))
            << error.ToUtf8();
    }

    void TearDown() override {
        CTOCLIMSImportService::Release();
        // A static member keeps its value between tests, so it is put back by hand.
        CTOCLIMSImportService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        CoreTest::TearDown();
    }

    void Write(const std::string& name, const std::string& text) const {
        // Binary mode keeps each "\n" as written on every host. The temporary stream closes at the
        // end of the statement, so the file is complete before the core reads it.
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    // The sample identifiers of the rows read, or the result and text.
    static int Read(const CString& name, std::vector<std::string>& ids, CString& error) {
        OwnedList<CTOCSequenceRow> rows;
        const int result = CCoreInterface::GetSeqenceRowFromLIMSFile(_T("alice"), name, rows, error);
        for (POSITION p = rows.GetHeadPosition(); p != nullptr;) {
            ids.push_back(rows.GetNext(p)->strSmplID.ToUtf8());
        }
        // The list holds pointers, so the rows are freed here, after their identifiers have been
        // copied out and whether or not the call succeeded.
        owned_list::DeleteAll(rows);
        return result;
    }

    std::filesystem::path m_folder;
};

TEST_F(CoreLimsTest, TheListingNamesTheFolderAndShareUserButNoPassword) {
    // Written out of order and with one foreign extension: the listing must sort the names, drop
    // notes.txt and cut off ".imp".
    for (const char* name : {"b.imp", "A.imp", "notes.txt"}) {
        Write(name, "S1\n");
    }
    CString path;
    CString user;
    // Starts non-empty so that the empty result proves the call cleared it.
    CString password = _T("untouched");
    CStringArray names;
    CString error;
    ASSERT_EQ(0, CCoreInterface::GetAllLIMSImportFileNames(_T("alice"), path, user, password, names, error))
        << error.ToUtf8();
    EXPECT_EQ("\\Hard Disk\\LIMS", path.ToUtf8());
    EXPECT_EQ("lab", user.ToUtf8());
    EXPECT_EQ("", password.ToUtf8());
    ASSERT_EQ(2, names.GetSize());
    EXPECT_EQ("A", names.GetAt(0).ToUtf8());
    EXPECT_EQ("b", names.GetAt(1).ToUtf8());
}

TEST_F(CoreLimsTest, RowsOfAFileAndTheRefusedOrMissingNames) {
    Write("List.imp", "S1,2,M1\nS2,1,M1\n");
    std::filesystem::create_directories(Host("Hard Disk/Other"));
    // This file really exists, so -23 for the paths leading to it is a refusal of the name,
    // distinct from the -15 for an absent file.
    std::ofstream(Host("Hard Disk/Other/Outside.imp"), std::ios::binary) << "X1\n";
    CString error;
    std::vector<std::string> ids;
    ASSERT_EQ(0, Read(_T("List"), ids, error)) << error.ToUtf8();
    // Only the first column is the identifier: "S1,2,M1" gives "S1".
    EXPECT_EQ((std::vector<std::string>{"S1", "S2"}), ids);

    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"..\\Other\\Outside", -23},
        {"../Other/Outside", -23},
        {"\\Hard Disk\\Other\\Outside", -23},
        {"Absent", -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The identifiers of the good read, or an earlier error text, would otherwise distort the
        // checks on this case.
        ids.clear();
        error.Empty();
        EXPECT_EQ(c.result, Read(CString(c.name), ids, error));
        EXPECT_TRUE(ids.empty());
        EXPECT_FALSE(error.IsEmpty());
    }
}

} // namespace
} // namespace engine_test
