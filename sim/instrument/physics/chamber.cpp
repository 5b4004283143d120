#include "sim/instrument/physics/chamber.h"

#include <algorithm>
#include <cmath>

namespace sim {

Chamber::Chamber(const Scenario& scenario, bool furnace)
    : m_gas(scenario.gas), m_chemistry(scenario.chemistry), m_furnace(furnace) {}

void Chamber::Inject(const Mixture& liquid, double temperatureC) {
    Mixture added = liquid;
    added.airUl = 0.0; // gas in the syringe escapes with the carrier
    if (added.liquidUl <= 0.0) {
        // Gas alone (the solids module's bag): its CO2 is in the headspace.
        m_freedCarbonUg += added.co2Ug;
        added.co2Ug = 0.0;
    }
    m_liquid.Add(added);
    React(0.0, temperatureC);
}

Mixture Chamber::Withdraw(double volumeUl) {
    return m_liquid.Draw(volumeUl);
}

void Chamber::React(double seconds, double temperatureC) {
    if (m_furnace) {
        if (temperatureC >= m_chemistry.furnaceIgnitionC) {
            m_freedCarbonUg += m_liquid.CarbonUg();
            m_freedNitrogenUg += m_liquid.tnbUg;
            m_liquid = Mixture{};
        }
        return;
    }
    m_liquid.Acidify();
    if (m_liquid.persulfateUl > 0.0 && temperatureC >= m_chemistry.oxidationMinimumC && seconds > 0.0) {
        const double rate =
            m_chemistry.oxidationRatePerSecond *
            std::exp2((temperatureC - m_chemistry.oxidationReferenceC) / m_chemistry.oxidationDoublingC);
        const double fraction = 1.0 - std::exp(-rate * seconds);
        const double toc = m_liquid.tocUg * fraction;
        const double poc = m_liquid.pocUg * fraction;
        m_liquid.tocUg -= toc;
        m_liquid.pocUg -= poc;
        m_liquid.co2Ug += toc + poc;
    }
}

Chamber::Outflow Chamber::Step(double seconds, const Valves& valves, double temperatureC, double inletPsi,
                               double flowMlPerSecond) {
    React(seconds, temperatureC);
    Outflow out;

    // Pressure: fed by the carrier, released by an open flow path or by a
    // drain that has run dry.
    const bool released = valves.flow || (valves.drain && m_liquid.liquidUl <= 0.0);
    const double target = (valves.carrier && !released) ? std::max(inletPsi, 0.0) : 0.0;
    const double tau = std::max(m_gas.chamberPressureTimeConstantSeconds, 1e-9);
    m_pressure += (target - m_pressure) * (1.0 - std::exp(-seconds / tau));

    if (valves.drain && m_pressure > 0.0) {
        const Mixture drained = m_liquid.TakeLiquid(m_gas.drainUlPerSecondPerPsi * m_pressure * seconds);
        out.drainedUl = drained.liquidUl;
    }

    if (valves.carrier && valves.flow && flowMlPerSecond > 0.0) {
        // The carrier enters below the liquid: it sparges, then sweeps the
        // headspace.
        m_freedCarbonUg += m_liquid.Sparge(flowMlPerSecond * seconds, m_chemistry.spargePerMl);
        const double headspace = std::max(m_gas.headspaceMl, 1e-9);
        const double swept = 1.0 - std::exp(-flowMlPerSecond * seconds / headspace);
        out.carbonUg = m_freedCarbonUg * swept;
        out.nitrogenUg = m_freedNitrogenUg * swept;
        m_freedCarbonUg -= out.carbonUg;
        m_freedNitrogenUg -= out.nitrogenUg;
    }
    return out;
}

nlohmann::json Chamber::Dump() const {
    return {{"liquid", m_liquid.Dump()},
            {"freedCarbonUg", m_freedCarbonUg},
            {"freedNitrogenUg", m_freedNitrogenUg},
            {"pressurePsi", m_pressure}};
}

} // namespace sim
