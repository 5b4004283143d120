#pragma once

// The solids module at address 0x13 on the plant. Its loader carries the cup
// between Home (1), TIC (2) and Reactor (3): a move written to register 2
// takes the scenario's move time of platform time, during which the status
// shows bit 0x2 and no position; jogs stop between positions, a stop (8)
// ends a move where it is, and the calibrations end at TIC (6) or Home (7)
// and clear the matching "not calibrated" errors. A bag flush (macro 1)
// runs for cycles x (fill + squeeze time) with bit 0x4 set. The outputs
// written to register 3 come back in status bits 8-14. The furnace set
// point (6) drives the plant's solids furnace, whose temperature is read in
// register 7; register 8 is the auxiliary temperature beside it. The error
// mask (5) is held as set by tests; its bit 0x40 is the open door, and any
// error sets status bit 0x1. After a power off and on the module shows status
// bit 0x40 until macro 4 resets its configuration.
//
// A cup loaded at Home burns once it sits in the Reactor position of a
// furnace at or above the ignition temperature; its CO2 decays from the
// start of the burn, which is what the CRDS analyser sees as sample gas.
// The carbon of the cup's weighed sample burns at the same rate and goes to
// the module's bag in the plant (Plant::AddSolidsGas), which a bag flush
// vents.
#include <cstdint>
#include <mutex>

#include "platform/os/wintypes.h"
#include "sim/instrument/boards/main_board.h"
#include "sim/instrument/bus/register_bank.h"
#include "sim/instrument/scenario.h"

namespace sim {

struct SolidsSampleGas {
    double co2Ppm = 0.0;   // CO2 in the sample gas, ppmv
    double delta13C = 0.0; // per mil
    bool burning = false;  // a cup is in the hot furnace
};

class SolidsModuleBoard : public RegisterBank {
public:
    static constexpr std::uint8_t kAddress = 0x13;
    static constexpr std::uint16_t kStatus = 0;
    static constexpr std::uint16_t kFirmware = 1;
    static constexpr std::uint16_t kLoader = 2;
    static constexpr std::uint16_t kOutputs = 3;
    static constexpr std::uint16_t kMacro = 4;
    static constexpr std::uint16_t kErrors = 5;
    static constexpr std::uint16_t kFurnaceSetpoint = 6;
    static constexpr std::uint16_t kFurnaceTemperature = 7;
    static constexpr std::uint16_t kAuxTemperature = 8;
    static constexpr std::uint16_t kSqueezeTime = 12;
    static constexpr std::uint16_t kFillTime = 13;
    static constexpr std::uint16_t kFlushCycles = 14;
    static constexpr std::uint16_t kDoorOpen = 0x40;
    static constexpr std::uint16_t kPowerCycled = 0x40; // in the status

    explicit SolidsModuleBoard(PlantAccess plant);

    void SetDoorOpen(bool open);
    // As if the module had been powered off and on (true), or its
    // configuration reset (false).
    void SetPowerCycled(bool cycled);
    // Thread-safe; at the present platform time. Not to be called under the
    // plant's lock.
    SolidsSampleGas SampleGas();

protected:
    void BeforeRead(std::uint16_t first, unsigned count) override;
    void AfterWrite(std::uint16_t reg, std::uint16_t value) override;

private:
    enum Position { kNone = 0, kHome = 1, kTic = 2, kReactor = 3 };

    double FurnaceTemperature() const;
    // Ends finished moves and macros and burns the cup up to now; m_mutex held.
    void Update(double furnaceC);
    // Update under m_mutex, then the carbon burnt meanwhile to the plant;
    // m_mutex not held.
    void CatchUp(double furnaceC);
    void StartMove(int target, double seconds);
    void Loader(std::uint16_t command);

    PlantAccess m_plant;
    SolidsConstants m_constants;
    double m_ignitionC = 0.0;
    double m_ambientC = 0.0;

    std::mutex m_mutex; // taken after the bank's lock, never with the plant's
    int m_position = kHome;
    bool m_moving = false;
    int m_target = kHome;
    DWORD m_moveStart = 0;
    DWORD m_moveMs = 0;
    bool m_macro = false;
    DWORD m_macroStart = 0;
    DWORD m_macroMs = 0;
    bool m_powerCycled = false;
    double m_remaining = 1.0; // share of the cup's carbon not yet burnt
    double m_burntUg = 0.0;   // burnt, not yet handed to the plant
    DWORD m_lastUpdate = 0;
};

} // namespace sim
