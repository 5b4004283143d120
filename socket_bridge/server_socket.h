#pragma once

// A listening socket handing out accepted connections.
#include "platform/com/com_object.h"
#include "socket_bridge/socket_bridge_interfaces.h"
#include "socket_bridge/socket_handle.h"

#include <optional>
#include <string>

namespace socket_bridge {

class ServerSocket final : public platform::ComObject<IServerSocket, IID_IServerSocket> {
public:
    explicit ServerSocket(platform::ComModule& module) : ComObject(module) {}

    HRESULT Instantiate(USHORT port, SHORT backlog) override;
    HRESULT Accept(IID* iid, IUnknown** ppI) override;
    HRESULT Close() override;
    HRESULT SetServerIPAddress(LPWSTR szIPAddress) override;

private:
    SocketHandle listener_;
    // Set by SetServerIPAddress; nothing when the text is no usable address.
    std::optional<std::string> bindAddress_;
    bool addressSet_ = false;
};

} // namespace socket_bridge
