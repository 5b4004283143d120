// The device's general configuration record and the instrument identifier,
// held in a file of the database root and as the device name in the registry.
#include <atomic>
#include <thread>

#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/network_service.h"
#include "settings_test_support.h"
#include "uplink/dts_write_buffer.h"

namespace settings_test {
namespace {

constexpr LPCTSTR kUser = _T("operator");
constexpr const char* kRoot = "NAND_FLASH/qxctoc/Database";
const std::string kNotAssigned = "The Instrument ID has not yet been assigned to this device.";
const std::string kCorrupted =
    "The Instrument ID assigned to this device has been corrupted. Please contact QX Service personnel.";
const std::string kUnverified = "Unable to verify Instrument ID from the device registry.";
const std::string kInconsistent =
    "Inconsistent Instrument ID. The Instrument ID might have been tampered. Contact QX Service personnel.";

// Gives access to the two places that hold the identifier: the file in the database root and the
// "Name" value under "Ident". The service's set writes both, and its get succeeds only when they
// agree, so the helpers change or read one copy at a time to bring about each kind of
// disagreement.
class DeviceGeneralTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        MakeFolder(kRoot);
        // Each test starts with a device name but no identifier file, so a get before any set
        // reports the identifier as not assigned.
        SetRegistryName("OLD-NAME");
    }

    void TearDown() override {
        CDeviceHostConfigGeneralService::Release();
        CNetworkService::Release();
        CTOCDTSWriteBuffer::Release();
        SettingsTest::TearDown();
    }

    static CDeviceHostConfigGeneralService& Service() {
        return *CDeviceHostConfigGeneralService::GetInstance();
    }

    static void SetRegistryName(const char* name) {
        platform::RegistryKey key;
        ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Ident", key));
        ASSERT_EQ(0, key.SetString("Name", name));
    }

    // A missing key and a missing value both come back as "<missing>", which lets a test tell an
    // absent name from an empty one in a plain comparison.
    static std::string RegistryName() {
        platform::RegistryKey key;
        std::string name;
        if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "Ident", key) != 0 ||
            key.QueryString("Name", name) != 0) {
            return "<missing>";
        }
        return name;
    }

    static void DeleteRegistryName() {
        platform::RegistryKey key;
        ASSERT_EQ(0, platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "Ident", key));
        ASSERT_EQ(0, key.DeleteValue("Name"));
    }

    std::filesystem::path IdFile() const { return Host(std::string(kRoot) + "/DeviceHostInstrumentID.cnf"); }

    // An identifier's file: none for nullptr, an empty one for an empty text.
    void WriteIdFileOrNot(const std::filesystem::path& path, LPCTSTR id) const {
        // Removing first makes nullptr mean "no file" even when an earlier case left one; an
        // absent path is no error here.
        std::filesystem::remove(path);
        if (id != nullptr && *id == 0) {
            WriteFile(path, Bytes{});
        } else if (id != nullptr) {
            WriteIdFile(id, path);
        }
    }

    // The file's identifier as its archive image.
    void WriteIdFile(LPCTSTR id) const { WriteIdFile(id, IdFile()); }
    // Stores the string through an archive in memory and copies the bytes to the file, so the
    // service can load it as its own. The registry is left alone, which is how a test makes the
    // two copies differ.
    void WriteIdFile(LPCTSTR id, const std::filesystem::path& path) const {
        CDeviceConfigGeneralSettings holder;
        holder.strInstrumentID = id;
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store);
            ar << holder.strInstrumentID;
            ar.Close();
        }
        // The length is taken only after the archive is closed, since closing flushes what it
        // still buffers.
        Bytes bytes(static_cast<std::size_t>(memory.GetLength()));
        // Storing left the position at the end, so without this the read would return nothing.
        memory.SeekToBegin();
        memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        WriteFile(path, bytes);
    }

    // Folds the outcome into one pair, the identifier on 0 and the error text otherwise, so that a
    // single comparison checks code and text together.
    static std::pair<int, std::string> Get(CString* id = nullptr) {
        // A success that never filled the value would show up as "unset".
        CString value(_T("unset"));
        CString error;
        const int result = Service().GetDeviceInstrumentID(kUser, value, error);
        if (id != nullptr) {
            *id = value;
        }
        return {result, result == 0 ? value.ToUtf8() : error.ToUtf8()};
    }

    // The error text is returned on success too, so comparing with an empty string also proves
    // that a successful set reports nothing.
    static std::pair<int, std::string> Set(LPCTSTR id) {
        CString error;
        const int result = Service().SetDeviceInstrumentID(kUser, id, error);
        return {result, error.ToUtf8()};
    }
};

