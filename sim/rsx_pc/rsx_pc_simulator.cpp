/*
 * Serves a loop-back port with one accept thread and one thread for each connection. A connection
 * thread reads a frame, decodes and records it, picks a reaction and carries it out, until the
 * peer closes, a length field is bad or the reaction ends the connection. The mutex m_lock guards
 * the settings, the script, the record and the socket lists; delays and socket reads and writes
 * happen outside it, so a slow connection does not hold up the others. Each recorded request
 * signals m_changed for those waiting in WaitForReceived.
 */
#include "sim/rsx_pc/rsx_pc_simulator.h"

#include "platform/os/clock.h"
#include "sim/rsx_pc/export_files.h"
#include "sim/rsx_pc/wire.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace rsx_pc {

namespace {

// The chunks of a split answer, in bytes: the length field is cut too.
constexpr std::size_t kSplitChunks[] = {1, 2, 3};
// Written back to back, the chunks could reach the peer in a single read.
constexpr DWORD kSplitPauseMs = 20;

// Looks at the answer's code, text, results and payload; AnswerFor uses it to tell whether the
// tables may fill in the reply to a command.
bool IsPlainAccept(const Answer& answer) {
    return answer.resultCode == 0 && answer.errorText.IsEmpty() && !answer.payload &&
           std::all_of(answer.results.begin(), answer.results.end(),
                       [](const CString& r) { return r.IsEmpty(); });
}

CString Decimal(unsigned int value) {
    CString text;
    text.Format(_T("%u"), value);
    return text;
}

bool WriteFrame(int connection, const std::vector<std::uint8_t>& message) {
    const std::vector<std::uint8_t> frame = Frame(message);
    return WriteAll(connection, frame.data(), frame.size());
}

// A frame of 20 bytes goes out as 1, 2, 3 and 14 bytes. The four-byte length field is thus spread
// over the first three chunks, the third of which also holds two bytes of the message.
bool WriteSplit(int connection, const std::vector<std::uint8_t>& message) {
    const std::vector<std::uint8_t> frame = Frame(message);
    std::size_t offset = 0;
    for (const std::size_t chunk : kSplitChunks) {
        // A frame shorter than the three chunks together leaves a size of 0 here, which WriteAll
        // accepts without sending.
        const std::size_t size = std::min(chunk, frame.size() - offset);
        if (!WriteAll(connection, frame.data() + offset, size)) {
            return false;
        }
        offset += size;
        platform::Clock::Sleep(kSplitPauseMs);
    }
    return WriteAll(connection, frame.data() + offset, frame.size() - offset);
}

} // namespace

Reaction Reaction::Reject(int code, CString text) {
    Reaction reaction;
    reaction.answer.resultCode = code;
    reaction.answer.errorText = std::move(text);
    return reaction;
}

// Replaces the delay of the given reaction rather than adding to it: Delay(50, Delay(20)) waits 50
// ms.
Reaction Reaction::Delay(DWORD ms, Reaction then) {
    then.delayMs = ms;
    return then;
}

Reaction Reaction::Of(Kind kind) {
    Reaction reaction;
    reaction.kind = kind;
    return reaction;
}

RsxPcSimulator::RsxPcSimulator() = default;

RsxPcSimulator::~RsxPcSimulator() {
    Stop();
}

// Stops a running simulator first, so a second call moves it to the new socket. The script, the
// tables and the record are kept.
bool RsxPcSimulator::Start(std::uint16_t port) {
    Stop();
    const std::optional<int> listener = ListenOnLoopback(port);
    if (!listener) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_listener = *listener;
        // With port 0 the system chooses the number, so it is asked of the socket itself.
        m_port = LocalPort(*listener);
        m_stopping = false;
    }
    m_acceptThread = std::thread([this, socket = *listener] { AcceptLoop(socket); });
    return true;
}

