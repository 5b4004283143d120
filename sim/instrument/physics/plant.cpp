/*
 * Simulates the fluid, gas and heat side of a carbon and nitrogen analyser and exposes it by name.
 * Inputs and valve banks only change fields of State, except a syringe move, which transfers
 * material at once through the port, vial and source chosen beforehand. Step() turns simulated
 * time into fixed ticks, and each tick passes results downstream: gas controllers, heaters,
 * chambers, then detectors. Output(), SecondOutput() and Dump() read that state without advancing
 * it.
 */
#include "sim/instrument/physics/plant.h"

#include "sim/instrument/physics/chamber.h"
#include "sim/instrument/physics/detector_cell.h"
#include "sim/instrument/physics/flow.h"
#include "sim/instrument/physics/heater.h"
#include "sim/instrument/physics/mixture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sim {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Syringe valve ports.
enum Port {
    kSparge = 1,
    kChamber1 = 2,
    kChamber2 = 3,
    kPersulfate = 4,
    kAcid = 5,
    kSample = 6,
    kWaste = 7,
    kRinse = 8
};

struct ValveBit {
    const char* name;
    bool bankB;
    int bit;
};

// Names the bits that the model knows. Bits of either bank without an entry are still stored and
// read back by the bank accessors, but have no name and no effect on a tick.
constexpr ValveBit kValves[] = {
    {"C1_Drain", false, 0},  {"C1_Flow", false, 1},   {"C1_Select", false, 2}, {"C2_Drain", false, 3},
    {"C2_Flow", false, 4},   {"C2_Select", false, 5}, {"Smpl_Sprg", true, 0},  {"C1_Carrier", true, 1},
    {"C2_Carrier", true, 2}, {"EPC_Dsbld", true, 5},  {"EFC_Dsbld", true, 6},  {"Fan", true, 7},
};

const ValveBit* FindValve(std::string_view name) {
    for (const ValveBit& v : kValves) {
        if (name == v.name) {
            return &v;
        }
    }
    return nullptr;
}

// Heater numbers reachable by name. The vector also has an entry for number 3, which the enable
// mask can reach but SetInput, Output and Dump leave out.
bool HasHeater(int n) {
    return n == 0 || n == 1 || n == 2 || n == 4;
}

// Splits "prefix.<number>.rest" into the number and the rest.
std::optional<std::pair<int, std::string_view>> IndexedName(std::string_view name, std::string_view prefix) {
    // With prefix "heater.", the name "heater.4.setpoint" gives 4 and "setpoint". The rest is a
    // view into the caller's name, so it lives no longer than that name does.
    if (name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    const auto dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dot, number);
    // The number must fill everything before the dot, so "4x" is refused rather than read as 4. A
    // minus sign does parse, which leaves the range check to the caller.
    if (error != std::errc() || end != name.data() + dot) {
        return std::nullopt;
    }
    return std::make_pair(number, name.substr(dot + 1));
}

// Checked before the casts to int, so that 2.5 is refused instead of being cut to 2.
bool IsWhole(double value) {
    return std::isfinite(value) && value == std::floor(value);
}

} // namespace

struct Plant::State {
    explicit State(const Scenario& s)
        : scenario(s), rng(s.seed), epc(s.gas.epcTimeConstantSeconds), efc(s.gas.efcTimeConstantSeconds),
          chamber1(s, false), chamber2(s, s.oxidation == OxidationMode::Combustion),
          ndir(s.ndir, kTickSeconds), tnb(s.tnb, kTickSeconds), solidsFurnace(s.solids.furnace, s.ambientC) {
        for (int n = 0; n < kHeaterCount; ++n) {
            heaters.emplace_back(s.heaters[n], s.ambientC);
        }
        // No input switches this furnace on or off; it is enabled once here and afterwards only
        // its setpoint changes.
        solidsFurnace.Enable(true);
        // These are the only vials there will be: no input adds one, so any other sampler position
        // counts as having no vial.
        for (const auto& [position, vial] : s.vials) {
            vials[position] = Mixture::Liquid(vial.volumeUl, vial.content);
        }
    }

