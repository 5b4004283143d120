// One wet replicate of each mode by hand, with the gas paths, flow, times,
// temperatures and volumes that the analyser's states set from a fresh
// configuration and method: the standby carrier flow (30 mL/min) throughout,
// the carrier venting the chamber while a replicate goes in, a two-minute
// sparge before an NPOC oxidation, the reaction with the carrier off, the
// detection after a short delay. The sample holds every kind of carbon; each
// mode must see its own: NPOC the organic carbon without the purgeable part,
// TC all of it, TIC the inorganic carbon. Expected areas are gain x mass /
// flow; the sparge's residue follows from first-order stripping of the
// liquid and the sweep of the chamber's gas by the carrier that passed.
#include "physics_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace physics_rig;

constexpr double kFlow = 30.0;           // mL/min, the configuration's standby flow
constexpr double kSampleUl = 1000.0;     // the method's sample volume per replicate
constexpr double kAcidUl = 500.0;        // its acid
constexpr double kPersulfateUl = 1000.0; // its persulfate
constexpr double kStandbyC = 90.0;       // the chambers' standby temperature
constexpr double kTicReactC = 70.0;      // TIC reaction and removal
constexpr double kTocReactC = 98.0;      // TOC/TC reaction and detection
constexpr double kSpargeSeconds = 120.0;
constexpr double kTicReactSeconds = 90.0;
constexpr double kTocReactSeconds = 120.0;
constexpr double kDetectSeconds = 180.0;
constexpr double kDetectDelaySeconds = 2.0;
// Before the sparge TIC Removal keeps the carrier on 4 s; after an injection
// in TIC mode the carrier stays on 2 s.
constexpr double kSpargeLeadSeconds = 4.0;
constexpr double kTicCarrierSeconds = 2.0;
// The carrier vents the chamber while a replicate goes in: the syringe's
// strokes, its pause and half bubble, and the state changes around them.
// 2500 uL on a 2500 uL syringe at the highest sample dispense speed the
// pre-run checks allow (40 %) take 12.5 s of strokes.
constexpr double kInjectionSeconds = 15.0;

// mg/L: every kind of carbon, the inorganic much the largest.
const sim::Composition kContent{25.0, 2.0, 1.5, 0.0};

double Ug(double mgPerL) {
    return mgPerL * kSampleUl / 1000.0;
}

double ExpectedArea(const sim::Scenario& s, double mgPerL) {
    return s.ndir.gain * Ug(mgPerL) / (kFlow / 60.0);
}

void ChamberValves(sim::Plant& plant, bool carrier, bool flow, bool select) {
    Set(plant, "valve.C1_Carrier", carrier ? 1.0 : 0.0);
    Set(plant, "valve.C1_Flow", flow ? 1.0 : 0.0);
    Set(plant, "valve.C1_Select", select ? 1.0 : 0.0);
}

void Heat(sim::Plant& plant, double celsius) {
    Set(plant, "heater.0.setpoint", BoardSetpoint(plant, 0, celsius));
}

// Inject Sample and Reagents: carrier and flow on, select off, while the
// syringe empties its load into chamber 1.
void Inject(sim::Plant& plant, double persulfateUl) {
    ChamberValves(plant, true, true, false);
    Set(plant, "sampler.vial", 1);
    Aspirate(plant, kAcid, kAcidUl);
    if (persulfateUl > 0.0) {
        Aspirate(plant, kPersulfate, persulfateUl);
    }
    Aspirate(plant, kSample, kSampleUl);
    EmptyInto(plant, kChamber1);
    plant.Step(kInjectionSeconds);
}

// The detect delay with the gas path open and the carrier off, then the
// carrier on for the rest of the detection.
std::vector<double> Detect(sim::Plant& plant, double celsius) {
    Heat(plant, celsius);
    ChamberValves(plant, false, true, true);
    plant.Step(kDetectDelaySeconds);
    ChamberValves(plant, true, true, true);
    return Record(plant, static_cast<int>(kDetectSeconds - kDetectDelaySeconds));
}

// NPOC: the sparge (TIC Removal), the persulfate with the carrier still
// venting, React TOC (its 4 s transfer delay with the carrier on, then the
// carrier off and the gas path open), Detect TOC.
std::vector<double> Npoc(sim::Plant& plant) {
    Heat(plant, kTicReactC);
    Inject(plant, 0.0);
    plant.Step(kSpargeLeadSeconds + kSpargeSeconds);
    Aspirate(plant, kPersulfate, kPersulfateUl);
    EmptyInto(plant, kChamber1);
    Heat(plant, kTocReactC);
    plant.Step(4.0);
    ChamberValves(plant, false, true, true);
    plant.Step(kTocReactSeconds);
    return Detect(plant, kTocReactC);
}