// The registry holds "OLD-NAME" until the last step, so the file alone decides the first four
// answers: no file gives -999, an empty or differing one -1, and the same text 0.
TEST_F(DeviceGeneralTest, GetMatrix) {
    EXPECT_EQ(std::make_pair(-999, kNotAssigned), Get()) << "no file, whatever the registry holds";

    WriteFile(IdFile(), Bytes{});
    EXPECT_EQ(std::make_pair(-1, kCorrupted), Get()) << "an empty file";

    WriteIdFile(_T("old-name"));
    EXPECT_EQ(std::make_pair(-1, kInconsistent), Get()) << "letter case counts";

    WriteIdFile(_T("OLD-NAME"));
    EXPECT_EQ(std::make_pair(0, std::string("OLD-NAME")), Get());

    DeleteRegistryName();
    EXPECT_EQ(std::make_pair(-1, kUnverified), Get()) << "no device name in the registry";
}

// Spaces and tabs are cut at both ends before anything is stored, so "  QX-1234 \t" becomes
// "QX-1234" in both copies. A text that is blank after trimming is refused, and both copies keep
// their earlier identifier.
TEST_F(DeviceGeneralTest, SetTrimsAndWritesBoth) {
    EXPECT_EQ(std::make_pair(0, std::string()), Set(_T("  QX-1234 \t")));
    EXPECT_EQ("QX-1234", RegistryName());
    EXPECT_EQ(std::make_pair(0, std::string("QX-1234")), Get());
    // A successful set also hands the trimmed identifier to the settings object in memory.
    EXPECT_EQ("QX-1234", CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId().ToUtf8());

    EXPECT_EQ(std::make_pair(-1, std::string("Instrument ID cannot be blank.")), Set(_T("   ")));
    EXPECT_EQ("QX-1234", RegistryName());
    EXPECT_EQ(std::make_pair(0, std::string("QX-1234")), Get());

    // Another device name from the network settings makes the two disagree.
    CString networkError;
    CNetworkService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    CNetworkSettings network;
    network.dwEnableDHCP = 1;
    network.strDeviceName = _T("RENAMED");
    network.nCRSLPort = 2001;
    network.nLLSLPort = 2002;
    // The adapter's values are missing here, so the update stops after the name.
    CNetworkService::GetInstance()->UpdateNetworkSettings(kUser, &network, networkError);
    EXPECT_EQ("RENAMED", RegistryName());
    EXPECT_EQ(std::make_pair(-1, kInconsistent), Get());
    // The next start leaves it so: the file keeps its identifier.
    CString error;
    // The repair returns 0 although the copies still differ: without the note of an interrupted
    // set it changes neither. A 0 from it therefore does not mean that the next get will succeed.
    EXPECT_EQ(0, Service().RepairInstrumentID(kUser, error)) << error.ToUtf8();
    EXPECT_EQ(std::make_pair(-1, kInconsistent), Get());
    // Putting the former name back ends the disagreement at once, because the get compares the
    // copies at each call.
    SetRegistryName("QX-1234");
    EXPECT_EQ(std::make_pair(0, std::string("QX-1234")), Get());
}

TEST_F(DeviceGeneralTest, SetCreatesAMissingDeviceName) {
    DeleteRegistryName();
    EXPECT_EQ(0, Set(_T("QX-7")).first);
    EXPECT_EQ(std::make_pair(0, std::string("QX-7")), Get());
}