    // The name must be one of kValves, because the lookup result is used without a check; Output()
    // looks an outside name up first. C2_Carrier is bit 2 of bank B, so a bank value of 0x04
    // shifts down to 1 and reads as on.
    bool ValveOn(const char* name) const {
        const ValveBit* v = FindValve(name);
        return (((v->bankB ? bankB : bankA) >> v->bit) & 1u) != 0;
    }

    // Chamber 1 is heated by heater 0. Chamber 2 uses heater 4 in combustion mode and heater 1
    // otherwise, so both the tick and an injection must ask here to see the same zone.
    const Heater& ChamberHeater(int chamber) const {
        if (chamber == 1) {
            return heaters[0];
        }
        return scenario.oxidation == OxidationMode::Combustion ? heaters[4] : heaters[1];
    }

    // Points into the map, so drawing from or adding to the result changes the stored vial. Null
    // when the sampler's position has no vial.
    Mixture* VialUnderNeedle() {
        const auto it = vials.find(samplerVial);
        return it == vials.end() ? nullptr : &it->second;
    }

    // What the syringe draws through its valve.
    Mixture Source(double volumeUl) {
        // Drawing from a chamber, a vial or the bag depletes it. Reagent, rinse and sipper liquid
        // is made afresh from the scenario for each draw and so never runs out.
        switch (syringePort) {
        case kChamber1:
            return chamber1.Withdraw(volumeUl);
        case kChamber2:
            return chamber2.Withdraw(volumeUl);
        case kPersulfate: {
            Mixture m = Mixture::Liquid(volumeUl, scenario.persulfateBlank);
            // The whole draw counts as reagent, which lets the mixture carry the amount of
            // oxidiser along with the blank's content.
            m.persulfateUl = volumeUl;
            return m;
        }
        case kAcid: {
            Mixture m = Mixture::Liquid(volumeUl, scenario.acidBlank);
            m.acidUl = volumeUl;
            return m;
        }
        case kRinse:
            return Mixture::Liquid(volumeUl, scenario.rinseBlank);
        case kSample:
            // The order sets the precedence on this port: a connected bag hides both sipper and
            // vial, and the sipper hides the vial.
            if (scenario.solids.bagOnSamplePort) {
                return DrawFromBag(volumeUl);
            }
            if (sampleSource == 1) {
                return Mixture::Liquid(volumeUl, scenario.sipper);
            }
            if (Mixture* vial = VialUnderNeedle()) {
                return vial->Draw(volumeUl);
            }
            // Without a vial the needle draws air, so the stroke still fills the barrel.
            return Mixture::Air(volumeUl);
        default: // sparge line and waste: gas
            return Mixture::Air(volumeUl);
        }
    }

    // Gas of the solids module's bag, which mixes it well: the share drawn
    // takes that share of the CO2 with it (carbon as CO2, freed).
    Mixture DrawFromBag(double volumeUl) {
        Mixture gas = Mixture::Air(volumeUl);
        // A 1000 mL bag holding 50 ug gives a 10000 uL draw the share 10000 / 1000000 = 0.01: 0.5
        // ug leaves and 49.5 ug stays. The bag's volume is not reduced, so equal draws take ever
        // smaller amounts. The cap at 1 keeps the remainder from going below zero.
        const double share = std::min(1.0, volumeUl / (scenario.solids.bagVolumeMl * 1000.0));
        gas.co2Ug = solidsGasUg * share;
        solidsGasUg -= gas.co2Ug;
        return gas;
    }

    // Where the syringe pushes to; bottles, waste and the sparge line take
    // it out of the model.
    void Sink(const Mixture& pushed) {
        // Uses the port as it stands at the moment of the push, just as Source() does for a draw.
        switch (syringePort) {
        case kChamber1:
            chamber1.Inject(pushed, ChamberHeater(1).ZoneTemperature());
            break;
        case kChamber2:
            chamber2.Inject(pushed, ChamberHeater(2).ZoneTemperature());
            break;
        case kSample:
            // Only a needle that is in use and stands over a vial returns liquid; with the sipper
            // selected the push is lost.
            if (Mixture* vial = VialUnderNeedle(); vial != nullptr && sampleSource == 0) {
                Mixture liquid = pushed;
                // Air does not stay in a vial, so it is removed from a copy before the rest is
                // added.
                liquid.airUl = 0.0;
                vial->Add(liquid);
            }
            break;
        default:
            break;
        }
    }

