/*
 * Runs one simulator for the life of a test object and turns the test's calls into calls on its
 * parts: the slave for device faults, the bus for line faults and frames, the secondary line for
 * COM2, and the plant. The environment variable that names the root is shared by the whole
 * process, so construction saves it and sets it before the simulator exists, and teardown stops
 * the simulator before putting it back. Two of these objects must therefore be destroyed in the
 * reverse order of their construction, or the wrong root is restored.
 */
#include "sim/instrument/testing/simulated_instrument.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/os/clock.h"
#include "sim/instrument/instrument_simulator.h"

namespace sim::testing {

namespace {

// Reads the device's faults, changes the copy and stores it whole, so the fields that the callback
// leaves alone survive: after Silence and then SplitReply both faults are in force.
template <class Change> void ChangeFaults(InstrumentSimulator& simulator, int device, Change change) {
    DeviceFaults faults = simulator.Slave().Faults(device);
    change(faults);
    simulator.Slave().SetFaults(device, faults);
}

} // namespace

SimulatedInstrument::SimulatedInstrument(SimulatedInstrumentOptions options) : m_root(options.root) {
    if (m_root.empty()) {
        // mkdtemp writes the final name over the six X's in place, so the pattern has to be a
        // mutable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "qxctoc-sim-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary root");
        m_root = pattern;
        m_ownRoot = true;
    }
    if (const char* previous = std::getenv("QXCTOC_ROOT")) {
        // A flag of its own tells a variable that was set but empty from one that was not set,
        // since the two are restored differently.
        m_hadRootVariable = true;
        // Copied into a string now, because the setenv below may invalidate the pointer that
        // getenv gave.
        m_previousRootVariable = previous;
    }
    ::setenv("QXCTOC_ROOT", m_root.c_str(), 1);

    SimulatorOptions simulatorOptions;
    // The scenario is moved out of the by-value options, so it must not be read from them after
    // this line.
    simulatorOptions.scenario = std::move(options.scenario);
    simulatorOptions.runPlant = options.runPlant;
    simulatorOptions.plantStepMs = options.plantStepMs;
    m_simulator = std::make_unique<InstrumentSimulator>(std::move(simulatorOptions));
    std::string error;
    // A result other than 0 means failure. The destructor does not run for an object whose
    // constructor throws, so the same two teardown steps are done here by hand, in the same order.
    if (m_simulator->Start(error) != 0) {
        m_simulator.reset();
        RestoreRoot();
        throw std::runtime_error("the simulated instrument does not start: " + error);
    }
}

SimulatedInstrument::~SimulatedInstrument() {
    // Stopped while the root is still in effect, so that the port entries go
    // from the registry they were entered in.
    m_simulator.reset();
    // Members are destroyed only after this body, so without the explicit reset above the
    // simulator would outlive its root folder.
    RestoreRoot();
}

void SimulatedInstrument::RestoreRoot() {
    if (m_hadRootVariable)
        ::setenv("QXCTOC_ROOT", m_previousRootVariable.c_str(), 1);
    else
        ::unsetenv("QXCTOC_ROOT");
    // Only a folder made by the constructor is deleted; a root given in the options stays with its
    // contents.
    if (m_ownRoot) {
        std::error_code ignored;
        // The error_code overload reports a failed removal without a filesystem_error, which must
        // not leave the destructor.
        std::filesystem::remove_all(m_root, ignored);
    }
}

const std::string& SimulatedInstrument::Root() const {
    return m_root;
}

std::string SimulatedInstrument::ControlSocketPath() const {
    return m_simulator->ControlSocketPath();
}

std::string SimulatedInstrument::Com1Path() const {
    return m_simulator->Bus().SlavePath();
}

std::string SimulatedInstrument::Com2Path() const {
    return m_simulator->Secondary().SlavePath();
}

void SimulatedInstrument::SetRegister(std::uint8_t address, std::uint16_t reg, std::uint16_t value) {
    if (const auto bank = m_simulator->Bank(address))
        bank->Set(reg, value);
}

std::uint16_t SimulatedInstrument::GetRegister(std::uint8_t address, std::uint16_t reg) const {
    const auto bank = m_simulator->Bank(address);
    // The 0 for an unknown address looks the same as a register that holds 0.
    return bank ? bank->Get(reg) : 0;
}

void SimulatedInstrument::SetDeviceFaults(int device, const DeviceFaults& faults) {
    // Replaces the device's whole fault set, so faults set earlier by the single-field setters are
    // lost unless they are in the argument.
    m_simulator->Slave().SetFaults(device, faults);
}

DeviceFaults SimulatedInstrument::GetDeviceFaults(int device) const {
    return m_simulator->Slave().Faults(device);
}

void SimulatedInstrument::Silence(int device, bool silent) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.silent = silent; });
}

