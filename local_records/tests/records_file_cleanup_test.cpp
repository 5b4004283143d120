/*
 * Runs the clean-up service against files written under the test's host folder. Numbered items are
 * turned into paths, and the paths into file counts, kilobyte sizes or folder listings, while a
 * separate call prepares the folders for a recovered copy. The service is a singleton with a
 * static root folder, so tests reach it through GetInstance and one of them checks that Cleanup
 * empties that root.
 */
#include "records_test_support.h"

namespace records_test {
namespace {

class FileCleanupTest : public RecordsTest {
protected:
    CFileCleanupService& Service() { return *CFileCleanupService::GetInstance(); }

    int Total(std::initializer_list<int> items) {
        CList<int, int> list;
        for (int item : items) {
            list.AddTail(item);
        }
        return Service().GetTotalNumberOfFilesToBeProcessed(&list);
    }

    void WriteBytes(const std::string& relative, std::size_t size) const {
        WriteFile(Host(relative), settings_test::Bytes(size, 0x41));
    }
};

TEST_F(FileCleanupTest, EmptyStoreMeasuresZero) {
    CTOCCounterData data;
    // Starts at 99 so that a zero afterwards proves the call overwrote the counter.
    data.SetCounterVal(static_cast<TOCCounterTypes>(47), 99);
    CString error;
    EXPECT_EQ(0, Service().GetCounterDataInfo(_T("op"), &data, error));
    for (int item = 44; item <= 52; ++item) {
        EXPECT_EQ(0u, data.GetCounterVal(static_cast<TOCCounterTypes>(item))) << item;
    }
}

TEST_F(FileCleanupTest, FilesToBeProcessed) {
    WriteBytes(Db("DTSBuffer/BadFiles/1.aul"), 1);
    WriteBytes(Db("DTSBuffer/BadFiles/2.aul"), 1);
    // One for each item, though this test writes files only in the BadFiles folder.
    EXPECT_EQ(3, Total({47, 48, 52}));
    // A repeated item counts again: 2 files + 2 files = 4.
    EXPECT_EQ(4, Total({44, 44}));
    // Just outside the items 44 to 52, so they add nothing.
    EXPECT_EQ(0, Total({43, 53}));
    EXPECT_EQ(2, Service().GetFileCount(Service().GetItemSource(44)));
}

TEST_F(FileCleanupTest, SizesInWholeKilobytes) {
    WriteBytes("NAND_FLASH/qxctoc/CO2PeakLog", 1023);
    WriteBytes("NAND_FLASH/qxctoc/Commands", 2048);
    // Sizes round down: 1023 bytes are 0 KB, the same answer as for the absent N2PeakLog below.
    EXPECT_EQ(0, Service().GetFileSizeInKB(_T("\\NAND_FLASH\\qxctoc\\CO2PeakLog")));
    EXPECT_EQ(2, Service().GetFileCount(_T("\\NAND_FLASH\\qxctoc\\Commands")));
    EXPECT_EQ(0, Service().GetFileSizeInKB(_T("\\NAND_FLASH\\qxctoc\\N2PeakLog")));
}

TEST_F(FileCleanupTest, DestinationFolders) {
    const CString root = Service().GetDiskRootDir();
    EXPECT_EQ(0, root.Find(_T("\\Storage Card\\Q750RecoveredFiles\\QXCTOC_")));
    EXPECT_EQ(_T('\\'), root[root.GetLength() - 1]);

    MakeFolder("Storage Card");
    // The last path part is taken as a file name: the folders above it are made, the file is not.
    EXPECT_NE(0, Service().ConfirmDestDir(
                     _T("\\Storage Card\\Q750RecoveredFiles\\QXCTOC_2012_3_5_14_7_9\\qxctoc\\CO2PeakLog")));
    EXPECT_TRUE(
        std::filesystem::is_directory(Host("Storage Card/Q750RecoveredFiles/QXCTOC_2012_3_5_14_7_9/qxctoc")));
    EXPECT_FALSE(std::filesystem::exists(
        Host("Storage Card/Q750RecoveredFiles/QXCTOC_2012_3_5_14_7_9/qxctoc/CO2PeakLog")));

    CFileCleanupService::Cleanup();
    EXPECT_TRUE(CFileCleanupService::m_strDiskRootDir.IsEmpty());
}

TEST_F(FileCleanupTest, FolderListing) {
    WriteBytes(Db("DTSBuffer/1.aul"), 5000);
    CList<CObject*, CObject*> list;
    CString folder = Service().GetItemSource(45);
    CString unused;
    EXPECT_NE(0, Service().GetFileInfoInDir(folder, list, unused));
    ASSERT_EQ(2, list.GetCount());
    const auto* file = static_cast<CFileInfoItem*>(list.GetHead());
    const auto* sub = static_cast<CFileInfoItem*>(list.GetTail());
    EXPECT_EQ(CString(_T("1.aul")), file->m_strFileName);
    EXPECT_EQ(5000u, file->m_dwFileSizeLow);
    EXPECT_EQ(0u, file->m_dwFileSizeHigh);
    EXPECT_EQ(CString(_T("BadFiles")), sub->m_strFileName);
    EXPECT_NE(0u, sub->m_dwFileAttributes & 0x10u);
    // The caller owns the listed objects, and the list must be empty before it is used again.
    while (!list.IsEmpty()) {
        delete list.RemoveHead();
    }
    CString empty = Service().GetItemSource(44);
    EXPECT_EQ(0, Service().GetFileInfoInDir(empty, list, unused));
}

} // namespace
} // namespace records_test