    // The barrel does not mix: what was drawn last leaves first, so the air
    // drawn ahead of a sample stays behind when the stroke stops short.
    Mixture Dispense(double volumeUl) {
        // Treats the vector as a stack whose back is nearest the port. With 100 uL of air drawn
        // first and 500 uL of sample after it, a 500 uL push pops the sample and leaves the air; a
        // 550 uL push would also take 50 uL of the air. If less is held than asked for, the result
        // is simply smaller.
        Mixture out;
        while (volumeUl > 0.0 && !syringe.empty()) {
            Mixture& last = syringe.back();
            // Read before the pop, which ends the life of the part that the reference names.
            const double held = last.TotalUl();
            if (held <= volumeUl) {
                out.Add(last);
                volumeUl -= held;
                syringe.pop_back();
            } else {
                out.Add(last.Take(volumeUl));
                volumeUl = 0.0;
            }
        }
        return out;
    }

    // Sums the layers for display; the layers themselves stay separate, since Dispense() depends
    // on their order.
    Mixture SyringeContent() const {
        Mixture all;
        for (const Mixture& part : syringe) {
            all.Add(part);
        }
        return all;
    }

    // Takes the new barrel volume, not the amount to move: from 200 uL, a target of 1000 draws
    // 800, and a target of 400 after that pushes 600. The same target again moves nothing. Port,
    // vial and sample source must be set before the call.
    void MoveSyringe(double volumeUl) {
        const double delta = volumeUl - syringeVolumeUl;
        if (delta > 0.0) {
            syringe.push_back(Source(delta));
        } else if (delta < 0.0) {
            Sink(Dispense(-delta));
        }
        // Records the commanded plunger position; it is not summed from the layers, so the next
        // stroke is measured from here.
        syringeVolumeUl = volumeUl;
    }

    // The order matters: each stage reads values that the stage before it has just updated in this
    // same tick.
    void Tick() {
        const double dt = kTickSeconds;
        epc.Disable(ValveOn("EPC_Dsbld"));
        efc.Disable(ValveOn("EFC_Dsbld"));
        epc.Step(dt, true);
        // Flow control is told whether the pressure has reached the scenario's minimum, so the
        // pressure controller must step first.
        efc.Step(dt, epc.Value() >= scenario.gas.minimumPressurePsi);
        for (Heater& heater : heaters) {
            heater.Step(dt);
        }
        solidsFurnace.Step(dt);
        // The controller works in mL/min; 300 mL/min becomes 5 mL/s.
        const double flow = efc.Value() / 60.0; // mL/s

        const Chamber::Outflow out1 =
            chamber1.Step(dt, {ValveOn("C1_Carrier"), ValveOn("C1_Flow"), ValveOn("C1_Drain")},
                          ChamberHeater(1).ZoneTemperature(), epc.Value(), flow);
        const Chamber::Outflow out2 =
            chamber2.Step(dt, {ValveOn("C2_Carrier"), ValveOn("C2_Flow"), ValveOn("C2_Drain")},
                          ChamberHeater(2).ZoneTemperature(), epc.Value(), flow);
        drainedUl += out1.drainedUl + out2.drainedUl;

        // Unselected gas vents before the detectors.
        const bool select1 = ValveOn("C1_Select");
        const bool select2 = ValveOn("C2_Select");
        // Gas from an unselected chamber has already left that chamber, so its carbon and nitrogen
        // are lost to the detectors, not held back. With both selected the amounts add up.
        const double carbon = (select1 ? out1.carbonUg : 0.0) + (select2 ? out2.carbonUg : 0.0);
        const double nitrogen = (select1 ? out1.nitrogenUg : 0.0) + (select2 ? out2.nitrogenUg : 0.0);
        // One noise value is drawn for each detector in every tick, NDIR first. Swapping or
        // skipping a draw would shift the random sequence and change every later reading of a
        // seeded run.
        ndir.Tick(carbon, flow, normal(rng));
        tnb.Tick(nitrogen, flow, normal(rng));
        ++ticks;
        // The count has already been raised, so the first record is made after tick 20 and belongs
        // to second 1. SecondOutput() relies on this numbering.
        if (ticks % kTicksPerSecond == 0) {
            seconds.push_back({ndir.Counts(), tnb.Counts()});
            if (seconds.size() > kKeptSeconds) {
                seconds.pop_front();
            }
        }
    }