void SimulatedInstrument::WrongChecksum(int device, bool wrong) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.badChecksum = wrong; });
}

void SimulatedInstrument::ReplyFromAddress(int device, std::uint8_t address) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.replyAddress = address; });
}

void SimulatedInstrument::ReplyWithFunction(int device, std::uint8_t function) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.replyFunction = function; });
}

void SimulatedInstrument::ReplyException(int device, std::uint8_t code) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.exception = code; });
}

void SimulatedInstrument::FewerWords(int device, unsigned missing) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.fewerWords = missing; });
}

void SimulatedInstrument::SplitReply(int device, DWORD gapMs) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.splitGapMs = gapMs; });
}

void SimulatedInstrument::SlowTurnaround(int device, DWORD ms) {
    ChangeFaults(*m_simulator, device, [&](DeviceFaults& f) { f.turnaroundMs = ms; });
}

void SimulatedInstrument::ClearFaults() {
    // Device faults and line faults are held in different places, so both have to be reset; the
    // empty braces stand for default line faults.
    m_simulator->Slave().ClearFaults();
    m_simulator->Bus().Faults().Set({});
}

void SimulatedInstrument::SetBusLineFaults(const LineFaults& faults) {
    m_simulator->Bus().Faults().Set(faults);
}

std::vector<TranscriptEntry> SimulatedInstrument::Transcript() const {
    return m_simulator->Bus().GetTranscript().Entries();
}

std::size_t SimulatedInstrument::TranscriptLength() const {
    return m_simulator->Bus().GetTranscript().Length();
}

bool SimulatedInstrument::WaitForTranscript(std::size_t count, DWORD ms) const {
    return m_simulator->Bus().GetTranscript().WaitForLength(count, ms);
}

void SimulatedInstrument::ClearTranscript() {
    m_simulator->Bus().GetTranscript().Clear();
}

std::vector<std::string> SimulatedInstrument::TextCommands(int device) const {
    const auto model = m_simulator->TextModel(device);
    // A device without a text model gives an empty list, just like one that has received nothing
    // yet.
    return model ? model->Commands() : std::vector<std::string>{};
}

std::vector<TimelineEntry> SimulatedInstrument::Timeline() const {
    return m_simulator->Timeline().Entries();
}

void SimulatedInstrument::ClearTimeline() {
    m_simulator->Timeline().Clear();
}

std::string SimulatedInstrument::TimelineTable(const TimelineTableOptions& options) const {
    return FormatTimelineTable(Timeline(), options);
}

std::vector<std::uint8_t> SimulatedInstrument::Com2Bytes() const {
    return m_simulator->Secondary().Received();
}

std::string SimulatedInstrument::Com2Peer() const {
    return m_simulator->Secondary().Peer();
}

void SimulatedInstrument::SetCom2Peer(const std::string& peer) {
    // Turns the refusal into an exception, so a misspelt peer stops the test here.
    if (!m_simulator->Secondary().SetPeer(peer))
        throw std::invalid_argument("unknown COM2 peer: " + peer);
}

SimulatedPrinter& SimulatedInstrument::Printer() {
    return m_simulator->Secondary().Printer();
}

SecondaryLine& SimulatedInstrument::Com2Line() {
    return m_simulator->Secondary();
}

void SimulatedInstrument::Step(double seconds) {
    // The plant is reached only inside a WithPlant callback, here and in the three methods below,
    // also while the thread started by RunPlant is stepping it.
    m_simulator->WithPlant([seconds](Plant& plant) { plant.Step(seconds); });
}

bool SimulatedInstrument::SetInput(std::string_view name, double value) {
    // The callback's result is passed back, so the caller learns whether the plant accepted the
    // input.
    return m_simulator->WithPlant([&](Plant& plant) { return plant.SetInput(name, value); });
}

double SimulatedInstrument::Output(std::string_view name) const {
    return m_simulator->WithPlant([&](const Plant& plant) { return plant.Output(name); });
}

nlohmann::json SimulatedInstrument::DumpPlant() const {
    return m_simulator->WithPlant([](const Plant& plant) { return plant.Dump(); });
}

void SimulatedInstrument::RunPlant(bool run) {
    m_simulator->RunPlant(run);
}

void SimulatedInstrument::ScaleClock(double scale) {
    // Static and not undone by the destructor, so a test that changes the scale has to set it back
    // itself.
    platform::Clock::SetScaleForTesting(scale);
}

InstrumentSimulator& SimulatedInstrument::Simulator() {
    // The reference is valid only as long as this object lives.
    return *m_simulator;
}

} // namespace sim::testing
