/*
 * Exercises the counter service on its CounterData file: reading, incrementing and resetting, with
 * the file missing, damaged or short. Most counters live in that file, but types 44 to 52 are
 * measured from files in the store whenever the data is read. Increment and reset depend on a
 * readable file, so they fail without touching it when the read fails.
 */
#include "records_test_support.h"

namespace records_test {
namespace {

constexpr const char* kFile = "Maint/CounterData.cnf";

class CounterTest : public RecordsTest {
protected:
    CTOCCounterService& Service() { return *CTOCCounterService::GetInstance(); }

    // Returns the record even when the call fails, so tests that care must pass result; both
    // pointers may be left out.
    CTOCCounterData Read(int* result = nullptr, CString* error = nullptr) {
        CTOCCounterData data;
        CString text;
        const int got = Service().GetCounterDataInfo(_T("op"), &data, error != nullptr ? *error : text);
        if (result != nullptr) {
            *result = got;
        }
        return data;
    }

    // Takes a plain number so that a test can pass a type outside the enumeration.
    int Increment(int type) {
        CString error;
        return Service().IncrementCounter(_T("op"), static_cast<TOCCounterTypes>(type), error);
    }

    // Only the number and size of files matter to the measured counters, so the content is a
    // single repeated byte.
    void WriteBytes(const std::string& relative, std::size_t size) const {
        WriteFile(Host(relative), settings_test::Bytes(size, 0x41));
    }

