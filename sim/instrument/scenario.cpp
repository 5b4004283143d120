/*
 * Turns the JSON text of a scenario into a checked Scenario. LoadScenario reads a file whole and
 * passes its text to ParseScenario, which starts from the defaults and hands the sections of the
 * root object to the Read functions. Where the keys are fixed names, an ObjectReader takes the
 * known ones and Finish then refuses a leftover by its path. Order matters in two places: devices
 * come before registers and standards before vials, because the later section is checked against
 * what the earlier one stored. A refusal is thrown, so the caller gets a finished Scenario or
 * none.
 */
#include "sim/instrument/scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace sim {

namespace {

using nlohmann::json;

// The largest concentration or volume the file may give; beyond it a value
// is a typing error, not a sample.
constexpr double kMaxConcentration = 100000.0; // mg/L
// In mL, as the file gives it. ReadVials converts after the check, so a stored volume can reach
// 1,000,000 uL.
constexpr double kMaxVialVolumeMl = 1000.0;

// Being noreturn, it lets a reader such as Choice end with a refusal and no return value. A TOC of
// -1 in the third vial gives: scenario: bad value -1 for "vials[2].TOC" (expected a number from 0
// to 100000).
[[noreturn]] void Refuse(const std::string& path, const json& value, const std::string& expected) {
    throw ScenarioError("scenario: bad value " + value.dump() + " for \"" + path + "\" (expected " +
                        expected + ")");
}

// An object being read: each key is handed to the reader that knows it, and
// any key left over is refused by name.
class ObjectReader {
public:
    // Refusing a non-object here means that Take and Finish can look up and list keys without
    // checking the type again. The root has an empty path, which would leave a blank in the
    // message, so "(top level)" stands in for it.
    ObjectReader(const json& object, std::string path) : m_object(object), m_path(std::move(path)) {
        if (!m_object.is_object()) {
            Refuse(m_path.empty() ? "(top level)" : m_path, m_object, "an object");
        }
    }

    // Joins with a dot except at the root: "TOC" under "vials[2]" becomes "vials[2].TOC", while
    // "seed" at the top stays "seed".
    std::string PathOf(const std::string& key) const { return m_path.empty() ? key : m_path + "." + key; }

    // Calls read(value, path) when the key is present.
    void Take(const std::string& key, const std::function<void(const json&, const std::string&)>& read) {
        // The key is recorded whether or not the file has it, since Finish only asks which names
        // are known. An absent key leaves its field untouched, and that is how the defaults
        // survive.
        m_known.push_back(key);
        if (const auto it = m_object.find(key); it != m_object.end()) {
            read(*it, PathOf(key));
        }
    }

