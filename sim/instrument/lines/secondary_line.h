#pragma once

// The secondary port ("COM2:"), shared by the serial report printer and the
// CRDS analyser. It names the peer that is attached (the scenario's choice;
// the control socket may switch it during a run), keeps the raw bytes the
// system sends, up to a cap, and hands them to the peer's model, whose
// answers it writes back. The printer answers while it is the peer; the CRDS
// analyser has no model yet, so then the bytes are only recorded.
#include <mutex>
#include <string>
#include <vector>

#include "sim/instrument/lines/pty_line.h"
#include "sim/instrument/printer/simulated_printer.h"

namespace sim {

class SecondaryLine : public PtyLine {
public:
    // Bytes kept at most; later ones are counted and dropped.
    static constexpr std::size_t kMaxKept = 16u << 20;

    SecondaryLine(std::string portName, std::string peer);
    ~SecondaryLine() override;

    // "printer" or "crds"; false (nothing changed) for another name.
    bool SetPeer(const std::string& peer);
    std::string Peer() const;
    static bool IsPeerName(const std::string& peer);

    std::vector<std::uint8_t> Received() const;
    std::size_t DroppedBytes() const;

    // The printer's model; it keeps its paper while another peer is attached.
    SimulatedPrinter& Printer() { return m_printer; }

    // Flow control of a full printer: XOFF sent and nothing read, until
    // Resume sends XON and reads again.
    void Hold();
    void Resume();

protected:
    void OnReceived(std::span<const std::uint8_t> bytes, DWORD now) override;

private:
    mutable std::mutex m_mutex;
    std::string m_peer;
    std::vector<std::uint8_t> m_received;
    std::size_t m_dropped = 0;
    SimulatedPrinter m_printer;
};

} // namespace sim
