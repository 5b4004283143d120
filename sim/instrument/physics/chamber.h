#pragma once

// A reaction chamber, or the TC furnace in combustion mode. The carrier
// enters below the liquid and leaves through the headspace, which it keeps
// mixed, and the chamber's outlet up to the select valve (for the furnace:
// its tube, condenser, gas-liquid separator, dehumidifier and scrubber),
// which it passes as a plug.
// - Chamber: acid in the liquid turns the inorganic carbon into dissolved
//   CO2 at once; persulfate oxidises the organic carbon to dissolved CO2 at a
//   rate that doubles every few degrees and stops below a minimum
//   temperature, and so the organic vapour of the closed chamber, in
//   exchange with the hot liquid. Dissolved CO2 and the purgeable organics
//   leave the liquid only while the carrier bubbles through it (carrier and
//   flow valves on: the sparge). What the liquid gives off reaches the
//   select valve only once the outlet's volume of carrier has followed it
//   out of the headspace, and stays in the chamber while the carrier is off.
//   Unselected, the gas vents: a sparge long enough to sweep the chamber's
//   gas purges the inorganic carbon and the purgeable organics before an
//   NPOC oxidation, while the few seconds of carrier around an injection
//   leave its gas in the chamber for the detection.
// - Furnace: liquid burns completely as soon as the furnace is hot (at
//   injection when it already is); carbon becomes CO2, nitrogen NO for the
//   TNb cell. Liquid in a cold furnace waits there.
// Only CO2 and NO count at the detectors: organic vapour passes unseen.
// Pressure builds from the EPC while the carrier is on and no outlet is
// open; an open drain then pushes the liquid out at a rate proportional to
// the pressure, so nothing drains without pressure.
#include "sim/instrument/physics/gas_line.h"
#include "sim/instrument/physics/mixture.h"
#include "sim/instrument/scenario.h"

#include <nlohmann/json.hpp>

namespace sim {

class Chamber {
public:
    struct Valves {
        bool carrier = false;
        bool flow = false;
        bool drain = false;
    };
    // What left the chamber during a step.
    struct Outflow {
        double carbonUg = 0.0;   // CO2 carried out with the gas
        double nitrogenUg = 0.0; // NO carried out with the gas (furnace only)
        double drainedUl = 0.0;
    };

    Chamber(const Scenario& scenario, bool furnace);

    // The CO2 of gas injected without liquid (the solids module's bag) goes
    // to the headspace at once.
    void Inject(const Mixture& liquid, double temperatureC);
    // Liquid drawn back by the syringe; air makes up what is missing.
    Mixture Withdraw(double volumeUl);

    // `inletPsi`: EPC pressure behind the carrier valve; `flowMlPerSecond`:
    // the carrier flow through the chamber while carrier and flow are on.
    Outflow Step(double seconds, const Valves& valves, double temperatureC, double inletPsi,
                 double flowMlPerSecond);

    double Pressure() const { return m_pressure; }
    double LiquidUl() const { return m_liquid.liquidUl; }
    // Carbon in the liquid and in the chamber's gas, organic vapour included.
    double CarbonUg() const;

    nlohmann::json Dump() const;

private:
    void React(double seconds, double temperatureC);
    // Takes in what the liquid gave off; returns what reaches the select
    // valve while `sweptMl` of carrier passes.
    GasLine::Load Sweep(const GasLine::Load& freed, double sweptMl);

    const GasConstants m_gas;
    const ChemistryConstants m_chemistry;
    const bool m_furnace;
    const double m_headspaceMl;
    Mixture m_liquid;
    GasLine::Load m_headspace; // what the liquid gave off, mixed
    GasLine m_outlet;
    double m_pressure = 0.0;
};

} // namespace sim