    // Call it after the last Take: a key taken later would still count as unknown here. Leaving
    // the call out would let a misspelt key pass unnoticed, with the default silently in force.
    void Finish() const {
        for (const auto& [key, value] : m_object.items()) {
            if (std::find(m_known.begin(), m_known.end(), key) == m_known.end()) {
                throw ScenarioError("scenario: unknown key \"" + PathOf(key) + "\"");
            }
        }
    }

private:
    // A reference, not a copy, so the JSON value must outlive the reader.
    const json& m_object;
    std::string m_path;
    std::vector<std::string> m_known;
};

// Both bounds are inclusive and whole numbers are accepted too. The comparison is written as "not
// inside the range" so that a NaN, which fails both tests, would be refused as well.
double Number(const json& value, const std::string& path, double min, double max) {
    if (!value.is_number() || !(value.get<double>() >= min && value.get<double>() <= max)) {
        std::ostringstream range;
        // A stream prints the bounds briefly, as 0 and 1000, where std::to_string would give
        // 0.000000 and 1000.000000.
        range << "a number from " << min << " to " << max;
        Refuse(path, value, range.str());
    }
    return value.get<double>();
}

// A number written with a fraction, such as 9600.0, is refused even though its value is whole. An
// unsigned value too large for long long turns negative in the conversion, so it fails the lower
// bound as long as min is not negative.
long long Integer(const json& value, const std::string& path, long long min, long long max) {
    if (!value.is_number_integer() || value.get<long long>() < min || value.get<long long>() > max) {
        Refuse(path, value, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value.get<long long>();
}

bool Boolean(const json& value, const std::string& path) {
    if (!value.is_boolean()) {
        Refuse(path, value, "true or false");
    }
    return value.get<bool>();
}

// One of a few names; returns its index.
std::size_t Choice(const json& value, const std::string& path, std::initializer_list<const char*> names) {
    // Collects the names passed over, so that by the end of the loop it holds the full list for
    // the message, such as "ascii" or "rtu" with the quotes. A value that is not a string matches
    // no name and ends up in the same refusal.
    std::string expected;
    std::size_t index = 0;
    for (const char* name : names) {
        if (value.is_string() && value.get<std::string>() == name) {
            return index;
        }
        expected += (index == 0 ? "" : " or ") + std::string("\"") + name + "\"";
        ++index;
    }
    Refuse(path, value, expected);
}

// Registers a numeric field of an object.
void NumberField(ObjectReader& reader, const std::string& key, double& field, double min, double max) {
    // The lambda captures by reference, which holds because Take runs it before returning and does
    // not keep it. The field is written only once Number has accepted the value.
    reader.Take(key, [&](const json& v, const std::string& path) { field = Number(v, path, min, max); });
}

// Without withFraming the "framing" key is not registered, so Finish refuses it as unknown instead
// of ignoring it. That is the case for "com2".
void ReadLine(const json& value, const std::string& path, LineSettings& line, bool withFraming) {
    ObjectReader reader(value, path);
    if (withFraming) {
        reader.Take("framing", [&](const json& v, const std::string& p) {
            line.framing = Choice(v, p, {"ascii", "rtu"}) == 0 ? Framing::Ascii : Framing::Rtu;
        });
    }
    reader.Take("baud", [&](const json& v, const std::string& p) {
        static constexpr long long kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        // The range alone is not enough: 14400 passes here and is refused by the table lookup that
        // follows.
        const long long rate = Integer(v, p, 1200, 115200);
        if (std::find(std::begin(kRates), std::end(kRates), rate) == std::end(kRates)) {
            Refuse(p, v, "a standard rate from 1200 to 115200");
        }
        line.baud = static_cast<std::uint32_t>(rate);
    });
    reader.Take("pacing", [&](const json& v, const std::string& p) { line.pacing = Boolean(v, p); });
    reader.Finish();
}

// Keys of a composition, mg/L.
void CompositionFields(ObjectReader& reader, Composition& content) {
    // Only registers the keys and leaves Finish to the caller. ReadVials needs this, because a
    // vial carries these four keys beside its own.
    NumberField(reader, "TIC", content.tic, 0.0, kMaxConcentration);
    NumberField(reader, "TOC", content.toc, 0.0, kMaxConcentration);
    NumberField(reader, "POC", content.poc, 0.0, kMaxConcentration);
    NumberField(reader, "TNb", content.tnb, 0.0, kMaxConcentration);
}

// Starts from zeros, so a component the file leaves out counts as 0 mg/L.
Composition ReadComposition(const json& value, const std::string& path) {
    Composition content;
    ObjectReader reader(value, path);
    CompositionFields(reader, content);
    reader.Finish();
    return content;
}

// A whole number written as text in C notation ("0x05", "17"); -1 when the
// text is not one.
long long WholeNumberText(const std::string& text) {
    std::size_t used = 0;
    long long number = -1;
    try {
        // Base 0 takes the base from the prefix: "0x10" is 16, "17" is 17, and a leading zero
        // means octal, so "010" is 8. Text that is no number or too large throws and becomes -1.
        number = std::stoll(text, &used, 0);
    } catch (const std::exception&) {
        return -1;
    }
    // The whole text must have been used: "12ab" stops after 2 of 4 characters and gives -1.
    // Negative numbers give -1 too, so callers need only one test for failure.
    return used == text.size() && used != 0 && number >= 0 ? number : -1;
}

void ReadDevices(const json& value, const std::string& path, Scenario& s) {
    static constexpr std::uint8_t kBoards[] = {0x05, 0x06, 0x08, 0x12, 0x13, 0x14, 0x20, 0x25, 0x34};
    ObjectReader reader(value, path);
    reader.Take("modbus", [&](const json& list, const std::string& p) {
        if (!list.is_array()) {
            Refuse(p, list, "a list of bus addresses");
        }
        // The list replaces the default set instead of adding to it. An empty list therefore
        // leaves no board answering, while leaving out "modbus" keeps them all.
        s.answering.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& item = list[i];
            const std::string itemPath = p + "[" + std::to_string(i) + "]";
            long long address = -1;
            if (item.is_number_integer()) {
                address = item.get<long long>();
            } else if (item.is_string()) {
                address = WholeNumberText(item.get<std::string>());
            }
            // Compared as long long before the cast below: 261 is refused here, whereas cut to 8
            // bits it would pass for 0x05. The -1 of an unreadable item is refused the same way. A
            // repeated address is harmless, as the set keeps one.
            if (std::find(std::begin(kBoards), std::end(kBoards), address) == std::end(kBoards)) {
                Refuse(itemPath, item, "one of 0x05, 0x06, 0x08, 0x12, 0x13, 0x14, 0x20, 0x25, 0x34");
            }
            s.answering.insert(static_cast<std::uint8_t>(address));
        }
    });
    reader.Take("syringe", [&](const json& v, const std::string& p) { s.syringe = Boolean(v, p); });
    reader.Take("xyz", [&](const json& v, const std::string& p) { s.xyz = Boolean(v, p); });
    reader.Finish();
}

// Presets by board, then register; keys are numbers as text ("0x05", "16").
// Only answering boards have a bank, so the devices are read before.
void ReadRegisters(const json& value, const std::string& path, Scenario& s) {
    // The keys are numbers chosen by the file, not fixed names, so no ObjectReader is used and the
    // type check and paths are done by hand.
    if (!value.is_object()) {
        Refuse(path, value, "an object of boards, each an object of registers");
    }
    for (const auto& [boardKey, bank] : value.items()) {
        const std::string boardPath = path + "." + boardKey;
        const long long address = WholeNumberText(boardKey);
        // The range test must come first, since the cast would turn 261 into 5 and ask about the
        // wrong board.
        if (address < 0 || address > 255 || !s.Answers(static_cast<std::uint8_t>(address))) {
            throw ScenarioError("scenario: \"" + boardPath + "\" is not the address of an answering board");
        }
        if (!bank.is_object()) {
            Refuse(boardPath, bank, "an object of registers and their values");
        }
        // "0x05" and "5" name the same board and share one bank. If both preset the same register,
        // the one visited later wins.
        auto& presets = s.registers[static_cast<std::uint8_t>(address)];
        for (const auto& [registerKey, word] : bank.items()) {
            const std::string registerPath = boardPath + "." + registerKey;
            const long long reg = WholeNumberText(registerKey);
            if (reg < 0 || reg > 65535) {
                throw ScenarioError("scenario: \"" + registerPath +
                                    "\" is not a register number from 0 to 65535");
            }
            presets[static_cast<std::uint16_t>(reg)] =
                static_cast<std::uint16_t>(Integer(word, registerPath, 0, 65535));
        }
    }
}

void ReadVials(const json& list, const std::string& path, Scenario& s) {
    if (!list.is_array()) {
        Refuse(path, list, "a list of vials");
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string itemPath = path + "[" + std::to_string(i) + "]";
        // Fresh for each list entry, so nothing carries over from the vial before.
        Vial vial;
        double volumeMl = 0.0;
        bool hasPosition = false;
        ObjectReader reader(list[i], itemPath);
        reader.Take("position", [&](const json& v, const std::string& p) {
            // Tubes up to 1000; the XYZ autosampler's standard ports are 1001-1008.
            vial.position = static_cast<int>(Integer(v, p, 1, 1008));
            hasPosition = true;
            // Works because each vial is stored at the end of its turn, so s.vials holds the
            // positions of the entries before this one.
            if (s.vials.count(vial.position) != 0) {
                Refuse(p, v, "a position not given before");
            }
        });
        NumberField(reader, "volume", volumeMl, 0.0, kMaxVialVolumeMl);
        CompositionFields(reader, vial.content);
        reader.Take("standard", [&](const json& v, const std::string& p) {
            // A value that is not a string is treated like an unknown name, so both get the same
            // refusal. The standards must already be in the scenario.
            const auto it = v.is_string() ? s.standards.find(v.get<std::string>()) : s.standards.end();
            if (it == s.standards.end()) {
                Refuse(p, v, "the name of one of the standards");
            }
            // The standard replaces the whole composition, so a concentration given beside it
            // would be lost without a word. Looking in the JSON itself also catches one given as
            // 0, which the parsed fields could not show.
            for (const char* key : {"TIC", "TOC", "POC", "TNb"}) {
                if (list[i].contains(key)) {
                    Refuse(p, v, "either a standard or concentrations, not both");
                }
            }
            vial.content = it->second;
        });
        // Finishing before the test for a missing position means that a misspelt "position" is
        // reported as the unknown key it is.
        reader.Finish();
        if (!hasPosition) {
            throw ScenarioError("scenario: missing key \"" + itemPath + ".position\"");
        }
        // From mL to uL: 40 in the file is stored as 40000. Without a "volume" key the vial is
        // empty.
        vial.volumeUl = volumeMl * 1000.0;
        s.vials[vial.position] = vial;
    }
}

void ReadDetector(const json& value, const std::string& path, DetectorConstants& d) {
    ObjectReader reader(value, path);
    NumberField(reader, "baseline", d.baseline, 0.0, 65535.0);
    NumberField(reader, "gain", d.gain, 0.0, 1e9);
    NumberField(reader, "noise", d.noise, 0.0, 10000.0);
    NumberField(reader, "delay", d.delaySeconds, 0.0, 600.0);
    // The lower bound of 0.001 keeps the cell volume above zero, while gain, noise and delay may
    // be 0.
    NumberField(reader, "cellVolume", d.cellVolumeMl, 0.001, 10000.0);
    reader.Finish();
}

void ReadHeaterConstants(const json& value, const std::string& path, HeaterConstants& h) {
    // Overwrites only the keys given. A "chamber1" with nothing but "maxRate" keeps its default
    // offset of 10 degrees and time constant of 8 s.
    ObjectReader zone(value, path);
    NumberField(zone, "timeConstant", h.timeConstantSeconds, 0.001, 100000.0);
    NumberField(zone, "maxRate", h.maxRatePerSecond, 0.001, 1000.0);
    NumberField(zone, "thermocoupleOffset", h.thermocoupleOffsetC, -250.0, 250.0);
    zone.Finish();
}

void ReadHeaters(const json& value, const std::string& path, Scenario& s) {
    ObjectReader reader(value, path);
    NumberField(reader, "ambient", s.ambientC, -40.0, 60.0);
    // Pairs each key with its index in s.heaters. Number 3 has no heater and so no key here.
    const std::pair<const char*, int> zones[] = {{"chamber1", 0}, {"chamber2", 1}, {"poc", 2}, {"tc", 4}};
    for (const auto& [key, heater] : zones) {
        HeaterConstants& h = s.heaters[static_cast<std::size_t>(heater)];
        reader.Take(key, [&h](const json& v, const std::string& p) { ReadHeaterConstants(v, p, h); });
    }
    reader.Finish();
}

void ReadSolids(const json& value, const std::string& path, SolidsConstants& c) {
    ObjectReader reader(value, path);
    reader.Take("doorOpen", [&c](const json& v, const std::string& p) { c.doorOpen = Boolean(v, p); });
    NumberField(reader, "loaderMoveTime", c.loaderMoveSeconds, 0.0, 3600.0);
    NumberField(reader, "backgroundCO2", c.backgroundCO2Ppm, 0.0, 1e6);
    NumberField(reader, "sampleCO2", c.sampleCO2Ppm, 0.0, 1e6);
    NumberField(reader, "burnTimeConstant", c.burnTimeConstantSeconds, 0.001, 100000.0);
    NumberField(reader, "cupCarbon", c.cupCarbonUg, 0.0, 1e6);
    NumberField(reader, "bagVolume", c.bagVolumeMl, 1.0, 100000.0);
    reader.Take("bagOnSamplePort",
                [&c](const json& v, const std::string& p) { c.bagOnSamplePort = Boolean(v, p); });
    NumberField(reader, "delta13C", c.delta13C, -1000.0, 1000.0);
    NumberField(reader, "gasTimeConstant", c.gasTimeConstantSeconds, 0.001, 1000.0);
    // The module's furnace takes the same keys and limits as a heater zone, under the path
    // "solids.furnace".
    reader.Take("furnace",
                [&c](const json& v, const std::string& p) { ReadHeaterConstants(v, p, c.furnace); });
    reader.Finish();
}

void ReadRotarySampler(const json& value, const std::string& path, RotarySamplerScenario& r) {
    ObjectReader reader(value, path);
    reader.Take("coverOff", [&r](const json& v, const std::string& p) { r.coverOff = Boolean(v, p); });
    reader.Take("errors", [&r](const json& v, const std::string& p) {
        const long long bits = Integer(v, p, 0, 0x7000);
        // The range lets through numbers with other bits set, so those are tested apart: 12288
        // (0x3000) is two error bits and passes, while 4097 (0x1001) is in range but refused for
        // its lowest bit.
        if ((bits & ~0x7000LL) != 0) {
            Refuse(p, v, "a mask of the error bits 0x1000, 0x2000 and 0x4000");
        }
        r.errors = static_cast<std::uint16_t>(bits);
    });
    reader.Finish();
}

void ReadGas(const json& value, const std::string& path, GasConstants& g) {
    ObjectReader reader(value, path);
    NumberField(reader, "epcTimeConstant", g.epcTimeConstantSeconds, 0.001, 1000.0);
    NumberField(reader, "efcTimeConstant", g.efcTimeConstantSeconds, 0.001, 1000.0);
    NumberField(reader, "chamberPressureTimeConstant", g.chamberPressureTimeConstantSeconds, 0.001, 1000.0);
    NumberField(reader, "minimumPressure", g.minimumPressurePsi, 0.0, 100.0);
    NumberField(reader, "drainRate", g.drainUlPerSecondPerPsi, 0.0, 100000.0);
    NumberField(reader, "headspace", g.headspaceMl, 0.001, 10000.0);
    NumberField(reader, "chamberLine", g.chamberLineMl, 0.0, 10000.0);
    NumberField(reader, "furnaceHeadspace", g.furnaceHeadspaceMl, 0.001, 10000.0);
    NumberField(reader, "furnaceLine", g.furnaceLineMl, 0.0, 10000.0);
    reader.Take("leaks", [&g](const json& v, const std::string& p) {
        ObjectReader leaks(v, p);
        // Starts at zero, so a section left out does not leak. Even an empty "leaks" object sets
        // the optional, with three zero rates, which differs from leaving the key out and having
        // no leak model.
        std::array<double, 3> rates{};
        NumberField(leaks, "ndirEfc", rates[0], 0.0, 1000.0);
        NumberField(leaks, "chamber1", rates[1], 0.0, 1000.0);
        NumberField(leaks, "chamber2", rates[2], 0.0, 1000.0);
        leaks.Finish();
        g.leakRatesPsiPerMinute = rates;
    });
    reader.Finish();
}

void ReadChemistry(const json& value, const std::string& path, ChemistryConstants& c) {
    ObjectReader reader(value, path);
    NumberField(reader, "oxidationRate", c.oxidationRatePerSecond, 0.0, 1000.0);
    NumberField(reader, "oxidationReference", c.oxidationReferenceC, 0.0, 200.0);
    // Has to stay above zero because it is a step in degrees per doubling of the rate; the
    // oxidation rate itself may be 0.
    NumberField(reader, "oxidationDoubling", c.oxidationDoublingC, 0.1, 200.0);
    NumberField(reader, "oxidationMinimum", c.oxidationMinimumC, -40.0, 200.0);
    NumberField(reader, "furnaceIgnition", c.furnaceIgnitionC, 0.0, 2000.0);
    NumberField(reader, "sparge", c.spargePerMl, 0.0, 100.0);
    reader.Finish();
}

} // namespace

Scenario ParseScenario(std::string_view jsonText) {
    json root;
    try {
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw ScenarioError(std::string("scenario: not valid JSON: ") + e.what());
    }
    // Holds the defaults of the header until a key overrides them. The Take calls below run in the
    // order written here, whatever the order of the keys in the file.
    Scenario s;
    ObjectReader reader(root, "");
    reader.Take("seed", [&](const json& v, const std::string& p) {
        // Not read through Integer, whose long long would cut off the upper half of the 64-bit
        // seed range. Negative numbers and fractions are refused.
        if (!v.is_number_unsigned()) {
            Refuse(p, v, "a whole number of at least 0");
        }
        s.seed = v.get<std::uint64_t>();
    });
    reader.Take("oxidation", [&](const json& v, const std::string& p) {
        s.oxidation =
            Choice(v, p, {"wet", "combustion"}) == 0 ? OxidationMode::Wet : OxidationMode::Combustion;
    });
    reader.Take("lines", [&](const json& v, const std::string& p) {
        ObjectReader lines(v, p);
        lines.Take("bus", [&](const json& l, const std::string& lp) { ReadLine(l, lp, s.bus, true); });
        lines.Take("com2", [&](const json& l, const std::string& lp) { ReadLine(l, lp, s.com2, false); });
        lines.Finish();
    });
    reader.Take("com2Peer", [&](const json& v, const std::string& p) {
        s.com2Peer = Choice(v, p, {"printer", "crds"}) == 0 ? "printer" : "crds";
    });
    // Must stay ahead of "registers", which refuses a board that is not in the answering set
    // filled here.
    reader.Take("devices", [&](const json& v, const std::string& p) { ReadDevices(v, p, s); });
    reader.Take("registers", [&](const json& v, const std::string& p) { ReadRegisters(v, p, s); });
    reader.Take("syringeSize", [&](const json& v, const std::string& p) {
        static constexpr long long kSizes[] = {100, 500, 1000, 2500, 5000, 10000, 25000};
        const long long size = Integer(v, p, 100, 25000);
        if (std::find(std::begin(kSizes), std::end(kSizes), size) == std::end(kSizes)) {
            Refuse(p, v, "one of 100, 500, 1000, 2500, 5000, 10000, 25000");
        }
        s.syringeSizeUl = static_cast<int>(size);
    });
    reader.Take("epcEfcRevision", [&](const json& v, const std::string& p) {
        // The length is tested before the first character is looked at, so an empty string is
        // refused without indexing into it.
        if (!v.is_string() || v.get<std::string>().size() != 1 || v.get<std::string>()[0] < 'A' ||
            v.get<std::string>()[0] > 'Z') {
            Refuse(p, v, "one capital letter from \"A\" to \"Z\"");
        }
        s.epcEfcRevision = v.get<std::string>()[0];
    });
    // Standards first: vials refer to them by name.
    reader.Take("standards", [&](const json& v, const std::string& p) {
        // The names are free, so this check stands in for ObjectReader's. Without it an array
        // would be accepted, its indexes serving as names.
        if (!v.is_object()) {
            Refuse(p, v, "an object of named compositions");
        }
        for (const auto& [name, content] : v.items()) {
            s.standards[name] = ReadComposition(content, p + "." + name);
        }
    });
    reader.Take("vials", [&](const json& v, const std::string& p) { ReadVials(v, p, s); });
    reader.Take("sipper", [&](const json& v, const std::string& p) { s.sipper = ReadComposition(v, p); });
    reader.Take("blanks", [&](const json& v, const std::string& p) {
        ObjectReader blanks(v, p);
        blanks.Take("acid",
                    [&](const json& b, const std::string& bp) { s.acidBlank = ReadComposition(b, bp); });
        blanks.Take("persulfate", [&](const json& b, const std::string& bp) {
            s.persulfateBlank = ReadComposition(b, bp);
        });
        blanks.Take("rinse",
                    [&](const json& b, const std::string& bp) { s.rinseBlank = ReadComposition(b, bp); });
        blanks.Finish();
    });
    reader.Take("detectors", [&](const json& v, const std::string& p) {
        ObjectReader detectors(v, p);
        detectors.Take("ndir", [&](const json& d, const std::string& dp) { ReadDetector(d, dp, s.ndir); });
        detectors.Take("tnb", [&](const json& d, const std::string& dp) { ReadDetector(d, dp, s.tnb); });
        detectors.Finish();
    });
    reader.Take("heaters", [&](const json& v, const std::string& p) { ReadHeaters(v, p, s); });
    reader.Take("gas", [&](const json& v, const std::string& p) { ReadGas(v, p, s.gas); });
    reader.Take("chemistry", [&](const json& v, const std::string& p) { ReadChemistry(v, p, s.chemistry); });
    reader.Take("solids", [&](const json& v, const std::string& p) { ReadSolids(v, p, s.solids); });
    reader.Take("rotarySampler",
                [&](const json& v, const std::string& p) { ReadRotarySampler(v, p, s.rotary); });
    // Comes after the last section, so a bad value under a known key is reported before an unknown
    // key at the top level.
    reader.Finish();
    return s;
}

Scenario LoadScenario(const std::string& path) {
    // Binary mode hands the bytes to the parser as they are, without translating line ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ScenarioError("scenario: cannot read \"" + path + "\"");
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which ParseScenario then refuses as not valid JSON.
    text << file.rdbuf();
    if (!file.good() && !file.eof()) {
        throw ScenarioError("scenario: cannot read \"" + path + "\"");
    }
    return ParseScenario(text.str());
}

} // namespace sim
