/*
 * An object is made in three steps: the registry turns the class identifier into a module path,
 * the module yields its DllGetClassObject, and that function yields a factory which builds the
 * object. The factory serves one creation and is then released.
 */
#include "platform/com/creation.h"

#include "platform/com/loaded_modules.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"

#include <string>

namespace {

// The module registered for a class; empty when the class is not registered.
std::string RegisteredModule(REFCLSID clsid) {
    platform::RegistryKey key;
    std::string path;
    const std::string subKey = "CLSID\\" + platform::GuidToString(clsid) + "\\InprocServer32";
    // A value that is present but empty looks to the caller just like a missing key.
    if (platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot, subKey, key) !=
            platform::ERROR_SUCCESS ||
        key.QueryString("", path) != platform::ERROR_SUCCESS) {
        path.clear();
    }
    return path;
}

} // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    const std::string path = (context & CLSCTX_INPROC_SERVER) != 0 ? RegisteredModule(clsid) : std::string();
    if (path.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    bool loaded = false;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(
        platform::ServerModuleSymbol(path, "DllGetClassObject", &loaded));
    // Both failures leave the pointer null; `loaded` tells a missing export from a module that did
    // not load.
    if (getClassObject == nullptr) {
        return loaded ? CO_E_ERRORINDLL : CO_E_DLLNOTFOUND;
    }
    IClassFactory* factory = nullptr;
    HRESULT result = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        return result;
    }
    // The null start value exposes a module that reports success without handing out a factory.
    if (factory == nullptr) {
        return E_UNEXPECTED;
    }
    result = factory->CreateInstance(outer, iid, object);
    factory->Release();
    // A factory may fail and still leave something in the pointer, so it is reset here.
    if (FAILED(result)) {
        *object = nullptr;
    }
    return result;
}
