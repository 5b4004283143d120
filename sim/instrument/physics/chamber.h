#pragma once

// A reaction chamber, or the TC furnace in combustion mode.
// - Chamber: acid in the liquid turns the inorganic carbon into dissolved
//   CO2 at once; persulfate oxidises the organic carbon to dissolved CO2 at a
//   rate that doubles every few degrees and stops below a minimum
//   temperature. Dissolved CO2 leaves the liquid only while the carrier
//   bubbles through it (carrier and flow valves on: the sparge), then waits
//   in the headspace until the same gas sweeps it out. Unselected, that gas
//   vents: this is how the inorganic carbon is purged before an NPOC
//   oxidation.
// - Furnace: liquid burns completely as soon as the furnace is hot (at
//   injection when it already is); carbon becomes CO2, nitrogen NO for the
//   TNb cell. Liquid in a cold furnace waits there.
// Pressure builds from the EPC while the carrier is on and no outlet is
// open; an open drain then pushes the liquid out at a rate proportional to
// the pressure, so nothing drains without pressure.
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
    double CarbonUg() const { return m_liquid.CarbonUg() + m_freedCarbonUg; }

    nlohmann::json Dump() const;

private:
    void React(double seconds, double temperatureC);

    const GasConstants m_gas;
    const ChemistryConstants m_chemistry;
    const bool m_furnace;
    Mixture m_liquid;
    double m_freedCarbonUg = 0.0;
    double m_freedNitrogenUg = 0.0;
    double m_pressure = 0.0;
};

} // namespace sim
