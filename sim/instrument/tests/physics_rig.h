#pragma once

// Bench-top handling of the plant for the physics tests: the syringe moves
// and valve settings that the macros make, done by hand at 1 Hz.
#include "sim/instrument/physics/plant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace physics_rig {

// Syringe ports.
inline constexpr int kChamber1 = 2;
inline constexpr int kChamber2 = 3;
inline constexpr int kPersulfate = 4;
inline constexpr int kAcid = 5;
inline constexpr int kSample = 6;
inline constexpr int kRinse = 8;

// No noise, no blanks, no vials.
inline sim::Scenario Quiet() {
    sim::Scenario s;
    s.ndir.noise = 0.0;
    s.tnb.noise = 0.0;
    return s;
}

inline void Set(sim::Plant& plant, std::string_view name, double value) {
    EXPECT_TRUE(plant.SetInput(name, value)) << name << " = " << value;
}

inline void Aspirate(sim::Plant& plant, int port, double volumeUl) {
    Set(plant, "syringe.port", port);
    Set(plant, "syringe.volume", plant.Output("syringe.volume") + volumeUl);
}

inline void EmptyInto(sim::Plant& plant, int port) {
    Set(plant, "syringe.port", port);
    Set(plant, "syringe.volume", 0.0);
}

// Carrier at 20 psi and `flow` mL/min, the heater of `heater` (if any) at
// `celsius`, then long enough for everything to settle.
inline void Settle(sim::Plant& plant, double flow, int heater = -1, double celsius = 0.0) {
    Set(plant, "epc.setpoint", 20.0);
    Set(plant, "efc.setpoint", flow);
    if (heater >= 0) {
        Set(plant, "heater." + std::to_string(heater) + ".setpoint", celsius);
        Set(plant, "heater." + std::to_string(heater) + ".enable", 1.0);
    }
    plant.Step(1500.0);
}

// The set point the instrument writes for a zone at `zoneC`: the zone less
// its thermocouple's offset.
inline double BoardSetpoint(const sim::Plant& plant, int heater, double zoneC) {
    return zoneC - plant.GetScenario().heaters[static_cast<std::size_t>(heater)].thermocoupleOffsetC;
}

// Opens the gas path of chamber 1 or 2 (carrier, flow, select).
inline void Route(sim::Plant& plant, int chamber, bool select = true) {
    const std::string c = "valve.C" + std::to_string(chamber) + "_";
    Set(plant, c + "Carrier", 1.0);
    Set(plant, c + "Flow", 1.0);
    Set(plant, c + "Select", select ? 1.0 : 0.0);
}

// One reading a second for `seconds` seconds.
inline std::vector<double> Record(sim::Plant& plant, int seconds, std::string_view output = "ndir.counts") {
    std::vector<double> counts;
    for (int i = 0; i < seconds; ++i) {
        plant.Step(1.0);
        counts.push_back(plant.Output(output));
    }
    return counts;
}

// Area above the baseline: counts x seconds at one point a second.
inline double Area(const std::vector<double>& counts, double baseline) {
    double area = 0.0;
    for (double c : counts) {
        area += c - baseline;
    }
    return area;
}

inline double Height(const std::vector<double>& counts, double baseline) {
    return *std::max_element(counts.begin(), counts.end()) - baseline;
}

} // namespace physics_rig
