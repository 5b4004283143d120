// The module's type library: its three interfaces, each straight from
// IUnknown, and the three classes that implement them.
#include "platform/com/type_library.h"
#include "socket_bridge/socket_bridge_interfaces.h"

#include <iterator>

namespace {

using platform::TypeDescription;
using platform::TypeKind;

// The last field depends on the kind: an interface gives its base, a class the interface it
// implements. The registration test compares these entries by position, so a change of order must
// be made there as well.
constexpr TypeDescription kTypes[] = {
    {TypeKind::Interface, IID_IClientSocket, "IClientSocket", "IClientSocket Interface", IID_IUnknown},
    {TypeKind::Interface, IID_IServerSocket, "IServerSocket", "IServerSocket Interface", IID_IUnknown},
    {TypeKind::Interface, IID_IConnectClient, "IConnectClient", "IConnectClient Interface", IID_IUnknown},
    {TypeKind::Class, CLSID_ClientSocket, "ClientSocket", "ClientSocket Class", IID_IClientSocket},
    {TypeKind::Class, CLSID_ServerSocket, "ServerSocket", "ServerSocket Class", IID_IServerSocket},
    {TypeKind::Class, CLSID_ConnectClient, "ConnectClient", "ConnectClient Class", IID_IConnectClient},
};

// The type count, now 6, is taken from the table and follows it when entries are added.
constexpr platform::TypeLibrary kLibrary = {
    LIBID_SocketBridgeLib, 1, 0, "SocketBridgeLib", "SocketBridge 1.0 Type Library", kTypes, std::size(kTypes)};

} // namespace

// C linkage and default visibility keep the symbol findable by its plain name.
extern "C" __attribute__((visibility("default"))) const platform::TypeLibrary* QxctocTypeLibrary() {
    return &kLibrary;
}