// The device name is written before the file, so when the file fails the registry already holds
// the new name and must be put back to "OLD-NAME".
TEST_F(DeviceGeneralTest, FailedFileWriteRestoresTheRegistry) {
    // A folder in the file's place: the file cannot be created.
    std::filesystem::create_directory(IdFile());
    EXPECT_EQ(std::make_pair(-21, std::string("[E.01.0071] Unable to Create file for Writing .")),
              Set(_T("NEW-NAME")));
    EXPECT_EQ("OLD-NAME", RegistryName());
}

// Here undoing means deleting: there was no earlier name to restore, and an empty value left in
// its place would read as "" instead of "<missing>".
TEST_F(DeviceGeneralTest, FailedFileWriteRemovesADeviceNameItCreated) {
    DeleteRegistryName();
    std::filesystem::remove_all(Host(kRoot));
    EXPECT_EQ(std::make_pair(-21, std::string("[E.01.0071] Unable to Create file for Writing .")),
              Set(_T("QX-9")));
    EXPECT_EQ("<missing>", RegistryName());
}

TEST_F(DeviceGeneralTest, FailedRegistryWriteLeavesTheFile) {
    WriteIdFile(_T("OLD-NAME"));
    const Bytes before = ReadFile(IdFile());
    // One character beyond the registry's text limit makes the first of the two writes fail, so
    // the file must not have been touched at all.
    const CString tooLong(u'x', CRegistryServices::kMaxTextLength + 1);
    EXPECT_EQ(std::make_pair(-1, std::string("[E.01.0004] Error updating key Machine Name to Registry")),
              Set(tooLong.GetString()));
    EXPECT_EQ(before, ReadFile(IdFile()));
    EXPECT_EQ("OLD-NAME", RegistryName());
}

// What the start makes of each state of the two copies: a set interrupted
// after it wrote the device name (its note still there) is completed, one
// interrupted before is forgotten; any other disagreement stays for the get
// to report.
TEST_F(DeviceGeneralTest, TheStartCompletesOnlyAnInterruptedSet) {
    struct Case {
        const char* label;
        LPCTSTR note;           // the interrupted set's identifier; nullptr: none
        LPCTSTR file;           // nullptr: no file; empty: an empty (unreadable) file
        const char* name;       // nullptr: no device name
        int result;             // of the get after the repair
        const std::string both; // the identifier both then hold, or the get's error
    };
    // In the first case note and device name both hold "NEW-NAME" while the file holds "OLD-NAME",
    // so the repair finishes the set by bringing the file up to the note. In the third the device
    // name is still "OLD-NAME", so the note does not match it and is dropped. A damaged note names
    // no identifier to match, so that disagreement stays.
    const Case cases[] = {
        {"killed between the two writes", _T("NEW-NAME"), _T("OLD-NAME"), "NEW-NAME", 0, "NEW-NAME"},
        {"killed between the first set's writes", _T("QX-2"), nullptr, "QX-2", 0, "QX-2"},
        {"killed before the device name", _T("NEW-NAME"), _T("OLD-NAME"), "OLD-NAME", 0, "OLD-NAME"},
        {"killed after both writes", _T("NEW-NAME"), _T("NEW-NAME"), "NEW-NAME", 0, "NEW-NAME"},
        {"a damaged note", _T(""), _T("OLD-NAME"), "NEW-NAME", -1, kInconsistent},
        {"another device name", nullptr, _T("OLD-NAME"), "NEW-NAME", -1, kInconsistent},
        {"agreeing copies", nullptr, _T("QX-1"), "QX-1", 0, "QX-1"},
        {"no device name", nullptr, _T("QX-1"), nullptr, -1, kUnverified},
        {"no file", nullptr, nullptr, "QX-2", -999, kNotAssigned},
        {"an unreadable file", nullptr, _T(""), "QX-2", -1, kCorrupted},
    };
    const std::filesystem::path note = Host(std::string(kRoot) + "/DeviceHostInstrumentID.set");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(IdFile());
        WriteIdFileOrNot(IdFile(), c.file);
        WriteIdFileOrNot(note, c.note);
        const Bytes fileBefore = c.file != nullptr ? ReadFile(IdFile()) : Bytes{};
        // The registry carries over from case to case, so each one sets or deletes the name
        // itself. Deleting asserts that the value exists, so a case without a name must follow one
        // that has a name.
        c.name != nullptr ? SetRegistryName(c.name) : DeleteRegistryName();
        CString error;
        EXPECT_EQ(0, Service().RepairInstrumentID(kUser, error)) << error.ToUtf8();
        EXPECT_EQ(std::make_pair(c.result, c.both), Get());
        EXPECT_EQ(c.name != nullptr ? c.name : "<missing>", RegistryName()) << "the device name stays";
        // A successful repair may have rewritten the file, so only the failing cases require it to
        // be byte for byte as before.
        if (c.result != 0) {
            EXPECT_EQ(c.file != nullptr, std::filesystem::exists(IdFile()));
            EXPECT_EQ(fileBefore, c.file != nullptr ? ReadFile(IdFile()) : Bytes{}) << "the file stays";
        }
        // The note must go in each case, the damaged one included; one left behind would be judged
        // again at a later start, against copies that may have changed since.
        EXPECT_FALSE(std::filesystem::exists(note));
    }
}

