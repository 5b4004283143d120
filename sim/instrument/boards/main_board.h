#pragma once

// The analyser's main board at address 0x05 on the plant: the control
// register with the two relay inputs (bits 0x4 and 0x8, set by tests), valve
// banks A (register 1) and B (155) read back from the plant, heater set
// points (0x10 + n, without offsets), enable mask (4) and temperatures
// (0x60 + n), the pressure and flow controllers (158-161) from the gas model,
// their status (156, held: tests set faults such as low gas there), the
// command register (157) and the revisions. Tests may make valve changes
// never apply. The pressure and flow sensors, their calibration and the leak
// of a sealed gas path are in GasSensors; tests may move the sensors' true
// curves, give leak rates and make a heater's reading stand still.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <vector>

#include "sim/instrument/boards/gas_sensors.h"
#include "sim/instrument/bus/device_timeline.h"
#include "sim/instrument/bus/register_bank.h"
#include "sim/instrument/physics/plant.h"

namespace sim {

// Runs an action on the plant under the plant's lock.
using PlantAccess = std::function<void(const std::function<void(Plant&)>&)>;

class MainBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kAddress = 0x05;
    // Controllers calibrated, in value modes, EFC attached, no error.
    static constexpr std::uint16_t kHealthyStatus = 0x80 | 0x20 | 0x10 | 0x08 | 0x02;
    static constexpr std::uint16_t kLowGasStatus = 0x40;

    explicit MainBoard(PlantAccess plant);

    // The EPC/EFC board's revision letter, placed in register 162 by command 64.
    void SetEpcEfcRevision(char letter);
    // Two characters of the main board firmware, register 8.
    void SetFirmwareVersion(char high, char low);
    // Valve bank writes are taken in but never reach the valves.
    void SetValvesNeverApply(bool never);
    // Writes of the register are taken in, but it keeps the value it holds
    // now and nothing follows from them (a set point the board never takes).
    void HoldRegister(std::uint16_t reg, bool hold);
    // Commands written to register 157, oldest first.
    std::vector<std::uint16_t> Commands() const;
    // Writes of the valve banks and the control register are entered in
    // `timeline` from now on (as written, whether or not the valves apply);
    // null stops it. The timeline must outlive the board's use.
    void SetTimeline(DeviceTimeline* timeline);
    // The sensors' true curves (the constants the board holds stay).
    void SetPressureCurve(const GasSensors::PressureCurve& curve);
    void SetFlowCurve(const GasSensors::FlowCurve& curve);
    // Leak rates (psi/min) of sections 1 to 3; see GasSensors.
    void SetLeakRates(const std::array<double, 3>& psiPerMinute);
    // The heater's temperature register keeps its present value (a heater
    // that does not follow its set point) until released.
    void FreezeHeater(int heater, bool frozen);

protected:
    void BeforeRead(std::uint16_t first, unsigned count) override;
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;

private:
    PlantAccess m_plant;
    mutable std::mutex m_mutex; // taken after the bank's lock, never before
    char m_revision = 'I';
    bool m_valvesNeverApply = false;
    std::map<std::uint16_t, std::uint16_t> m_heldRegisters;
    std::vector<std::uint16_t> m_commands;
    DeviceTimeline* m_timeline = nullptr;
    std::uint16_t m_lastControl = 0; // for the timeline's previous value
    GasSensors m_sensors;
    std::array<std::optional<std::uint16_t>, 8> m_frozenHeaters{};
    std::array<bool, 8> m_freezeRequests{};
};

} // namespace sim
