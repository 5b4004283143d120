/*
 * Writes and deletes the registry keys that describe an in-process class, and runs a server
 * module's own registration entry points. RegisterServer and UnregisterServer both go through
 * CallServerEntry, which resolves the export with ServerModuleSymbol and passes its result on.
 * ModulePathOf works the other way, from an address inside a loaded module to the file it came
 * from.
 */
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

// A string value of a key under HKEY_CLASSES_ROOT.
RegistryWrite StringValue(const std::string& path, std::string_view name, std::string_view text) {
    RegistryWrite write{path, std::string(name), REG_SZ, std::vector<BYTE>(text.begin(), text.end())};
    // The stored data includes the terminating zero, so "Both" takes five bytes and an empty text
    // takes one.
    write.data.push_back(0);
    return write;
}

HRESULT CallServerEntry(const std::string& modulePath, const char* entry) {
    std::error_code error;
    // The error-code overload does not report failure by throwing. It yields an empty path
    // instead, which ServerModuleSymbol refuses for lack of a leading slash, so the caller gets
    // CO_E_DLLNOTFOUND.
    const std::string absolute = std::filesystem::absolute(modulePath, error).string();
    bool loaded = false;
    auto function = reinterpret_cast<DllRegisterServerFunction>(ServerModuleSymbol(absolute, entry, &loaded));
    if (function == nullptr) {
        // A null function alone is ambiguous; `loaded` separates a module without the export from
        // one that did not load.
        return loaded ? CO_E_ERRORINDLL : CO_E_DLLNOTFOUND;
    }
    return function();
}

} // namespace

void RegisterInprocClass(const InprocClassRegistration& entry, const std::string& modulePath) {
    const std::string clsid = GuidToString(entry.clsid);
    const std::string classKey = "CLSID\\" + clsid;
    const std::string independent = entry.versionIndependentProgId;
    const std::string versioned = entry.progId;
    // One store for the whole class (none when it is registered as it is):
    // every program that serves or uses the class registers it at start.
    Registry::SetValues(
        RegistryRoot::ClassesRoot,
        {
            StringValue(classKey, "", entry.name),
            StringValue(classKey + "\\InprocServer32", "", modulePath),
            StringValue(classKey + "\\InprocServer32", "ThreadingModel", entry.threadingModel),
            StringValue(classKey + "\\ProgID", "", entry.progId),
            StringValue(classKey + "\\VersionIndependentProgID", "", independent),
            StringValue(independent, "", entry.name),
            StringValue(independent + "\\CLSID", "", clsid),
            StringValue(independent + "\\CurVer", "", versioned),
            StringValue(versioned, "", entry.name),
            StringValue(versioned + "\\CLSID", "", clsid),
        });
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
    // Resolves symbolic links and relative parts, and needs the file to exist still; a failure
    // gives the empty string.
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
