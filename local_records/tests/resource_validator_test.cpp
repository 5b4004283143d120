// Start-up checks and the message text of a result mask.
#include "local_records/settings/resource_validator.h"
#include "platform/os/directory.h"
#include "settings_test_support.h"

#include <set>
#include <thread>

namespace settings_test {
namespace {

// Tests the start-up checks of ports and paths and the text that ProcessValidationResult makes of
// their result bits. The validator keeps the last checked file, the last checked folder and two
// port numbers in static members; the checks record the paths, and the text is later built from
// whatever is stored there. A test that expects a path in a message therefore has to run the
// matching check first. TearDown empties both paths, because static members would otherwise carry
// them into the next test.
class ResourceValidatorTest : public SettingsTest {
protected:
    void TearDown() override {
        CResourceValidator::m_strFileToValidate.Empty();
        CResourceValidator::m_strFolderToValidate.Empty();
        SettingsTest::TearDown();
    }
};

// Two equal ports give 0x40000, and a port of 0 gives 0x80000 for CRSL and 0x100000 for LLSL. When
// the database folder is missing as well, 0x10 joins the mask and its text replaces the port
// texts.
TEST_F(ResourceValidatorTest, MandatoryResourcesGiveTheirMaskAndText) {
    const std::string kCR = "\r\n";
    const struct {
        const char* crsl; // null: default ports
        const char* llsl;
        bool folderExists;
        unsigned int mask;
        std::string text;
    } cases[] = {
        {nullptr, nullptr, true, 0, ""},
        {"2001", "2001", true, 0x40000, kCR + Text(78)},
        {"0", "0", true, 0x80000 | 0x100000, kCR + Text(79) + kCR + Text(80)},
        {"0", "2002", true, 0x80000, kCR + Text(79)},
        {"2001", "2001", false, 0x10 | 0x40000, Text(58)},
        {nullptr, nullptr, false, 0x10, "[E.01.0051] The path for the databases is not valid."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.mask));
        // Ports left by the former row would otherwise be read by the rows that expect the
        // defaults.
        platform::Registry::DeleteKey(platform::RegistryRoot::LocalMachine, "Software\\QXC\\QXCTOC\\Ports");
        if (entry.crsl != nullptr) {
            SetPortValue("CRSL", entry.crsl);
            SetPortValue("LLSL", entry.llsl);
        }
        std::filesystem::remove_all(Host("NAND_FLASH"));
        if (entry.folderExists) {
            MakeDatabaseFolders(OXIDATION_MODE_COMBUSTION);
        }
        // The singleton is dropped after the registry and folders are set, so that StartInMode
        // works with a new instance and not with values kept from the former row.
        CTOCDeviceIniConfigs::Release();
        StartInMode(OXIDATION_MODE_COMBUSTION);
        const unsigned int mask = CResourceValidator::ValidateMandatoryResources();
        EXPECT_EQ(entry.mask, mask);
        EXPECT_EQ(entry.text, CResourceValidator::ProcessValidationResult(mask).ToUtf8());
    }
}

TEST_F(ResourceValidatorTest, MaskToText) {
    MakeFolder("NAND_FLASH/qxctoc");
    // Neither path exists. The calls are made only to record the paths for the messages below,
    // where the folder appears without its blanks and trailing backslash.
    CResourceValidator::ValidateFileExistence(_T("\\NAND_FLASH\\qxctoc\\OperatorPanel.exe"));
    CResourceValidator::ValidateFolderExistence(_T("  \\NAND_FLASH\\Missing\\ "));
    CResourceValidator::m_sCRSLPortToValidate = 2001;
    CResourceValidator::m_sLLSLPortToValidate = -1; // 65535 as an unsigned port
    const std::string kCR = "\r\n";
    // Among the low bits the first match wins: 0x1 hides 0x2 and even the port bit 0x80000, and
    // 0x200 hides 0x400. Without such a bit the port texts are collected, each on a new line, in
    // an order that does not follow the bit values. Bit 0x4 alone has no text.
    const struct {
        unsigned int mask;
        std::string text;
    } cases[] = {
        {0, ""},
        {0x4, ""},
        {0x1 | 0x2 | 0x80000, "[E.01.0048] The QXCTOCApps.xml file is missing."},
        {0x2 | 0x10, Text(56)},
        {0x20 | 0x200, "[W.01.0009] Invalid Log Path. "},
        {0x200 | 0x400, "[E.01.0053] The file \\NAND_FLASH\\qxctoc\\OperatorPanel.exe is missing."},
        {0x400 | 0x800, "[E.01.0054] The folder \\NAND_FLASH\\Missing is missing."},
        {0x800, "[E.01.0055] The file \\NAND_FLASH\\qxctoc\\OperatorPanel.exe does not have valid format."},
        {0x40000 | 0x20000 | 0x10000 | 0x100000 | 0x80000 | 0x2000,
         kCR + Text(64) + kCR + Text(79) + kCR + Text(80) + kCR +
             "[E.01.0058] Could not open port 2001. The port may be in use." + kCR +
             "[E.01.0058] Could not open port 65535. The port may be in use." + kCR + Text(78)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.mask));
        EXPECT_EQ(entry.text, CResourceValidator::ProcessValidationResult(entry.mask).ToUtf8());
    }
}

