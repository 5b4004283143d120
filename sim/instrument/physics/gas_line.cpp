/*
 * Delays gas by swept volume rather than by time. Pass stamps a load with the total volume at
 * which it leaves, advances that total, and releases the loads whose mark it has reached; Oxidise
 * and InTransit work on those still queued.
 */
#include "sim/instrument/physics/gas_line.h"

#include <algorithm>

namespace sim {

namespace {

// Sums of ticks' volumes differ from the product by rounding: a parcel due
// within this much counts as arrived.
constexpr double kRoundingMl = 1e-9;

void Add(GasLine::Load& to, const GasLine::Load& load) {
    to.carbonUg += load.carbonUg;
    to.nitrogenUg += load.nitrogenUg;
    to.organicUg += load.organicUg;
}

} // namespace

GasLine::Load GasLine::Pass(const Load& in, double sweptMl) {
    if (in.carbonUg != 0.0 || in.nitrogenUg != 0.0 || in.organicUg != 0.0) {
        // Stamped before the total advances: 100 mL swept and a 30 mL line give a mark of 130. The
        // total never falls and the volume is fixed, so the queue stays in leaving order and only
        // its front needs checking.
        m_parcels.push_back({m_sweptMl + m_volumeMl, in});
    }
    m_sweptMl += std::max(sweptMl, 0.0);
    Load out;
    while (!m_parcels.empty() && m_parcels.front().leavesAtMl <= m_sweptMl + kRoundingMl) {
        Add(out, m_parcels.front().load);
        m_parcels.pop_front();
    }
    return out;
}

void GasLine::Oxidise(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    for (Parcel& parcel : m_parcels) {
        const double oxidised = parcel.load.organicUg * fraction;
        parcel.load.organicUg -= oxidised;
        parcel.load.carbonUg += oxidised;
    }
}

GasLine::Load GasLine::InTransit() const {
    Load total;
    for (const Parcel& parcel : m_parcels) {
        Add(total, parcel.load);
    }
    return total;
}

nlohmann::json GasLine::Dump() const {
    const Load total = InTransit();
    return {{"volumeMl", m_volumeMl},
            {"carbonUg", total.carbonUg},
            {"nitrogenUg", total.nitrogenUg},
            {"organicUg", total.organicUg}};
}

} // namespace sim
