#pragma once

// The one dispatcher of every "CORE" and "LOCALDB" request of every
// connection: it serialises the requests, lets the service's catalogue run
// the command, stamps the answer with the device's identity and turns an
// exception inside a command into an exception file.
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

class CTOCRequestPacket;
class ConnectionHolds;
class CTOCResponsePacket;

// Who sends a request, as the connection knows it. Rights are those the
// users service gave the session's user when it was validated.
struct SessionView {
    CString user;
    DWORD rights = 0;
    // A PC's connection, not the panel's.
    bool pcSession = false;
    // What the connection keeps held in the core beyond its requests; null
    // when nothing is to be released when it ends.
    ConnectionHolds* holds = nullptr;
};

class CUserEndController {
public:
    static CUserEndController* GetInstance();
    static void Release();
    virtual ~CUserEndController() = default;

    // 0, 9998 (a user switch), 9999 (a shut-down the core accepted) or -1
    // (an exception escaped the command; nothing is to be sent). `session`
    // is null before the connection is registered: only the log-in requests
    // come then. The logins check the password outside the lock, so one
    // login never holds up the requests of other clients.
    int ProcessSerializedRequest(CTOCRequestPacket& request, CTOCResponsePacket& response,
                                 const SessionView* session = nullptr);

    // The dispatcher's exception file, with the request's texts (a
    // password shown as "***").
    static void LogRequestException(const CTOCRequestPacket& request);

private:
    CUserEndController() = default;
    int SerializedCommandHandler(CTOCRequestPacket& request, CTOCResponsePacket& response,
                                 const SessionView* session, bool& locked);
    int SetupResponsePacket(CTOCResponsePacket& response);

    std::recursive_mutex m_mutex;
};