// Works in steps: shutting the sockets down wakes the threads blocked on them, then the accept
// thread is joined, then the connection threads. The listener is closed only after the accept
// thread has ended, so its descriptor number cannot be reused while accept4 still works on it.
void RsxPcSimulator::Stop() {
    std::vector<std::thread> connectionThreads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock that AcceptLoop takes after accepting: a new connection is either
        // already listed and shut down below, or AcceptLoop sees the flag and closes it.
        m_stopping = true;
        if (m_listener >= 0) {
            shutdown(m_listener, SHUT_RDWR);
        }
        for (const int connection : m_connections) {
            shutdown(connection, SHUT_RDWR);
        }
    }
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_listener >= 0) {
            close(m_listener);
            m_listener = -1;
        }
        // With the accept thread gone no thread is added any more, so the swap takes them all.
        connectionThreads.swap(m_connectionThreads);
    }
    // Joined without the lock, because Serve needs it to record a request and to close its
    // connection.
    for (std::thread& thread : connectionThreads) {
        thread.join();
    }
}

std::uint16_t RsxPcSimulator::Port() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_port;
}

// Adds to the reactions still waiting and does not replace them.
void RsxPcSimulator::Script(std::vector<Reaction> reactions) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_script.insert(m_script.end(), reactions.begin(), reactions.end());
}

void RsxPcSimulator::SetDefault(Reaction reaction) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_default = std::move(reaction);
}

void RsxPcSimulator::AddUser(const CString& name, GlobalUser user) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_users[name] = std::move(user);
}

void RsxPcSimulator::SetAuditPolicy(unsigned int bitMask, unsigned int auditLevel) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_policyBitMask = bitMask;
    m_policyAuditLevel = auditLevel;
}

void RsxPcSimulator::SetExportFolder(std::string folder) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_exportFolder = std::move(folder);
}

// Returns a copy, so the caller can go through it while further requests arrive. The loaded
// packets are shared between the copies.
std::vector<ReceivedPacket> RsxPcSimulator::Received() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

std::size_t RsxPcSimulator::ReceivedCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received.size();
}

// Returns true at once when enough requests are already recorded, and false when the time runs out
// first. The count covers the whole record, including requests from before a restart.
bool RsxPcSimulator::WaitForReceived(std::size_t count, DWORD ms) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_until(guard, platform::Clock::HostDeadline(ms),
                                [&] { return m_received.size() >= count; });
}

int RsxPcSimulator::AcceptedConnections() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_acceptedConnections;
}

int RsxPcSimulator::BadFrames() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_badFrames;
}

void RsxPcSimulator::AcceptLoop(int listener) {
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // An interrupted call or a peer that gave up early does not end the listening; other
            // errors, such as the one after the shutdown in Stop, end the thread.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        // Held until the thread is stored, so the connection is listed before Serve can remove it.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) {
            close(connection);
            return;
        }
        ++m_acceptedConnections;
        m_connections.push_back(connection);
        m_connectionThreads.emplace_back([this, connection] { Serve(connection); });
    }
}

// Handles one connection to its end, one request at a time. preAnswered carries over from a
// MergeWithNext reaction to the request that follows it.
void RsxPcSimulator::Serve(int connection) {
    bool preAnswered = false;
    for (;;) {
        std::vector<std::uint8_t> message;
        const ReadResult read = ReadFrame(connection, message);
        if (read == ReadResult::BadFrame) {
            // Counted before the connection is closed, so a peer that has seen the close finds the
            // count raised.
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_badFrames;
        }
        if (read != ReadResult::Message) {
            break;
        }
        ReceivedPacket request = DecodeRequest(std::move(message));
        // The script's reactions go to the requests in the order they are
        // recorded, whichever connection's thread runs first.
        Reaction reaction;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_exportFolder.empty()) {
                // Done before the request is recorded and under the lock, so the attempt is over
                // once the request shows up in Received, and two connections do not write at the
                // same time. The result does not affect the answer.
                WriteExportFile(m_exportFolder, request);
            }
            m_received.push_back(request);
            if (!preAnswered) {
                reaction = TakeReaction();
            }
        }
        m_changed.notify_all();
        // The answer to this request went out with the previous one. It is recorded but takes no
        // reaction from the script.
        if (preAnswered) {
            preAnswered = false;
            continue;
        }
        if (!React(connection, request, reaction, preAnswered)) {
            break;
        }
    }
    // Removing and closing under one lock keeps Stop from shutting down a descriptor number that
    // has been given to another socket.
    std::lock_guard<std::mutex> guard(m_lock);
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection),
                        m_connections.end());
    close(connection);
}

