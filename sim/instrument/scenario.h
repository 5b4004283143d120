#pragma once

// The scenario of a simulated instrument: what is in the vials, which devices
// answer on the bus, how the lines behave, and the constants of the physics.
// It is read from a JSON file; every key is optional (defaults below), an
// unknown key or a value of the wrong kind or range is refused with a
// ScenarioError whose text names the key (as a path, e.g. "vials[2].TOC").
//
// Units: volumes in microlitres inside the program (the file gives vial and
// sipper volumes in millilitres), concentrations in mg/L (= ug/mL), times in
// seconds, temperatures in degrees Celsius, pressures in psi, gas flows in
// mL/min.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sim {

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Framing { Ascii, Rtu };

struct LineSettings {
    Framing framing = Framing::Ascii; // the bus only; ignored on COM2
    std::uint32_t baud = 9600;
    bool pacing = false; // replies trickle out at the baud rate
};

enum class OxidationMode { Wet, Combustion };

// Carbon and nitrogen of a liquid, mg/L.
struct Composition {
    double tic = 0.0;
    double toc = 0.0; // non-purgeable organic carbon
    double poc = 0.0; // purgeable organic carbon
    double tnb = 0.0;
    double Tc() const { return tic + toc + poc; }
};

struct Vial {
    int position = 0;
    double volumeUl = 0.0;
    Composition content;
};

// A detector cell: counts = baseline + gain x concentration in the cell
// (ug/mL of carbon or nitrogen) + noise, reached through a transport delay.
// With the other defaults a sample's maximum comes 40 to 60 s after the gas
// path opens at the analyser's standby flow (30 mL/min) and 12 to 20 s
// after at 200 mL/min, its tail back within 1 % of the height before 180 s:
// inside the peak search window (10-90 s) and the detection time (180 s)
// that the analyser uses by default.
struct DetectorConstants {
    double baseline = 1000.0;   // counts (the TNb cell: TnbDetector())
    double gain = 20000.0;      // counts per ug/mL in the cell
    // Standard deviation, counts: as quiet as the analyser's peak settings
    // take a sound detector to be (2 counts peak to peak over the points it
    // takes its baseline from), since a peak's baseline is one reading.
    double noise = 0.5;
    double delaySeconds = 8.0;  // chamber outlet to cell
    double cellVolumeMl = 10.0; // mixing volume of the cell
};

// The TNb detector: its dark signal a sound detector's, whose raw nitrogen
// signal as the analyser shows it (the counts divided by its graphical
// scaling factor, 30) lies within the 50 to 1000 its readiness check
// accepts; its response five times the NDIR's, as a sample's nitrogen is a
// fraction of its carbon, so that a nitrogen peak stands as high above the
// analyser's noise levels (its peak end at 15 x 2 counts above the
// baseline) as a carbon peak does, and ends as close to its baseline.
inline constexpr double kTnbBaseline = 6000.0;
inline constexpr double kTnbGain = 100000.0;
inline DetectorConstants TnbDetector() {
    DetectorConstants tnb;
    tnb.baseline = kTnbBaseline;
    tnb.gain = kTnbGain;
    return tnb;
}

// First-order approach to the set point, limited in rate. The set point and
// the reading are the thermocouple's; the heated zone itself runs
// `thermocoupleOffsetC` hotter (the furnace's thermocouple sits below its
// hot zone, which is why the instrument adds an offset to the reading).
struct HeaterConstants {
    double timeConstantSeconds = 30.0;
    double maxRatePerSecond = 2.0;
    double thermocoupleOffsetC = 0.0;
};

struct GasConstants {
    double epcTimeConstantSeconds = 1.0;
    double efcTimeConstantSeconds = 1.0;
    double chamberPressureTimeConstantSeconds = 0.5;
    double minimumPressurePsi = 0.5;       // below it the EFC delivers no flow
    double drainUlPerSecondPerPsi = 100.0; // liquid pushed out by chamber pressure
    // A reaction chamber's gas, which the carrier passes on its way from the
    // liquid to the select valve: the headspace above the liquid, kept mixed
    // by the bubbling, then the chamber's outlet, passed as a plug. What the
    // liquid gives off reaches the select valve only after the outlet's
    // volume of carrier: 20 s at the standby flow of 30 mL/min, so the
    // carrier around an injection leaves it in the chamber, while the
    // analyser's two-minute sparge sweeps the chamber several times.
    double headspaceMl = 5.0;
    double chamberLineMl = 10.0;
    // The TC furnace's headspace, mixed, then the gas path to the select
    // valve (tube, condenser, gas-liquid separator, dehumidifier,
    // scrubber), passed as a plug, sized for the carrier that sweeps a
    // combustion detection: the configuration's standby flow of 30 mL/min
    // (unless a calibration uses the EFC). The line adds 40 s to the cell's
    // delay, so a burnt sample's gas starts to arrive 48 s and peaks about
    // 62 s after it reached the furnace, where the analyser's TC peak window
    // (30 to 90 s after the start of detection, baseline before 15 s) looks
    // for it, also when the injection of a sample's automatic chase (1,800
    // uL in all, at the slow speed of a large injection) delays the
    // detection's start by 20 s.
    double furnaceHeadspaceMl = 5.0;
    double furnaceLineMl = 20.0;
    // Leak rates (psi/min) of the sections a path sealed by the EPC's
    // disable valve loses pressure through: the NDIR and EFC path, chamber
    // 1's flow path, chamber 2's. None given: no leak model (the plant's
    // pressure, which the disabled EPC no longer holds up, is read).
    std::optional<std::array<double, 3>> leakRatesPsiPerMinute;
};

