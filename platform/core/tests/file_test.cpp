// CFile on a temporary flash-store root, and CMemFile.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/mem_file.h"
#include "platform/core/tests/archive_test_support.h"
#include "platform/os/tests/temp_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using namespace archive_test;
using namespace std::string_literals;

namespace {

// The same file under its two names: the device path given to CFile, and the path below the
// temporary root through which the tests look at the host's file directly.
constexpr LPCTSTR kPath = u"\\NAND_FLASH\\qxctoc\\Database\\W\\x.cnf";
constexpr const char* kHost = "NAND_FLASH/qxctoc/Database/W/x.cnf";

class FileTest : public platform::testing::TempRootTest {
protected:
    // The folder has to exist beforehand, because opening with modeCreate does not create missing
    // folders; FailedOpensReportCauseAndOsError relies on that.
    void SetUp() override {
        TempRootTest::SetUp();
        MakeFolder("NAND_FLASH/qxctoc/Database/W");
    }
};

// Returns the cause of a failed open, or -1 if the open succeeds. The local CFile is closed on
// return, so a successful probe does not hold the file against later opens. osError is written
// only on failure.
int OpenCause(LPCTSTR path, UINT flags, LONG* osError = nullptr) {
    CFile file;
    CFileException error;
    if (file.Open(path, flags, &error)) {
        return -1;
    }
    if (osError != nullptr) {
        *osError = error.m_lOsError;
    }
    return error.m_cause;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST_F(FileTest, ArchiveRoundTripThroughTheFlashStore) {
    {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << LONG{84} << CString(u"abc");
        // The archive buffers its output, so it is flushed and closed while the file is still
        // open; the file is closed after it.
        ar.Flush();
        ar.Close();
        EXPECT_EQ(file.GetFilePath(), CString(kPath));
        file.Flush();
        file.Close();
    }
    // 84 is 54 00 00 00 in little-endian order. The string follows as the marker FF FE FF, a
    // length of 3 and three 16-bit units.
    EXPECT_EQ(ReadHost(kHost), Text(Hex("54 00 00 00 FF FE FF 03 61 00 62 00 63 00")));

    CFile file;
    // The path differs from kPath only in upper and lower case and must still find the same file.
    ASSERT_TRUE(file.Open(u"\\nand_flash\\QXCTOC\\database\\w\\X.CNF", CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    LONG version = 0;
    CString text;
    ar >> version >> text;
    EXPECT_EQ(version, 84);
    EXPECT_EQ(text, CString(u"abc"));
}

// A missing file and a missing folder are told apart, by cause and by OS error 2 or 3. A path with
// .. and a null path both count as bad paths. Open reports failure through its result, while the
// constructor throws and also names the file.
TEST_F(FileTest, FailedOpensReportCauseAndOsError) {
    LONG osError = 0;
    EXPECT_EQ(OpenCause(kPath, CFile::modeRead, &osError), CFileException::fileNotFound);
    EXPECT_EQ(osError, 2);
    EXPECT_EQ(
        OpenCause(u"\\NAND_FLASH\\qxctoc\\Missing\\x.cnf", CFile::modeCreate | CFile::modeWrite, &osError),
        CFileException::badPath);
    EXPECT_EQ(osError, 3);
    EXPECT_EQ(OpenCause(u"\\NAND_FLASH\\..\\x.cnf", CFile::modeRead), CFileException::badPath);
    EXPECT_EQ(OpenCause(nullptr, CFile::modeRead), CFileException::badPath);

    try {
        CFile file(kPath, CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_strFileName, CString(kPath));
    }
}

// New content stays aside until the file is closed, so a reader on the host sees the old text even
// after Write. Abort drops the new content.
TEST_F(FileTest, CreateReplacesTheOldContentOnlyWhenClosed) {
    WriteHost(kHost, "old");
    {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        file.Write("new", 3);
        EXPECT_EQ(ReadHost(kHost), "old");
        file.Abort();
    }
    EXPECT_EQ(ReadHost(kHost), "old");

    // The destructor also runs while an exception unwinds the stack. It must tell this from a
    // normal scope exit, which does put the new content in place, as the last block shows.
    try {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        file.Write("half", 4);
        throw CArchiveException(CArchiveException::endOfFile);
    } catch (const CArchiveException&) {
    }
    EXPECT_EQ(ReadHost(kHost), "old") << "a store cut short by an exception replaced the file";

    {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        file.Write("new", 3);
    }
    EXPECT_EQ(ReadHost(kHost), "new");
}

// Appending AB to ten digits gives length 12. Four back from there is 8, so the read returns only
// the four bytes 89AB although eight were asked for, and the next read returns 0 for end of file.
TEST_F(FileTest, SeekLengthAndInPlaceWrites) {
    WriteHost(kHost, "0123456789");
    // modeNoTruncate keeps the ten old bytes, where modeCreate alone would start an empty file.
    CFile file(kPath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.SeekToEnd(), 10u);
    file.Write("AB", 2);
    EXPECT_EQ(file.Seek(-4, CFile::current), 8u);
    char buf[8] = {};
    EXPECT_EQ(file.Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "89AB");
    EXPECT_EQ(file.Read(buf, sizeof buf), 0u);
    file.SetLength(5);
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
    try {
        file.Seek(-1, CFile::begin);
        FAIL() << "seeked before the start";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    file.Close();
    EXPECT_EQ(ReadHost(kHost), "01234");
    // A closed file throws on Read and does not report end of file.
    EXPECT_THROW(file.Read(buf, 1), CFileException);
}

TEST_F(FileTest, ShareModesAreEnforcedBetweenOpens) {
    WriteHost(kHost, "x");
    CFile first(kPath, CFile::modeRead); // no share flag: exclusive
    EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyNone), CFileException::sharingViolation);
    // Closing gives up the exclusive hold; without it the next open in this test would fail too.
    first.Close();
    CFile reader(kPath, CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyNone), -1);
    EXPECT_EQ(OpenCause(kPath, CFile::modeWrite | CFile::shareDenyNone), CFileException::sharingViolation);
}

// Writing at position 5 after three bytes leaves a gap that is filled with zeros, for a length of
// 7, and 5000 more make 5007. Cutting the length to 4 pulls the position back from the old end.
TEST(MemFile, GrowsAndBehavesLikeAFile) {
    CMemFile file;
    file.Write("abc", 3);
    EXPECT_EQ(file.Seek(5, CFile::begin), 5u);
    file.Write("xy", 2);
    EXPECT_EQ(FileBytes(file), Concat({Text8("abc"), Hex("00 00"), Text8("xy")}));
    const Bytes big(5000, 0x5A);
    file.SeekToEnd();
    file.Write(big.data(), static_cast<UINT>(big.size()));
    EXPECT_EQ(file.GetLength(), 5007u);
    file.SetLength(4);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(FileBytes(file), Text8("abc\0"s));
    // From position 4, -5 would land at -1 and the largest LONGLONG would overflow. Both throw and
    // leave the position alone.
    EXPECT_THROW(file.Seek(-5, CFile::current), CFileException);
    EXPECT_THROW(file.Seek(std::numeric_limits<LONGLONG>::max(), CFile::current), CFileException);
    EXPECT_EQ(file.GetPosition(), 4u);
}

TEST(MemFile, AttachedBufferIsUsedInPlaceAndStaysTheCallers) {
    BYTE received[4] = {1, 2, 3, 4};
    CMemFile file(received, sizeof received);
    BYTE first[2] = {};
    EXPECT_EQ(file.Read(first, 2), 2u);
    EXPECT_EQ(first[1], 2);
    file.Write("\x09", 1);
    EXPECT_EQ(received[2], 9);
    try {
        // The position is 3 of 4, so only one of the two bytes would fit. A buffer attached
        // without a growth step cannot be enlarged, and the write fails as a full disk.
        file.Write("\x09\x09", 2);
        FAIL() << "wrote past the end of a fixed buffer";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    EXPECT_EQ(file.Detach(), received);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(MemFile, DetachHandsOverAnOwnBufferAndAttachTakesAMallocOne) {
    CMemFile file;
    file.Write("hello", 5);
    // The length is taken before Detach, which resets it to zero. From then on the buffer belongs
    // to the caller, until Attach passes it on.
    const auto length = file.GetLength();
    BYTE* buffer = file.Detach();
    ASSERT_EQ(length, 5u);
    EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);

    CMemFile growing;
    growing.Attach(buffer, 5, 16); // taken over: grown with realloc and freed by the file
    growing.SeekToEnd();
    // 5 + 35 = 40 bytes, more than one growth step of 16 adds to the attached five.
    growing.Write(" world, and more than sixteen bytes", 35);
    EXPECT_EQ(Text(FileBytes(growing)), "hello world, and more than sixteen bytes");

    CMemFile empty;
    std::free(empty.Detach());
}
