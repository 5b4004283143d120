#pragma once

// A gas path of fixed volume that its gas passes as a plug (the TC
// furnace's tube, condenser, gas-liquid separator, dehumidifier and
// scrubber). Gas moves only as carrier is pushed in behind it: what enters
// leaves once the line's volume of carrier has followed it, however long
// that takes, and stays in the line while nothing flows.
#include <nlohmann/json.hpp>

#include <deque>

namespace sim {

class GasLine {
public:
    // Carbon and nitrogen carried by a volume of gas.
    struct Load {
        double carbonUg = 0.0;
        double nitrogenUg = 0.0;
    };

    explicit GasLine(double volumeMl) : m_volumeMl(volumeMl) {}

    // `sweptMl` of carrier enters, carrying `in`, and pushes as much out of
    // the far end; returns what leaves.
    Load Pass(const Load& in, double sweptMl);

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