    CCriticalSection m_scratchLock;
};

TEST_F(CounterTest, MissingFileReadsZerosThenTheFirstIncrementCreatesIt) {
    int result = -1;
    CString error;
    const CTOCCounterData data = Read(&result, &error);
    EXPECT_EQ(0, result);
    // The call succeeds with zeros and still sets the "not found" text, so success must be judged
    // by the result and not by an empty error.
    EXPECT_EQ(settings_test::Text(6), error.ToUtf8());
    EXPECT_EQ(0u, data.GetCounterVal(CT_SEQS_STARTED));
    ASSERT_EQ(0, Increment(CT_SEQS_STARTED));
    EXPECT_EQ(1u, Read().GetCounterVal(CT_SEQS_STARTED));
    EXPECT_EQ(0u, Read().GetCounterVal(CT_POWER_UP));
}

TEST_F(CounterTest, WrapAndOutOfRangeTypes) {
    CTOCCounterData data;
    // The largest 32-bit value; one more wraps to 0 instead of stopping there.
    data.SetCounterVal(CT_QC1_FAILED, 4294967295u);
    data.SetCounterVal(CT_POWER_UP, 5);
    StoreList(_T("\\Maint\\CounterData.cnf"), data);
    ASSERT_EQ(0, Increment(CT_QC1_FAILED));
    EXPECT_EQ(0u, Read().GetCounterVal(CT_QC1_FAILED));
    // Type 53 is past the last counter: the call returns 0 and the stored counters stay as they
    // are.
    EXPECT_EQ(0, Increment(53));
    EXPECT_EQ(5u, Read().GetCounterVal(CT_POWER_UP));
}

TEST_F(CounterTest, FileCountersAreMeasuredFromTheStore) {
    const std::string wet = settings_test::ModeFolder(OXIDATION_MODE_WET_CHEMISTRY);
    const std::string comb = settings_test::ModeFolder(OXIDATION_MODE_COMBUSTION);
    // The nested folder must not be counted: BadFiles gives 2, not 3, and BadFiles itself does not
    // add to the three buffer files.
    MakeFolder(wet + "/DTSBuffer/BadFiles/sub");
    WriteBytes(wet + "/DTSBuffer/BadFiles/1.aul", 10);
    WriteBytes(wet + "/DTSBuffer/BadFiles/2.aul", 10);
    for (const char* name : {"000001-x.aul", "000002-x.aul", "000003-x.aul"}) {
        WriteBytes(wet + "/DTSBuffer/" + name, 10);
    }
    WriteBytes(wet + "/exception.txt", 10);
    WriteBytes("NAND_FLASH/qxctoc/CO2PeakLog", 2048);
    WriteBytes("NAND_FLASH/qxctoc/Commands", 1023);
    MakeFolder(comb + "/DTSBuffer/BadFiles");
    WriteBytes(comb + "/DTSBuffer/BadFiles/1.smp", 10);
    WriteBytes(comb + "/a.txt", 10);
    WriteBytes(comb + "/b.txt", 10);
    WriteBytes("NAND_FLASH/qxctoc/N2PeakLog", 5000);

    const CTOCCounterData data = Read();
    // Logs count in whole units of 1024 bytes, rounded down: 2048 gives 2, 1023 gives 0 and 5000
    // gives 4.
    const std::vector<DWORD> expected{2, 3, 1, 2, 0, 1, 0, 2, 4};
    for (int item = 44; item <= 52; ++item) {
        EXPECT_EQ(expected[item - 44], data.GetCounterVal(static_cast<TOCCounterTypes>(item))) << item;
    }

    // A reset of a measured counter lasts until the next read.
    CList<int, int> types;
    types.AddTail(45);
    // An unknown type in the list is passed over and does not stop the reset of 45.
    types.AddTail(99);
    CString error;
    ASSERT_EQ(0, Service().ResetCountersVal(_T("op"), &types, error));
    CTOCCounterData stored;
    // Loads the file directly, past the service, because a read through the service would measure
    // counter 45 again and hide the stored 0.
    ASSERT_EQ(
        0, record_file::LoadList(DbDevicePath(_T("\\Maint\\CounterData.cnf")), m_scratchLock, stored, error));
    EXPECT_EQ(0u, stored.GetCounterVal(static_cast<TOCCounterTypes>(45)));
    EXPECT_EQ(3u, Read().GetCounterVal(static_cast<TOCCounterTypes>(45)));
}

TEST_F(CounterTest, UnreadableFileIsReportedAndNeverOverwritten) {
    CTOCCounterData data;
    data.SetCounterVal(CT_SEQS_STARTED, 1234);
    StoreList(_T("\\Maint\\CounterData.cnf"), data);
    CutShort(kFile, 100);
    const auto before = ReadFile(Host(Db(kFile)));
    int result = 0;
    CString error;
    Read(&result, &error);
    EXPECT_EQ(-31, result);
    EXPECT_EQ(settings_test::Text(89), error.ToUtf8());
    // Starting from zeros here would wipe the old counts with the next save, so the read error is
    // passed on.
    EXPECT_EQ(-31, Increment(CT_SEQS_STARTED));
    CList<int, int> types;
    types.AddTail(CT_SEQS_STARTED);
    EXPECT_EQ(-31, Service().ResetCountersVal(_T("op"), &types, error));
    EXPECT_EQ(before, ReadFile(Host(Db(kFile))));
}

TEST_F(CounterTest, FileWithFewerCountersLoadsThose) {
    // Version 84, three counters: 7, 8, 9.
    settings_test::Bytes bytes{84, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0};
    WriteFile(Host(Db(kFile)), bytes);
    CTOCCounterData data;
    // Lies beyond the three stored counters, so the load must leave this value of the caller
    // alone.
    data.SetCounterVal(CT_SEQS_PAUSED, 55);
    CString error;
    ASSERT_EQ(0, Service().GetCounterDataInfo(_T("op"), &data, error));
    EXPECT_EQ(7u, data.GetCounterVal(CT_POWER_UP));
    EXPECT_EQ(9u, data.GetCounterVal(CT_AUTO_SHUTDOWN));
    EXPECT_EQ(55u, data.GetCounterVal(CT_SEQS_PAUSED));
}

TEST_F(CounterTest, MissingFolderOrRecord) {
    CString error;
    EXPECT_EQ(-2, Service().GetCounterDataInfo(_T("op"), nullptr, error));
    std::filesystem::remove_all(Host(Db("Maint")));
    int result = 0;
    Read(&result, &error);
    // A missing folder is an error, unlike a missing file, which reads as zeros.
    EXPECT_EQ(-19, result);
    CString expected;
    expected.Format(TOCGenUtil::LoadStringW(87), TOCGenUtil::LoadStringW(2368));
    EXPECT_EQ(expected, error);
    EXPECT_EQ(-19, Increment(CT_POWER_UP));
    // The failed increment must not create the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(Host(Db("Maint"))));
}

} // namespace
} // namespace records_test
