#pragma once

// The simulated instrument: the bus line "COM1:" with a register bank for
// every Modbus board the scenario lets answer and the models of the syringe
// pump and the XYZ autosampler, the secondary line "COM2:", the plant behind
// them (stepped on the platform clock by a thread of its own, or by hand) and
// the control socket <root>/instrument_sim.sock. The scenario's register
// presets are in the banks from the start. The lines are entered in the
// registry of the flash-store root in effect at Start and removed at Stop.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "sim/instrument/bus/bus_slave.h"
#include "sim/instrument/bus/device_timeline.h"
#include "sim/instrument/bus/register_bank.h"
#include "sim/instrument/devices/text_device_model.h"
#include "sim/instrument/heater_ramps.h"
#include "sim/instrument/lines/bus_line.h"
#include "sim/instrument/lines/secondary_line.h"
#include "sim/instrument/physics/plant.h"
#include "sim/instrument/scenario.h"

namespace sim {

class ControlServer;

struct SimulatorOptions {
    Scenario scenario;
    bool runPlant = true;      // a thread steps the plant on the platform clock
    DWORD plantStepMs = 100;   // platform time between two steps of that thread
    bool controlSocket = true; // listen on the control socket
    std::string paperFile;     // host file kept equal to the printer's paper; empty: none
};

class InstrumentSimulator {
public:
    static constexpr std::string_view kBusPort = "COM1:";
    static constexpr std::string_view kSecondaryPort = "COM2:";
    static constexpr std::string_view kControlSocketName = "instrument_sim.sock";
    explicit InstrumentSimulator(SimulatorOptions options);
    ~InstrumentSimulator(); // stops
    InstrumentSimulator(const InstrumentSimulator&) = delete;
    InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

    // Opens the lines, enters them in the registry, starts the plant and the
    // control socket. 0 on success, -1 with a text in `error` (everything
    // started is stopped again).
    int Start(std::string& error);
    // Stops every thread and removes the port mappings and the socket.
    void Stop();

    const Scenario& GetScenario() const { return m_scenario; }
    std::string ControlSocketPath() const { return m_socketPath; }

    BusSlave& Slave() { return m_slave; }
    // What reached the pump, the XYZ autosampler and the main board's valve
    // banks and control register, with platform times.
    DeviceTimeline& Timeline() { return m_timeline; }
    // The heated zones' ramps while the plant runs on the clock.
    HeaterRampRecord& HeaterRamps() { return m_heaterRamps; }
    BusLine& Bus() { return *m_bus; }
    SecondaryLine& Secondary() { return *m_secondary; }

    // The generic bank at an address, null when none answers there.
    std::shared_ptr<RegisterBank> Bank(std::uint8_t address) const;
    // The model of kSyringeDevice or kXyzDevice, null when absent.
    std::shared_ptr<TextDeviceModel> TextModel(int device) const;

    // The plant, under its lock. While it runs on the clock it is first
    // brought up to the present platform time, so that what is read is
    // current and a change takes effect from now on, however long the
    // stepping thread has been held off the processor.
    template <class Action> decltype(auto) WithPlant(Action&& action) {
        std::lock_guard lock(m_plantMutex);
        CatchUpLocked();
        return action(*m_plant);
    }
    template <class Action> decltype(auto) WithPlant(Action&& action) const {
        std::lock_guard lock(m_plantMutex);
        CatchUpLocked();
        return action(static_cast<const Plant&>(*m_plant));
    }

    // Starts or stops the thread that steps the plant.
    void RunPlant(bool run);
    bool PlantRunning() const;

private:
    void PlantLoop();
    // Steps the plant by the platform time since it was last brought up to
    // date, while it runs on the clock.
    void CatchUpLocked() const;
    // The plant under its lock, for the device models.
    TextPlantAccess PlantAccess();

    const Scenario m_scenario;
    const bool m_runPlant;
    const DWORD m_plantStepMs;
    const bool m_controlSocket;
    const std::string m_paperFile;

    DeviceTimeline m_timeline;              // before the devices that write to it
    mutable HeaterRampRecord m_heaterRamps; // observed as the plant steps
    BusSlave m_slave;
    std::unique_ptr<BusLine> m_bus;
    std::unique_ptr<SecondaryLine> m_secondary;
    std::unique_ptr<ControlServer> m_control;
    std::string m_socketPath;

    mutable std::mutex m_plantMutex;
    std::unique_ptr<Plant> m_plant;
    // Under m_plantMutex: whether the plant runs on the clock, and the tick it
    // was last brought up to.
    mutable bool m_onClock = false;
    mutable DWORD m_plantTick = 0;

    mutable std::mutex m_runMutex; // guards the stepping thread's start and stop
    std::condition_variable m_wake;
    bool m_stopPlant = false;
    std::thread m_stepper;
};

} // namespace sim
