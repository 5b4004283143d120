#pragma once

// A gas path of fixed volume that its gas passes as a plug (a reaction
// chamber's outlet up to the select valve; the TC furnace's tube,
// condenser, gas-liquid separator, dehumidifier and scrubber). Gas
// moves only as carrier is pushed in behind it: what enters leaves once the
// line's volume of carrier has followed it, however long that takes, and
// stays in the line while nothing flows.
#include <nlohmann/json.hpp>

#include <deque>

namespace sim {

class GasLine {
public:
    // What a volume of gas carries: carbon as CO2, nitrogen, and carbon as
    // the vapour of purgeable organics (which no detector cell sees as such).
    struct Load {
        double carbonUg = 0.0;
        double nitrogenUg = 0.0;
        double organicUg = 0.0;
    };

    explicit GasLine(double volumeMl) : m_volumeMl(volumeMl) {}

    // `sweptMl` of carrier enters, carrying `in`, and pushes as much out of
    // the far end; returns what leaves.
    Load Pass(const Load& in, double sweptMl);

    // Turns `fraction` (0..1) of the organic vapour on its way into CO2.
    void Oxidise(double fraction);

    Load InTransit() const;
    nlohmann::json Dump() const;

private:
    struct Parcel {
        double leavesAtMl; // total swept volume at which it reaches the far end
        Load load;
    };

    double m_volumeMl;
    double m_sweptMl = 0.0; // carrier pushed in since the start
    std::deque<Parcel> m_parcels;
};

} // namespace sim