struct ChemistryConstants {
    double oxidationRatePerSecond = 0.1; // persulfate, at the reference temperature
    double oxidationReferenceC = 95.0;
    double oxidationDoublingC = 10.0; // the rate doubles every this many degrees
    // Colder: no persulfate oxidation. Heat-activated persulfate hardly
    // reacts below this within a replicate, and the analyser counts on it:
    // after the persulfate it still vents the chamber for some seconds (at
    // about 80 degrees, cooling from the 90 of standby towards the 70 of the
    // inorganic-carbon removal) before it closes the gas path for the
    // reaction. Lower, the organic carbon vented there would follow how long
    // that vent happens to last.
    double oxidationMinimumC = 85.0;
    double furnaceIgnitionC = 600.0;  // TC furnace: below it nothing burns
    // Dissolved CO2 (inorganic carbon freed by acid, organic carbon freed by
    // the oxidation) and the purgeable organics leave the liquid only with
    // gas bubbled through it: this fraction per mL of gas, as a first-order
    // rate (about 7 % a second at a sparge flow of 30 mL/min, 40 % at
    // 200 mL/min).
    double spargePerMl = 0.15;
};

// The solids module (0x13) and its gas controller (0x12): loader timing, the
// furnace, the sample gas a burning cup gives off, and the door.
struct SolidsConstants {
    bool doorOpen = false;           // the door bit 0x40 of the error mask at the start
    double loaderMoveSeconds = 5.0;  // one loader move or calibration
    double backgroundCO2Ppm = 400.0; // the sample gas while nothing burns
    double sampleCO2Ppm = 2000.0;    // added at the start of a cup's burn, then decaying
    double burnTimeConstantSeconds = 30.0;
    // Carbon of the weighed sample in each cup the loader takes from Home,
    // ug: burnt at the same rate as the gas above decays, it goes as CO2
    // into the module's bag of `bagVolumeMl`. With `bagOnSamplePort` the
    // syringe's sample port draws the bag's gas (the solids module as the
    // sample introduction) instead of the vial under the needle.
    double cupCarbonUg = 0.0;
    double bagVolumeMl = 100.0;
    bool bagOnSamplePort = false;
    double delta13C = -25.0;             // per mil
    double gasTimeConstantSeconds = 1.0; // the gas controller's present values
    HeaterConstants furnace;
};

// The rotary autosampler (0x34) at the start: its cover and error bits.
struct RotarySamplerScenario {
    bool coverOff = false;    // status bit 0x0002
    std::uint16_t errors = 0; // tray 0x1000, theta 0x2000, needle 0x4000
};

// Heater numbers of the main board: 0 chamber 1, 1 chamber 2 (NOx furnace in
// combustion), 2 POC furnace, 3 none, 4 TC furnace.
inline constexpr int kHeaterCount = 5;

// The thermocouples read below their zones by the instrument's default
// offsets, which it takes off every set point: the TC furnace's 100 degrees,
// the chambers' 10; the POC furnace's reads true. The reaction chambers are
// small heated blocks: a step of 10 degrees is there within 20 s, as the
// instrument's self test asks of them (within 2 degrees).
inline constexpr double kChamberTimeConstantSeconds = 8.0;
inline std::array<HeaterConstants, kHeaterCount> DefaultHeaters() {
    std::array<HeaterConstants, kHeaterCount> heaters{};
    heaters[0].timeConstantSeconds = kChamberTimeConstantSeconds;
    heaters[1].timeConstantSeconds = kChamberTimeConstantSeconds;
    heaters[0].thermocoupleOffsetC = 10.0;
    heaters[1].thermocoupleOffsetC = 10.0;
    heaters[4].thermocoupleOffsetC = 100.0;
    return heaters;
}

struct Scenario {
    std::uint64_t seed = 1;
    OxidationMode oxidation = OxidationMode::Wet;

    LineSettings bus;                 // COM1:, the RS-485 instrument bus
    LineSettings com2;                // COM2:, the printer or the CRDS analyser
    std::string com2Peer = "printer"; // "printer" or "crds"

    // Modbus boards that answer (0x05, 0x06, 0x08, 0x12, 0x13, 0x14, 0x20,
    // 0x25, 0x34); any other address is silent.
    std::set<std::uint8_t> answering{0x05, 0x06, 0x08, 0x12, 0x13, 0x14, 0x20, 0x25, 0x34};
    // Registers preset in the banks of answering boards, by address, then
    // register number: "registers": {"0x05": {"0": 1, "0x10": 300}}.
    std::map<std::uint8_t, std::map<std::uint16_t, std::uint16_t>> registers;
    bool syringe = true; // the "/1" pump answers
    bool xyz = true;     // the "^1" autosampler answers

    int syringeSizeUl = 2500;
    // The EPC/EFC board's revision letter ("A" to "Z"), which the main board
    // reports to command 64; the drivers choose their commands by it.
    char epcEfcRevision = 'I';

    std::map<int, Vial> vials;                    // by position
    Composition sipper;                           // the sipper's endless source
    std::map<std::string, Composition> standards; // named; vials may refer to them
    Composition acidBlank;
    Composition persulfateBlank;
    Composition rinseBlank;

    DetectorConstants ndir;
    DetectorConstants tnb = TnbDetector();
    double ambientC = 25.0;
    std::array<HeaterConstants, kHeaterCount> heaters = DefaultHeaters();
    GasConstants gas;
    ChemistryConstants chemistry;
    SolidsConstants solids;
    RotarySamplerScenario rotary;

    bool Answers(std::uint8_t address) const { return answering.count(address) != 0; }
};

// Both throw ScenarioError naming the offending key or value (LoadScenario
// also for a file that cannot be read).
Scenario ParseScenario(std::string_view jsonText);
Scenario LoadScenario(const std::string& path);

} // namespace sim
