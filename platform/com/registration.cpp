#include "platform/com/registration.h"

#include "platform/com/creation.h"
#include "platform/com/loaded_modules.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"

#include <dlfcn.h>

#include <filesystem>
#include <string_view>

namespace platform {

namespace {

// Creates `path` under HKEY_CLASSES_ROOT and sets one string value of it;
// what cannot be written is skipped, as registration goes on regardless.
void WriteString(const std::string& path, std::string_view name, std::string_view text) {
    RegistryKey key;
    if (Registry::CreateKey(RegistryRoot::ClassesRoot, path, key) == ERROR_SUCCESS) {
        key.SetString(name, text);
    }
}

HRESULT CallServerEntry(const std::string& modulePath, const char* entry) {
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(modulePath, error).string();
    bool loaded = false;
    auto function = reinterpret_cast<DllRegisterServerFunction>(ServerModuleSymbol(absolute, entry, &loaded));
    if (function == nullptr) {
        return loaded ? CO_E_ERRORINDLL : CO_E_DLLNOTFOUND;
    }
    return function();
}

} // namespace

void RegisterInprocClass(const InprocClassRegistration& entry, const std::string& modulePath) {
    const std::string clsid = GuidToString(entry.clsid);
    const std::string classKey = "CLSID\\" + clsid;
    WriteString(classKey, "", entry.name);
    WriteString(classKey + "\\InprocServer32", "", modulePath);
    WriteString(classKey + "\\InprocServer32", "ThreadingModel", entry.threadingModel);
    WriteString(classKey + "\\ProgID", "", entry.progId);
    WriteString(classKey + "\\VersionIndependentProgID", "", entry.versionIndependentProgId);

    const std::string independent = entry.versionIndependentProgId;
    WriteString(independent, "", entry.name);
    WriteString(independent + "\\CLSID", "", clsid);
    WriteString(independent + "\\CurVer", "", entry.progId);

    const std::string versioned = entry.progId;
    WriteString(versioned, "", entry.name);
    WriteString(versioned + "\\CLSID", "", clsid);
}

void UnregisterInprocClass(const InprocClassRegistration& entry) {
    Registry::DeleteKey(RegistryRoot::ClassesRoot, "CLSID\\" + GuidToString(entry.clsid));
    Registry::DeleteKey(RegistryRoot::ClassesRoot, entry.versionIndependentProgId);
    Registry::DeleteKey(RegistryRoot::ClassesRoot, entry.progId);
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::string() : path.string();
}

HRESULT RegisterServer(const std::string& modulePath) {
    return CallServerEntry(modulePath, "DllRegisterServer");
}

HRESULT UnregisterServer(const std::string& modulePath) {
    return CallServerEntry(modulePath, "DllUnregisterServer");
}

} // namespace platform
