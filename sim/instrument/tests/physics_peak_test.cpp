// Detector peaks of the plant: areas follow carbon (or nitrogen) mass over
// carrier flow, the default constants place the peak where the default peak
// settings look for it, and what must give no peak gives none.
#include "physics_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using namespace physics_rig;

enum class Carbon { Inorganic, Organic };

// Draws `sampleUl` of vial 1 and the reagent, and injects them into the
// chamber whose gas path is open: inorganic with acid into chamber 1 (cold),
// organic with persulfate into chamber 2 (heated).
std::vector<double> Analyse(sim::Plant& plant, Carbon kind, double sampleUl, int seconds = 180) {
    const bool organic = kind == Carbon::Organic;
    Route(plant, organic ? 2 : 1);
    Set(plant, "sampler.vial", 1);
    Aspirate(plant, kSample, sampleUl);
    Aspirate(plant, organic ? kPersulfate : kAcid, 500.0);
    EmptyInto(plant, organic ? kChamber2 : kChamber1);
    return Record(plant, seconds);
}

sim::Scenario WithVial(sim::Scenario s, const sim::Composition& content, double volumeMl = 40.0) {
    s.vials[1] = sim::Vial{1, volumeMl * 1000.0, content};
    return s;
}

struct PeakCase {
    Carbon kind;
    double mgPerL;
    double sampleUl;
    double flow; // mL/min
};

void PrintTo(const PeakCase& c, std::ostream* os) {
    *os << (c.kind == Carbon::Organic ? "organic " : "inorganic ") << c.mgPerL << " mg/L x " << c.sampleUl
        << " uL at " << c.flow << " mL/min";
}

class PeakArea : public ::testing::TestWithParam<PeakCase> {};

// Area = gain x mass / flow: what the detector cell is defined to give,
// computed here from the sample and the scenario, within 1 %.
TEST_P(PeakArea, FollowsMassOverFlow) {
    const PeakCase& c = GetParam();
    const bool organic = c.kind == Carbon::Organic;
    sim::Composition content;
    (organic ? content.toc : content.tic) = c.mgPerL;
    const sim::Scenario s = WithVial(Quiet(), content);
    sim::Plant plant(s);
    Settle(plant, c.flow, organic ? 1 : -1, 95.0);
    const double baseline = plant.Output("ndir.counts");
    ASSERT_EQ(baseline, s.ndir.baseline);

    const std::vector<double> counts = Analyse(plant, c.kind, c.sampleUl);
    const double massUg = c.mgPerL * c.sampleUl / 1000.0;
    const double expected = s.ndir.gain * massUg / (c.flow / 60.0);
    EXPECT_NEAR(Area(counts, baseline) / expected, 1.0, 0.01) << massUg << " ug at " << c.flow << " mL/min";
}

INSTANTIATE_TEST_SUITE_P(CarbonMasses, PeakArea,
                         ::testing::Values(PeakCase{Carbon::Inorganic, 10.0, 200.0, 200.0},
                                           PeakCase{Carbon::Inorganic, 10.0, 500.0, 200.0},
                                           PeakCase{Carbon::Inorganic, 10.0, 1000.0, 200.0},
                                           PeakCase{Carbon::Inorganic, 40.0, 1000.0, 200.0},
                                           PeakCase{Carbon::Inorganic, 10.0, 1000.0, 100.0},
                                           PeakCase{Carbon::Organic, 10.0, 200.0, 200.0},
                                           PeakCase{Carbon::Organic, 10.0, 500.0, 200.0},
                                           PeakCase{Carbon::Organic, 10.0, 1000.0, 200.0},
                                           PeakCase{Carbon::Organic, 40.0, 1000.0, 200.0},
                                           PeakCase{Carbon::Organic, 10.0, 1000.0, 100.0}));

