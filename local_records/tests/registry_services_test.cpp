// One registry value at a time, with the update's compare-before-write and its
// traces.
#include "local_records/settings/registry_services.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

// The key starts out missing, so each test decides whether to create it first. That lets the tests
// separate a missing key from a missing value.
class RegistryServicesTest : public SettingsTest {
protected:
    const CString kKey{_T("Software\\QXC\\QXCTOC\\Test")};

    // The key is created through the platform layer and not through the service, whose own key
    // creation leaves a trace that would disturb the trace checks.
    void MakeKey() const {
        platform::RegistryKey key;
        ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, kKey.ToUtf8(), key));
    }

    CString Query(LPCTSTR name) const {
        // The preset text survives a query that fails, so a test can see that nothing was read
        // without looking at the return code.
        CString value(_T("unread"));
        CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kKey, name, value);
        return value;
    }
};

TEST_F(RegistryServicesTest, InstanceIsAvailable) {
    EXPECT_NE(nullptr, CRegistryServices::GetInstance());
}

TEST_F(RegistryServicesTest, TextUpdateWritesOnlyAChangedValue) {
    MakeKey();
    CString value(_T("192.168.0.10"));
    // The last argument decides what may be created. With 1 the missing value is added; once it
    // exists, 0 is enough both for an equal value and for a changed one.
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("IpAddress"), value, 1));
    EXPECT_EQ(value, Query(_T("IpAddress")));
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("IpAddress"), value, 0));
    CString changed(_T("192.168.0.11"));
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("IpAddress"), changed, 0));
    EXPECT_EQ(changed, Query(_T("IpAddress")));
    // Successful updates leave no trace, whether the value was new, equal or changed.
    EXPECT_TRUE(Traces().empty());
}

TEST_F(RegistryServicesTest, MissingValueOrKeyIsCreatedOnlyWhenAsked) {
    MakeKey();
    CString value(_T("x"));
    // With 0 a missing value is a failure, and the trace names the value and the text that was not
    // stored.
    EXPECT_EQ(-1, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Name"), value, 0));
    ASSERT_EQ(1u, Traces().size());
    EXPECT_EQ("UpdateRegistry:Failed to update Name - (x). Registry key value  'Name' not found",
              Traces()[0]);
    // A 2 allows a missing value to be created in an existing key, but not the key itself, as the
    // next update shows. A 1 creates both, which the last update relies on.
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Name"), value, 2));
    EXPECT_EQ(value, Query(_T("Name")));

    const CString missing(_T("Software\\QXC\\Missing"));
    EXPECT_EQ(-1, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, missing, _T("Name"), value, 2));
    EXPECT_EQ("UpdateRegistry: Registry key 'Software\\QXC\\Missing' not found, failed to update registry "
              "Name - (x)",
              Traces().back());
    // The number form reports a missing key in different words: the value comes first and the key
    // after it.
    EXPECT_EQ(-1, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, missing, _T("Port"), 7ul, 0));
    EXPECT_EQ("UpdateRegistry: Failed to update registry Port - (7), Registry key 'Software\\QXC\\Missing' "
              "not found",
              Traces().back());
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, missing, _T("Name"), value, 1));
    CString read;
    EXPECT_EQ(0, CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, missing, _T("Name"), read));
    EXPECT_EQ(value, read);
}

TEST_F(RegistryServicesTest, EveryTextThatCanBeStoredCanBeReadBack) {
    MakeKey();
    // A text of exactly the greatest length must survive the round trip; one character more is
    // refused with -2 and leaves this text in place.
    CString longest(u'a', CRegistryServices::kMaxTextLength);
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Long"), longest, 1));
    EXPECT_EQ(longest, Query(_T("Long")));

    CString tooLong(u'b', CRegistryServices::kMaxTextLength + 1);
    EXPECT_EQ(-2, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Long"), tooLong, 1));
    EXPECT_EQ(longest, Query(_T("Long")));
    // The length is checked before the key is created, so even with creation allowed the key must
    // not exist afterwards.
    EXPECT_EQ(-2, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, _T("Software\\New"), _T("Long"),
                                                    tooLong, 1));
    platform::RegistryKey key;
    EXPECT_NE(0, platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "Software\\New", key))
        << "a refused value creates no key";

    // A longer text stored by other means is not read.
    platform::RegistryKey test;
    ASSERT_EQ(0, platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kKey.ToUtf8(), test));
    // Writing through the platform layer goes around the service's length check, which is how a
    // text one character over the limit gets into the registry.
    ASSERT_EQ(0, test.SetString("Foreign", std::string(CRegistryServices::kMaxTextLength + 1, 'c')));
    EXPECT_EQ("unread", Query(_T("Foreign")).ToUtf8());
}

TEST_F(RegistryServicesTest, NumberQueryAndUpdate) {
    // The start value differs from both failure results, so each change is visible: a missing key
    // sets the number to 0, a missing value sets it to 0xFFFFFFFF.
    DWORD value = 5;
    EXPECT_EQ(-1, CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Port"), value));
    EXPECT_EQ(0u, value);
    MakeKey();
    EXPECT_EQ(-1, CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Port"), value));
    EXPECT_EQ(0xFFFFFFFFu, value);

    // The key exists but the value does not, so 0 fails with a trace and 1 creates the value.
    EXPECT_EQ(-1, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Port"), 2001ul, 0));
    EXPECT_EQ("UpdateRegistry:Failed to update Port - (2001). Registry key value  'Port' not found",
              Traces().back());
    EXPECT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Port"), 2001ul, 1));
    EXPECT_EQ(0, CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Port"), value));
    EXPECT_EQ(2001u, value);

    // A text where a number is expected cannot be compared: a failure, and the text stays.
    CString text(_T("2002"));
    ASSERT_EQ(0, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Text"), text, 1));
    // The text and the number have the same digits, yet the update fails and does not replace the
    // text, even though creation is allowed.
    EXPECT_EQ(-1, CRegistryServices::UpdateRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Text"), 2002ul, 1));
    EXPECT_EQ(text, Query(_T("Text")));
}

TEST_F(RegistryServicesTest, CreateRegistryKeySetsTheNumber) {
    // The key does not exist yet, so this one call has to create it and store the number in it.
    EXPECT_EQ(0, CRegistryServices::CreateRegistryKey(HKEY_LOCAL_MACHINE, kKey, _T("Flag"), 3));
    DWORD value = 0;
    EXPECT_EQ(0, CRegistryServices::QueryFromRegistry(HKEY_LOCAL_MACHINE, kKey, _T("Flag"), value));
    EXPECT_EQ(3u, value);
    // Unlike an update, this call leaves a trace even when it succeeds.
    ASSERT_EQ(1u, Traces().size());
    EXPECT_EQ("CreateRegistryKey::RegCreateKeyEx - Attempting to Create Key...\n", Traces()[0]);
}

} // namespace
} // namespace settings_test
