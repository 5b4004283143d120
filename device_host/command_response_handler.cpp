/*
 * Runs the session of one command-response connection. Process unpacks a request, HandleRequest
 * sends it down the registered or the unregistered path, and that path either answers here or
 * passes it to CUserEndController; the answer is then packed for sending. The paths share what a
 * login leaves behind: NoteLogin stores the validated user and rights, RegisterUser uses them up
 * to open the session, and a SwitchUser uses up a later validation. A refusal with status 0 keeps
 * the connection open, while a negative status closes it without an answer.
 */
#include "device_host/command_response_handler.h"

#include <sodium.h>

#include "analyzer_engine/core_interface/core_interface.h"
#include "device_host/catalogue.h"
#include "device_host/serving_gate.h"
#include "device_host/texts.h"
#include "device_host/user_end_controller.h"
#include "platform/core/number_parse.h"
#include "shared_types/protocol/archive_bytes.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kBlankUser = -2;
constexpr int kNotWritten = -2;
constexpr int kLocalLogins = 39;
constexpr int kRemoteLogins = 40;
constexpr int kUserSwitches = 41;
constexpr int kRemoteLoginKind = 3;
constexpr std::size_t kTokenBytes = 16;

bool Is(const CString& command, LPCTSTR name) {
    return command.CompareNoCase(name) == 0;
}

bool IsLogin(const CString& command) {
    return Is(command, _T("ValidateLocalUser")) || Is(command, _T("ValidateGlobalUser"));
}

// What may run before the core has started and before a user is registered. ShutDown is not among
// them, so it is refused until the start has finished.
bool IsPreLogin(const CString& command) {
    return IsLogin(command) || Is(command, _T("AuthenticateDevice")) || Is(command, _T("RegisterUser"));
}

void Refuse(CTOCResponsePacket& response, UINT text, const CString& what = CString()) {
    response.m_nResultCode = -1;
    response.m_strErrorText.Format(TOCGenUtil::LoadStringW(text).GetString(), what);
}

// A login from the device's panel counts as local, one a PC makes as remote.
void CountLogin(const CString& kind) {
    // Text that is no number reads as 0 and so counts as local.
    CCoreInterface::IncrementCounter(
        _wtoi(kind.GetString()) == kRemoteLoginKind ? kRemoteLogins : kLocalLogins, CString());
}

// "SID-" and 128 random bits: a token nobody can guess from the clock.
CString NewSessionId() {
    unsigned char bits[kTokenBytes];
    randombytes_buf(bits, sizeof bits);
    CString token(_T("SID-"));
    // Two digits per byte, leading zeros kept (0x0A gives 0a), so a token is 4 + 32 = 36
    // characters long.
    for (const unsigned char byte : bits) {
        token.AppendFormat(_T("%02x"), static_cast<unsigned>(byte));
    }
    return token;
}

} // namespace

CCommandResponseHandler::CCommandResponseHandler(IClientSocket* connection, bool pcPort)
    : CClientHandler(connection, pcPort) {}

int CCommandResponseHandler::Process(const BYTE* data, int length, std::vector<BYTE>& bytes) {
    CTOCRequestPacket request;
    CTOCResponsePacket response;
    int status = 0;
    if (!archive_bytes::LoadWhole(request, data, length)) {
        // Half a request is never run.
        Refuse(response, device_text::kRequestNotWhole);
    } else {
        status = HandleRequest(request, response);
    }
    // Comes before the early return, so that a request that closes the connection is cleaned up
    // too.
    request.CleanUp();
    if (status < 0) {
        return status;
    }
    try {
        bytes = archive_bytes::Store(response);
    } catch (...) {
        return kNotWritten;
    }
    return status;
}

int CCommandResponseHandler::HandleRequest(CTOCRequestPacket& request, CTOCResponsePacket& response) {
    response.CleanUp();
    if (!serving_gate::CoreStartFinished() && !IsPreLogin(request.m_strCommand)) {
        Refuse(response, device_text::kStillStarting);
        return 0;
    }
    return m_bRegistered ? HandleRegistered(request, response) : HandleUnregistered(request, response);
}