    static constexpr std::uint64_t kTicksPerSecond = 20;
    // Stops the build if the tick length changes without the count above, which would move the
    // second records off whole seconds.
    static_assert(kTicksPerSecond * kTickSeconds == 1.0);

    Scenario scenario;
    std::mt19937_64 rng;
    std::normal_distribution<double> normal{0.0, 1.0};
    std::uint64_t ticks = 0;
    // Time asked for but too short for a tick so far; it is not part of the reported time.
    double pendingSeconds = 0.0;
    // The detector readings of the last whole seconds (NDIR, TNb), the
    // newest last.
    std::deque<std::array<double, 2>> seconds;

    std::uint16_t bankA = 0;
    std::uint16_t bankB = 0;
    // Indexed by heater number.
    std::vector<Heater> heaters;
    GasController epc;
    GasController efc;
    Chamber chamber1;
    Chamber chamber2;
    DetectorCell ndir;
    DetectorCell tnb;
    Heater solidsFurnace;

    // The syringe's content in the order drawn, the newest last.
    std::vector<Mixture> syringe;
    double syringeVolumeUl = 0.0;
    int syringePort = kWaste;
    std::map<int, Mixture> vials;
    int samplerVial = 0;
    int sampleSource = 0;
    double drainedUl = 0.0;
    double solidsGasUg = 0.0;
};

Plant::Plant(const Scenario& scenario) : m_state(std::make_unique<State>(scenario)) {}

// Defined here because the unique_ptr needs the complete State to delete it, and the header only
// declares that type.
Plant::~Plant() = default;

void Plant::Step(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return;
    }
    // Whole ticks only; a remainder within a millionth of a tick counts as
    // a tick, so that sums of decimal steps do not lose one to rounding.
    State& s = *m_state;
    s.pendingSeconds += seconds;
    // With 0.05 s ticks, Step(0.12) runs 2 ticks and keeps 0.02; a following Step(0.03) makes up
    // one more.
    const double ticks = std::floor(s.pendingSeconds / kTickSeconds + 1e-6);
    // When the allowance counted a slightly short tick, the difference is just below zero; the
    // clamp prevents that debt from being carried on.
    s.pendingSeconds = std::max(0.0, s.pendingSeconds - ticks * kTickSeconds);
    for (double i = 0; i < ticks; ++i) {
        s.Tick();
    }
}

// Valve and heater names are settled inside their own blocks. Each later test joins name and
// range, so a known name with a bad value falls through to the final false.
bool Plant::SetInput(std::string_view name, double value) {
    State& s = *m_state;
    if (!std::isfinite(value)) {
        return false;
    }
    if (name.substr(0, 6) == "valve.") {
        const ValveBit* v = FindValve(name.substr(6));
        if (v == nullptr) {
            return false;
        }
        std::uint16_t& bank = v->bankB ? s.bankB : s.bankA;
        const auto mask = static_cast<std::uint16_t>(1u << v->bit);
        // Changes one bit and keeps the others; C1_Carrier is bit 1, so its mask is 0x02.
        bank = static_cast<std::uint16_t>(value != 0.0 ? (bank | mask) : (bank & ~mask));
        return true;
    }
    if (const auto heater = IndexedName(name, "heater.")) {
        const auto& [n, field] = *heater;
        if (!HasHeater(n)) {
            return false;
        }
        if (field == "setpoint" && value >= 0.0 && value <= 1200.0) {
            s.heaters[n].SetSetpoint(value);
            return true;
        }
        if (field == "enable") {
            s.heaters[n].Enable(value != 0.0);
            return true;
        }
        if (field == "broken") {
            s.heaters[n].Break(value != 0.0);
            return true;
        }
        return false;
    }
    if (name == "epc.setpoint" && value >= 0.0 && value <= 200.0) {
        s.epc.SetSetpoint(value);
        return true;
    }
    if (name == "efc.setpoint" && value >= 0.0 && value <= 5000.0) {
        s.efc.SetSetpoint(value);
        return true;
    }
    if (name == "syringe.port" && IsWhole(value) && value >= 1 && value <= 8) {
        s.syringePort = static_cast<int>(value);
        return true;
    }
    if (name == "syringe.volume" && value >= 0.0 && value <= s.scenario.syringeSizeUl) {
        s.MoveSyringe(value);
        return true;
    }
    // A position without a vial is accepted; the needle then draws air.
    if (name == "sampler.vial" && IsWhole(value) && value >= 0 && value <= 100000) {
        s.samplerVial = static_cast<int>(value);
        return true;
    }
    if (name == "solids.furnace.setpoint" && value >= 0.0 && value <= 1200.0) {
        s.solidsFurnace.SetSetpoint(value);
        return true;
    }
    if (name == "sample.source" && (value == 0.0 || value == 1.0)) {
        s.sampleSource = static_cast<int>(value);
        return true;
    }
    return false;
}

