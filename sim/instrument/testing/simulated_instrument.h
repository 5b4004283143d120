#pragma once

// The simulated instrument in process, for tests: it starts the simulator on
// fresh pseudo-terminal pairs under a temporary flash-store root (set as
// $QXCTOC_ROOT for the life of the object), enters "COM1:" and "COM2:" in the
// root's registry so that the system under test opens them unchanged, and
// removes them again at the end. The plant is stepped by hand (Step) unless
// the test lets it run on the platform clock (RunPlant), which a test may
// scale with ScaleClock.
//
// Faults, register banks and the transcript are those of the bus line
// ("COM1:"); COM2 records what the system sends it and, while the printer is
// its peer, lets the simulated report printer answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/os/wintypes.h"
#include "sim/instrument/bus/device_timeline.h"
#include "sim/instrument/bus/faults.h"
#include "sim/instrument/bus/transcript.h"
#include "sim/instrument/scenario.h"

namespace sim {
class DetectorBoard;
class InstrumentSimulator;
class SecondaryLine;
class SimulatedPrinter;
} // namespace sim

namespace sim::testing {

struct SimulatedInstrumentOptions {
    Scenario scenario;       // defaults: every device answers, ASCII framing, no pacing
    std::string root;        // empty: a fresh temporary folder, removed at the end
    bool runPlant = false;   // true: a thread steps the plant on the platform clock
    DWORD plantStepMs = 100; // platform time between two steps of that thread
};

class SimulatedInstrument {
public:
    // Throws std::runtime_error when the simulator cannot start.
    explicit SimulatedInstrument(SimulatedInstrumentOptions options = {});
    ~SimulatedInstrument();
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    // The flash-store root in use, and the control socket below it.
    const std::string& Root() const;
    std::string ControlSocketPath() const;

    // Host paths of the device sides ("/dev/pts/N"), as entered for "COM1:"
    // and "COM2:".
    std::string Com1Path() const;
    std::string Com2Path() const;

    // The register bank of an answering Modbus address (see Scenario).
    // Unknown addresses: SetRegister does nothing, GetRegister gives 0.
    void SetRegister(std::uint8_t address, std::uint16_t reg, std::uint16_t value);
    std::uint16_t GetRegister(std::uint8_t address, std::uint16_t reg) const;

    // Faults of one device (a Modbus address, kSyringeDevice or kXyzDevice);
    // each setter changes only its own field of that device's faults.
    void SetDeviceFaults(int device, const DeviceFaults& faults);
    DeviceFaults GetDeviceFaults(int device) const;
    void Silence(int device, bool silent = true);
    void WrongChecksum(int device, bool wrong = true);
    void ReplyFromAddress(int device, std::uint8_t address);
    void ReplyWithFunction(int device, std::uint8_t function);
    void ReplyException(int device, std::uint8_t code);
    void FewerWords(int device, unsigned missing);
    void SplitReply(int device, DWORD gapMs);
    void SlowTurnaround(int device, DWORD ms);
    // Clears the faults of every device and of the bus line.
    void ClearFaults();

    // Byte faults of the bus line.
    void SetBusLineFaults(const LineFaults& faults);

    // Frames of the bus line each way, with their platform times.
    std::vector<TranscriptEntry> Transcript() const;
    std::size_t TranscriptLength() const;
    // Waits up to ms of platform time until `count` frames were recorded.
    bool WaitForTranscript(std::size_t count, DWORD ms) const;
    void ClearTranscript();

    // Commands the simulated syringe pump or XYZ autosampler received (without
    // their CR), oldest first.
    std::vector<std::string> TextCommands(int device) const;

    // What reached each device, with platform times: pump and XYZ commands as
    // sent, valve-bank writes by valve name, control-register writes (see
    // DeviceTimeline). TimelineTable prints the entries since the last
    // ClearTimeline as a golden table (status polls collapsed by default).
    std::vector<TimelineEntry> Timeline() const;
    void ClearTimeline();
    std::string TimelineTable(const TimelineTableOptions& options = {}) const;

    // What the system sent on COM2, and the peer it is meant for.
    std::vector<std::uint8_t> Com2Bytes() const;
    std::string Com2Peer() const;
    void SetCom2Peer(const std::string& peer); // "printer" or "crds"

    // The report printer on COM2 (paper, transmissions, scripted replies) and
    // the line itself (XOFF/XON hold, slow reading).
    SimulatedPrinter& Printer();
    SecondaryLine& Com2Line();

    // The plant.
    void Step(double seconds);
    bool SetInput(std::string_view name, double value);
    double Output(std::string_view name) const;
    nlohmann::json DumpPlant() const;

    // Starts or stops the thread that steps the plant on the platform clock.
    void RunPlant(bool run);
    // Sets the platform clock's scale for the rest of the process.
    static void ScaleClock(double scale);

    // A detector module (DetectorBoard::kCO2Address or kTNbAddress): a test
    // scripts its points (a peak of known shape and area: DetectorPeak in
    // detector_peak.h, or any trace), makes its block reads fail from a
    // chosen plant second on, or makes it report a count above 15.
    DetectorBoard& Detector(std::uint8_t address);

    // The simulator itself, for what the class above does not cover.
    InstrumentSimulator& Simulator();

private:
    void RestoreRoot();

    std::string m_root;
    bool m_ownRoot = false;
    bool m_hadRootVariable = false;
    std::string m_previousRootVariable;
    std::unique_ptr<InstrumentSimulator> m_simulator;
};

} // namespace sim::testing
