#include "sim/instrument/physics/gas_line.h"

#include <algorithm>

namespace sim {

namespace {

// Sums of ticks' volumes differ from the product by rounding: a parcel due
// within this much counts as arrived.
constexpr double kRoundingMl = 1e-9;

} // namespace

GasLine::Load GasLine::Pass(const Load& in, double sweptMl) {
    if (in.carbonUg != 0.0 || in.nitrogenUg != 0.0) {
        m_parcels.push_back({m_sweptMl + m_volumeMl, in});
    }
    m_sweptMl += std::max(sweptMl, 0.0);
    Load out;
    while (!m_parcels.empty() && m_parcels.front().leavesAtMl <= m_sweptMl + kRoundingMl) {
        out.carbonUg += m_parcels.front().load.carbonUg;
        out.nitrogenUg += m_parcels.front().load.nitrogenUg;
        m_parcels.pop_front();
    }
    return out;
}

GasLine::Load GasLine::InTransit() const {
    Load total;
    for (const Parcel& parcel : m_parcels) {
        total.carbonUg += parcel.load.carbonUg;
        total.nitrogenUg += parcel.load.nitrogenUg;
    }
    return total;
}

nlohmann::json GasLine::Dump() const {
    const Load total = InTransit();
    return {{"volumeMl", m_volumeMl}, {"carbonUg", total.carbonUg}, {"nitrogenUg", total.nitrogenUg}};
}

} // namespace sim
