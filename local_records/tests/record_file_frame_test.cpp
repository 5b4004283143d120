// The frame's stores replace a file whole: a store that fails keeps what the
// file held before.
#include "local_records/settings/record_file_frame.h"
#include "settings_test_support.h"

#include "platform/core/exceptions.h"

namespace settings_test {
namespace {

// Writes part of an image and then fails, as a record that meets a fault
// half-way through its fields does.
class FailingRecord : public CObject {
public:
    void Serialize(CArchive& ar) override {
        ar << static_cast<LONG>(84);
        throw CArchiveException(CArchiveException::genericException);
    }
};

class RecordFileFrameTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        MakeFolder("NAND_FLASH/qxctoc/Database");
        WriteFile(HostOf(kPath), kOld);
    }

    const CString kPath{_T("\\NAND_FLASH\\qxctoc\\Database\\Page.cnf")};
    const Bytes kOld{1, 2, 3, 4, 5};
    CCriticalSection m_lock;
};

TEST_F(RecordFileFrameTest, FailedStoreOfTheFirstFormKeepsThePreviousFile) {
    FailingRecord record;
    CString error;
    EXPECT_EQ(record_result::kSerializeFailed, record_file::Store(kPath, &m_lock, record, error));
    EXPECT_EQ(Text(record_text::kWriteFailed), error.ToUtf8());
    EXPECT_EQ(kOld, ReadFile(HostOf(kPath)));
}

TEST_F(RecordFileFrameTest, FailedStoreOfTheSecondFormKeepsThePreviousFile) {
    FailingRecord record;
    CString error;
    EXPECT_EQ(record_result::kStoreFailed, record_file::StoreChecked(kPath, &m_lock, record, error));
    EXPECT_EQ("[E.01.0038] Unable to write to file.", error.ToUtf8());
    EXPECT_EQ(kOld, ReadFile(HostOf(kPath)));
}

TEST_F(RecordFileFrameTest, FileThatCannotBeOpenedForReadingIsNotTakenForMissing) {
    // A folder where the file should be: it is there, but no file to open.
    const CString folder(_T("\\NAND_FLASH\\qxctoc\\Database\\Folder.cnf"));
    MakeFolder("NAND_FLASH/qxctoc/Database/Folder.cnf");
    FailingRecord record;
    CString error(_T("untouched"));
    EXPECT_EQ(record_result::kOpenFailed, record_file::Load(folder, &m_lock, record, error));
    EXPECT_EQ("untouched", error.ToUtf8());
    EXPECT_EQ(0, record_file::CheckExists(folder, m_lock));
    EXPECT_EQ(-1, record_file::CheckExists(kPath + _T("x"), m_lock));

    // The second form finds it present and then cannot open it; the list form
    // calls that an unknown error.
    for (const auto holding : {record_file::CheckLock::Separate, record_file::CheckLock::Whole}) {
        error = _T("untouched");
        EXPECT_EQ(record_result::kOpenFailed,
                  record_file::LoadChecked(folder, m_lock, holding, record, error));
        EXPECT_EQ("[E.01.0071] Unable to Open file for Reading .", error.ToUtf8());
    }
    EXPECT_EQ(record_result::kUnknownOpenError, record_file::LoadList(folder, m_lock, record, error));
    EXPECT_EQ("[E.01.0066] An unknown error has occurred", error.ToUtf8());
}

} // namespace
} // namespace settings_test
