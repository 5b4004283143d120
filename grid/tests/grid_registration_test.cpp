// The module's self-registration and its entry points.
#include "grid_test_support.h"

#include "platform/com/creation.h"
#include "platform/com/loaded_modules.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"

namespace grid_test {
namespace {

// A key that cannot be opened and a key whose value cannot be read both give "<missing>", so the
// tests can check presence and removal with the same comparison.
std::string DefaultValue(const std::string& path) {
    platform::RegistryKey key;
    std::string value;
    if (platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot, path, key) !=
            platform::ERROR_SUCCESS ||
        key.QueryString("", value) != platform::ERROR_SUCCESS)
        return "<missing>";
    return value;
}

// These paths are relative to the classes root, which DefaultValue opens; the tests append subkeys
// to them.
const std::string kControlKey = "CLSID\\{E9FF3815-4BFB-4FEB-A85E-E0BBBE429D77}";
const std::string kPageKey = "CLSID\\{A63A768C-01F3-4986-88C6-EC1EA34BA6C3}";
const std::string kLibraryKey = "TypeLib\\{9F5BF94F-05D1-4209-91AD-9B776FD4842B}";

class RegistrationTest : public testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each one registers into its own
    // root and must call RegisterServer itself.
    platform::testing::ScopedTempRoot m_root{"grid-registration"};
};

TEST_F(RegistrationTest, RegisteringTwiceSucceedsAndWritesClassesAndLibrary) {
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    // The second call meets the keys the first one wrote and must still succeed.
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    EXPECT_EQ(DefaultValue(kControlKey), "Grid Control");
    EXPECT_EQ(DefaultValue(kPageKey), "Grid Property Page");
    EXPECT_EQ(DefaultValue("GRID.GridCtrl.1\\CLSID"), "{E9FF3815-4BFB-4FEB-A85E-E0BBBE429D77}");
    EXPECT_EQ(DefaultValue("GRID.GridPropPage.1\\CLSID"), "{A63A768C-01F3-4986-88C6-EC1EA34BA6C3}");
    EXPECT_EQ(DefaultValue(kControlKey + "\\TypeLib"), "{9F5BF94F-05D1-4209-91AD-9B776FD4842B}");
    // The number is stored as decimal text: 0x20191 is 2 * 65536 + 401 = 131473.
    EXPECT_EQ(DefaultValue(kControlKey + "\\MiscStatus\\1"), "131473"); // 0x20191
    EXPECT_EQ(DefaultValue(kLibraryKey + "\\1.0"), "GRIDLib");
}

TEST_F(RegistrationTest, UnregisteringRemovesTheClassesAndTheLibraryKey) {
    // Registering first makes the later "<missing>" results proof of removal, not of keys that
    // were never there.
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    ASSERT_EQ(platform::UnregisterServer(ModulePath()), S_OK);
    EXPECT_EQ(DefaultValue(kControlKey), "<missing>");
    EXPECT_EQ(DefaultValue(kPageKey), "<missing>");
    EXPECT_EQ(DefaultValue("GRID.GridCtrl.1"), "<missing>");
    EXPECT_EQ(DefaultValue(kLibraryKey + "\\1.0"), "<missing>");
    IUnknown* object = nullptr;
    // Creation by class id must now fail, so no object comes back and there is nothing to release.
    EXPECT_EQ(CoCreateInstance(kGridClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(RegistrationTest, ModuleIsInUseWhileAControlLives) {
    ASSERT_EQ(platform::RegisterServer(ModulePath()), S_OK);
    auto* canUnloadNow =
        reinterpret_cast<HRESULT (*)()>(platform::ServerModuleSymbol(ModulePath(), "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    // The module must be idle before the control is created, or the S_FALSE below would prove
    // nothing about the control.
    EXPECT_EQ(canUnloadNow(), S_OK);
    IDispatch* control = nullptr;
    ASSERT_EQ(CoCreateInstance(kGridClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&control)),
              S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // Names resolve to the table's ids, case-insensitively.
    LPOLESTR name = const_cast<LPOLESTR>(u"getitemtextex");
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 50);
    // This gives up the one reference taken above. It must come before the last check, because the
    // module reports itself as in use while the control lives.
    control->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

} // namespace
} // namespace grid_test
