#pragma once

// A PC's session with DeviceHost: requests on the command-response port, the
// status record on the life-line port.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/records/run_log.h"
#include "shared_types/status/status_struct.h"
#include "sim/pc_client/framed_link.h"

namespace pc_client {

// The interface version the panel and a PC speak.
inline constexpr int kInterfaceVersion = 84;
// Key2 of a registration or switch that a PC makes.
inline constexpr int kRemoteLogin = 3;

class Session {
public:
    Session() = default;

    bool Connect(const std::string& address, std::uint16_t port, const std::string& from = std::string()) {
        return m_link.Connect(address, port, from);
    }
    void Close() { m_link.Close(); }
    bool IsOpen() const { return m_link.IsOpen(); }
    FramedLink& Link() { return m_link; }

    // One request and its answer; false when the connection failed (no
    // answer). The session's user and token go in the header; a payload is
    // sent with its type and stays the caller's.
    bool Request(const CString& service, const CString& command, std::initializer_list<CString> keys,
                 CTOCResponsePacket& response, CObject* payload = nullptr, TOCDataType type = TOC_DT_NONE);
    bool Core(const CString& command, std::initializer_list<CString> keys, CTOCResponsePacket& response,
              CObject* payload = nullptr, TOCDataType type = TOC_DT_NONE) {
        return Request(_T("CORE"), command, keys, response, payload, type);
    }
    // A request's bytes as they are (for tests of broken requests).
    bool RequestBytes(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& answer);

    // Validates the user and registers the session: 0, or the failing
    // answer's result (-1000 when the connection failed).
    int LogIn(const CString& user, const CString& password, int kind = kRemoteLogin);

    const CString& User() const { return m_strUser; }
    const CString& Token() const { return m_strToken; }
    void SetUser(const CString& user) { m_strUser = user; }
    void SetToken(const CString& token) { m_strToken = token; }
    // The device's oxidation mode as its last answer gave it (wet chemistry
    // before the first).
    TOCOxidationMode Mode() const { return m_mode; }

private:
    FramedLink m_link;
    CString m_strUser;
    CString m_strToken;
    TOCOxidationMode m_mode = OXIDATION_MODE_WET_CHEMISTRY;
};

// A life-line connection.
class LifeLine {
public:
    bool Connect(const std::string& address, std::uint16_t port, const std::string& from = std::string()) {
        return m_link.Connect(address, port, from);
    }
    void Close() { m_link.Close(); }
    FramedLink& Link() { return m_link; }
    bool IsOpen() const { return m_link.IsOpen(); }
    // Sends what the panel sends and reads the status record; false when the
    // connection failed or the answer is not a record.
    bool Poll(CTOCStatusStruct& status);

private:
    FramedLink m_link;
};

// A request that the device serves once its core's start-up has finished,
// and that changes nothing.
inline constexpr const TCHAR* kCoreProbe = _T("GetReplNumberForCRDS");

// Logs the user in once the device serves post-login requests (its core's
// start-up has finished): false when that does not happen within `seconds`.
bool LogInWhenReady(Session& session, const std::string& address, std::uint16_t port, const CString& user,
                    const CString& password, int seconds);

// On a logged-in session: sends the probe every `pauseMs` until the core
// serves it, at most `seconds`; false when it is not served by then or the
// connection fails.
bool WaitTillCoreServes(Session& session, int seconds, DWORD pauseMs);

// On a connection without a session: true when the device's core has
// finished starting, that is when the probe is refused for want of a
// session rather than because the device is still starting; false too when
// the connection fails.
bool CoreStarted(Session& unregistered);

// The texts of the device's run log, oldest first (empty when it cannot be
// read).
std::vector<std::string> RunLogTexts(Session& session);
// The texts of its warnings and errors (entries of any other type than
// information), oldest first.
std::vector<std::string> RunLogComplaints(Session& session);
// The texts of its entries of one type, oldest first.
std::vector<std::string> RunLogTextsOfType(Session& session, RunLogType type);

// The bytes of an envelope and back.
std::vector<std::uint8_t> Store(CObject& record);
bool Load(CObject& record, const std::vector<std::uint8_t>& bytes);

} // namespace pc_client