// A set leaves no note behind, whether it succeeds or fails.
TEST_F(DeviceGeneralTest, ASetLeavesNoNote) {
    const std::filesystem::path note = Host(std::string(kRoot) + "/DeviceHostInstrumentID.set");
    EXPECT_EQ(0, Set(_T("QX-3")).first);
    EXPECT_FALSE(std::filesystem::exists(note));
    std::filesystem::remove(IdFile());
    // The folder makes the second set fail after the device name is written, so this covers the
    // clean-up on the failing path: the note is gone and the name is back at "QX-3".
    std::filesystem::create_directory(IdFile());
    EXPECT_EQ(-21, Set(_T("QX-4")).first);
    EXPECT_FALSE(std::filesystem::exists(note));
    EXPECT_EQ("QX-3", RegistryName());
}

// A reader never finds one copy changed and the other not yet.
TEST_F(DeviceGeneralTest, ReadersNeverSeeASetHalfDone) {
    // The copies agree before the thread starts, so a failing get in the loop can only come from
    // overlapping with a set.
    ASSERT_EQ(0, Set(_T("QX-A")).first);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; i < 20; ++i) {
            // Alternating the identifiers, starting with the one not yet stored, makes each set
            // change both copies.
            Set(i % 2 == 0 ? _T("QX-B") : _T("QX-A"));
        }
        // Raised after the last set, so the reader keeps polling for as long as a set may be
        // running.
        done = true;
    });
    int inconsistent = 0;
    while (!done) {
        // Any failure counts, not just a disagreement, so catching the file missing or half
        // written would be noticed too.
        inconsistent += Get().first != 0 ? 1 : 0;
    }
    setter.join();
    EXPECT_EQ(0, inconsistent);
}

TEST_F(DeviceGeneralTest, GeneralSettingsRecordInTheDatabaseRoot) {
    CDeviceConfigGeneralSettings settings;
    CString error(_T("untouched"));
    // A record not stored yet gives -15 and leaves the caller's error text as it was, so the code
    // is the only sign of it.
    EXPECT_EQ(-15, Service().GetDeviceConfigGeneralSettings(kUser, &settings, error));
    EXPECT_EQ("untouched", error.ToUtf8());
    settings.strInstrumentID = _T("QX-5");
    ASSERT_EQ(0, Service().UpdateDeviceConfigGeneralSettings(kUser, &settings, error));
    EXPECT_TRUE(std::filesystem::exists(Host(std::string(kRoot) + "/DeviceHostIniConfigGeneral.cnf")));
    CDeviceConfigGeneralSettings loaded;
    ASSERT_EQ(0, Service().GetDeviceConfigGeneralSettings(kUser, &loaded, error));
    EXPECT_EQ("QX-5", loaded.strInstrumentID.ToUtf8());
}

} // namespace
} // namespace settings_test
