/*
 * Declares the COM object that makes connections; it adds no state of its own, since each
 * connection is handed out as a separate object.
 */
#pragma once

// Opens connections to a server.
#include "platform/com/com_object.h"
#include "socket_bridge/socket_bridge_interfaces.h"

namespace socket_bridge {

class ConnectClient final : public platform::ComObject<IConnectClient, IID_IConnectClient> {
public:
    explicit ConnectClient(platform::ComModule& module) : ComObject(module) {}

    HRESULT Instantiate(LPWSTR IPAddress, USHORT port, SHORT Timeout, IID* iid, IUnknown** ppI) override;
};

} // namespace socket_bridge