double Plant::Output(std::string_view name) const {
    const State& s = *m_state;
    if (name == "time") {
        return SimulatedSeconds();
    }
    if (name == "ndir.counts") {
        return s.ndir.Counts();
    }
    if (name == "tnb.counts") {
        return s.tnb.Counts();
    }
    if (name.substr(0, 6) == "valve.") {
        const ValveBit* v = FindValve(name.substr(6));
        return v == nullptr ? kNaN : (s.ValveOn(v->name) ? 1.0 : 0.0);
    }
    if (const auto heater = IndexedName(name, "heater.")) {
        const auto& [n, field] = *heater;
        if (!HasHeater(n)) {
            return kNaN;
        }
        if (field == "temperature") {
            // This is the heater's reading; the chambers are stepped with ZoneTemperature()
            // instead.
            return s.heaters[n].Temperature();
        }
        if (field == "setpoint") {
            return s.heaters[n].Setpoint();
        }
        if (field == "enable") {
            return s.heaters[n].Enabled() ? 1.0 : 0.0;
        }
        // Also the answer for "broken", which can be set but not read back here.
        return kNaN;
    }
    if (const auto vial = IndexedName(name, "vial.")) {
        const auto it = s.vials.find(vial->first);
        return (vial->second == "volume" && it != s.vials.end()) ? it->second.liquidUl : kNaN;
    }
    // Built anew on each call, so every value in it is fetched even though one is returned.
    // Indexed names are handled above because they cannot be listed here.
    const std::map<std::string_view, double> plain = {
        {"epc.pressure", s.epc.Value()},
        {"epc.setpoint", s.epc.Setpoint()},
        {"efc.flow", s.efc.Value()},
        {"efc.setpoint", s.efc.Setpoint()},
        {"chamber1.volume", s.chamber1.LiquidUl()},
        {"chamber1.pressure", s.chamber1.Pressure()},
        {"chamber1.carbon", s.chamber1.CarbonUg()},
        {"chamber2.volume", s.chamber2.LiquidUl()},
        {"chamber2.pressure", s.chamber2.Pressure()},
        {"chamber2.carbon", s.chamber2.CarbonUg()},
        {"syringe.volume", s.syringeVolumeUl},
        {"syringe.port", static_cast<double>(s.syringePort)},
        {"sampler.vial", static_cast<double>(s.samplerVial)},
        {"sample.source", static_cast<double>(s.sampleSource)},
        {"drained.volume", s.drainedUl},
        {"solids.furnace.temperature", s.solidsFurnace.Temperature()},
        {"solids.furnace.setpoint", s.solidsFurnace.Setpoint()},
        {"solids.gas", s.solidsGasUg},
    };
    const auto it = plain.find(name);
    return it == plain.end() ? kNaN : it->second;
}

