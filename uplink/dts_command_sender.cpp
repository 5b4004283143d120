/*
 * Sends one request at a time to the RSX PC and waits for its answer on the calling thread.
 * ConnectToPC opens the connection, SendReceive packs the arguments into a packet, sends it and
 * unpacks the reply, and Disconnect closes it. The socket, the connected flag and the lock are
 * static, so they belong to the class rather than to one object. ConnectToPC must succeed before
 * SendReceive can do anything but report that there is no connection.
 */
#include "uplink/dts_command_sender.h"

#include "shared_types/protocol/envelopes.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "socket_bridge/socket_bridge_interfaces.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_helper.h"
#include "uplink/packet_image.h"
#include "uplink/rsx_link.h"
#include "uplink/uplink_text_ids.h"

CTOCDTSCommandSender* CTOCDTSCommandSender::ms_pTOCDTSCommandSender = nullptr;
IClientSocket* CTOCDTSCommandSender::m_pRSXLSocket = nullptr;
std::atomic<int> CTOCDTSCommandSender::m_bConnected{0};
CCriticalSection CTOCDTSCommandSender::ms_csChannel;

namespace {

// The packet's image, or nothing when it cannot be archived.
bool TryStore(CTOCRSXRequestPacket& packet, std::vector<BYTE>& message) {
    try {
        message = uplink::StoreToMessage(packet);
        return true;
    } catch (...) {
        return false;
    }
}

// An exception while reading may leave the response partly filled, so its fields are used only
// after true.
bool TryLoad(CTOCResponsePacket& response, const std::vector<BYTE>& message) {
    try {
        uplink::LoadFromMessage(response, message);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Port and address are read once; a changed configuration takes effect only after Release and a
// new GetInstance.
CTOCDTSCommandSender::CTOCDTSCommandSender() {
    const CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
    m_usRSXLPort = static_cast<USHORT>(configuration->GetRSXLPort());
    m_strRSXIPAddress = configuration->GetRSXIPAddress();
}

CTOCDTSCommandSender::CTOCDTSCommandSender(const CTOCDTSCommandSender& other) = default;
CTOCDTSCommandSender& CTOCDTSCommandSender::operator=(const CTOCDTSCommandSender& other) = default;
CTOCDTSCommandSender::~CTOCDTSCommandSender() = default;

CTOCDTSCommandSender* CTOCDTSCommandSender::GetInstance() {
    if (ms_pTOCDTSCommandSender == nullptr) {
        ms_pTOCDTSCommandSender = new CTOCDTSCommandSender();
    }
    return ms_pTOCDTSCommandSender;
}

int CTOCDTSCommandSender::Release() {
    // The socket is static and would outlive the deleted object, so it is closed first.
    if (m_bConnected) {
        Disconnect();
    }
    delete ms_pTOCDTSCommandSender;
    ms_pTOCDTSCommandSender = nullptr;
    return 0;
}

int CTOCDTSCommandSender::ConnectToPC(CString userId, CString& errorText) {
    // Trimming serves the check alone: "  " is refused with -1, but " ann " is stored with its
    // blanks.
    if (CString(userId).Trim().IsEmpty()) {
        errorText = CDTSHelper::LoadStringW(uplink_text::kUserIdBlank);
        return -1;
    }
    CSingleLock lock(&ms_csChannel, TRUE);
    // Stored before the connection check, so the new user id is kept even when the call returns
    // -3.
    m_strUserID = userId;
    if (m_bConnected) {
        errorText.Format(CDTSHelper::LoadStringW(uplink_text::kAlreadyConnected).GetString(),
                         m_strRSXIPAddress);
        return -3;
    }
    const int result = uplink::OpenRsxConnection(
        m_strRSXIPAddress, m_usRSXLPort, CTOCDTSConfiguration::GetInstance()->GetDTSResponseTimeout(),
        _T("DTS: Failed to communicate with the communication dll."), m_pRSXLSocket, errorText);
    // Any result but 0 leaves the flag cleared, and SendReceive then refuses with -103.
    m_bConnected = result == 0 ? 1 : 0;
    return result;
}

int CTOCDTSCommandSender::SendReceive(CString type, CString subType, int dataType, CString argument1,
                                      CString argument2, CObject* requestObject, CObject* responseObject,
                                      int& result, CString& out1, CString& out2, CString& out3, CString& out4,
                                      CString& out5, CString& out6) {
    // Held for the whole exchange, including the wait for the answer, so other callers and
    // Disconnect can be blocked for as long as the response time-out.
    CSingleLock lock(&ms_csChannel, TRUE);
    if (!m_bConnected) {
        out1 = CDTSHelper::LoadStringW(uplink_text::kNotConnected);
        result = -103;
        return -103;
    }
    const CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
    CTOCRSXRequestPacket request;
    request.m_strRequestType = type;
    request.m_strRequestSubType = subType;
    request.m_strInstrumentID = configuration->GetInstrumentID();
    request.m_nOxidationMode = configuration->GetOxidationMode();
    request.m_nDataType = static_cast<TOCDataType>(dataType);
    request.m_strArg1 = argument1;
    request.m_strArg2 = argument2;
    // An object passed with TOC_DT_NONE is left out of the packet.
    if (requestObject != nullptr && dataType != TOC_DT_NONE) {
        request.SetObject(requestObject);
    }
    std::vector<BYTE> message;
    // Archiving comes before sending, so a packet that cannot be stored puts nothing on the
    // connection.
    if (!TryStore(request, message)) {
        return -107;
    }
    if (!uplink::SendMessage(m_pRSXLSocket, message)) {
        out1 = CDTSHelper::LoadStringW(uplink_text::kSendFailed);
        result = -108;
        return -108;
    }
    std::vector<BYTE> answer;
    if (uplink::ReceiveMessage(m_pRSXLSocket, uplink::SecondsToMs(configuration->GetDTSResponseTimeout()),
                               answer) != uplink::ReceiveOutcome::Received) {
        // The connection is out of step with its answers (or shut down after
        // the time-out): give it up.
        Disconnect();
        out1 = CDTSHelper::LoadStringW(uplink_text::kReceiveFailed);
        result = -110;
        return -110;
    }
    CTOCResponsePacket response;
    // Set before loading, because the payload is read straight into the caller's object.
    if (responseObject != nullptr) {
        response.SetData(responseObject);
        response.m_bReadInto = TRUE;
    }
    // The message was already received as a whole, so the connection stays open.
    if (!TryLoad(response, answer)) {
        return -109;
    }
    // Returning 0 means only that an answer was read; callers must still check this code for the
    // PC's own verdict.
    result = response.m_nResultCode;
    out1 = response.m_strErrorText;
    out2 = response.m_strResult1;
    out3 = response.m_strResult2;
    out4 = response.m_strResult3;
    out5 = response.m_strResult4;
    out6 = response.m_strResult5;
    return 0;
}

int CTOCDTSCommandSender::Disconnect() {
    CSingleLock lock(&ms_csChannel, TRUE);
    if (m_pRSXLSocket != nullptr) {
        uplink::CloseRsxConnection(m_pRSXLSocket);
        m_bConnected = 0;
    }
    return 0;
}

int CTOCDTSCommandSender::IsConnected() {
    // Read without the lock, so it does not wait for a running exchange; the state may change
    // right after the call.
    return m_bConnected;
}