TEST_F(ResourceValidatorTest, FileAndFolderChecks) {
    MakeFolder("NAND_FLASH/qxctoc/Database");
    WriteFile(Host("NAND_FLASH/qxctoc/File.txt"), Bytes{1});
    const CString file(_T("\\NAND_FLASH\\qxctoc\\File.txt"));
    const CString folder(_T("\\NAND_FLASH\\qxctoc\\Database"));

    EXPECT_EQ(0u, CResourceValidator::ValidateFileExistence(file));
    EXPECT_EQ(0x200u, CResourceValidator::ValidateFileExistence(folder));
    // The path is recorded even when the check fails, since the message has to name it.
    EXPECT_EQ(folder, CResourceValidator::m_strFileToValidate);
    EXPECT_EQ(0x200u, CResourceValidator::ValidateFileExistence(file + _T("x")));
    // A program is its executable without ".exe", as the device runs it.
    WriteFile(Host("NAND_FLASH/qxctoc/OperatorPanel"), Bytes{1});
    EXPECT_EQ(0u, CResourceValidator::ValidateFileExistence(_T("\\NAND_FLASH\\qxctoc\\OperatorPanel.exe")));
    EXPECT_EQ(0x200u, CResourceValidator::ValidateFileExistence(_T("\\NAND_FLASH\\qxctoc\\DeviceHost.exe")));

    EXPECT_EQ(0u, CResourceValidator::ValidateFolderExistence(_T(" \\NAND_FLASH\\qxctoc\\Database\\ ")));
    EXPECT_EQ(folder, CResourceValidator::m_strFolderToValidate);
    EXPECT_EQ(0x400u, CResourceValidator::ValidateFolderExistence(file));
    EXPECT_EQ(0x400u, CResourceValidator::ValidateFolderExistence(folder + _T("\\W")));

    EXPECT_EQ(1, CResourceValidator::isFileWritable(file));
    EXPECT_EQ(0, CResourceValidator::isFileWritable(folder));
    EXPECT_EQ(0, CResourceValidator::isFileWritable(file + _T("x")));
    EXPECT_EQ(1, CResourceValidator::isFolderWritable(folder + _T("\\")));
    EXPECT_EQ(0, CResourceValidator::isFolderWritable(file));

    ASSERT_TRUE(platform::SetFileAttributes(file.ToUtf8(), platform::FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(platform::SetFileAttributes(folder.ToUtf8(), platform::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(0, CResourceValidator::isFileWritable(file));
    EXPECT_EQ(0, CResourceValidator::isFolderWritable(folder));
    // Clears the read-only state before the test root is removed, as a read-only folder can keep
    // its contents from being deleted.
    platform::SetFileAttributes(file.ToUtf8(), 0);
    platform::SetFileAttributes(folder.ToUtf8(), 0);
}

TEST_F(ResourceValidatorTest, ConcurrentChecksKeepTheRecordedPathsWhole) {
    // Record services check their folders from several threads while a
    // message is built from whichever path was recorded last.
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::set<std::string> expected;
    std::vector<CString> folders;
    for (int i = 0; i < kThreads; ++i) {
        CString folder;
        // The number stands twice in the path, so a mixture such as Missing0 with name 3 matches
        // none of the expected texts.
        folder.Format(_T("\\NAND_FLASH\\Missing%d\\With a longer name %d"), i, i);
        folders.push_back(folder);
        expected.insert(std::string("[E.01.0054] The folder ") + folder.ToUtf8() + " is missing.");
    }
    std::vector<std::string> seen[kThreads];
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The thread number is copied because the loop variable moves on. Each thread appends only
        // to its own vector, so the test itself needs no lock.
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                CResourceValidator::ValidateFolderExistence(folders[static_cast<std::size_t>(i)]);
                CResourceValidator::ValidateFileExistence(folders[static_cast<std::size_t>(i)]);
                seen[i].push_back(CResourceValidator::ProcessValidationResult(0x400).ToUtf8());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& threadTexts : seen) {
        for (const std::string& text : threadTexts) {
            // A thread may rightly see a path recorded by another one, so the text only has to be
            // one of the four whole ones.
            ASSERT_EQ(1u, expected.count(text)) << text;
        }
    }
}

} // namespace
} // namespace settings_test
