/*
 * Checks the store for raw detector samples, which keeps one file per measurement in a separate
 * folder for each detector type. The tests write through a small wrapper, read back through the
 * service, and look at the files on disk to confirm sizes, names and what was left alone. A file
 * once written is not replaced: a clash is either refused or, in the unique variant, solved by a
 * new name. Names are checked before the disk is touched, so a bad name gets its own code even
 * where the file is absent.
 */
#include "records_test_support.h"

#include "platform/os/directory.h"
#include "shared_types/protocol/data_buffers.h"

namespace records_test {
namespace {

class RawSignalTest : public RecordsTest {
protected:
    CTOCRawSignalDataService& Service() { return *CTOCRawSignalDataService::GetInstance(); }

    // Fills the buffer with consecutive values, so an offset or swapped sample shows up:
    // Samples(3, 7) holds 7, 8 and 9.
    static CTOCRawSignalDataBuffer Samples(int count, WORD first = 0) {
        CTOCRawSignalDataBuffer buffer;
        for (int n = 0; n < count; ++n) {
            buffer.AddData(static_cast<unsigned short>(first + n));
        }
        return buffer;
    }

    // The buffer is taken by value because the service wants a pointer; this lets the tests pass a
    // temporary. The message is dropped unless the caller supplies a string for it.
    int Write(TOCRawSignalDataType type, const CString& name, CTOCRawSignalDataBuffer buffer,
              CString* error = nullptr) {
        CString text;
        return Service().CreateRawSignalDataFile(_T("op"), type, name, &buffer,
                                                 error != nullptr ? *error : text);
    }

    std::filesystem::path FileOf(const char* folder, const char* name) const {
        return Host(Db(std::string("RawSignalData/") + folder + "/" + name));
    }
};

TEST_F(RawSignalTest, FileIsTheCountAndTheSamples) {
    // Covers the empty buffer, a short one and a long one. The file is a two-byte count followed
    // by two bytes per sample, so the sizes are 2, 8 and 2402 bytes.
    for (int count : {0, 3, 1200}) {
        SCOPED_TRACE(count);
        const CString name = CString(std::to_string(count).c_str()) + _T(".CO2");
        ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_CO2, name, Samples(count, 7)));
        EXPECT_EQ(static_cast<std::uintmax_t>(2 + 2 * count),
                  std::filesystem::file_size(FileOf("CO2Data", name.ToUtf8().c_str())));
        CTOCRawSignalDataBuffer read;
        CString error;
        ASSERT_EQ(0, Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_CO2, name, &read, error));
        ASSERT_EQ(count, read.m_wCount);
        // An empty buffer has no first or last sample, and count - 1 would index before the array.
        if (count > 0) {
            EXPECT_EQ(7, read.m_wData[0]);
            // For 1200 samples starting at 7 the last one is 1206.
            EXPECT_EQ(7 + count - 1, read.m_wData[count - 1]);
        }
    }
}

TEST_F(RawSignalTest, NeverReplacesAFile) {
    ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_CO2, _T("a.CO2"), Samples(2)));
    const auto before = ReadFile(FileOf("CO2Data", "a.CO2"));
    CString error;
    // Nine samples are offered against the two stored, so an overwrite would change the length as
    // well as the bytes.
    EXPECT_EQ(-3, Write(RAW_SIGNAL_DATA_CO2, _T("a.CO2"), Samples(9), &error));
    EXPECT_EQ(settings_test::Text(5), error.ToUtf8());
    EXPECT_EQ(before, ReadFile(FileOf("CO2Data", "a.CO2")));
    // The other detector's folder is another file.
    EXPECT_EQ(0, Write(RAW_SIGNAL_DATA_N2, _T("a.CO2"), Samples(9)));
}

TEST_F(RawSignalTest, MeasurementsWithinOneSecondGetDifferentNames) {
    const COleDateTime time(2024, 3, 5, 14, 7, 9);
    CString first = CTOCRawSignalDataService::MakeRawSignalFileName(_T("QX7"), RAW_SIGNAL_DATA_N2, time);
    // The name is the given prefix, the date, a semicolon and the 24-hour time without separators:
    // 14:07:09 becomes 140709.
    EXPECT_EQ(CString(_T("QX7-20240305;140709.N2")), first);
    // Both calls start from the same name. The service changes its name argument in place when the
    // file is taken, so the caller must use the name it gets back: the second becomes "_2", placed
    // before the extension.
    CString second = first;
    CString error;
    CTOCRawSignalDataBuffer buffer = Samples(1);
    ASSERT_EQ(0,
              Service().CreateUniqueRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_N2, first, &buffer, error));
    ASSERT_EQ(0,
              Service().CreateUniqueRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_N2, second, &buffer, error));
    EXPECT_EQ(CString(_T("QX7-20240305;140709.N2")), first);
    EXPECT_EQ(CString(_T("QX7-20240305;140709_2.N2")), second);
    EXPECT_EQ(2u, FilesIn(Db("RawSignalData/N2Data")));
}

