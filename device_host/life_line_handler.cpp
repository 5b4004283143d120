/*
 * Answers each life-line request with the serialized status record, whatever the request holds. On
 * a PC's port the peer's address is first looked up among the registered command sessions, so a PC
 * has to register there before its life line is answered. The first answer written marks the
 * connection as established.
 */
#include "device_host/life_line_handler.h"

#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "shared_types/protocol/archive_bytes.h"
#include "device_host/command_response_handler.h"
#include "device_host/listeners.h"
#include "shared_types/status/status_struct.h"

namespace {
constexpr int kNotWritten = -2;
constexpr int kNoPcSession = -3;
} // namespace

// Life-line requests are never large: the limits of the first stay.
CLifeLineHandler::CLifeLineHandler(IClientSocket* connection, bool pcPort)
    : CClientHandler(connection, pcPort) {}

bool CLifeLineHandler::PeerHasPcSession() const {
    const ULONG address = GetPeerAddress();
    // An address of 0 is refused before the search, as it would match any session whose address is
    // 0 too.
    return address != 0 &&
           CPCCommandResponseListener::GetInstance()->AnyHandler([address](CClientHandler& handler) {
               auto* session = dynamic_cast<CCommandResponseHandler*>(&handler);
               return session != nullptr && session->IsRegistered() && handler.GetPeerAddress() == address;
           });
}

int CLifeLineHandler::Process(const BYTE* /*request*/, int /*length*/, std::vector<BYTE>& response) {
    if (IsPcPort() && !PeerHasPcSession()) {
        return kNoPcSession;
    }
    CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct();
    SetLastDebugMessage(_T("Setting logged in user count..."));
    // Counts the handlers of both command ports, the panel's included.
    status->SetLoggedInUserCount(CPCCommandResponseListener::GetInstance()->GetHandlerCount() +
                                 CHostCommandResponseListener::GetInstance()->GetHandlerCount());
    int result = 0;
    try {
        response = archive_bytes::Store(*status);
    } catch (...) {
        // An exception must not leave through the caller; it becomes the result, and the
        // connection is not marked.
        result = kNotWritten;
    }
    SetLastDebugMessage(_T("Successfully serialized..."));
    // The exchange returns the old value, so NoteEstablished runs once per connection, and a
    // failed record leaves the chance to a later request.
    if (result == 0 && !m_bAnswered.exchange(true)) {
        NoteEstablished();
    }
    return result;
}
