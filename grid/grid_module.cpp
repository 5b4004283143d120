// The module's entry points: the class factories of the control and its
// property page, the unload test, and self-registration with the type
// library's key.
#include "grid/grid_control.h"
#include "grid/grid_prop_page.h"
#include "grid/grid_texts.h"
#include "platform/com/registration.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"

#include <cstdio>

namespace {

// Both class factories are handed this one module object and DllCanUnloadNow asks it alone, so a
// new class must be served through it as well to count in the unload test.
platform::ComModule gridModule;

constexpr platform::InprocClassRegistration kControl = {CLSID_Grid, "Grid Control", "GRID.GridCtrl",
                                                        "GRID.GridCtrl.1", "Both"};
constexpr platform::InprocClassRegistration kPropertyPage = {
    CLSID_GridPropPage, "Grid Property Page", "GRID.GridPropPage", "GRID.GridPropPage.1", "Both"};

// Writes one text value under the classes root, creating the key first. An empty name addresses
// the key's default value. Callers chain these with &&, so the first failure stops the chain and
// what was written before it stays.
bool WriteValue(const std::string& path, const std::string& name, const std::string& text) {
    platform::RegistryKey key;
    return platform::Registry::CreateKey(platform::RegistryRoot::ClassesRoot, path, key) ==
               platform::ERROR_SUCCESS &&
           key.SetString(name, text) == platform::ERROR_SUCCESS;
}

// Registration writes below this path and DllUnregisterServer deletes at it, so both have to take
// it from here.
std::string TypeLibraryKey() {
    return "TypeLib\\" + platform::GuidToString(LIBID_GRIDLib);
}

// The type library's key: version 1.0 in locale 0, flagged as a control
// library, described by the module itself.
bool RegisterTypeLibrary(const std::string& modulePath) {
    const std::string version = TypeLibraryKey() + "\\1.0";
    return WriteValue(version, "", "GRIDLib") && WriteValue(version + "\\0\\win32", "", modulePath) &&
           WriteValue(version + "\\FLAGS", "", "2") && WriteValue(version + "\\HELPDIR", "", "");
}

// The control's own keys beside the class: control, toolbox bitmap, status,
// type library and version.
bool RegisterControlClass(const std::string& modulePath) {
    // The common registration runs first, so the text written to the class key's default value
    // below is the one that remains.
    platform::RegisterInprocClass(kControl, modulePath);
    const std::string key = "CLSID\\" + platform::GuidToString(CLSID_Grid);
    char status[16];
    // The status is stored as decimal text. A 32-bit value needs at most ten digits and the
    // terminator, which fits the 16 characters.
    std::snprintf(status, sizeof status, "%lu", static_cast<unsigned long>(kGridMiscStatus));
    return WriteValue(key, "", GridText(1).ToUtf8()) && WriteValue(key + "\\Control", "", "") &&
           WriteValue(key + "\\ToolboxBitmap32", "", modulePath + ", 1") &&
           WriteValue(key + "\\MiscStatus", "", "0") && WriteValue(key + "\\MiscStatus\\1", "", status) &&
           WriteValue(key + "\\TypeLib", "", platform::GuidToString(LIBID_GRIDLib)) &&
           WriteValue(key + "\\Version", "", "1.0");
}

bool RegisterPropertyPageClass(const std::string& modulePath) {
    platform::RegisterInprocClass(kPropertyPage, modulePath);
    return WriteValue("CLSID\\" + platform::GuidToString(CLSID_GridPropPage), "", GridText(2).ToUtf8());
}

// Any failure to open the key counts as absent, not only a missing key.
bool ClassKeyExists(const CLSID& clsid) {
    platform::RegistryKey key;
    return platform::Registry::OpenKey(platform::RegistryRoot::ClassesRoot,
                                       "CLSID\\" + platform::GuidToString(clsid),
                                       key) == platform::ERROR_SUCCESS;
}

} // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (clsid == CLSID_Grid)
        return platform::GetClassFactory<GridControl>(gridModule, iid, object);
    if (clsid == CLSID_GridPropPage)
        return platform::GetClassFactory<CGridPropPage>(gridModule, iid, object);
    // An unknown class clears the caller's pointer, if there is one, so that no stale value is
    // taken for a factory.
    if (object != nullptr)
        *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() {
    return gridModule.CanUnloadNow();
}

HRESULT DllRegisterServer() {
    // The address of a function in this module finds the module's own path rather than that of the
    // host process.
    const std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    // The type library goes first: if it fails, neither class is written. An empty path is
    // reported with the same code.
    if (path.empty() || !RegisterTypeLibrary(path))
        return SELFREG_E_TYPELIB;
    if (!RegisterControlClass(path) || !RegisterPropertyPageClass(path))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllUnregisterServer() {
    platform::Registry::DeleteKey(platform::RegistryRoot::ClassesRoot, TypeLibraryKey());
    platform::UnregisterInprocClass(kControl);
    platform::UnregisterInprocClass(kPropertyPage);
    // Success is judged by whether the two class keys are gone, not by the results of the
    // deletions, so unregistering a module that was never registered still gives S_OK.
    if (ClassKeyExists(CLSID_Grid) || ClassKeyExists(CLSID_GridPropPage))
        return SELFREG_E_CLASS;
    return S_OK;
}

} // extern "C"
