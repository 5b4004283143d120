#pragma once

// A stand-in for DeviceHost that a panel in the same process talks to: a
// command port and a life-line port on loopback (free ports), the real
// framing (4-byte big-endian length that counts itself) and the real request
// and answer envelopes. Every request is recorded. Each command is answered
// by the handlers a test gives it, tried in the order they were given (the
// first that answers owns the request), then by the standard device below;
// an answer may carry a fault instead: a delay, silence, a closed
// connection, garbage, a truncated envelope or a frame longer than any the
// panel takes. The life line answers with the archive image of a status
// record the test changes, and can be slowed, stopped, closed or garbled.
//
// The standard device: "AuthenticateDevice" (oxidation mode, instrument
// identifier, matching interface version), "ValidateLocalUser" and
// "ValidateGlobalUser" against the users added with AddUser,
// "RegisterUser" ("SID-1"), "GetPreferencesCnfg" (the preferences record),
// and result 0 without text for any other command, as DeviceHost answers an
// unknown "CORE" command. Later screens add their commands to it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/status/status_struct.h"

namespace panel_testing {

// What goes wrong with an answer, instead of it or before it.
enum class Fault {
    none,
    delay,     // the answer after `delayMs` of platform time
    silence,   // no answer; the connection stays open
    close,     // the connection closes without an answer
    garbage,   // a frame of bytes that are no envelope
    truncated, // a frame with the first half of the envelope
    oversized, // a length field of 2 GiB, then the connection closes
};

struct Reply {
    int result = 0;
    CString out[5];
    CString error;
    // A record sent as the answer's payload, with its type code.
    std::shared_ptr<CObject> payload;
    int payloadType = 0;
    Fault fault = Fault::none;
    DWORD delayMs = 0;

    static Reply Result(int result, const CString& error = CString());
    static Reply Failing(Fault fault, DWORD delayMs = 0);
};

// A handler answers a request, or leaves it to the next (nothing).
using Handler = std::function<std::optional<Reply>(const CTOCRequestPacket& request)>;

enum class LifeLineMode { answer, silent, close, garbage };

class FakeDeviceHost {
public:
    FakeDeviceHost();
    ~FakeDeviceHost();
    FakeDeviceHost(const FakeDeviceHost&) = delete;
    FakeDeviceHost& operator=(const FakeDeviceHost&) = delete;

    USHORT CommandPort() const { return m_commandPort; }
    USHORT LifeLinePort() const { return m_lifeLinePort; }

    // Answers of the command (its name as sent, ignoring case).
    void On(const CString& command, Handler handler);
    // Always the same answer.
    void Answer(const CString& command, Reply reply);

    // The standard device's values.
    void SetOxidationMode(int mode) { m_mode = mode; }
    void SetInstrumentId(const CString& id);
    void SetInterfaceMatches(bool matches) { m_versionMatches = matches; }
    void SetSolidsModule(bool installed) { m_solidsModule = installed; }
    void AddUser(const CString& user, const CString& password, DWORD rights);
    void SetPreferences(const CTOCCnfgPreferences& preferences);

    // Every request so far, oldest first, and those of one command.
    std::vector<CTOCRequestPacket> Requests() const;
    std::vector<CTOCRequestPacket> RequestsOf(const CString& command) const;
    std::vector<CString> Commands() const;
    // Forgets the requests recorded so far (a long-running user keeps them bounded).
    void ForgetRequests();
    // Waits until `count` requests of the command came; `ms` of host time,
    // however fast the test runs the platform clock (also below).
    bool WaitForRequests(const CString& command, std::size_t count = 1, DWORD ms = 30000) const;

    // The status record the life line answers with.
    void ChangeStatus(const std::function<void(CTOCStatusStruct&)>& change);
    void SetLifeLineMode(LifeLineMode mode);
    // Each life-line answer waits this long first.
    void SetLifeLineDelay(DWORD ms) { m_lifeLineDelayMs = ms; }
    // The platform ticks at which life-line requests arrived, and answers
    // were sent, and the bytes of the last request.
    std::vector<DWORD> LifeLineRequestTicks() const;
    std::vector<DWORD> LifeLineAnswerTicks() const;
    std::vector<BYTE> LastLifeLineRequest() const;
    bool WaitForLifeLineRequests(std::size_t count, DWORD ms = 30000) const;

    // Closes both connections, as a device that ends.
    void CloseConnections();

private:
    struct Connection;
    void Listen(int listener, bool lifeLine);
    void ServeCommands(const std::shared_ptr<Connection>& connection);
    void ServeLifeLine(const std::shared_ptr<Connection>& connection);
    Reply Dispatch(const CTOCRequestPacket& request);
    std::optional<Reply> StandardDevice(const CTOCRequestPacket& request);
    // Sends the reply's answer (or its fault); false when the connection is to end.
    bool Send(Connection& connection, const Reply& reply);

    int m_commandListener = -1;
    int m_lifeLineListener = -1;
    USHORT m_commandPort = 0;
    USHORT m_lifeLinePort = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_listeners[2];
    mutable std::mutex m_lock; // everything below
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::thread> m_serving;
    std::vector<std::pair<CString, Handler>> m_handlers;
    std::vector<CTOCRequestPacket> m_requests;
    std::map<CString, std::pair<CString, DWORD>> m_users;
    CString m_instrumentId = _T("QXC-0001");
    CTOCCnfgPreferences m_preferences;
    CTOCStatusStruct m_status;
    LifeLineMode m_lifeLineMode = LifeLineMode::answer;
    std::vector<DWORD> m_lifeLineTicks;
    std::vector<DWORD> m_lifeLineAnswerTicks;
    std::vector<BYTE> m_lastLifeLineRequest;
    std::atomic<int> m_mode{1};
    std::atomic<bool> m_versionMatches{true};
    std::atomic<bool> m_solidsModule{false};
    std::atomic<DWORD> m_lifeLineDelayMs{0};
    std::atomic<int> m_sessions{0};
};

} // namespace panel_testing