Reaction RsxPcSimulator::TakeReaction() {
    if (m_script.empty()) {
        return m_default;
    }
    Reaction reaction = std::move(m_script.front());
    m_script.pop_front();
    return reaction;
}

bool RsxPcSimulator::React(int connection, const ReceivedPacket& request, const Reaction& reaction,
                           bool& preAnswered) {
    // The delay comes before reactions of every kind, including Silent and Close.
    platform::Clock::Sleep(reaction.delayMs);
    switch (reaction.kind) {
    case Reaction::Kind::Silent:
        return true;
    case Reaction::Kind::Close:
        return false;
    case Reaction::Kind::BadFrame: {
        // The length counts its own four bytes, so 2 is below the smallest possible value. The
        // connection stays open afterwards.
        const std::uint8_t header[kFrameHeaderBytes] = {0, 0, 0, 2};
        WriteAll(connection, header, sizeof header);
        return true;
    }
    case Reaction::Kind::Garbage:
        return WriteFrame(connection, {0xFF, 0x01});
    case Reaction::Kind::Split:
        return WriteSplit(connection, EncodeAnswer(AnswerFor(request, reaction)));
    case Reaction::Kind::MergeWithNext: {
        std::vector<std::uint8_t> both = Frame(EncodeAnswer(AnswerFor(request, reaction)));
        // A default Answer has code 0 and empty texts, which is a plain accept. The next request
        // is not known yet, so the tables are not consulted for it.
        const std::vector<std::uint8_t> next = Frame(EncodeAnswer(Answer()));
        both.insert(both.end(), next.begin(), next.end());
        preAnswered = true;
        return WriteAll(connection, both.data(), both.size());
    }
    case Reaction::Kind::Answer:
        break;
    }
    return WriteFrame(connection, EncodeAnswer(AnswerFor(request, reaction)));
}

// The tables are used only for a plain accept, so a scripted rejection or result also holds for a
// command.
Answer RsxPcSimulator::AnswerFor(const ReceivedPacket& request, const Reaction& reaction) const {
    if (request.requestType == _T("COMMAND") && IsPlainAccept(reaction.answer)) {
        return AnswerCommand(request, reaction.answer);
    }
    return reaction.answer;
}

// Takes m_lock itself, so it must be called without it; the mutex is not recursive. Rights of 5
// are returned as the text "5" in the first result, while a failed check sets a negative code and
// an error text.
Answer RsxPcSimulator::AnswerCommand(const ReceivedPacket& request, const Answer& scripted) const {
    std::lock_guard<std::mutex> guard(m_lock);
    Answer answer = scripted;
    if (request.requestSubType == _T("ValidateGlobalUser")) {
        const auto user = m_users.find(request.arguments[0]);
        if (user == m_users.end()) {
            answer.resultCode = -1;
            answer.errorText = _T("Unknown global user");
        } else if (user->second.password != request.arguments[1]) {
            answer.resultCode = -3;
            answer.errorText = _T("Invalid password");
        } else {
            answer.results[0] = Decimal(user->second.rights);
        }
    } else if (request.requestSubType == _T("GetActiveGlobalAuditPolicy")) {
        answer.results[0] = Decimal(m_policyBitMask);
        answer.results[1] = Decimal(m_policyAuditLevel);
    } else {
        answer.resultCode = -1;
        answer.errorText = _T("Unknown command");
    }
    return answer;
}

} // namespace rsx_pc
