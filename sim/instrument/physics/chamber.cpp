/*
 * Moves carbon and nitrogen between a chamber's liquid, its headspace and its outlet, one step at
 * a time. Step first lets the chemistry act, then updates the pressure, drains liquid with it, and
 * finally sparges and sweeps the gas when carrier and flow are both open. Transfers subtract from
 * one store what they add to the next, so carbon leaves only by Withdraw, the drain or the outlet.
 */
#include "sim/instrument/physics/chamber.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

GasLine::Load Share(GasLine::Load& from, double fraction) {
    const GasLine::Load taken{from.carbonUg * fraction, from.nitrogenUg * fraction,
                              from.organicUg * fraction};
    from.carbonUg -= taken.carbonUg;
    from.nitrogenUg -= taken.nitrogenUg;
    from.organicUg -= taken.organicUg;
    return taken;
}

} // namespace

Chamber::Chamber(const Scenario& scenario, bool furnace)
    : m_gas(scenario.gas), m_chemistry(scenario.chemistry), m_furnace(furnace),
      m_headspaceMl(furnace ? scenario.gas.furnaceHeadspaceMl : scenario.gas.headspaceMl),
      m_outlet(furnace ? scenario.gas.furnaceLineMl : scenario.gas.chamberLineMl) {}

void Chamber::Inject(const Mixture& liquid, double temperatureC) {
    Mixture added = liquid;
    added.airUl = 0.0; // gas in the syringe escapes with the carrier
    if (added.liquidUl <= 0.0) {
        // Gas alone (the solids module's bag): its CO2 is in the headspace.
        m_headspace.carbonUg += added.co2Ug;
        added.co2Ug = 0.0;
    }
    m_liquid.Add(added);
    // Zero seconds oxidise nothing, but acid already frees the inorganic carbon and a hot furnace
    // burns the injection without waiting for the next step.
    React(0.0, temperatureC);
}

Mixture Chamber::Withdraw(double volumeUl) {
    return m_liquid.Draw(volumeUl);
}

double Chamber::CarbonUg() const {
    const GasLine::Load outlet = m_outlet.InTransit();
    return m_liquid.CarbonUg() + m_headspace.carbonUg + m_headspace.organicUg + outlet.carbonUg +
           outlet.organicUg;
}

void Chamber::React(double seconds, double temperatureC) {
    if (m_furnace) {
        if (temperatureC >= m_chemistry.furnaceIgnitionC) {
            // Organic vapour in the headspace burns too, so it is added here before it is cleared
            // below.
            m_headspace.carbonUg += m_liquid.CarbonUg() + m_headspace.organicUg;
            m_headspace.nitrogenUg += m_liquid.tnbUg;
            m_headspace.organicUg = 0.0;
            m_liquid = Mixture{};
        }
        return;
    }
    m_liquid.Acidify();
    if (m_liquid.persulfateUl > 0.0 && temperatureC >= m_chemistry.oxidationMinimumC && seconds > 0.0) {
        // The rate doubles for each oxidationDoublingC above the reference and halves for each
        // below: 20 degrees above with a doubling of 10 gives four times the rate.
        const double rate =
            m_chemistry.oxidationRatePerSecond *
            std::exp2((temperatureC - m_chemistry.oxidationReferenceC) / m_chemistry.oxidationDoublingC);
        // Exponential decay cannot take more than there is, and at a constant temperature two
        // short steps oxidise as much as one long step.
        const double fraction = 1.0 - std::exp(-rate * seconds);
        const double toc = m_liquid.tocUg * fraction;
        const double poc = m_liquid.pocUg * fraction;
        m_liquid.tocUg -= toc;
        m_liquid.pocUg -= poc;
        m_liquid.co2Ug += toc + poc;
        const double vapour = m_headspace.organicUg * fraction;
        m_headspace.organicUg -= vapour;
        m_headspace.carbonUg += vapour;
        m_outlet.Oxidise(fraction);
    }
}

GasLine::Load Chamber::Sweep(const GasLine::Load& freed, double sweptMl) {
    m_headspace.carbonUg += freed.carbonUg;
    m_headspace.nitrogenUg += freed.nitrogenUg;
    m_headspace.organicUg += freed.organicUg;
    // The headspace is mixed while it is swept, so one headspace volume of carrier removes about
    // 63 percent, not all. The floor avoids a division by zero.
    const double swept = 1.0 - std::exp(-sweptMl / std::max(m_headspaceMl, 1e-9));
    return m_outlet.Pass(Share(m_headspace, swept), sweptMl);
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
        // TakeLiquid caps the request at what is left, which brings the volume to exactly zero;
        // the next step then sees a dry drain and lets the pressure fall.
        const Mixture drained = m_liquid.TakeLiquid(m_gas.drainUlPerSecondPerPsi * m_pressure * seconds);
        out.drainedUl = drained.liquidUl;
    }

    if (valves.carrier && valves.flow && flowMlPerSecond > 0.0) {
        const double sweptMl = flowMlPerSecond * seconds;
        const Mixture::Stripped stripped = m_liquid.Sparge(sweptMl, m_chemistry.spargePerMl);
        const GasLine::Load left = Sweep({stripped.co2Ug, 0.0, stripped.pocUg}, sweptMl);
        out.carbonUg = left.carbonUg;
        out.nitrogenUg = left.nitrogenUg;
    }
    return out;
}

nlohmann::json Chamber::Dump() const {
    return {{"liquid", m_liquid.Dump()},
            {"headspace",
             {{"carbonUg", m_headspace.carbonUg},
              {"nitrogenUg", m_headspace.nitrogenUg},
              {"organicUg", m_headspace.organicUg}}},
            {"outlet", m_outlet.Dump()},
            {"pressurePsi", m_pressure}};
}

} // namespace sim
