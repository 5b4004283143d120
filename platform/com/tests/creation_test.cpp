/*
 * Checks how a class is registered, found and refused, against a registry that lives in a
 * temporary root. The fixture opens a new root for each test, so no registration carries over from
 * one test to the next. One test walks creation through its failures in order, from no
 * registration to a module that loads but is no server. The other reads back the keys that
 * registration writes and confirms that unregistration removes them.
 */
#include "platform/com/creation.h"
#include "platform/com/registration.h"
#include "platform/com/task_memory.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/win_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr CLSID kClass = {0x0BADC0DE, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

// Only its address matters: a non-null start value for the object pointer in Create.
int kClassNotCreated = 0;

const platform::InprocClassRegistration kEntry = {kClass, "Sample", "Test.Sample", "Test.Sample.1", "Both"};

// A registry of its own in a temporary root.
class CreationTest : public ::testing::Test {
protected:
    // A failed assertion leaves SetUp at once, so root_ is filled only from a usable root.
    void SetUp() override {
        scope_ = std::make_unique<platform::testing::ScopedTempRoot>("platform_com_test");
        ASSERT_TRUE(scope_->Ok());
        root_ = scope_->Path().string();
    }

    void TearDown() override { scope_.reset(); }

    // For failing creations only: besides returning the result, it expects the object pointer to
    // have been reset to null.
    static HRESULT Create(DWORD context = CLSCTX_INPROC_SERVER) {
        void* object = &kClassNotCreated;
        const HRESULT result = CoCreateInstance(kClass, nullptr, context, IID_IUnknown, &object);
        EXPECT_EQ(object, nullptr);
        return result;
    }

    // A key that cannot be opened and a value that cannot be read give the same marker text, so a
    // comparison fails with a readable message.
    static std::string DefaultValue(const std::string& path) {
        platform::RegistryKey key;
        std::string value;
        if (platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot, path, key) !=
                platform::ERROR_SUCCESS ||
            key.QueryString("", value) != platform::ERROR_SUCCESS) {
            return "<missing>";
        }
        return value;
    }

    std::unique_ptr<platform::testing::ScopedTempRoot> scope_;
    std::string root_;
};

TEST_F(CreationTest, ClassWithoutUsableModuleIsNotCreated) {
    EXPECT_EQ(Create(), REGDB_E_CLASSNOTREG);

    // The class is now found, so the error moves on from the registration to the file it names.
    platform::RegisterInprocClass(kEntry, root_ + "/missing.so");
    EXPECT_EQ(Create(), CO_E_DLLNOTFOUND);
    EXPECT_EQ(Create(0), REGDB_E_CLASSNOTREG) << "only in-process servers exist";

    // A loadable module that is no server.
    const std::string notAServer = platform::ModulePathOf(reinterpret_cast<const void*>(&CoTaskMemAlloc));
    // The path comes from the address of a function inside an already loaded module, so loading it
    // again succeeds and only the server entry points can be lacking.
    ASSERT_FALSE(notAServer.empty());
    // Registering the same class again replaces the path, which the changed error below confirms.
    platform::RegisterInprocClass(kEntry, notAServer);
    EXPECT_EQ(Create(), CO_E_ERRORINDLL);
    EXPECT_EQ(platform::RegisterServer(notAServer), CO_E_ERRORINDLL);
    EXPECT_EQ(platform::RegisterServer(root_ + "/missing.so"), CO_E_DLLNOTFOUND);
}

TEST_F(CreationTest, RegistrationWritesAndUnregistrationRemovesTheClass) {
    // Registration just records the path; this test never creates the object, so no such file is
    // needed.
    platform::RegisterInprocClass(kEntry, "/opt/sample.so");
    // The registry form of kClass: the bytes 9A BC make the fourth group, the other six the last.
    const std::string key = "CLSID\\{0BADC0DE-1234-5678-9ABC-DEF012345678}";
    EXPECT_EQ(DefaultValue(key), "Sample");
    EXPECT_EQ(DefaultValue(key + "\\InprocServer32"), "/opt/sample.so");
    EXPECT_EQ(DefaultValue("Test.Sample\\CurVer"), "Test.Sample.1");
    EXPECT_EQ(DefaultValue("Test.Sample.1\\CLSID"), "{0BADC0DE-1234-5678-9ABC-DEF012345678}");

    platform::UnregisterInprocClass(kEntry);
    // These are the topmost keys of the entry; their subkeys cannot outlive them.
    for (const std::string& path : {key, std::string("Test.Sample"), std::string("Test.Sample.1")}) {
        platform::RegistryKey gone;
        EXPECT_NE(platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot, path, gone),
                  platform::ERROR_SUCCESS)
            << path;
    }
}

} // namespace
