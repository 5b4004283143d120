#pragma once

// Self-registration of in-process servers under HKEY_CLASSES_ROOT, and the
// installer's side of it (load a module, call its DllRegisterServer).
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#include <string>

namespace platform {

struct InprocClassRegistration {
    CLSID clsid;
    const char* name;                     // "ClientSocket"
    const char* versionIndependentProgId; // "SocketBridge.ClientSocket"
    const char* progId;                   // "SocketBridge.ClientSocket.1"
    const char* threadingModel;           // "Both"
};

// Writes "CLSID\{...}" (default value the name) with its subkeys
// "InprocServer32" (default value `modulePath`, "ThreadingModel"), "ProgID"
// and "VersionIndependentProgID", and the two ProgID keys with their "CLSID"
// (and "CurVer") subkeys. A key or value that cannot be written is skipped.
void RegisterInprocClass(const InprocClassRegistration& entry, const std::string& modulePath);

// Deletes the three keys RegisterInprocClass writes, with all their subkeys.
void UnregisterInprocClass(const InprocClassRegistration& entry);

// The full path of the loaded module whose code or data holds `address`;
// empty when none does.
std::string ModulePathOf(const void* address);

// Loads the module at `modulePath` and calls its DllRegisterServer or
// DllUnregisterServer; CO_E_DLLNOTFOUND or CO_E_ERRORINDLL when that is not
// possible.
HRESULT RegisterServer(const std::string& modulePath);
HRESULT UnregisterServer(const std::string& modulePath);

} // namespace platform
