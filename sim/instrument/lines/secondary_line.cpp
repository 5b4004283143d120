#include "sim/instrument/lines/secondary_line.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

} // namespace

SecondaryLine::SecondaryLine(std::string portName, std::string peer)
    : PtyLine(std::move(portName)), m_peer(std::move(peer)) {}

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
    HoldReading(true);
    Write(std::span(&kXoff, 1));
}

void SecondaryLine::Resume() {
    Write(std::span(&kXon, 1));
    HoldReading(false);
}

void SecondaryLine::OnReceived(std::span<const std::uint8_t> bytes, DWORD) {
    bool toPrinter = false;
    {
        std::lock_guard lock(m_mutex);
        const std::size_t room = kMaxKept - m_received.size();
        const std::size_t taken = std::min(room, bytes.size());
        m_received.insert(m_received.end(), bytes.begin(),
                          bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        m_dropped += bytes.size() - taken;
        toPrinter = m_peer == "printer";
    }
    if (!toPrinter)
        return;
    const std::string reply =
        m_printer.Feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!reply.empty())
        Write(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
}

} // namespace sim
