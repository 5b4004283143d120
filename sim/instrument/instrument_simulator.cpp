/*
 * Assembles the instrument from a scenario and controls its threads. The constructor attaches
 * register banks and text devices to m_slave, which answers for the bus line; Start then brings up
 * the lines, the control socket and the plant thread in that order. Device models reach the plant
 * through WithPlant, which locks it and first steps it to the present tick. m_plantMutex covers
 * the plant and its clock, m_runMutex the stepping thread.
 */
#include "sim/instrument/instrument_simulator.h"

#include <cstdio>
#include <exception>

#include "platform/os/clock.h"
#include "platform/os/host_path.h"
#include "sim/instrument/boards/board_factory.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/control/control_server.h"
#include "sim/instrument/devices/syringe_pump.h"
#include "sim/instrument/devices/xyz_sampler.h"

namespace sim {

// The scenario is moved into m_scenario here, so the body must read the member; the plant can be
// built from it because m_scenario is declared earlier.
InstrumentSimulator::InstrumentSimulator(SimulatorOptions options)
    : m_scenario(std::move(options.scenario)), m_runPlant(options.runPlant),
      m_plantStepMs(options.plantStepMs), m_controlSocket(options.controlSocket),
      m_paperFile(std::move(options.paperFile)), m_plant(std::make_unique<Plant>(m_scenario)) {
    for (std::uint8_t address : m_scenario.answering) {
        auto bank =
            MakeBoard(address, [this](const std::function<void(Plant&)>& action) { WithPlant(action); });
        if (auto* mainBoard = dynamic_cast<MainBoard*>(bank.get())) {
            mainBoard->SetEpcEfcRevision(m_scenario.epcEfcRevision);
            mainBoard->SetTimeline(&m_timeline);
            if (m_scenario.gas.leakRatesPsiPerMinute)
                mainBoard->SetLeakRates(*m_scenario.gas.leakRatesPsiPerMinute);
        }
        if (const auto presets = m_scenario.registers.find(address); presets != m_scenario.registers.end()) {
            for (const auto& [reg, value] : presets->second)
                bank->Set(reg, value);
        }
        m_slave.AttachModbus(address, std::move(bank));
    }
    if (m_scenario.syringe) {
        auto pump = std::make_shared<SyringePump>(PlantAccess(), m_scenario.syringeSizeUl);
        pump->SetTimeline(&m_timeline, TimelineDevice::Syringe);
        m_slave.AttachText(kSyringeDevice, std::move(pump));
    }
    if (m_scenario.xyz) {
        auto sampler = std::make_shared<XyzSampler>(PlantAccess());
        sampler->SetTimeline(&m_timeline, TimelineDevice::Xyz);
        m_slave.AttachText(kXyzDevice, std::move(sampler));
    }
    m_bus = std::make_unique<BusLine>(std::string(kBusPort), m_scenario.bus, m_slave);
    m_secondary =
        std::make_unique<SecondaryLine>(std::string(kSecondaryPort), m_scenario.com2Peer, m_scenario.com2);
    // The CRDS analyser measures the gas of the solids module's sample.
    if (auto solids = std::dynamic_pointer_cast<SolidsModuleBoard>(Bank(SolidsModuleBoard::kAddress))) {
        // The lambda holds its own shared_ptr, so the board lives as long as the source does;
        // without a solids board no source is set.
        m_secondary->Crds().SetGasSource([solids] {
            const SolidsSampleGas gas = solids->SampleGas();
            CrdsGas measured;
            measured.co2Ppm = gas.co2Ppm;
            measured.delta13C = gas.delta13C;
            return measured;
        });
    }
}

// The threads must be joined before the members go: a std::thread destroyed while joinable ends
// the process.
InstrumentSimulator::~InstrumentSimulator() {
    Stop();
}

int InstrumentSimulator::Start(std::string& error) {
    if (!m_paperFile.empty() && !m_secondary->Printer().SetPaperFile(m_paperFile)) {
        error = "cannot write the paper file " + m_paperFile;
        return -1;
    }
    if (m_bus->Start(error) != 0 || m_secondary->Start(error) != 0) {
        Stop();
        return -1;
    }
    if (m_controlSocket) {
        m_socketPath = platform::HostPath::Root() + "/" + std::string(kControlSocketName);
        m_control = std::make_unique<ControlServer>(
            [this](std::string_view line) { return HandleControlLine(*this, line); });
        if (m_control->Start(m_socketPath, error) != 0) {
            Stop();
            return -1;
        }
    }
    // The plant goes on the clock last, so the time spent opening the lines is not stepped
    // through.
    if (m_runPlant)
        RunPlant(true);
    return 0;
}

void InstrumentSimulator::Stop() {
    RunPlant(false);
    if (m_control)
        m_control->Stop();
    m_bus->Stop();
    m_secondary->Stop();
}

std::shared_ptr<RegisterBank> InstrumentSimulator::Bank(std::uint8_t address) const {
    return std::dynamic_pointer_cast<RegisterBank>(m_slave.ModbusAt(address));
}

std::shared_ptr<TextDeviceModel> InstrumentSimulator::TextModel(int device) const {
    return std::dynamic_pointer_cast<TextDeviceModel>(m_slave.TextAt(device));
}

TextPlantAccess InstrumentSimulator::PlantAccess() {
    return [this](const std::function<void(Plant&)>& action) { WithPlant(action); };
}

void InstrumentSimulator::RunPlant(bool run) {
    std::unique_lock lock(m_runMutex);
    // The joinable thread is itself the record of whether the plant runs; asking for the present
    // state does nothing.
    if (run == m_stepper.joinable())
        return;
    if (run) {
        // Taking the tick now leaves out the time the plant stood still; otherwise the first step
        // would cover all of it.
        WithPlant([this](Plant&) {
            m_plantTick = platform::Clock::GetTickCount();
            m_onClock = true;
        });
        m_stopPlant = false;
        m_stepper = std::thread([this] { PlantLoop(); });
        return;
    }
    m_stopPlant = true;
    // PlantLoop needs m_runMutex to leave its wait, so joining with the lock held would never
    // return.
    lock.unlock();
    m_wake.notify_all();
    m_stepper.join();
    // Up to the stop, then by hand only.
    WithPlant([this](Plant&) { m_onClock = false; });
}

bool InstrumentSimulator::PlantRunning() const {
    std::lock_guard lock(m_runMutex);
    return m_stepper.joinable();
}

void InstrumentSimulator::CatchUpLocked() const {
    if (!m_onClock)
        return;
    const DWORD now = platform::Clock::GetTickCount();
    // The unsigned difference stays right across a tick wrap; from tick 1000 to 1250 the plant
    // steps 0.25 s.
    const double seconds = (now - m_plantTick) / 1000.0;
    // Set before the step, so that the time of a step that throws is not stepped again. The
    // exception ends here and the caller's action still runs.
    m_plantTick = now;
    try {
        m_plant->Step(seconds);
        m_heaterRamps.Observe(*m_plant, now);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "instrument_sim: plant step failed: %s\n", e.what());
    }
}

// Keeps the plant going between the devices' accesses, each of which brings
// it up to date as well.
void InstrumentSimulator::PlantLoop() {
    std::unique_lock lock(m_runMutex);
    while (!m_wake.wait_until(lock, platform::Clock::HostDeadline(m_plantStepMs),
                              [this] { return m_stopPlant; })) {
        // Released for the step, so that RunPlant and PlantRunning need not wait for it. The empty
        // action is enough, as WithPlant does the stepping.
        lock.unlock();
        WithPlant([](Plant&) {});
        lock.lock();
    }
}

} // namespace sim