TEST_F(RawSignalTest, ReadRefusals) {
    CTOCRawSignalDataBuffer read;
    CString error;
    EXPECT_EQ(-15,
              Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_CO2, _T("none.CO2"), &read, error));
    EXPECT_EQ(settings_test::Text(6), error.ToUtf8());
    EXPECT_EQ(-1, Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_CO2, CString(), &read, error));
    // No file "x" exists, yet the code is -2 and not -15: the missing buffer is noticed before the
    // file is looked for.
    EXPECT_EQ(-2, Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_CO2, _T("x"), nullptr, error));
    // A name from a request never leaves its folder, and is refused as such.
    ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_N2, _T("b.N2"), Samples(1)));
    // The path leads to the file just written in the other folder, so it would be found if it were
    // followed. The code -23 shows that the form of the name decides, not whether a file is there.
    EXPECT_EQ(-23, Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_CO2, _T("..\\N2Data\\b.N2"),
                                                  &read, error));
    CString refused;
    refused.Format(TOCGenUtil::LoadStringW(4901).GetString(), CString(_T("Raw Signal Data")), 100);
    EXPECT_EQ(refused, error);
    // Both kinds of separator are refused when writing too; the first name would otherwise land
    // one folder up, which is checked below.
    EXPECT_EQ(-23, Write(RAW_SIGNAL_DATA_CO2, _T("..\\escape.CO2"), Samples(1)));
    EXPECT_EQ(-23, Write(RAW_SIGNAL_DATA_CO2, _T("a/b.CO2"), Samples(1)));
    EXPECT_FALSE(std::filesystem::exists(Host(Db("RawSignalData/escape.CO2"))));
}

// Blank or blank-padded names would be stored under a name that the folder's
// clean-up cannot delete, and a name in the store's temporary-file form
// would be swept away: all are refused and nothing is written.
TEST_F(RawSignalTest, BlankPaddedAndTemporaryFormNamesAreRefused) {
    for (const char* name : {" ", "   ", " a.CO2", "a.CO2 ", "\ta.CO2", ".~a.CO2.tmp.12.3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(-23, Write(RAW_SIGNAL_DATA_CO2, CString(name), Samples(1)));
        CTOCRawSignalDataBuffer read;
        CString error;
        // Reading applies the same rule as writing. These files do not exist, so a name that got
        // past the check would give -15.
        EXPECT_EQ(-23, Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_CO2, CString(name), &read, error));
    }
    EXPECT_EQ(0u, FilesIn(Db("RawSignalData/CO2Data")));
    ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_CO2, _T("a.CO2"), Samples(1)));
    CString error;
    EXPECT_EQ(0, Service().ClearAllRawSignalDataFiles(_T("op"), RAW_SIGNAL_DATA_CO2, error));
    EXPECT_EQ(0u, FilesIn(Db("RawSignalData/CO2Data")));
}

TEST_F(RawSignalTest, Clearing) {
    CString error;
    // Clearing a folder that is already empty counts as success.
    EXPECT_EQ(0, Service().ClearAllRawSignalDataFiles(_T("op"), RAW_SIGNAL_DATA_CO2, error));
    ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_CO2, _T("a.CO2"), Samples(1)));
    ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_CO2, _T("b.CO2"), Samples(1)));
    ASSERT_EQ(0, Write(RAW_SIGNAL_DATA_N2, _T("c.N2"), Samples(1)));
    // A subfolder is neither removed nor taken as a failure; clearing deals with the files
    // directly in the folder.
    MakeFolder(Db("RawSignalData/CO2Data/sub"));
    EXPECT_EQ(0, Service().ClearAllRawSignalDataFiles(_T("op"), RAW_SIGNAL_DATA_CO2, error));
    EXPECT_EQ(0u, FilesIn(Db("RawSignalData/CO2Data")));
    EXPECT_TRUE(std::filesystem::exists(Host(Db("RawSignalData/CO2Data/sub"))));
    // Clearing one detector's data leaves the other's file in place.
    EXPECT_EQ(1u, FilesIn(Db("RawSignalData/N2Data")));

    // A file that stays is a failure, not a success.
    ASSERT_TRUE(platform::SetFileAttributes(
        (CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\RawSignalData\\N2Data\\c.N2")).ToUtf8(),
        platform::FILE_ATTRIBUTE_READONLY));
    // The read-only file cannot be deleted, so the result is -1 with a message.
    EXPECT_EQ(-1, Service().ClearAllRawSignalDataFiles(_T("op"), RAW_SIGNAL_DATA_N2, error));
    EXPECT_EQ(settings_test::Text(2177), error.ToUtf8());
}

TEST_F(RawSignalTest, MissingFolderRefusesEverything) {
    // Removed after the fixture has set up, so the calls below meet a missing folder and each must
    // report -19.
    std::filesystem::remove_all(Host(Db("RawSignalData/N2Data")));
    CTOCRawSignalDataBuffer buffer;
    CString name = _T("x.N2");
    CString error;
    EXPECT_EQ(-19, Write(RAW_SIGNAL_DATA_N2, name, buffer, &error));
    CString expected;
    // The message is built from two resources: the second text is inserted into the first.
    expected.Format(TOCGenUtil::LoadStringW(87), TOCGenUtil::LoadStringW(2554));
    EXPECT_EQ(expected, error);
    EXPECT_EQ(-19, Service().GetRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_N2, name, &buffer, error));
    EXPECT_EQ(-19,
              Service().CreateUniqueRawSignalDataFile(_T("op"), RAW_SIGNAL_DATA_N2, name, &buffer, error));
    EXPECT_EQ(-19, Service().ClearAllRawSignalDataFiles(_T("op"), RAW_SIGNAL_DATA_N2, error));
    // Neither writing call may bring the folder back as a side effect.
    EXPECT_FALSE(std::filesystem::exists(Host(Db("RawSignalData/N2Data"))));
}

} // namespace
} // namespace records_test
