/*
 * Checks loading a shared library by its bare module name, calling entry points through typed
 * pointers, and unloading it once the last Module referring to it lets go. Failures show as an
 * unloaded Module or a null pointer, with the reason in the last error.
 */
#include "platform/os/module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/os/win_error.h"

namespace platform {
namespace {

TEST(ModuleTest, LoadsByNameAndCallsAnEntryPoint) {
    Module module = Module::Load("platform_os_test_module.dll");
    ASSERT_TRUE(module.IsLoaded()) << Module::LoadError();
    // The .dll ending is replaced by the host's lib prefix and .so ending.
    EXPECT_NE(module.FilePath().find("libplatform_os_test_module.so"), std::string::npos);
    auto twice = module.GetProc<int(int)>("OsTestModuleTwice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);
    EXPECT_EQ(module.GetProc<int(int)>("NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST(ModuleTest, UnloadsWithTheLastReference) {
    Module module = Module::Load("platform_os_test_module");
    ASSERT_TRUE(module.IsLoaded());
    const std::string path = module.FilePath();
    Module copy = module;
    // Gives up one reference only; the copy must keep the code mapped for the call below.
    module.Reset();
    auto twice = copy.GetProc<int(int)>("OsTestModuleTwice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(2), 4);
    copy.Reset();
    // RTLD_NOLOAD never loads anything, so null proves that the library has left the process.
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(ModuleTest, MissingModulesAndPathsAreRefused) {
    EXPECT_FALSE(Module::Load("no_such_module").IsLoaded());
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_NE(Module::LoadError(), "");
    // Anything with a separator, and the empty name, is an invalid name rather than a module not
    // found.
    for (const char* name : {"../bin/platform_os_test_module", "a\\b", "", "x/y.dll"}) {
        EXPECT_FALSE(Module::Load(name).IsLoaded()) << name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << name;
    }
}

} // namespace
} // namespace platform