double Plant::SecondOutput(std::string_view name, std::uint64_t second) const {
    const State& s = *m_state;
    const std::size_t detector = name == "ndir.counts" ? 0 : name == "tnb.counts" ? 1 : 2;
    const std::uint64_t newest = s.ticks / State::kTicksPerSecond;
    // The test against the newest second comes before the subtraction, which is unsigned and would
    // wrap. After 3000 ticks the newest is 150 and 120 records are kept: second 31 has distance
    // 119 and index 0, while second 30 has distance 120 and gives NaN.
    if (detector > 1 || second == 0 || second > newest || newest - second >= s.seconds.size()) {
        return kNaN;
    }
    return s.seconds[s.seconds.size() - 1 - (newest - second)][detector];
}

// Replaces the whole bank, unlike a named valve input; the valves act from the next tick.
void Plant::SetValveBankA(std::uint16_t bits) {
    m_state->bankA = bits;
}
void Plant::SetValveBankB(std::uint16_t bits) {
    m_state->bankB = bits;
}
std::uint16_t Plant::ValveBankA() const {
    return m_state->bankA;
}
std::uint16_t Plant::ValveBankB() const {
    return m_state->bankB;
}

void Plant::AddSolidsGas(double carbonUg) {
    // Refusing negative and non-finite amounts keeps one bad call from spoiling the running total.
    if (std::isfinite(carbonUg) && carbonUg > 0.0) {
        m_state->solidsGasUg += carbonUg;
    }
}

void Plant::VentSolidsGas() {
    m_state->solidsGasUg = 0.0;
}

// A clear bit switches its heater off, so the mask must name every heater that is to stay on. The
// solids furnace is not part of it.
void Plant::SetHeaterEnableMask(std::uint16_t mask) {
    for (int n = 0; n < kHeaterCount; ++n) {
        m_state->heaters[n].Enable(((mask >> n) & 1u) != 0);
    }
}

std::uint16_t Plant::HeaterEnableMask() const {
    std::uint16_t mask = 0;
    for (int n = 0; n < kHeaterCount; ++n) {
        if (m_state->heaters[n].Enabled()) {
            mask = static_cast<std::uint16_t>(mask | (1u << n));
        }
    }
    return mask;
}

double Plant::SimulatedSeconds() const {
    // Derived from the tick count, so no rounding error builds up as it would by summing steps.
    return static_cast<double>(m_state->ticks) * kTickSeconds;
}

const Scenario& Plant::GetScenario() const {
    return m_state->scenario;
}

nlohmann::json Plant::Dump() const {
    const State& s = *m_state;
    nlohmann::json valves = nlohmann::json::object();
    for (const ValveBit& v : kValves) {
        valves[v.name] = s.ValveOn(v.name);
    }
    nlohmann::json heaters = nlohmann::json::object();
    for (int n = 0; n < kHeaterCount; ++n) {
        if (HasHeater(n)) {
            heaters[std::to_string(n)] = s.heaters[n].Dump();
        }
    }
    nlohmann::json vials = nlohmann::json::object();
    for (const auto& [position, vial] : s.vials) {
        // JSON keys are text, so positions are written as strings and sort that way, with "10"
        // before "2".
        vials[std::to_string(position)] = vial.Dump();
    }
    // The braces become a JSON object only because each entry is a pair that starts with a string;
    // one entry of another shape would turn the whole into an array.
    return {
        {"time", SimulatedSeconds()},
        {"valveBankA", s.bankA},
        {"valveBankB", s.bankB},
        {"valves", valves},
        {"heaters", heaters},
        {"epc", s.epc.Dump()},
        {"efc", s.efc.Dump()},
        {"chamber1", s.chamber1.Dump()},
        {"chamber2", s.chamber2.Dump()},
        {"ndir", s.ndir.Dump()},
        {"tnb", s.tnb.Dump()},
        {"syringe",
         {{"port", s.syringePort}, {"volumeUl", s.syringeVolumeUl}, {"content", s.SyringeContent().Dump()}}},
        {"sampler", {{"vial", s.samplerVial}, {"source", s.sampleSource == 1 ? "sipper" : "vial"}}},
        {"vials", vials},
        {"drainedUl", s.drainedUl},
        {"solidsFurnace", s.solidsFurnace.Dump()},
        {"solidsGasUg", s.solidsGasUg},
    };
}

} // namespace sim
