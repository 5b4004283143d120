#pragma once

// A command-response connection and its session. It starts unregistered:
// it may authenticate the device, validate a user and register that user,
// which gives it a session token that every later request must carry. The
// session's user and the rights the users service gave that user decide
// what the connection may do; a user switch needs a validation of the new
// user on the same connection.
#include <atomic>

#include "device_host/client_handler.h"
#include "device_host/connection_holds.h"
#include "platform/core/cstring.h"

class CTOCRequestPacket;
class CTOCResponsePacket;

class CCommandResponseHandler : public CClientHandler {
public:
    // Failed logins a PC's connection may make before it is closed.
    static constexpr int kMaxFailedLogins = 5;

    CCommandResponseHandler(IClientSocket* connection, bool pcPort);

    // The dispatcher's process status; 0 for a request answered here; -2
    // (no answer, connection closed) for a registration without user or an
    // answer that could not be written.
    int Process(const BYTE* request, int length, std::vector<BYTE>& response) override;

    int HandleRequest(CTOCRequestPacket& request, CTOCResponsePacket& response);
    int RegisterUser(CTOCRequestPacket& request, CTOCResponsePacket& response);

    bool IsRegistered() const { return m_bRegistered.load(); }
    // Registered, or a user's password was right here: only the
    // registration is to come.
    bool IsEstablished() const override { return IsRegistered() || m_bValidated.load(); }

protected:
    // Releases what this connection left held in the core.
    void OnConnectionEnded() override;

private:
    int HandleRegistered(CTOCRequestPacket& request, CTOCResponsePacket& response);
    int HandleUnregistered(CTOCRequestPacket& request, CTOCResponsePacket& response);
    // Remembers a successful validation; counts a failed one.
    void NoteLogin(const CTOCRequestPacket& request, const CTOCResponsePacket& response);
    bool ValidatedOnThisConnection(const CString& user) const;

    CString m_strUser;
    DWORD m_dwRights = 0;
    CString m_strSessionId;
    std::atomic<bool> m_bRegistered{false};
    // The last user validated here, with the rights the users service gave.
    CString m_strValidatedUser;
    DWORD m_dwValidatedRights = 0;
    bool m_bHasValidatedUser = false;
    // A validation ever succeeded on this connection.
    std::atomic<bool> m_bValidated{false};
    int m_nFailedLogins = 0;
    ConnectionHolds m_holds;
};
