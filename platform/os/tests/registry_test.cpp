/*
 * Checks a registry of keys and typed values that is kept in one text file, registry.dat, in the
 * temporary root. A test typically changes it through key handles, calls ReloadForTesting so that
 * the next reads come from the file, and queries again; other tests look at the file itself, by
 * its content or its inode. The later ones cover what several writers must keep: damaged files put
 * aside, changes of another process picked up, and no value lost between threads.
 */
#include "platform/os/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/tests/temp_root.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

constexpr const char* kPorts = "Software\\QXC\\QXCTOC\\Ports";

class RegistryTest : public testing::TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        // Comes after the base class has set up the new root, so that nothing held from the
        // previous test shows through. TearDown goes the other way round and reloads while the
        // root is still there.
        Registry::ReloadForTesting();
    }
    void TearDown() override {
        Registry::ReloadForTesting();
        TempRootTest::TearDown();
    }
    // A failure is recorded but does not stop the test; the caller then gets the key as it was
    // constructed.
    static RegistryKey Create(std::string_view path, RegistryRoot root = RegistryRoot::LocalMachine) {
        RegistryKey key;
        EXPECT_EQ(Registry::CreateKey(root, path, key), ERROR_SUCCESS);
        return key;
    }
};

TEST_F(RegistryTest, ValuesOfEveryTypeSurviveAReload) {
    RegistryKey key = Create(kPorts);
    ASSERT_EQ(key.SetString("CRSL", "2001"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword("Timeout", 0xA1B2C3D4u), ERROR_SUCCESS);
    // Zero, newline, backslash and 0xFF would each upset a text file of lines if stored as they
    // are. The tab in the list below does the same to its fields, which tabs separate.
    ASSERT_EQ(key.SetBinary("Image", {0, 1, '\n', '\\', 0xFF}), ERROR_SUCCESS);
    ASSERT_EQ(key.SetMultiString("Names", {"one", "two words", "tab\there"}), ERROR_SUCCESS);
    // The empty name is the key's default value, an ordinary value in all other respects.
    ASSERT_EQ(key.SetString("", "default\\value\r\n"), ERROR_SUCCESS);
    // The same value name under another root, to show that the roots do not mix.
    RegistryKey user = Create("Control Panel", RegistryRoot::CurrentUser);
    ASSERT_EQ(user.SetString("CRSL", "other root"), ERROR_SUCCESS);

    // Without this the queries would show only what memory holds, not what was stored.
    Registry::ReloadForTesting();
    EXPECT_EQ(Registry::LastLoadReport(), "");
    RegistryKey again;
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, kPorts, again), ERROR_SUCCESS);
    std::string text;
    EXPECT_EQ(again.QueryString("CRSL", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "2001");
    DWORD number = 0;
    EXPECT_EQ(again.QueryDword("Timeout", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 0xA1B2C3D4u);
    std::vector<BYTE> bytes;
    EXPECT_EQ(again.QueryBinary("Image", bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, (std::vector<BYTE>{0, 1, '\n', '\\', 0xFF}));
    std::vector<std::string> texts;
    EXPECT_EQ(again.QueryMultiString("Names", texts), ERROR_SUCCESS);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two words", "tab\there"}));
    EXPECT_EQ(again.QueryString("", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "default\\value\r\n");
    EXPECT_EQ(again.QueryDword("CRSL", number), ERROR_INVALID_PARAMETER); // a string, not a number
    RegistryKey otherRoot;
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::CurrentUser, "control panel", otherRoot), ERROR_SUCCESS);
    EXPECT_EQ(otherRoot.QueryString("crsl", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "other root");
    EXPECT_EQ(Registry::OpenKey(RegistryRoot::ClassesRoot, "Control Panel", otherRoot), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirCaseForDisplay) {
    RegistryKey key = Create("Comm\\TCPIP\\Parms");
    ASSERT_EQ(key.SetString("DhcpIPAddress", "10.0.0.2"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("DHCPIPADDRESS", "10.0.0.3"), ERROR_SUCCESS); // the same value
    RegistryKey same;
    // Case is ignored in each part of the path, and so is the separator at its end.
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "COMM\\tcpip\\PARMS\\", same), ERROR_SUCCESS);
    std::string text;
    EXPECT_EQ(same.QueryString("dhcpipaddress", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "10.0.0.3");
    RegistryKey comm;
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "comm", comm), ERROR_SUCCESS);
    std::string name;
    EXPECT_EQ(comm.EnumKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "TCPIP");
    // Indexes run from 0, and the first one past the end reports that there are no more items.
    EXPECT_EQ(comm.EnumKey(1, name), ERROR_NO_MORE_ITEMS);
    DWORD type = 0;
    EXPECT_EQ(same.EnumValue(0, name, &type), ERROR_SUCCESS);
    // The second write replaced not only the data but also the spelling of the name, and left a
    // single value.
    EXPECT_EQ(name, "DHCPIPADDRESS");
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(same.EnumValue(1, name, &type), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, ATooSmallBufferGivesMoreDataAndTheSizeNeeded) {
    RegistryKey key = Create(kPorts);
    ASSERT_EQ(key.SetString("Name", "Device"), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the call only tells type and size, and that counts as success: 6 letters
    // and the zero make 7.
    EXPECT_EQ(key.QueryValue("Name", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u); // the text and its terminating zero
    BYTE buffer[16] = {};
    // One byte short. The size is both input and output, so it is set again before each call and
    // holds the size needed afterwards, even on failure.
    size = 6;
    EXPECT_EQ(key.QueryValue("Name", &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(buffer[0], 0) << "nothing is copied into a buffer too small";
    size = sizeof buffer;
    EXPECT_EQ(key.QueryValue("Name", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "Device");
    EXPECT_EQ(key.QueryValue("Missing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubkeysAndValues) {
    RegistryKey deep = Create("Software\\A\\B\\C");
    ASSERT_EQ(deep.SetDword("x", 1), ERROR_SUCCESS);
    RegistryKey middle = Create("Software\\A\\B");
    ASSERT_EQ(middle.SetDword("y", 2), ERROR_SUCCESS);
    // Starts as true, so that the false below must have been written by the call.
    bool created = true;
    RegistryKey existing;
    ASSERT_EQ(Registry::CreateKey(RegistryRoot::LocalMachine, "software\\a", existing, &created),
              ERROR_SUCCESS);
    EXPECT_FALSE(created);

    ASSERT_EQ(Registry::DeleteKey(RegistryRoot::LocalMachine, "SOFTWARE\\a"), ERROR_SUCCESS);
    Registry::ReloadForTesting();
    RegistryKey key;
    EXPECT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "Software\\A\\B\\C", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "Software\\A", key), ERROR_FILE_NOT_FOUND);
    // Only the named key and what lies below it go; the parent stays.
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "Software", key), ERROR_SUCCESS);
    DWORD number = 0;
    // The handle was opened before the deletion. It reports the key as deleted, where opening the
    // path anew reports it as not found.
    EXPECT_EQ(deep.QueryDword("x", number), ERROR_KEY_DELETED); // a handle to a deleted key
    EXPECT_EQ(Registry::DeleteKey(RegistryRoot::LocalMachine, "Software\\A"), ERROR_FILE_NOT_FOUND);
    // An empty path means the root itself, which must not be deleted.
    EXPECT_EQ(Registry::DeleteKey(RegistryRoot::LocalMachine, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, DeletingAValue) {
    RegistryKey key = Create(kPorts);
    ASSERT_EQ(key.SetDword("LLSL", 2002), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteValue("llsl"), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteValue("LLSL"), ERROR_FILE_NOT_FOUND);
    Registry::ReloadForTesting();
    DWORD number = 0;
    // The handle was opened before the reload and still works, and the value has not come back
    // from the file.
    EXPECT_EQ(key.QueryDword("LLSL", number), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Flush(), ERROR_SUCCESS);
}

// Every store writes a new file beside the old one and renames it over it,
// so the same inode means no store since.
ino_t Inode(const std::filesystem::path& file) {
    struct stat info {};
    // Gives 0 when the file cannot be read, so the test first makes sure that the inode it
    // remembers is not 0; two missing files would otherwise look like no store.
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(RegistryTest, SeveralValuesAreOneChangeAndWhatIsThereAlreadyIsNotStoredAgain) {
    // Raw REG_SZ data includes the terminating zero, which a string_view leaves out.
    const auto text = [](std::string_view value) {
        std::vector<BYTE> bytes(value.begin(), value.end());
        bytes.push_back(0);
        return bytes;
    };
    // Numbers are given as raw bytes with the lowest first, so 2, 0, 0, 0 reads back as 2. None of
    // these keys exists yet; SetValues has to create them.
    const std::vector<RegistryWrite> writes{
        {"CLSID\\{1}", "", REG_SZ, text("Socket")},
        {"CLSID\\{1}\\InprocServer32", "ThreadingModel", REG_SZ, text("Both")},
        {"Bridge.Socket", "Count", REG_DWORD, {2, 0, 0, 0}},
    };
    ASSERT_EQ(Registry::SetValues(RegistryRoot::ClassesRoot, writes), ERROR_SUCCESS);
    const auto stored = Inode(Host("registry.dat"));
    ASSERT_NE(stored, 0u);
    // Reading back from the file shows that all three writes reached it in the one change.
    Registry::ReloadForTesting();
    RegistryKey key;
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::ClassesRoot, "clsid\\{1}\\inprocserver32", key), ERROR_SUCCESS);
    std::string value;
    EXPECT_EQ(key.QueryString("threadingmodel", value), ERROR_SUCCESS);
    EXPECT_EQ(value, "Both");
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::ClassesRoot, "Bridge.Socket", key), ERROR_SUCCESS);
    DWORD number = 0;
    EXPECT_EQ(key.QueryDword("Count", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 2u);

    // The same values again, in one change or one by one: nothing to store.
    EXPECT_EQ(Registry::SetValues(RegistryRoot::ClassesRoot, writes), ERROR_SUCCESS);
    // The key here is Bridge.Socket, opened last above, whose Count already holds 2 as a number.
    EXPECT_EQ(key.SetDword("Count", 2), ERROR_SUCCESS);
    EXPECT_EQ(Inode(Host("registry.dat")), stored);
    // A value of another type, or a name in another case, is a change.
    EXPECT_EQ(key.SetString("Count", "2"), ERROR_SUCCESS);
    // Remembered anew, because the change of type has just replaced the file and the next
    // comparison must show a further store.
    const auto retyped = Inode(Host("registry.dat"));
    EXPECT_NE(retyped, stored);
    EXPECT_EQ(key.SetString("COUNT", "2"), ERROR_SUCCESS);
    EXPECT_NE(Inode(Host("registry.dat")), retyped);

    // A name too long changes nothing.
    EXPECT_EQ(
        Registry::SetValues(RegistryRoot::ClassesRoot, {{"Other", "A", REG_DWORD, {1, 0, 0, 0}},
                                                        {"Other", std::string(300, 'n'), REG_NONE, {}}}),
        ERROR_INVALID_PARAMETER);
    // The first write was valid by itself, but the second has a name of 300 characters. The change
    // is refused as a whole, so not even the key is made.
    EXPECT_EQ(Registry::OpenKey(RegistryRoot::ClassesRoot, "Other", key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ADamagedFileLoadsEmptyAndIsKeptAside) {
    // The format is a header line, then K lines with root and key, and V lines with root, key,
    // name, type number and data, all separated by tabs. Data starts with s: for text or x: for
    // hex; type 4 is REG_DWORD, and 01000000 with the lowest byte first is 1.
    const std::string valid = "qxctoc-registry 1\nK\tHKLM\tSoftware\nV\tHKLM\tSoftware\tA\t4\tx:01000000\n";
    // Each entry breaks one rule of the format. The last one gives its length, 18 bytes of header
    // and 3 more, because the zero byte would otherwise end the string early.
    const std::string damaged[] = {
        "",
        "not a registry\n",
        valid.substr(0, valid.size() - 1),                             // the last line cut short
        "qxctoc-registry 1\nK\tHKXX\tSoftware\n",                      // unknown root
        "qxctoc-registry 1\nV\tHKLM\tS\tA\t4\tx:0100000\n",            // odd hex
        "qxctoc-registry 1\nV\tHKLM\tS\tA\t1\tx:00\n",                 // text stored as hex
        "qxctoc-registry 1\nV\tHKLM\tS\tA\tfour\tx:00\n",              // bad type
        "qxctoc-registry 1\nV\tHKLM\tS\\x4\tA\t1\ts:a\n",              // broken escape
        "qxctoc-registry 1\nK\tHKLM\t" + std::string(300, 'k') + "\n", // name too long
        std::string("qxctoc-registry 1\n\0\xff\n", 21),
    };
    for (const std::string& content : damaged) {
        WriteHost("registry.dat", content);
        Registry::ReloadForTesting();
        RegistryKey key;
        // The file cut short still has a whole line for Software before the broken one. Even so
        // the key is not there: one bad line discards everything, instead of leaving half a
        // registry.
        EXPECT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "Software", key), ERROR_FILE_NOT_FOUND);
        EXPECT_NE(Registry::LastLoadReport(), "");
        // The damaged file is moved, not copied: its bytes are found unchanged under the new name
        // and the old name is free. The next round replaces what was put aside.
        EXPECT_EQ(ReadHost("registry.dat.bad"), content);
        EXPECT_FALSE(std::filesystem::exists(Host("registry.dat")));
    }
    WriteHost("registry.dat", valid);
    Registry::ReloadForTesting();
    RegistryKey key;
    ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "software", key), ERROR_SUCCESS);
    DWORD number = 0;
    EXPECT_EQ(key.QueryDword("a", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 1u);
    // A good load clears the report that the last damaged file left.
    EXPECT_EQ(Registry::LastLoadReport(), "");
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeenAndKept) {
    RegistryKey key = Create(kPorts);
    ASSERT_EQ(key.SetDword("Mine", 1), ERROR_SUCCESS);
    InstallHelper("NAND_FLASH/qxctoc", "OsTestHelper");
    // The helper is another process and is told the root on its command line; it adds a value to
    // the key this test holds open.
    Process other = Process::Start("\\NAND_FLASH\\qxctoc\\OsTestHelper.exe",
                                   "setdword \"" + m_root.string() + "\" " + kPorts + " Theirs 2");
    ASSERT_TRUE(other.IsValid());
    ASSERT_TRUE(other.Wait(INFINITE));
    DWORD code = 1;
    ASSERT_TRUE(other.GetExitCode(code));
    ASSERT_EQ(code, 0u);

    DWORD number = 0;
    // No reload comes before this: the open handle must notice by itself that the file has
    // changed.
    EXPECT_EQ(key.QueryDword("Theirs", number), ERROR_SUCCESS);
    EXPECT_EQ(number, 2u);
    // Storing writes the whole file, so a write based on what was known before the helper ran
    // would drop its value. The loop below looks for all three after a reload.
    ASSERT_EQ(key.SetDword("Later", 3), ERROR_SUCCESS);
    Registry::ReloadForTesting();
    for (const char* name : {"Mine", "Theirs", "Later"}) {
        EXPECT_EQ(key.QueryDword(name, number), ERROR_SUCCESS) << name;
    }
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Each thread has a key of its own, but all share one file that every store replaces.
        // Unless reading, changing and storing are one step, a thread would write back a state
        // without its neighbour's latest value. Results are not checked here; a loss shows when
        // the 80 values are read below.
        writers.emplace_back([t] {
            RegistryKey key;
            Registry::CreateKey(RegistryRoot::LocalMachine, "Load\\T" + std::to_string(t), key);
            for (DWORD i = 0; i < 20; ++i) {
                key.SetDword("V" + std::to_string(i), i);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    Registry::ReloadForTesting();
    for (int t = 0; t < 4; ++t) {
        RegistryKey key;
        ASSERT_EQ(Registry::OpenKey(RegistryRoot::LocalMachine, "Load\\T" + std::to_string(t), key),
                  ERROR_SUCCESS);
        for (DWORD i = 0; i < 20; ++i) {
            // Lies outside the 0 to 19 written, so a query that leaves it untouched cannot pass by
            // chance.
            DWORD number = 99;
            EXPECT_EQ(key.QueryDword("V" + std::to_string(i), number), ERROR_SUCCESS);
            EXPECT_EQ(number, i);
        }
    }
}

} // namespace
} // namespace platform