// With the scenario's default constants (noise on), the maximum falls in the
// default peak window, 10 to 90 s after the start of detection, and the
// tail is back in the noise band (15 x 2 counts) well before the default
// detection time of 180 s ends.
TEST(PeakShape, DefaultsFitTheDefaultPeakSettings) {
    for (const Carbon kind : {Carbon::Inorganic, Carbon::Organic}) {
        sim::Composition content;
        (kind == Carbon::Organic ? content.toc : content.tic) = 10.0;
        const sim::Scenario s = WithVial(sim::Scenario{}, content);
        sim::Plant plant(s);
        Settle(plant, 200.0, kind == Carbon::Organic ? 1 : -1, 95.0);
        const std::vector<double> counts = Analyse(plant, kind, 1000.0);
        const auto maxAt = std::max_element(counts.begin(), counts.end()) - counts.begin() + 1;
        EXPECT_GE(maxAt, 10);
        EXPECT_LE(maxAt, 90);
        EXPECT_GT(counts[maxAt - 1] - s.ndir.baseline, 1000.0);
        // The last 60 s lie inside the band.
        for (std::size_t t = 120; t < counts.size(); ++t) {
            EXPECT_LE(std::abs(counts[t] - s.ndir.baseline), 30.0) << "at " << t + 1 << " s";
        }
    }
}

// A detector module samples once a second of plant time: read long after,
// each second still gives the reading it had then (what a reader stepping
// second by second saw), as far back as the plant keeps them.
TEST(DetectorSeconds, ALateReadGivesEachSecondsOwnReading) {
    sim::Composition content;
    content.toc = 10.0;
    const sim::Scenario s = WithVial(sim::Scenario{}, content);
    sim::Plant stepwise(s);
    Settle(stepwise, 200.0, 1, 95.0);
    const std::vector<double> expected = Analyse(stepwise, Carbon::Organic, 1000.0);

    sim::Plant late(s);
    Settle(late, 200.0, 1, 95.0);
    const auto start = static_cast<std::uint64_t>(late.SimulatedSeconds());
    Route(late, 2);
    Set(late, "sampler.vial", 1);
    Aspirate(late, kSample, 1000.0);
    Aspirate(late, kPersulfate, 500.0);
    EmptyInto(late, kChamber2);
    late.Step(static_cast<double>(expected.size()));

    const std::uint64_t kept = sim::Plant::kKeptSeconds;
    ASSERT_GT(expected.size(), kept);
    for (std::uint64_t k = 1; k <= expected.size(); ++k) {
        const double point = late.SecondOutput("ndir.counts", start + k);
        if (k + kept <= expected.size()) {
            EXPECT_TRUE(std::isnan(point)) << "second " << k << " is no longer kept";
        } else {
            EXPECT_EQ(point, expected[k - 1]) << "second " << k;
        }
    }
    const std::uint64_t now = start + expected.size();
    EXPECT_EQ(late.SecondOutput("tnb.counts", now), late.Output("tnb.counts"));
    EXPECT_TRUE(std::isnan(late.SecondOutput("ndir.counts", now + 1))) << "not reached yet";
    EXPECT_TRUE(std::isnan(late.SecondOutput("efc.flow", now)));
}

enum class NoPeak { ColdChamber, SelectClosed, EmptyVial, NoVial };

void PrintTo(NoPeak c, std::ostream* os) {
    static const char* const names[] = {"cold chamber", "select valve closed", "empty vial", "no vial"};
    *os << names[static_cast<int>(c)];
}

class NoPeakCase : public ::testing::TestWithParam<NoPeak> {};