// TC: sample, persulfate and acid at once, React TC with the carrier off and
// the gas path open, Detect TC.
std::vector<double> Tc(sim::Plant& plant) {
    Inject(plant, kPersulfateUl);
    Heat(plant, kTocReactC);
    ChamberValves(plant, false, true, true);
    plant.Step(kTocReactSeconds);
    return Detect(plant, kTocReactC);
}

// TIC: sample and acid, the carrier on 2 s more, React TIC with the chamber
// closed, Detect TIC.
std::vector<double> Tic(sim::Plant& plant) {
    Heat(plant, kTicReactC);
    Inject(plant, 0.0);
    plant.Step(kTicCarrierSeconds);
    ChamberValves(plant, false, false, false);
    plant.Step(kTicReactSeconds);
    return Detect(plant, kTicReactC);
}

struct ModeCase {
    const char* name;
    std::function<std::vector<double>(sim::Plant&)> run;
    double expectedMgPerL;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ShippedSettings : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ShippedSettings, EachModeSeesItsOwnCarbon) {
    const ModeCase& c = GetParam();
    sim::Scenario s = Quiet();
    s.vials[1] = sim::Vial{1, 40000.0, kContent};
    sim::Plant plant(s);
    Settle(plant, kFlow, 0, BoardSetpoint(plant, 0, kStandbyC));
    const double baseline = plant.Output("ndir.counts");
    const std::vector<double> counts = c.run(plant);
    EXPECT_NEAR(Area(counts, baseline) / ExpectedArea(s, c.expectedMgPerL), 1.0, 0.01);
    // The peak where the default peak settings look for it, its tail gone.
    const auto maxAt = std::max_element(counts.begin(), counts.end()) - counts.begin() + 1;
    EXPECT_GE(maxAt + kDetectDelaySeconds, 10);
    EXPECT_LE(maxAt + kDetectDelaySeconds, 90);
    EXPECT_LE(counts.back() - baseline, 0.01 * Height(counts, baseline));
}

INSTANTIATE_TEST_SUITE_P(Modes, ShippedSettings,
                         ::testing::Values(ModeCase{"NPOC", Npoc, kContent.toc},
                                           ModeCase{"TC", Tc, kContent.Tc()},
                                           ModeCase{"TIC", Tic, kContent.tic}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a sparge with `gasMl` of carrier leaves in the chamber, as a share of
// what it can purge: first-order stripping of the liquid (`perMl`) into the
// mixed headspace, swept at first order by the gas that passes it; what left
// the headspace within the outlet's volume of the end is still in the
// outlet.
double SpargeResidue(double gasMl, double perMl, double headspaceMl, double outletMl) {
    const double g = gasMl - outletMl;
    const double a = perMl;
    const double b = 1.0 / headspaceMl;
    return (a * std::exp(-b * g) - b * std::exp(-a * g)) / (a - b);
}

// The sparge at the shipped flow and time leaves under 0.5 % of the
// inorganic and of the purgeable organic carbon in the chamber.
TEST(ShippedSettings, TheSpargeLeavesUnderHalfAPercent) {
    sim::Scenario s = Quiet();
    s.vials[1] = sim::Vial{1, 40000.0, kContent};
    sim::Plant plant(s);
    Settle(plant, kFlow, 0, BoardSetpoint(plant, 0, kTicReactC));
    Inject(plant, 0.0);
    plant.Step(kSpargeLeadSeconds + kSpargeSeconds);
    const double gasMl = kFlow / 60.0 * (kInjectionSeconds + kSpargeLeadSeconds + kSpargeSeconds);
    const double residue =
        SpargeResidue(gasMl, s.chemistry.spargePerMl, s.gas.headspaceMl, s.gas.chamberLineMl);
    ASSERT_LT(residue, 0.005);
    // The purgeable organics are left in the liquid or as vapour in the gas.
    const nlohmann::json chamber = plant.Dump()["chamber1"];
    const double poc = chamber["liquid"]["pocUg"].get<double>() +
                       chamber["headspace"]["organicUg"].get<double>() +
                       chamber["outlet"]["organicUg"].get<double>();
    const double tic = plant.Output("chamber1.carbon") - Ug(kContent.toc) - poc;
    EXPECT_NEAR(tic / Ug(kContent.tic), residue, residue * 0.05);
    EXPECT_NEAR(poc / Ug(kContent.poc), residue, residue * 0.05);
}

} // namespace
