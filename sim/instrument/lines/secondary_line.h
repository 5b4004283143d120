#pragma once

// The secondary port ("COM2:"), shared by the serial report printer and the
// CRDS analyser. It names the peer that is attached (the scenario's choice;
// the control socket may switch it during a run), keeps the raw bytes the
// system sends, up to a cap, and hands them to the peer's model, whose
// answers it writes back: the printer's at once, the CRDS analyser's at the
// times its model asks for (late, in parts, paced at the line's baud rate
// when the scenario paces it), while the line goes on reading.
#include <mutex>
#include <string>
#include <vector>

#include "sim/instrument/devices/crds_analyser.h"
#include "sim/instrument/lines/pty_line.h"
#include "sim/instrument/printer/simulated_printer.h"
#include "sim/instrument/scenario.h"

namespace sim {

class SecondaryLine : public PtyLine {
public:
    // Bytes kept at most; later ones are counted and dropped.
    static constexpr std::size_t kMaxKept = 16u << 20;

    SecondaryLine(std::string portName, std::string peer, const LineSettings& settings = {});
    ~SecondaryLine() override;

    // "printer" or "crds"; false (nothing changed) for another name.
    bool SetPeer(const std::string& peer);
    std::string Peer() const;
    static bool IsPeerName(const std::string& peer);

    std::vector<std::uint8_t> Received() const;
    std::size_t DroppedBytes() const;

    // The printer's model; it keeps its paper while another peer is attached.
    SimulatedPrinter& Printer() { return m_printer; }
    // The CRDS analyser's model; its faults are set through the line, which
    // then ends an endless reply still being written.
    CrdsAnalyser& Crds() { return m_crds; }
    void SetCrdsFaults(const CrdsFaults& faults);

    // Flow control of a full printer: XOFF sent and nothing read, until
    // Resume sends XON and reads again.
    void Hold();
    void Resume();

protected:
    void OnReceived(std::span<const std::uint8_t> bytes, DWORD now) override;
    DWORD IdleWaitMs(DWORD now) override;
    void OnIdle(DWORD now) override;

private:
    struct Pending {
        DWORD due = 0;
        std::string bytes;
        bool stream = false;
    };
    // Writes what is due; with m_pendingMutex held.
    void WriteDue(DWORD now);
    void DropStream();

    mutable std::mutex m_mutex;
    std::string m_peer;
    std::vector<std::uint8_t> m_received;
    std::size_t m_dropped = 0;
    SimulatedPrinter m_printer;
    CrdsAnalyser m_crds;
    // The CRDS replies still to be written, by due time; also held while one
    // is written, so that a fault change sees no stream bytes after it.
    std::mutex m_pendingMutex;
    std::vector<Pending> m_pending;
};

} // namespace sim