TEST_P(NoPeakCase, DetectorStaysAtBaseline) {
    const NoPeak c = GetParam();
    const double mgPerL = 10.0;
    sim::Scenario s =
        WithVial(Quiet(), sim::Composition{0.0, mgPerL, 0.0, 0.0}, c == NoPeak::EmptyVial ? 0.0 : 40.0);
    sim::Plant plant(s);
    Settle(plant, 200.0, c == NoPeak::ColdChamber ? -1 : 1, 95.0);
    const double baseline = plant.Output("ndir.counts");

    Route(plant, 2, c != NoPeak::SelectClosed);
    Set(plant, "sampler.vial", c == NoPeak::NoVial ? 0 : 1);
    Aspirate(plant, kSample, 1000.0);
    Aspirate(plant, kPersulfate, 500.0);
    EmptyInto(plant, kChamber2);
    const std::vector<double> counts = Record(plant, 180);
    EXPECT_EQ(Height(counts, baseline), 0.0);

    // Why: the carbon stayed in the cold chamber, vented past the closed
    // select valve, or never came (air drawn).
    const double sampleUg = mgPerL * 1000.0 / 1000.0;
    switch (c) {
    case NoPeak::ColdChamber:
        EXPECT_NEAR(plant.Output("chamber2.carbon"), sampleUg, 1e-9);
        break;
    case NoPeak::SelectClosed:
        EXPECT_LT(plant.Output("chamber2.carbon"), sampleUg * 1e-3);
        break;
    case NoPeak::EmptyVial:
    case NoPeak::NoVial:
        EXPECT_NEAR(plant.Output("chamber2.volume"), 500.0, 1e-9); // the persulfate only
        EXPECT_EQ(plant.Output("chamber2.carbon"), 0.0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoPeakCase,
                         ::testing::Values(NoPeak::ColdChamber, NoPeak::SelectClosed, NoPeak::EmptyVial,
                                           NoPeak::NoVial));

// A furnace's peak at the standby flow that sweeps a combustion detection,
// sampled once a second: smooth enough that the sum of its seconds is its
// area, and over well before the recording ends.
constexpr double kStandbyFlow = 30.0;
constexpr int kFurnaceRecordSeconds = 300;

// Combustion: the sample burns in the hot TC furnace; carbon gives the NDIR
// peak and nitrogen the TNb peak, each gain x mass / flow. A cold furnace
// burns nothing.
TEST(Furnace, HotFurnaceGivesCarbonAndNitrogenPeaks) {
    sim::Scenario s = WithVial(Quiet(), sim::Composition{5.0, 10.0, 1.0, 4.0});
    s.oxidation = sim::OxidationMode::Combustion;
    const double sampleUl = 200.0;
    const double q = kStandbyFlow / 60.0;
    for (const bool hot : {true, false}) {
        sim::Plant plant(s);
        Settle(plant, kStandbyFlow, hot ? 4 : -1, 680.0);
        Route(plant, 2);
        Set(plant, "sampler.vial", 1);
        Aspirate(plant, kSample, sampleUl);
        EmptyInto(plant, kChamber2);
        std::vector<double> carbon;
        std::vector<double> nitrogen;
        for (int t = 0; t < kFurnaceRecordSeconds; ++t) {
            plant.Step(1.0);
            carbon.push_back(plant.Output("ndir.counts"));
            nitrogen.push_back(plant.Output("tnb.counts"));
        }
        if (hot) {
            EXPECT_NEAR(Area(carbon, s.ndir.baseline) / (s.ndir.gain * 16.0 * 0.2 / q), 1.0, 0.01);
            EXPECT_NEAR(Area(nitrogen, s.tnb.baseline) / (s.tnb.gain * 4.0 * 0.2 / q), 1.0, 0.01);
        } else {
            EXPECT_EQ(Height(carbon, s.ndir.baseline), 0.0);
            EXPECT_EQ(Height(nitrogen, s.tnb.baseline), 0.0);
        }
    }
}

// The board regulates the furnace's thermocouple, which reads 100 degrees
// below the hot zone: the instrument shows 680 and writes 580, and the
// sample burns. A zone that ran only at its reading would stay below the
// ignition (600) and burn nothing.
TEST(Furnace, HotZoneRunsTheThermocoupleOffsetAboveTheReading) {
    sim::Scenario s = WithVial(Quiet(), sim::Composition{0.0, 10.0, 0.0, 0.0});
    s.oxidation = sim::OxidationMode::Combustion;
    ASSERT_EQ(100.0, s.heaters[4].thermocoupleOffsetC) << "the default of the TC furnace";
    const double q = kStandbyFlow / 60.0;
    for (const double offset : {100.0, 0.0}) {
        s.heaters[4].thermocoupleOffsetC = offset;
        sim::Plant plant(s);
        Settle(plant, kStandbyFlow, 4, 580.0);
        EXPECT_NEAR(plant.Output("heater.4.temperature"), 580.0, 1.0) << "the reading follows the set point";
        Route(plant, 2);
        Set(plant, "sampler.vial", 1);
        Aspirate(plant, kSample, 200.0);
        EmptyInto(plant, kChamber2);
        const std::vector<double> carbon = Record(plant, kFurnaceRecordSeconds);
        if (offset > 0.0) {
            EXPECT_NEAR(Area(carbon, s.ndir.baseline) / (s.ndir.gain * 10.0 * 0.2 / q), 1.0, 0.01);
        } else {
            EXPECT_EQ(Height(carbon, s.ndir.baseline), 0.0);
        }
    }
}

struct FurnaceTimingCase {
    const char* name;
    double flow;           // mL/min
    int carrierOffSeconds; // from the injection, carrier shut off the furnace
    double firstRiseAt;    // s after the injection, earliest reading above baseline
    double maximumAt;      // s after the injection
};

void PrintTo(const FurnaceTimingCase& c, std::ostream* os) {
    *os << c.name;
}

class FurnaceTiming : public ::testing::TestWithParam<FurnaceTimingCase> {};

// The furnace gas passes the furnace's line (20 mL by default) as a plug
// pushed by the carrier, then the cell's 8 s: it arrives at 20 mL / flow +
// 8 s of carrier flow after the burn, and peaks when the furnace's 5 mL and
// the cell's 10 mL, two mixers in series, give their maximum,
// t1 t2 ln(t1 / t2) / (t1 - t2) later (t = volume / flow). Gas burnt while
// the carrier is shut off waits in the furnace. The area stays gain x mass /
// flow. At the standby flow of 30 mL/min, which sweeps a combustion
// detection, the start comes well after the TC baseline search (15 s) and
// the maximum inside the TC peak window (30..90 s) for a detection that
// starts up to 30 s after the injection.
TEST_P(FurnaceTiming, PeakFollowsTheCarrierThroughTheFurnaceLine) {
    const FurnaceTimingCase& c = GetParam();
    sim::Scenario s = WithVial(Quiet(), sim::Composition{0.0, 10.0, 0.0, 0.0});
    s.oxidation = sim::OxidationMode::Combustion;
    sim::Plant plant(s);
    Settle(plant, c.flow, 4, 680.0);
    Route(plant, 2);
    Set(plant, "sampler.vial", 1);
    Aspirate(plant, kSample, 200.0);
    if (c.carrierOffSeconds > 0) {
        Set(plant, "valve.C2_Carrier", 0.0);
    }
    EmptyInto(plant, kChamber2);
    std::vector<double> counts = Record(plant, c.carrierOffSeconds);
    if (c.carrierOffSeconds > 0) {
        EXPECT_NEAR(plant.Output("chamber2.carbon"), 2.0, 1e-9) << "burnt, waiting in the furnace";
        Set(plant, "valve.C2_Carrier", 1.0);
    }
    const std::vector<double> rest = Record(plant, 240);
    counts.insert(counts.end(), rest.begin(), rest.end());

    const double baseline = s.ndir.baseline;
    const auto rise = std::find_if(counts.begin(), counts.end(), [&](double v) { return v > baseline; });
    ASSERT_NE(rise, counts.end());
    const double riseAt = static_cast<double>(rise - counts.begin() + 1);
    const double maxAt =
        static_cast<double>(std::max_element(counts.begin(), counts.end()) - counts.begin() + 1);
    EXPECT_GE(riseAt, c.firstRiseAt);
    EXPECT_LE(riseAt, c.firstRiseAt + 1.0);
    EXPECT_NEAR(maxAt, c.maximumAt, 1.0);
    EXPECT_NEAR(Area(counts, baseline) / (s.ndir.gain * 2.0 / (c.flow / 60.0)), 1.0, 0.01);
}

// Arrival 20 / (flow / 60) + 8 (+ the time off); maximum: t1 = 5 / q,
// t2 = 10 / q, q = flow / 60, i.e. 13.86 s after the arrival at 30 mL/min,
// 6.93 s at 60 mL/min.
INSTANTIATE_TEST_SUITE_P(Cases, FurnaceTiming,
                         ::testing::Values(FurnaceTimingCase{"carrier through", 30.0, 0, 48.0, 48.0 + 13.86},
                                           FurnaceTimingCase{"carrier off for 20 s", 30.0, 20, 68.0,
                                                             68.0 + 13.86},
                                           FurnaceTimingCase{"twice the flow", 60.0, 0, 28.0, 28.0 + 6.93}));

// Wet chemistry frees no nitrogen: the TNb cell stays at its baseline.
TEST(Furnace, WetChemistryGivesNoNitrogenPeak) {
    const sim::Scenario s = WithVial(Quiet(), sim::Composition{0.0, 10.0, 0.0, 4.0});
    sim::Plant plant(s);
    Settle(plant, 200.0, 1, 95.0);
    Route(plant, 2);
    Set(plant, "sampler.vial", 1);
    Aspirate(plant, kSample, 1000.0);
    Aspirate(plant, kPersulfate, 500.0);
    EmptyInto(plant, kChamber2);
    EXPECT_EQ(Height(Record(plant, 180, "tnb.counts"), s.tnb.baseline), 0.0);
}

} // namespace
