// Numeric, address, file and folder checks, the analysis-mode rules and the
// process-wide hooks.
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/os/tests/temp_root.h"
#include "shared_types/util/file_close.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <string>
#include <vector>

namespace {

// Pins the result codes of the utility checks, where 0 mostly means success and negative numbers
// tell failures apart, and the behaviour of the process-wide hooks. The file tests work in a
// temporary root, preparing files by host path and checking them by device path. The hook tests
// install plain functions that record or fail, then read what reached them. Hooks, flags and
// counters outlive a test, so each test that installs a hook or sets the flag puts it back.
TEST(Checks, IsNumeric) {
    const struct {
        const char16_t* text;
        int numeric;
    } cases[] = {{u"", 1},      {u"12.5", 1}, {u"123", 1}, {u".5", 1}, {u"0", 1},  {u"12.", 0},
                 {u"1.2.3", 0}, {u"+5", 0},   {u" 5", 0},  {u"5 ", 0}, {u"-5", 0}, {u"1a", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.numeric, TOCGenUtil::IsNumeric(c.text) != 0 ? 1 : 0) << CString(c.text);
    }
}

// The code tells the kind of failure: -1 for empty text, -2 for a wrong form, -3 for a well-formed
// address with a number over 255. The twenty-digit case would not fit 64 bits, yet must still give
// -3 and not wrap round to a small number.
TEST(Checks, ValidateIPAddressAcceptsOnlyFourDottedNumbersUpTo255) {
    const struct {
        const char16_t* text;
        int result;
    } cases[] = {
        {u"", -1},
        {u"192.168.0.1", 0},
        {u"0.0.0.0", 0},
        {u"255.255.255.255", 0},
        {u"010.001.000.009", 0},
        {u"192.168.0", -2},
        {u"1", -2},
        {u"a.b.c.d", -2},
        {u"1..2.3", -2},
        {u"1.2.3.4.5", -2},
        {u"1.2.3.4.", -2},
        {u".1.2.3", -2},
        {u"1.2.3.4 ", -2},
        {u" 1.2.3.4", -2},
        {u"1.2.3.-4", -2},
        {u"1.2.3.+4", -2},
        {u"1.2.3.4.5.6", -2},
        {u"256.1.1.1", -3},
        {u"1.2.300.4", -3},
        {u"1.2.3.99999999999999999999", -3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, TOCGenUtil::ValidateIPAddress(c.text)) << CString(c.text);
    }
}

class FileChecksTest : public platform::testing::TempRootTest {};

// A folder passes the file check too, while a file fails the folder check with -2, which keeps it
// apart from a missing path at -1. The path with outer blanks and other letter case is found by
// the folder check only.
TEST_F(FileChecksTest, FolderAndFileExistence) {
    MakeFolder("NAND_FLASH/qxctoc/Database");
    WriteHost("NAND_FLASH/qxctoc/Settings.dat", "x");
    const struct {
        const char16_t* path;
        int folder;
        int file;
    } cases[] = {
        {u"\\NAND_FLASH\\qxctoc\\Database", 0, 0},
        {u"\\NAND_FLASH\\qxctoc\\Database\\", 0, 0},
        {u"  \\nand_flash\\QXCTOC\\database\\ ", 0, -1},
        {u"\\NAND_FLASH\\qxctoc\\Settings.dat", -2, 0},
        {u"\\NAND_FLASH\\qxctoc\\Missing", -1, -1},
        {u"\\NAND_FLASH\\qxctoc\\Database\\Missing\\", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder, TOCGenUtil::ValidateFolderExistence(c.path)) << CString(c.path);
        EXPECT_EQ(c.file, TOCGenUtil::ValidateFileExistence(c.path)) << CString(c.path);
    }
}

TEST_F(FileChecksTest, FileCloseFlushesAndCloses) {
    MakeFolder("NAND_FLASH");
    EXPECT_EQ(-1, CFileClose::CloseFile(nullptr));
    FILE* scratch = std::tmpfile();
    ASSERT_NE(nullptr, scratch);
    std::fputs("data", scratch);
    // A null stream gives -1 and a closed one 0. The stream must not be used after this call.
    EXPECT_EQ(0, CFileClose::CloseFile(scratch));

    CFile file(u"\\NAND_FLASH\\plain.bin", CFile::modeCreate | CFile::modeWrite);
    file.Write("abc", 3);
    CFileClose::CloseCFile(file);
    EXPECT_EQ("abc", ReadHost("NAND_FLASH/plain.bin"));

    CFile target(u"\\NAND_FLASH\\archived.bin", CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&target, CArchive::store);
    archive << static_cast<DWORD>(0x04030201);
    // The archive is closed before its file because it buffers what was stored and writes the rest
    // into the file on closing.
    CFileClose::CArchiveClose(archive);
    CFileClose::CloseCFile(target);
    // The DWORD is stored low byte first, so 0x04030201 becomes the bytes 1, 2, 3, 4.
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), ReadHost("NAND_FLASH/archived.bin"));
}

TEST(AnalysisModes, SolidsCrdsAndDifferenceModes) {
    for (int mode = 0; mode <= AM_STATE_MACHINE_LAST; ++mode) {
        const auto am = static_cast<AnalysisMode>(mode);
        // The ranges overlap: modes 29 and 30 count both as solids and as CRDS modes.
        EXPECT_EQ(mode >= 27 && mode <= 30, TOCGenUtil::IsSolidsAnalysisMode(am)) << mode;
        EXPECT_EQ(mode >= 29 && mode <= 33, TOCGenUtil::IsCRDSAnalysisMode(am)) << mode;
        EXPECT_EQ(mode == 12 || mode == 19, TOCGenUtil::IsDiffernceMode(am)) << mode;
    }
}

