#pragma once

// The physical instrument behind the simulated boards: syringe, vials,
// reaction chambers (chamber 2 is the TC furnace in combustion mode, whose
// gas reaches the detectors through the furnace's line), heaters, carrier
// gas and the two detector cells. It is advanced by Step(seconds) in
// simulated time, in fixed internal ticks, so the result does not depend on
// how a run is cut into steps; the noise comes from the scenario's seed, so
// one seed gives one run.
//
// The boards drive it through the typed members and the named inputs below;
// everything readable is a named output. Not thread-safe: the owner locks.
//
// Inputs (SetInput):
//   valve.C1_Drain valve.C1_Flow valve.C1_Select valve.C2_Drain valve.C2_Flow
//   valve.C2_Select (bank A bits 0-5) and valve.Smpl_Sprg valve.C1_Carrier
//   valve.C2_Carrier valve.EPC_Dsbld valve.EFC_Dsbld valve.Fan (bank B bits
//   0, 1, 2, 5, 6, 7): 0 off, non-zero on
//   heater.N.setpoint (degrees C), heater.N.enable (0/1), heater.N.broken
//     (0/1: a broken element heats no more), N = 0, 1, 2, 4
//   epc.setpoint (psi), efc.setpoint (mL/min)
//   syringe.port (1..8), syringe.volume (uL in the barrel; a change moves
//     liquid or gas through the port at once)
//   sampler.vial (position under the needle, 0 none), sample.source
//     (0 the vial under the needle, 1 the sipper)
//   solids.furnace.setpoint (degrees C; the solids module's own furnace,
//     always powered)
// Outputs (Output; NaN for an unknown name):
//   time (s), ndir.counts, tnb.counts (whole counts 0..65535),
//   heater.N.temperature (the thermocouple's reading), heater.N.setpoint, heater.N.enable,
//   epc.pressure, epc.setpoint, efc.flow, efc.setpoint,
//   chamberK.volume (uL), chamberK.pressure (psi), chamberK.carbon (ug still
//   in the chamber: dissolved, dissolved as CO2 and freed), K = 1, 2,
//   syringe.volume, syringe.port, vial.P.volume (uL; NaN for no vial),
//   valve.<name> (0/1), drained.volume (uL that left through the drains)
//   solids.furnace.temperature, solids.furnace.setpoint, solids.gas (ug of
//   carbon as CO2 in the solids module's bag)
#include "sim/instrument/scenario.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string_view>

namespace sim {

class Plant {
public:
    // Internal tick in simulated seconds.
    static constexpr double kTickSeconds = 0.05;

    explicit Plant(const Scenario& scenario);
    ~Plant();
    Plant(const Plant&) = delete;
    Plant& operator=(const Plant&) = delete;

    // Advances by `seconds` of simulated time (fractions of a tick carry
    // over to the next call); negative or non-finite values do nothing.
    void Step(double seconds);

    // False (nothing changed) for an unknown name or a value out of range.
    bool SetInput(std::string_view name, double value);
    double Output(std::string_view name) const;
    // "ndir.counts" or "tnb.counts" as it stood when the simulated clock
    // passed whole second `second` (1, 2, ...): a detector module samples
    // once a second, however late it is read. NaN for another name, a
    // second not yet reached, or one older than the last kKeptSeconds.
    double SecondOutput(std::string_view name, std::uint64_t second) const;
    static constexpr std::uint64_t kKeptSeconds = 120;

    // Valve banks as the main board holds them (bit layout of registers 1
    // and 155).
    void SetValveBankA(std::uint16_t bits);
    void SetValveBankB(std::uint16_t bits);
    std::uint16_t ValveBankA() const;
    std::uint16_t ValveBankB() const;

    // CO2 of a burning solids cup (ug of carbon), collected in the solids
    // module's bag. With the bag on the syringe's sample port (scenario),
    // the syringe draws the bag's gas there, and the CO2 it injects into a
    // chamber is sparged out and swept to the detector as any other; a bag
    // flush vents the bag.
    void AddSolidsGas(double carbonUg);
    void VentSolidsGas();

    // Heater enable mask of the main board (bit n: heater n).
    void SetHeaterEnableMask(std::uint16_t mask);
    std::uint16_t HeaterEnableMask() const;

    double SimulatedSeconds() const;
    const Scenario& GetScenario() const;

    // The whole state, for the control socket and for diagnosis.
    nlohmann::json Dump() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace sim
