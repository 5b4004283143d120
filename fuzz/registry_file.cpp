// Feeds arbitrary bytes to the registry as its file, the way a process finds
// it at start: it loads, or is set aside and the registry starts empty; either
// way every key can be walked and a change stored.
#include "fuzz_root.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Walks every key and value below the key (the depth is bounded by the store).
void Walk(const platform::RegistryKey& key) {
    std::string name;
    DWORD type = 0;
    for (DWORD index = 0; key.EnumValue(index, name, &type) == platform::ERROR_SUCCESS; ++index) {
        DWORD size = 0;
        key.QueryValue(name, &type, nullptr, &size);
    }
    for (DWORD index = 0; key.EnumKey(index, name) == platform::ERROR_SUCCESS; ++index) {
        platform::RegistryKey subkey;
        if (platform::Registry::OpenKey(key.Root(), key.Path().empty() ? name : key.Path() + "\\" + name,
                                        subkey) == platform::ERROR_SUCCESS) {
            Walk(subkey);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& root = fuzz_root::Root();
    std::ofstream(root + "/registry.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    platform::Registry::ReloadForTesting();
    for (const auto root_key : {platform::RegistryRoot::ClassesRoot, platform::RegistryRoot::CurrentUser,
                                platform::RegistryRoot::LocalMachine}) {
        platform::RegistryKey key;
        if (platform::Registry::OpenKey(root_key, "", key) == platform::ERROR_SUCCESS) {
            Walk(key);
        }
    }
    platform::RegistryKey key;
    if (platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, "Fuzz", key) !=
            platform::ERROR_SUCCESS ||
        key.SetDword("Stored", 1) != platform::ERROR_SUCCESS) {
        std::abort();
    }
    return 0;
}
