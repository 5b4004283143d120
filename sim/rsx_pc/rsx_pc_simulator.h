#pragma once

// A simulated RSX PC on loop-back: it accepts connections, decodes and
// records every packet, and answers as the test scripts it. "COMMAND"
// requests ("ValidateGlobalUser", "GetActiveGlobalAuditPolicy") are answered
// from a user table and an audit policy.
#include "sim/rsx_pc/packets.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rsx_pc {

// How to treat one request.
struct Reaction {
    enum class Kind {
        Answer,        // answer with `answer` (commands: from the tables when it is a plain accept)
        Silent,        // never answer; keep the connection
        Close,         // close the connection without answering
        BadFrame,      // answer with a frame whose length field is invalid
        Garbage,       // answer with a whole frame that is no envelope
        Split,         // answer in several chunks
        MergeWithNext, // answer this request and, in the same write, the next one (accepted)
    };
    Kind kind = Kind::Answer;
    Answer answer;
    // Platform time to wait before reacting.
    DWORD delayMs = 0;

    static Reaction Accept() { return {}; }
    static Reaction Reject(int code, CString text = CString());
    static Reaction Delay(DWORD ms, Reaction then = Accept());
    static Reaction Of(Kind kind);
};

struct GlobalUser {
    CString password;
    unsigned int rights = 0;
};

class RsxPcSimulator {
public:
    RsxPcSimulator();
    ~RsxPcSimulator();
    RsxPcSimulator(const RsxPcSimulator&) = delete;
    RsxPcSimulator& operator=(const RsxPcSimulator&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one); false when it cannot. A
    // stopped simulator may be started again on the same port.
    bool Start(std::uint16_t port = 0);
    // Closes the listener and every connection; the record stays.
    void Stop();
    std::uint16_t Port() const;

    // Reactions for the next requests, in order; then the default.
    void Script(std::vector<Reaction> reactions);
    void SetDefault(Reaction reaction);

    void AddUser(const CString& name, GlobalUser user);
    // Writes the files of the CSV and LIMS transfers into the folder (an
    // empty text: none, the default).
    void SetExportFolder(std::string folder);
    void SetAuditPolicy(unsigned int bitMask, unsigned int auditLevel);

    std::vector<ReceivedPacket> Received() const;
    std::size_t ReceivedCount() const;
    // Waits up to ms of platform time until at least `count` requests arrived.
    bool WaitForReceived(std::size_t count, DWORD ms) const;
    int AcceptedConnections() const;
    int BadFrames() const;

private:
    void AcceptLoop(int listener);
    void Serve(int connection);
    // False when the connection is to end.
    bool React(int connection, const ReceivedPacket& request, const Reaction& reaction, bool& preAnswered);
    // The script's next reaction, or the default; with m_lock held.
    Reaction TakeReaction();
    Answer AnswerCommand(const ReceivedPacket& request, const Answer& scripted) const;
    Answer AnswerFor(const ReceivedPacket& request, const Reaction& reaction) const;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    int m_listener = -1;
    bool m_stopping = false;
    std::uint16_t m_port = 0;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connectionThreads;
    std::vector<int> m_connections;
    std::deque<Reaction> m_script;
    Reaction m_default;
    std::map<CString, GlobalUser> m_users;
    unsigned int m_policyBitMask = 0;
    unsigned int m_policyAuditLevel = 1;
    std::vector<ReceivedPacket> m_received;
    int m_acceptedConnections = 0;
    int m_badFrames = 0;
    std::string m_exportFolder;
};

} // namespace rsx_pc
