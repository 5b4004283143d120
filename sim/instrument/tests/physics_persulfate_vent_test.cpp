// The wet NPOC path vents the chamber for a few seconds after the
// persulfate goes in, while the chamber is still near the temperature of the
// inorganic-carbon removal, before it closes the gas path for the reaction.
// Nothing may oxidise yet: else the organic carbon found would follow how
// long that vent happens to last.
#include <gtest/gtest.h>

#include "sim/instrument/tests/physics_rig.h"

namespace {

using namespace physics_rig;

constexpr double kFlow = 200.0; // mL/min
constexpr double kToc = 5.0;    // mg/L
constexpr double kSampleUl = 1000.0;

// Sample and acid into chamber 1 from the 90 degrees of standby; the
// inorganic carbon sparged off while the heater goes to 70 after 30 s; the
// persulfate, then `ventSeconds` with the carrier still venting (the last 4
// with the heater already at the reaction's 98), then the reaction with the
// carrier off and the detection. The NDIR area found.
double AreaAfterVent(double ventSeconds) {
    sim::Scenario s = Quiet();
    s.vials[1] = sim::Vial{1, 40000.0, sim::Composition{5.0, kToc, 0.0, 0.0}};
    sim::Plant plant(s);
    Settle(plant, kFlow, 0, BoardSetpoint(plant, 0, 90.0));
    Set(plant, "sampler.vial", 1.0);
    Aspirate(plant, kSample, kSampleUl);
    Aspirate(plant, kAcid, 100.0);
    EmptyInto(plant, kChamber1);
    Route(plant, 1, false);
    plant.Step(30.0);
    Set(plant, "heater.0.setpoint", BoardSetpoint(plant, 0, 70.0));
    plant.Step(22.0);
    Aspirate(plant, kPersulfate, 1000.0);
    EmptyInto(plant, kChamber1);
    plant.Step(ventSeconds - 4.0);
    Set(plant, "heater.0.setpoint", BoardSetpoint(plant, 0, 98.0));
    plant.Step(4.0);
    Set(plant, "valve.C1_Carrier", 0.0);
    Set(plant, "valve.C1_Select", 1.0);
    plant.Step(40.0);
    const double baseline = plant.Output("ndir.counts");
    Route(plant, 1, true);
    return Area(Record(plant, 200), baseline);
}

TEST(PersulfateVent, TheOrganicCarbonFoundDoesNotFollowTheVentLength) {
    // All of the organic carbon: the NDIR's gain over the carrier flow.
    const double whole = Quiet().ndir.gain * kToc * kSampleUl / 1000.0 / (kFlow / 60.0);
    for (const double vent : {4.0, 8.0, 12.0}) {
        EXPECT_NEAR(AreaAfterVent(vent) / whole, 1.0, 0.002) << vent << " s of vent";
    }
}

} // namespace