int CCommandResponseHandler::HandleRegistered(CTOCRequestPacket& request, CTOCResponsePacket& response) {
    const CString& command = request.m_strCommand;
    // The token is compared by exact case, the user name below without regard to it.
    if (request.m_strRegistrationToken.Compare(m_strSessionId.GetString()) != 0) {
        Refuse(response, device_text::kInvalidSession);
        return 0;
    }
    if (request.m_strUserID.CompareNoCase(m_strUser.GetString()) != 0) {
        Refuse(response, device_text::kForeignUser, request.m_strUserID);
        return 0;
    }
    // Registering again returns the token in use; no new session is made and no login is counted.
    if (Is(command, _T("RegisterUser"))) {
        response.m_strResult5 = m_strSessionId;
        return 0;
    }
    if (Is(command, _T("SwitchUser")) && !ValidatedOnThisConnection(request.m_strArg1)) {
        Refuse(response, device_text::kUserNotValidated, request.m_strArg1);
        return 0;
    }
    // Built anew for each request, so a switch of user takes effect from the next one. The pointer
    // lets commands record what they leave held.
    const SessionView session{m_strUser, m_dwRights, IsPcPort(), &m_holds};
    const int status =
        CUserEndController::GetInstance()->ProcessSerializedRequest(request, response, &session);
    // Inside a session a login changes neither its user nor its rights; it only prepares a
    // SwitchUser.
    if (IsLogin(command)) {
        NoteLogin(request, response);
    }
    // The session changes hands only once the dispatcher has returned the switch status. Clearing
    // the flag makes one validation good for one switch.
    if (status == catalogue::kSwitchUserStatus) {
        m_strUser = request.m_strArg1;
        m_dwRights = m_dwValidatedRights;
        m_bHasValidatedUser = false;
        CountLogin(request.m_strArg2);
        CCoreInterface::IncrementCounter(kUserSwitches, CString());
    }
    return status;
}

void CCommandResponseHandler::OnConnectionEnded() {
    m_holds.ReleaseAll();
}

int CCommandResponseHandler::HandleUnregistered(CTOCRequestPacket& request, CTOCResponsePacket& response) {
    const CString& command = request.m_strCommand;
    if (Is(command, _T("RegisterUser"))) {
        return RegisterUser(request, response);
    }
    // The panel's login may end the device before anyone logged in, once its
    // operator gave the administrative access code there; a PC never may.
    if (!IsPcPort() && Is(command, _T("ShutDown"))) {
        CCoreInterface::AddLog(TOCGenUtil::LoadStringW(device_text::kShutDownAtLogin), RUNLOG_INFO, 0);
        return CUserEndController::GetInstance()->ProcessSerializedRequest(request, response);
    }
    if (!IsPreLogin(command)) {
        Refuse(response, device_text::kNotRegistered, command);
        return 0;
    }
    // No session view goes along, since there are no session user and rights yet.
    const int status = CUserEndController::GetInstance()->ProcessSerializedRequest(request, response);
    if (IsLogin(command)) {
        NoteLogin(request, response);
    }
    return status;
}

// A blank user ends the connection, but one not validated here is refused with status 0, so the
// client can log in and try again on the same connection.
int CCommandResponseHandler::RegisterUser(CTOCRequestPacket& request, CTOCResponsePacket& response) {
    if (!Is(request.m_strCommand, _T("RegisterUser"))) {
        Refuse(response, device_text::kInvalidRegistration);
        return -1;
    }
    const CString& user = request.m_strArg1;
    if (user.IsEmpty()) {
        response.m_strErrorText = TOCGenUtil::LoadStringW(device_text::kBlankUser);
        response.m_nResultCode = kBlankUser;
        return kBlankUser;
    }
    if (!ValidatedOnThisConnection(user)) {
        Refuse(response, device_text::kUserNotValidated, user);
        return 0;
    }
    if (m_strUser.IsEmpty()) {
        m_strUser = user;
    }
    m_dwRights = m_dwValidatedRights;
    m_bHasValidatedUser = false;
    m_strSessionId = NewSessionId();
    response.m_strResult5 = m_strSessionId;
    // Set after the user, rights and token, since from here on requests take the registered path,
    // which checks against them.
    m_bRegistered = true;
    NoteEstablished();
    // A session may send large requests, at its own pace.
    SetReceiveLimits(0, 0, 0);
    CountLogin(request.m_strArg2);
    return 0;
}

void CCommandResponseHandler::NoteLogin(const CTOCRequestPacket& request,
                                        const CTOCResponsePacket& response) {
    if (response.m_nResultCode == 0) {
        m_strValidatedUser = request.m_strArg1;
        // The rights arrive as decimal text, so "6" becomes 6; text without a number gives 0.
        m_dwValidatedRights = static_cast<DWORD>(wcstol(response.m_strResult1.GetString(), nullptr, 10));
        m_bHasValidatedUser = true;
        m_nFailedLogins = 0;
        // exchange returns the old value, so only the first success reports the connection from
        // here.
        if (!m_bValidated.exchange(true)) {
            NoteEstablished();
        }
        return;
    }
    // The users service locks the user out after repeated failures; a PC's
    // connection that keeps guessing is closed as well. The panel's never
    // is: it does not reconnect.
    if (IsPcPort() && ++m_nFailedLogins >= kMaxFailedLogins) {
        // A success resets the count, so it takes 5 failures without one in between; the answer to
        // the fifth is still sent.
        CloseAfterAnswer();
    }
}

bool CCommandResponseHandler::ValidatedOnThisConnection(const CString& user) const {
    return m_bHasValidatedUser && !user.IsEmpty() && user.CompareNoCase(m_strValidatedUser.GetString()) == 0;
}
