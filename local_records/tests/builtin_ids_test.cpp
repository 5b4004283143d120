/*
 * Checks that the built-in identifiers are looked up in the registry at the moment they are asked
 * for, with a fixed default standing in while a value is missing or empty. Each test asks first
 * with nothing stored, then writes values under one machine-wide key and asks again, with no
 * release or restart in between. The steps depend on their order, because later expectations build
 * on values written earlier in the same test.
 */
#include "local_records/credentials/builtin_ids.h"
#include "local_records/records/rsx_query.h"
#include "settings_test_support.h"

namespace {

using BuiltInIdsTest = settings_test::SettingsTest;

TEST_F(BuiltInIdsTest, TheBuiltInUserIsASettingWithTheDevicesDefault) {
    EXPECT_EQ(CString(_T("vuq")), builtin_ids::UserId());
    EXPECT_EQ(CString(_T("qxctoc")), builtin_ids::SenderUserId());

    platform::RegistryKey key;
    ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                               "Software\\QXC\\QXCTOC\\BuiltInIds", key));
    // An empty text counts as not set, so the default comes back rather than an empty identifier.
    ASSERT_EQ(0, key.SetString("UserId", ""));
    EXPECT_EQ(CString(_T("vuq")), builtin_ids::UserId());

    ASSERT_EQ(0, key.SetString("UserId", "site-user"));
    EXPECT_EQ(CString(_T("site-user")), builtin_ids::UserId());
    // The channel query takes its user from the same setting, so one registry value moves both.
    EXPECT_EQ(CString(_T("site-user")), rsx_query::ChannelUserId());

    ASSERT_EQ(0, key.SetString("SenderUserId", "site-sender"));
    EXPECT_EQ(CString(_T("site-sender")), builtin_ids::SenderUserId());
    EXPECT_EQ(CString(_T("site-user")), builtin_ids::UserId());
}

} // namespace

namespace {

TEST_F(BuiltInIdsTest, TheCoreUserAndTheEngineIdAreSettingsWithTheirDefaults) {
    EXPECT_EQ(CString(_T("qxctoc-core")), builtin_ids::CoreUserId());
    EXPECT_EQ(CString(_T("AnalyzerEngine")), builtin_ids::EngineId());

    platform::RegistryKey key;
    ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                               "Software\\QXC\\QXCTOC\\BuiltInIds", key));
    ASSERT_EQ(0, key.SetString("CoreUserId", "site-core"));
    ASSERT_EQ(0, key.SetString("EngineId", ""));
    EXPECT_EQ(CString(_T("site-core")), builtin_ids::CoreUserId());
    EXPECT_EQ(CString(_T("AnalyzerEngine")), builtin_ids::EngineId());
}

} // namespace