// Numbers without a name, inside the range or outside it, give empty text. Modes 12 and 19 share
// one name, so a name can't be turned back into a mode.
TEST(AnalysisModes, Names) {
    const struct {
        int mode;
        const char16_t* name;
    } cases[] = {{0, u"TIC/TOC"},
                 {1, u"TIC"},
                 {6, u"TC TRUE"},
                 {8, u"TIC & NPOC"},
                 {10, u"TC (TIC + NPOC)"},
                 {12, u"TOC (TC - TIC)"},
                 {13, u"TNb"},
                 {19, u"TOC (TC - TIC)"},
                 {20, u"TIC (TC - TOC)"},
                 {21, u"TIC/TC/NPOC"},
                 {22, u""},
                 {23, u"TC"},
                 {26, u"NPOC"},
                 {27, u"Solids TC"},
                 {30, u"Solids NPOC w/CRDS"},
                 {33, u"TC Only w/CRDS"},
                 {34, u""},
                 {48, u""},
                 {-1, u""}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::u16string(c.name), std::u16string(AnalysisModeName(c.mode))) << c.mode;
    }
}

// The hook is a plain function pointer and can carry no state, so the recorder writes to a global
// that each test clears first.
std::vector<CString> g_traces;
int RecordTrace(CString text) {
    g_traces.push_back(text);
    // A nonzero result, so that the test sees WriteToDebugFile return 0 whatever the writer
    // answers.
    return 255;
}
int FailSuspend(int force) {
    // Fails only when forced, which shows that Shutdown hands its second argument on to the hook.
    return force != 0 ? 5 : 0;
}

TEST(Hooks, DebugTraceGoesToTheInstalledWriterOnly) {
    g_traces.clear();
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    EXPECT_EQ(0, TOCGenUtil::WriteToDebugFile(u"lost"));
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&RecordTrace);
    EXPECT_EQ(0, TOCGenUtil::WriteToDebugFile(u"kept"));
    TOCGenUtil::LongTrace(u"never traced");
    // The writer is removed before the ASSERT below, which leaves the test at once on failure and
    // would keep the recorder installed for later tests.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    ASSERT_EQ(1u, g_traces.size());
    EXPECT_EQ(CString(u"kept"), g_traces[0]);
}

TEST(Hooks, SuspendRequestIsRecordedAndAFailureTraced) {
    g_traces.clear();
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&RecordTrace);
    // The counter belongs to the process and may already be above zero, so only its growth is
    // compared.
    const int before = TOCGenUtil::GetSuspendRequestCount();
    CString error = u"untouched";
    EXPECT_EQ(0, TOCGenUtil::Shutdown(error, 1));
    TOCGenUtil::SetSuspendFunctionPtr(&FailSuspend);
    EXPECT_EQ(0, TOCGenUtil::Shutdown(error, 0));
    EXPECT_EQ(5, TOCGenUtil::Shutdown(error, 1));
    TOCGenUtil::SetSuspendFunctionPtr(nullptr);
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    // All three requests count: the one made with no function installed, the one that succeeded
    // and the one that failed.
    EXPECT_EQ(before + 3, TOCGenUtil::GetSuspendRequestCount());
    EXPECT_EQ(CString(u"untouched"), error);
    ASSERT_EQ(1u, g_traces.size());
    // The 5 is the result of FailSuspend. The two calls that returned 0 left no trace, so this is
    // the only entry.
    EXPECT_EQ(CString(u"System could not shotdown. Reason(0): Last Error Code = 5"), g_traces[0]);
}

TEST(Hooks, UpgradeFlag) {
    EXPECT_FALSE(TOCGenUtil::GetUpgradeFromV123());
    TOCGenUtil::SetUpgradeFromV123(true);
    EXPECT_TRUE(TOCGenUtil::GetUpgradeFromV123());
    // The flag is put back because the first check of this test expects it to be false.
    TOCGenUtil::SetUpgradeFromV123(false);
}

TEST(NetworkIdentity, HostNameAndOwnAddress) {
    WCHAR name[256];
    ASSERT_EQ(0, TOCGenUtil::GetHostName(name, 256));
    EXPECT_FALSE(CString(name).IsEmpty());
    WCHAR tooSmall[1];
    // One character has room for the terminator only, so the name can't fit.
    EXPECT_EQ(-1, TOCGenUtil::GetHostName(tooSmall, 1));

    hostent* entry = nullptr;
    ASSERT_EQ(0, TOCGenUtil::GetHostByName(u"localhost", &entry));
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->h_addr_list[0]);
    EXPECT_EQ(127, static_cast<unsigned char>(entry->h_addr_list[0][0]));
    EXPECT_EQ(-1, TOCGenUtil::GetHostByName(u"", &entry));
    // The failed lookup clears the pointer, which still held the localhost entry from the call
    // before.
    EXPECT_EQ(nullptr, entry);

    WCHAR address[64] = {};
    ASSERT_EQ(0, TOCGenUtil::GetSelfAddress(address));
    EXPECT_EQ(0, TOCGenUtil::ValidateIPAddress(address)) << CString(address);
}

// Starts and cleanups must pair up: a cleanup without an open start gives -1. The first check
// needs a count of zero, so a test that left a start open would break it.
TEST(NetworkIdentity, LibraryStartsAreCounted) {
    EXPECT_EQ(-1, TOCGenUtil::CleanupLibrary());
    EXPECT_EQ(0, TOCGenUtil::InitializeLibrary());
    EXPECT_EQ(0, TOCGenUtil::CleanupLibrary());
    EXPECT_EQ(-1, TOCGenUtil::CleanupLibrary());
}

} // namespace
