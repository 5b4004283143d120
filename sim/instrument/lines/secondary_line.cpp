/*
 * Stores what arrives on the port and answers it through the model of the attached peer.
 * OnReceived keeps the bytes, then either writes the printer's reply at once or queues the CRDS
 * writes with due times. IdleWaitMs gives the time left to the next due write, and OnIdle sends
 * what has come due. m_mutex guards the peer name and the kept bytes, m_pendingMutex the queue;
 * the two are not nested here.
 */
#include "sim/instrument/lines/secondary_line.h"

#include <algorithm>
#include <cstdint>

#include "platform/os/clock.h"

namespace sim {

namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

} // namespace

SecondaryLine::SecondaryLine(std::string portName, std::string peer, const LineSettings& settings)
    : PtyLine(std::move(portName)), m_peer(std::move(peer)) {
    m_crds.SetPacingBaud(settings.pacing ? settings.baud : 0);
}

// Stops the line here because the overrides and members of this class are gone once the base
// destructor runs.
SecondaryLine::~SecondaryLine() {
    Stop();
}

bool SecondaryLine::IsPeerName(const std::string& peer) {
    return peer == "printer" || peer == "crds";
}

bool SecondaryLine::SetPeer(const std::string& peer) {
    if (!IsPeerName(peer))
        return false;
    std::lock_guard lock(m_mutex);
    m_peer = peer;
    return true;
}

std::string SecondaryLine::Peer() const {
    std::lock_guard lock(m_mutex);
    return m_peer;
}

std::vector<std::uint8_t> SecondaryLine::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::size_t SecondaryLine::DroppedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void SecondaryLine::Hold() {
    // Reading stops before XOFF goes out, and Resume undoes the two steps in reverse, so the hold
    // spans the whole time between XOFF and XON.
    HoldReading(true);
    Write(std::span(&kXoff, 1));
}

void SecondaryLine::Resume() {
    Write(std::span(&kXon, 1));
    HoldReading(false);
}

void SecondaryLine::SetCrdsFaults(const CrdsFaults& faults) {
    std::lock_guard lock(m_pendingMutex);
    DropStream();
    m_crds.SetFaults(faults);
}

// The caller holds m_pendingMutex; writes that are not part of a stream stay queued.
void SecondaryLine::DropStream() {
    std::erase_if(m_pending, [](const Pending& pending) { return pending.stream; });
}

DWORD SecondaryLine::IdleWaitMs(DWORD now) {
    std::lock_guard lock(m_pendingMutex);
    DWORD wait = INFINITE;
    for (const Pending& pending : m_pending) {
        // The signed difference survives a wrap of the tick count: due 5 at now 4294967290 leaves
        // 11 ms. An overdue write counts as 0, and an empty queue leaves INFINITE.
        const auto left = static_cast<std::int32_t>(pending.due - now);
        wait = std::min(wait, static_cast<DWORD>(std::max<std::int32_t>(left, 0)));
    }
    return wait;
}

void SecondaryLine::OnIdle(DWORD now) {
    std::lock_guard lock(m_pendingMutex);
    WriteDue(now);
}

void SecondaryLine::WriteDue(DWORD now) {
    // Oldest due first; a write keeps its place among writes due together.
    std::stable_sort(m_pending.begin(), m_pending.end(), [now](const Pending& a, const Pending& b) {
        return static_cast<std::int32_t>(a.due - now) < static_cast<std::int32_t>(b.due - now);
    });
    std::size_t written = 0;
    while (written < m_pending.size() && static_cast<std::int32_t>(m_pending[written].due - now) <= 0) {
        const std::string& bytes = m_pending[written].bytes;
        Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ++written;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(written));
}

void SecondaryLine::OnReceived(std::span<const std::uint8_t> bytes, DWORD now) {
    bool toPrinter = false;
    {
        std::lock_guard lock(m_mutex);
        // The insert below takes at most this room, so the size stays within kMaxKept and the
        // subtraction cannot wrap.
        const std::size_t room = kMaxKept - m_received.size();
        const std::size_t taken = std::min(room, bytes.size());
        m_received.insert(m_received.end(), bytes.begin(),
                          bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        m_dropped += bytes.size() - taken;
        toPrinter = m_peer == "printer";
    }
    if (!toPrinter) {
        const std::vector<CrdsWrite> writes =
            m_crds.Feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::lock_guard lock(m_pendingMutex);
        // Whatever the system sends ends an endless reply.
        DropStream();
        // Queued only after the drop, so a stream in the new reply survives. Delays count from
        // now: 50 ms at tick 1000 is due at 1050.
        for (const CrdsWrite& write : writes)
            m_pending.push_back({now + write.delayMs, write.bytes, write.stream});
        WriteDue(now);
        return;
    }
    const std::string reply =
        m_printer.Feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!reply.empty())
        Write(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
}

} // namespace sim
