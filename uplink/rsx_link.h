#pragma once

// What a connection to the RSX PC needs that the packet sender and the
// command channel share: opening it through the socket module by class id,
// sending a message, and waiting for the answer no longer
// than the configured time-out.
#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

#include <vector>

class CObject;
struct IClientSocket;

namespace uplink {

// The longest address the connector takes, in characters with the final zero.
inline constexpr int kMaxAddressChars = 1024;

// Opens a connection, giving up on a peer that does not answer within
// timeoutSeconds. 0 with the socket, or -4 with the error text: the
// connector could not be created (connectorFailureText), or the connection
// failed or the address is too long (text 443 with address and port).
int OpenRsxConnection(const CString& address, USHORT port, UINT timeoutSeconds,
                      const CString& connectorFailureText, IClientSocket*& socket, CString& errorText);

// Closes and releases the socket; the pointer becomes null.
void CloseRsxConnection(IClientSocket*& socket);

bool SendMessage(IClientSocket* socket, const std::vector<BYTE>& message);

// Seconds as milliseconds for a wait, short of INFINITE.
DWORD SecondsToMs(UINT seconds);

enum class ReceiveOutcome { Received, Failed, TimedOut };

// Waits for one message at most timeoutMs of platform time. On a time-out
// the socket is shut down, so the connection must be given up; an empty
// message counts as a failure.
ReceiveOutcome ReceiveMessage(IClientSocket* socket, DWORD timeoutMs, std::vector<BYTE>& message);

} // namespace uplink
