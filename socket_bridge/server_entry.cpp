// The entry points of the in-process server: class factories for the three
// classes, the unload test and self-registration.
#include "platform/com/com_object.h"
#include "platform/com/registration.h"
#include "socket_bridge/client_socket.h"
#include "socket_bridge/connect_client.h"
#include "socket_bridge/server_socket.h"

namespace {

// Passed to every class factory and asked by DllCanUnloadNow, so the three classes share one
// answer on unloading.
platform::ComModule serverModule;

// Registration and unregistration walk this table, but DllGetClassObject compares identifiers
// itself: a new class needs an entry here and a branch there.
constexpr platform::InprocClassRegistration kClasses[] = {
    {CLSID_ConnectClient, "ConnectClient", "SocketBridge.ConnectClient", "SocketBridge.ConnectClient.1",
     "Both"},
    {CLSID_ClientSocket, "ClientSocket", "SocketBridge.ClientSocket", "SocketBridge.ClientSocket.1", "Both"},
    {CLSID_ServerSocket, "ServerSocket", "SocketBridge.ServerSocket", "SocketBridge.ServerSocket.1", "Both"},
};

} // namespace

extern "C" {

// Picks the factory by class; whether `iid` is acceptable is left to GetClassFactory. For an
// unknown class the result is nulled, so the caller is not left with a stale pointer.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (clsid == CLSID_ConnectClient) {
        return platform::GetClassFactory<socket_bridge::ConnectClient>(serverModule, iid, object);
    }
    if (clsid == CLSID_ClientSocket) {
        return platform::GetClassFactory<socket_bridge::ClientSocket>(serverModule, iid, object);
    }
    if (clsid == CLSID_ServerSocket) {
        return platform::GetClassFactory<socket_bridge::ServerSocket>(serverModule, iid, object);
    }
    if (object != nullptr) {
        *object = nullptr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() {
    return serverModule.CanUnloadNow();
}

HRESULT DllRegisterServer() {
    // A function of this module serves as the address to look up, so that the path is this
    // module's and not the host program's.
    const std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    for (const auto& entry : kClasses) {
        platform::RegisterInprocClass(entry, path);
    }
    return S_OK;
}

// Needs no module path, as the table entry alone is passed on.
HRESULT DllUnregisterServer() {
    for (const auto& entry : kClasses) {
        platform::UnregisterInprocClass(entry);
    }
    return S_OK;
}

} // extern "C"
