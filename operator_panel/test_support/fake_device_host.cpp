/*
 * Plays the device's side of the panel's two connections on real loopback sockets. One thread per
 * port accepts connections, and each connection gets a serving thread of its own. A command
 * request is decoded, recorded, dispatched to the test's handlers or the standard device, and sent
 * back as an envelope or a fault; a life-line request is answered with the current status record.
 * Tests change and read the shared state from their own threads under m_lock, which is not held
 * while a handler runs, a delay passes or a socket is read or written.
 */
#include "operator_panel/test_support/fake_device_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/os/tests/free_port.h"
#include "platform/os/tests/test_wait.h"
#include "shared_types/protocol/archive_bytes.h"
#include "sim/pc_client/framed_link.h"

namespace panel_testing {

// Shared by m_connections and the serving thread, so CloseConnections can drop its reference while
// the thread is still using the link.
struct FakeDeviceHost::Connection {
    int socket = -1; // shut down from any thread; closed by its serving thread
    pc_client::FramedLink link;
};

namespace {

// The interface version the panel sends and a matching device answers.
const TCHAR* const kInterfaceVersion = _T("84");

// Returns the listening socket, or -1 with the socket closed again when the port cannot be bound.
// Bound to loopback, it is out of reach for other machines.
int ListenOn(USHORT port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Nothing ever sets this event, so the wait runs its full time.
void Pause(DWORD ms) {
    platform::Event(true, false).Wait(ms);
}

bool SameCommand(const CString& a, const CString& b) {
    return a.CompareNoCase(b) == 0;
}

} // namespace

Reply Reply::Result(int result, const CString& error) {
    Reply reply;
    reply.result = result;
    reply.error = error;
    return reply;
}

Reply Reply::Failing(Fault fault, DWORD delayMs) {
    Reply reply;
    reply.fault = fault;
    reply.delayMs = delayMs;
    return reply;
}

// The threads start in the body, not in the initializer list, because m_lock and the containers
// they use are declared after m_listeners and would not exist yet. Both ports already listen by
// then, so a panel may connect as soon as the constructor returns.
FakeDeviceHost::FakeDeviceHost() {
    m_commandPort = platform::testing::FreePort();
    m_lifeLinePort = platform::testing::FreePort();
    m_commandListener = ListenOn(m_commandPort);
    m_lifeLineListener = ListenOn(m_lifeLinePort);
    m_listeners[0] = std::thread([this] { Listen(m_commandListener, false); });
    m_listeners[1] = std::thread([this] { Listen(m_lifeLineListener, true); });
}

// The order matters: the shutdown wakes the blocked accept4 calls, and joining the listeners
// ensures that no connection or serving thread is added after CloseConnections and the swap below.
FakeDeviceHost::~FakeDeviceHost() {
    m_stopping = true;
    for (const int listener : {m_commandListener, m_lifeLineListener}) {
        ::shutdown(listener, SHUT_RDWR);
    }
    for (std::thread& listener : m_listeners) {
        listener.join();
    }
    CloseConnections();
    // Joined outside m_lock, because a serving thread may need that lock to finish its current
    // request.
    std::vector<std::thread> serving;
    {
        std::lock_guard held(m_lock);
        serving.swap(m_serving);
    }
    for (std::thread& thread : serving) {
        thread.join();
    }
    // Closed only after the joins, so that no thread can call accept4 on a descriptor number the
    // system has given to something else.
    for (const int listener : {m_commandListener, m_lifeLineListener}) {
        ::close(listener);
    }
}

void FakeDeviceHost::Listen(int listener, bool lifeLine) {
    while (!m_stopping) {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            // Only an interrupted call is retried; any other error ends the accepting on this
            // port.
            if (m_stopping || errno != EINTR) {
                return;
            }
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connection->link.Adopt(socket);
        std::lock_guard held(m_lock);
        m_connections.push_back(connection);
        // The thread object stays in m_serving after its connection ends and is joined by the
        // destructor.
        m_serving.emplace_back([this, connection, lifeLine] {
            lifeLine ? ServeLifeLine(connection) : ServeCommands(connection);
            connection->link.Close();
        });
    }
}

// Only shuts the sockets down, which makes a blocked Receive fail and the serving thread leave its
// loop. The listeners stay open, so the panel can connect again.
void FakeDeviceHost::CloseConnections() {
    std::lock_guard held(m_lock);
    for (const auto& connection : m_connections) {
        ::shutdown(connection->socket, SHUT_RDWR);
    }
    m_connections.clear();
}

void FakeDeviceHost::ServeCommands(const std::shared_ptr<Connection>& connection) {
    for (std::vector<std::uint8_t> bytes; connection->link.Receive(bytes);) {
        CTOCRequestPacket request;
        if (!archive_bytes::LoadWhole(request, bytes.data(), static_cast<int>(bytes.size()))) {
            return;
        }
        {
            std::lock_guard held(m_lock);
            m_requests.push_back(request);
            // The recorded request keeps its command and arguments but no payload; a test that
            // needs the payload must take it in a handler, as FakeConfigStore does. Recording
            // comes before the dispatch, so WaitForRequests can return before the answer is sent.
            m_requests.back().SetData(nullptr);
        }
        if (!Send(*connection, Dispatch(request))) {
            return;
        }
    }
}

Reply FakeDeviceHost::Dispatch(const CTOCRequestPacket& request) {
    // Copied under the lock and called without it, so that a handler may use the device itself:
    // FakeConfigStore's "SetActiveConfig" calls ChangeStatus, which would otherwise deadlock on
    // m_lock.
    std::vector<Handler> handlers;
    {
        std::lock_guard held(m_lock);
        for (const auto& [command, handler] : m_handlers) {
            if (SameCommand(command, request.m_strCommand)) {
                handlers.push_back(handler);
            }
        }
    }
    for (const Handler& handler : handlers) {
        if (std::optional<Reply> reply = handler(request)) {
            return *reply;
        }
    }
    return StandardDevice(request).value_or(Reply());
}

std::optional<Reply> FakeDeviceHost::StandardDevice(const CTOCRequestPacket& request) {
    const CString& command = request.m_strCommand;
    Reply reply;
    std::lock_guard held(m_lock);
    if (SameCommand(command, _T("AuthenticateDevice"))) {
        reply.out[0].Format(_T("%d"), m_mode.load());
        reply.out[1] = m_instrumentId;
        // Both conditions must hold: after SetInterfaceMatches(false) even a panel sending "84"
        // gets "0".
        reply.out[2] = m_versionMatches && request.m_strArg3 == kInterfaceVersion ? _T("1") : _T("0");
        reply.out[3] = m_solidsModule ? _T("1") : _T("0");
        reply.out[4] = _T("0");
    } else if (SameCommand(command, _T("ValidateLocalUser")) ||
               SameCommand(command, _T("ValidateGlobalUser"))) {
        const auto user = m_users.find(request.m_strArg1);
        // An unknown user and a wrong password give the same answer.
        if (user == m_users.end() || user->second.first != request.m_strArg2) {
            return Reply::Result(-1, _T("[E.01.0001] Invalid user or password."));
        }
        reply.out[0].Format(_T("%u"), static_cast<unsigned>(user->second.second));
    } else if (SameCommand(command, _T("RegisterUser"))) {
        // Counts over all connections: the first registration gets "SID-1", the next "SID-2", also
        // after a reconnect.
        reply.out[4].Format(_T("SID-%d"), ++m_sessions);
    } else if (SameCommand(command, _T("GetPreferencesCnfg"))) {
        reply.payload = std::make_shared<CTOCCnfgPreferences>(m_preferences);
        reply.payloadType = TOC_DT_CNFG_PREFERENCES;
    }
    return reply;
}

bool FakeDeviceHost::Send(Connection& connection, const Reply& reply) {
    // A delayed reply then takes the default case below and goes out as a normal answer.
    if (reply.fault == Fault::delay) {
        Pause(reply.delayMs);
    }
    switch (reply.fault) {
    case Fault::silence:
        return true;
    case Fault::close:
        return false;
    case Fault::garbage:
        return connection.link.Send({0xFF, 0x13, 0x00, 0x7E, 0xC3, 0x28, 0xA0, 0xA1, 0x01, 0xFF, 0xFF, 0xFF});
    case Fault::oversized:
        // Sent raw, without the link's own length in front, so these four bytes are themselves the
        // length: 0x80000000, or 2,147,483,648.
        connection.link.SendRaw({0x80, 0x00, 0x00, 0x00});
        return false;
    default:
        break;
    }
    CTOCResponsePacket response;
    {
        std::lock_guard held(m_lock);
        response.m_strInstrumentID = m_instrumentId;
    }
    response.m_nOxidationMode = static_cast<TOCOxidationMode>(m_mode.load());
    response.m_nResultCode = reply.result;
    response.m_strResult1 = reply.out[0];
    response.m_strResult2 = reply.out[1];
    response.m_strResult3 = reply.out[2];
    response.m_strResult4 = reply.out[3];
    response.m_strResult5 = reply.out[4];
    response.m_strErrorText = reply.error;
    response.m_nPayloadType = static_cast<TOCDataType>(reply.payloadType);
    // The reply's shared pointer owns the record. The response borrows the bare pointer for the
    // store and is detached again before it is destroyed.
    response.SetData(reply.payload.get());
    std::vector<BYTE> bytes = archive_bytes::Store(response);
    response.SetData(nullptr);
    if (reply.fault == Fault::truncated) {
        // Cut before framing, so the frame's length fits what is sent: of 101 bytes, 50 go out as
        // a complete frame.
        bytes.resize(bytes.size() / 2);
    }
    return connection.link.Send(bytes);
}

void FakeDeviceHost::ServeLifeLine(const std::shared_ptr<Connection>& connection) {
    for (std::vector<std::uint8_t> bytes; connection->link.Receive(bytes);) {
        LifeLineMode mode;
        std::vector<BYTE> answer;
        {
            std::lock_guard held(m_lock);
            m_lifeLineTicks.push_back(platform::Clock::GetTickCount());
            m_lastLifeLineRequest.assign(bytes.begin(), bytes.end());
            mode = m_lifeLineMode;
        }
        // Waits without the lock, so a test can change the status or the mode meanwhile.
        Pause(m_lifeLineDelayMs);
        {
            // Mode and status are read after the delay, so the answer shows the state at sending
            // time, not at the request's arrival.
            std::lock_guard held(m_lock);
            mode = m_lifeLineMode;
            answer = archive_bytes::Store(m_status);
        }
        if (mode == LifeLineMode::close) {
            return;
        }
        if (mode == LifeLineMode::garbage) {
            answer.resize(answer.size() / 3);
        }
        if (mode == LifeLineMode::silent) {
            continue;
        }
        {
            // Noted before the send, so the tick is already there when the panel has the answer.
            // Silent and closing modes leave a request tick without an answer tick.
            std::lock_guard held(m_lock);
            m_lifeLineAnswerTicks.push_back(platform::Clock::GetTickCount());
        }
        if (!connection->link.Send(answer)) {
            return;
        }
    }
}

// Adds and never replaces: an earlier handler of the same command keeps its precedence.
void FakeDeviceHost::On(const CString& command, Handler handler) {
    std::lock_guard held(m_lock);
    m_handlers.emplace_back(command, std::move(handler));
}

// Since this handler answers every request, later handlers of the same command are not reached; a
// second Answer for it has no effect.
void FakeDeviceHost::Answer(const CString& command, Reply reply) {
    On(command, [reply](const CTOCRequestPacket&) { return std::optional<Reply>(reply); });
}

void FakeDeviceHost::SetInstrumentId(const CString& id) {
    std::lock_guard held(m_lock);
    m_instrumentId = id;
}

void FakeDeviceHost::AddUser(const CString& user, const CString& password, DWORD rights) {
    std::lock_guard held(m_lock);
    m_users[user] = {password, rights};
}

void FakeDeviceHost::SetPreferences(const CTOCCnfgPreferences& preferences) {
    std::lock_guard held(m_lock);
    m_preferences = preferences;
}

void FakeDeviceHost::ForgetRequests() {
    std::lock_guard held(m_lock);
    m_requests.clear();
}

std::vector<CTOCRequestPacket> FakeDeviceHost::Requests() const {
    std::lock_guard held(m_lock);
    return m_requests;
}

std::vector<CTOCRequestPacket> FakeDeviceHost::RequestsOf(const CString& command) const {
    std::vector<CTOCRequestPacket> found;
    // Works on the copy from Requests(), which does the locking; locking here as well would
    // deadlock.
    for (const CTOCRequestPacket& request : Requests()) {
        if (SameCommand(request.m_strCommand, command)) {
            found.push_back(request);
        }
    }
    return found;
}

std::vector<CString> FakeDeviceHost::Commands() const {
    std::vector<CString> commands;
    for (const CTOCRequestPacket& request : Requests()) {
        commands.push_back(request.m_strCommand);
    }
    return commands;
}

// Counts everything since the start or the last ForgetRequests, not since this call: with one
// request recorded, a count of 2 waits for one more.
bool FakeDeviceHost::WaitForRequests(const CString& command, std::size_t count, DWORD ms) const {
    return platform::testing::WaitUntilOnHost([&] { return RequestsOf(command).size() >= count; }, ms, 5);
}

// The change runs under m_lock, so no life-line answer carries half of it. It must not call the
// device's locking methods, such as Requests.
void FakeDeviceHost::ChangeStatus(const std::function<void(CTOCStatusStruct&)>& change) {
    std::lock_guard held(m_lock);
    change(m_status);
}

void FakeDeviceHost::SetLifeLineMode(LifeLineMode mode) {
    std::lock_guard held(m_lock);
    m_lifeLineMode = mode;
}

std::vector<DWORD> FakeDeviceHost::LifeLineRequestTicks() const {
    std::lock_guard held(m_lock);
    return m_lifeLineTicks;
}

std::vector<DWORD> FakeDeviceHost::LifeLineAnswerTicks() const {
    std::lock_guard held(m_lock);
    return m_lifeLineAnswerTicks;
}

std::vector<BYTE> FakeDeviceHost::LastLifeLineRequest() const {
    std::lock_guard held(m_lock);
    return m_lastLifeLineRequest;
}

// Counts from the device's start, as ForgetRequests leaves the life-line ticks alone.
bool FakeDeviceHost::WaitForLifeLineRequests(std::size_t count, DWORD ms) const {
    return platform::testing::WaitUntilOnHost([&] { return LifeLineRequestTicks().size() >= count; }, ms, 5);
}

} // namespace panel_testing
