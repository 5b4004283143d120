/*
 * Turns one line of text into an action on the simulator and one line of JSON back.
 * HandleControlLine parses the line and Run looks its command up in the table of Commands(),
 * checks the keys and calls the entry's handler. Handlers take their values through small readers,
 * which convert one JSON value or throw Refused with a text naming the key. That exception passes
 * through Run and becomes the "ok": false reply. Since Run checks the keys before the handler
 * starts, the readers of whole requests need not look for unknown ones.
 */
#include "sim/instrument/control/control_commands.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "sim/instrument/boards/rotary_sampler_board.h"
#include "sim/instrument/boards/solids_module_board.h"
#include "sim/instrument/instrument_simulator.h"

namespace sim {

namespace {

using nlohmann::json;

// A request that cannot be carried out; its text goes into the reply.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Serves objects nested in a request, as Run compares just the top-level keys. The text in `where`
// follows the quoted key directly, so it brings its own leading space: a stray "x" inside
// "to_device" yields: unknown key "x" in "to_device".
void AllowOnly(const json& object, std::initializer_list<const char*> keys, const std::string& where) {
    for (const auto& item : object.items()) {
        bool known = false;
        for (const char* key : keys)
            known = known || item.key() == key;
        if (!known)
            throw Refused("unknown key \"" + item.key() + "\"" + where);
    }
}

// The reference points into `request` and is valid as long as that object is. A key given as null
// counts as present here and is refused by the reader of its value.
const json& Required(const json& request, const char* key) {
    const auto found = request.find(key);
    if (found == request.end())
        throw Refused(std::string("missing \"") + key + "\"");
    return *found;
}

// The parser marks a number as unsigned when it is written as a whole number without a sign, so 5
// passes while -5, 5.0 and "5" are refused. Callers pass a `max` that fits the type they cast to,
// which is what keeps their narrowing casts from losing bits.
std::uint64_t Unsigned(const json& value, const char* key, std::uint64_t max) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max)
        throw Refused(std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(max));
    return value.get<std::uint64_t>();
}

// Takes whole numbers and fractions alike. NaN must be stopped here because the callers' range
// checks would let it through: both NaN < 0 and NaN > 1 are false.
double Number(const json& value, const char* key) {
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw Refused(std::string("\"") + key + "\" must be a number");
    return value.get<double>();
}

// Both ends are allowed: 0 and 1 pass, 1.01 does not.
double Rate(const json& value, const char* key) {
    const double rate = Number(value, key);
    if (rate < 0 || rate > 1)
        throw Refused(std::string("\"") + key + "\" must be from 0 to 1");
    return rate;
}

bool Boolean(const json& value, const char* key) {
    if (!value.is_boolean())
        throw Refused(std::string("\"") + key + "\" must be true or false");
    return value.get<bool>();
}

std::string Text(const json& value, const char* key) {
    if (!value.is_string())
        throw Refused(std::string("\"") + key + "\" must be a text");
    return value.get<std::string>();
}

// A Modbus address: a number, or a text in C notation ("0x05", "5").
std::optional<int> AddressFromText(const std::string& text) {
    std::size_t used = 0;
    unsigned long address = 256;
    try {
        // Base 0 lets the prefix choose the notation: "0x10" gives 16, "10" gives 10 and "010"
        // gives 8. A text without digits, the empty one included, throws and ends as nullopt.
        address = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // `used` counts the characters consumed, so "5x" (1 of 2) is refused rather than read as 5. A
    // text of "-1" wraps to the largest unsigned long and falls to the range check.
    if (used != text.size() || address > 255)
        return std::nullopt;
    return static_cast<int>(address);
}

// Anything but a text goes to Unsigned, so the wording of the refusal depends on the kind of
// value: a number such as 300 is told the whole-number range, a text such as "300" gets the
// message at the end.
int Address(const json& value, const char* key) {
    if (!value.is_string())
        return static_cast<int>(Unsigned(value, key, 255));
    if (const auto address = AddressFromText(value.get<std::string>()))
        return *address;
    throw Refused(std::string("\"") + key + "\" must be a bus address from 0 to 255");
}

// The two names are compared before Address is tried, since Address would refuse them as texts
// that hold no number. The result is an int that stands either for one of the two named devices or
// for a bus address from 0 to 255.
int Device(const json& value) {
    if (value.is_string() && value.get<std::string>() == "syringe")
        return kSyringeDevice;
    if (value.is_string() && value.get<std::string>() == "xyz")
        return kXyzDevice;
    return Address(value, "device");
}

// Does not return null: an address without a bank is refused here, so handlers can use the result
// at once. The shared pointer keeps the bank alive while the handler works with it. Address has
// already limited the value to 0..255, so the cast to one byte keeps it whole.
std::shared_ptr<RegisterBank> BankOf(InstrumentSimulator& simulator, const json& request) {
    const auto address = static_cast<std::uint8_t>(Address(Required(request, "address"), "address"));
    std::shared_ptr<RegisterBank> bank = simulator.Bank(address);
    if (!bank)
        throw Refused("no register bank answers at address " + std::to_string(address));
    return bank;
}

// The keys were checked against the command's own.
DeviceFaults FaultsFrom(const json& request) {
    // Starts from a default DeviceFaults, so a key left out puts that fault back to its default
    // instead of keeping an earlier setting. The "device" key matches no branch and is passed
    // over; the set_faults handler reads it itself.
    DeviceFaults faults;
    for (const auto& item : request.items()) {
        const std::string& key = item.key();
        const json& value = item.value();
        if (key == "silent")
            faults.silent = Boolean(value, "silent");
        else if (key == "bad_checksum")
            faults.badChecksum = Boolean(value, "bad_checksum");
        else if (key == "reply_address")
            faults.replyAddress = static_cast<std::uint8_t>(Unsigned(value, "reply_address", 255));
        else if (key == "reply_function")
            faults.replyFunction = static_cast<std::uint8_t>(Unsigned(value, "reply_function", 255));
        else if (key == "exception")
            faults.exception = static_cast<std::uint8_t>(Unsigned(value, "exception", 255));
        else if (key == "fewer_words")
            faults.fewerWords = static_cast<unsigned>(Unsigned(value, "fewer_words", 125));
        else if (key == "split_gap_ms")
            faults.splitGapMs = static_cast<DWORD>(Unsigned(value, "split_gap_ms", 600000));
        else if (key == "turnaround_ms")
            faults.turnaroundMs = static_cast<DWORD>(Unsigned(value, "turnaround_ms", 600000));
    }
    return faults;
}

ByteFaults ByteFaultsFrom(const json& value, const char* key) {
    if (!value.is_object())
        throw Refused(std::string("\"") + key + "\" must be an object");
    // Run does not look inside nested objects, so a misspelt key here would go unnoticed without
    // this check.
    AllowOnly(value, {"corrupt", "loss"}, std::string(" in \"") + key + "\"");
    ByteFaults faults;
    // The presence test has to come first: operator[] on a const JSON object does not add a
    // missing key, and its result for one is undefined. The other optional keys in these readers
    // are guarded the same way.
    if (value.contains("corrupt"))
        faults.corruptRate = Rate(value["corrupt"], "corrupt");
    if (value.contains("loss"))
        faults.lossRate = Rate(value["loss"], "loss");
    return faults;
}

PrinterReply ReplyFrom(const json& value) {
    static const std::pair<const char*, PrinterReply> kReplies[] = {
        {"normal", PrinterReply::Normal},
        {"silent", PrinterReply::Silent},
        {"noise", PrinterReply::Noise},
        {"over_long", PrinterReply::OverLong},
        {"unterminated", PrinterReply::Unterminated},
        {"echo", PrinterReply::Echo},
    };
    for (const auto& [name, reply] : kReplies) {
        // The kind is tested inside the loop so that a number or a boolean matches no entry and
        // ends in the same refusal as an unknown word.
        if (value.is_string() && value.get<std::string>() == name)
            return reply;
    }
    throw Refused("\"reply\" must be normal, silent, noise, over_long, unterminated or echo");
}

// The keys were checked against the command's own; every value is checked
// before any setting changes.
void SetPrinter(SecondaryLine& line, const json& request) {
    // Gives an empty optional for an absent key, which keeps "not given" apart from a given false
    // or 0. The call in the decltype below is not evaluated; it just names the reader's return
    // type.
    const auto optional = [&](const char* key, auto read) {
        using Value = decltype(read(request));
        return request.contains(key) ? std::optional<Value>(read(request[key])) : std::nullopt;
    };
    const auto reply = optional("reply", [](const json& v) { return ReplyFrom(v); });
    const auto status = optional("status", [](const json& v) {
        const std::string text = Text(v, "status");
        // The size counts bytes, so a character that takes two bytes in UTF-8 is refused as well.
        if (text.size() != 1)
            throw Refused("\"status\" must be one character");
        return text[0];
    });
    const auto overLong =
        optional("over_long_length", [](const json& v) { return Unsigned(v, "over_long_length", 65536); });
    const auto slowBytes =
        optional("slow_read_bytes", [](const json& v) { return Unsigned(v, "slow_read_bytes", 65536); });
    const auto slowMs =
        optional("slow_read_ms", [](const json& v) { return Unsigned(v, "slow_read_ms", 600000); });
    const auto hold = optional("hold", [](const json& v) { return Boolean(v, "hold"); });

    // From here on the settings change. A refusal thrown by a reader above leaves the printer and
    // the line as they were, so a new key should be read above this point too.
    SimulatedPrinter& printer = line.Printer();
    if (reply)
        printer.SetReply(*reply);
    if (status)
        printer.SetStatusByte(*status);
    if (overLong)
        printer.SetOverLongLength(*overLong);
    // The two values go in as a pair, and the one left out becomes 0 instead of keeping its
    // setting: "slow_read_bytes": 10 alone calls SetSlowReading(10, 0).
    if (slowBytes || slowMs)
        line.SetSlowReading(slowBytes.value_or(0), static_cast<DWORD>(slowMs.value_or(0)));
    // There are three cases: true holds the line, false resumes it, and an absent key leaves it as
    // it is.
    if (hold && *hold)
        line.Hold();
    else if (hold)
        line.Resume();
}

TextFaults TextFaultsFrom(const json& request) {
    // As with the device faults, the set is built from defaults and then replaces the old one
    // whole, so one request must carry every fault that is to be active together.
    TextFaults faults;
    if (request.contains("no_terminator"))
        faults.noTerminator = Boolean(request["no_terminator"], "no_terminator");
    if (request.contains("length"))
        faults.length = Unsigned(request["length"], "length", 65536);
    if (request.contains("bad_prefix"))
        faults.badPrefix = Boolean(request["bad_prefix"], "bad_prefix");
    if (request.contains("nul_inside"))
        faults.nulInside = Boolean(request["nul_inside"], "nul_inside");
    if (request.contains("busy_forever"))
        faults.busyForever = Boolean(request["busy_forever"], "busy_forever");
    if (request.contains("error_letter")) {
        const std::string letter = Text(request["error_letter"], "error_letter");
        if (letter.size() != 1)
            throw Refused("\"error_letter\" must be one character");
        faults.errorLetter = letter[0];
    }
    if (request.contains("error_code"))
        faults.errorCode = static_cast<int>(Unsigned(request["error_code"], "error_code", 99));
    return faults;
}

// The keys were checked against the command's own.
CrdsFaults CrdsFaultsFrom(const json& request) {
    CrdsFaults faults;
    if (request.contains("error_code"))
        faults.errorCode = static_cast<int>(Unsigned(request["error_code"], "error_code", 99999));
    // Zero keeps the error code in force until the faults are set anew. A count n applies it to
    // the next n replies, after which CrdsAnalyser::Misshape drops the code.
    if (request.contains("error_replies"))
        faults.errorReplies = static_cast<int>(Unsigned(request["error_replies"], "error_replies", 1000000));
    if (request.contains("bare_error"))
        faults.bareError = Boolean(request["bare_error"], "bare_error");
    if (request.contains("lone_cr"))
        faults.loneCr = Boolean(request["lone_cr"], "lone_cr");
    if (request.contains("silent"))
        faults.silent = Boolean(request["silent"], "silent");
    if (request.contains("endless"))
        faults.endless = Boolean(request["endless"], "endless");
    if (request.contains("gap_ms"))
        faults.gapMs = static_cast<DWORD>(Unsigned(request["gap_ms"], "gap_ms", 600000));
    if (request.contains("non_numeric"))
        faults.nonNumeric = Boolean(request["non_numeric"], "non_numeric");
    if (request.contains("overflow"))
        faults.overflow = Boolean(request["overflow"], "overflow");
    if (request.contains("late_ms"))
        faults.lateMs = static_cast<DWORD>(Unsigned(request["late_ms"], "late_ms", 600000));
    if (request.contains("length"))
        faults.length = Unsigned(request["length"], "length", 65536);
    return faults;
}

using Command = std::function<json(InstrumentSimulator&, const json&)>;

// Maps each command name to the keys it accepts and the handler that carries it out. The table is
// built once, on the first call, and callers share it by reference. "command" itself is missing
// from the key sets because Run lets it pass. A handler reads a key only if its set names it, so a
// new key must be added in both places.
const std::map<std::string, std::pair<std::set<std::string>, Command>>& Commands() {
    static const std::map<std::string, std::pair<std::set<std::string>, Command>> commands{
        {"set_input",
         {{"name", "value"},
          [](InstrumentSimulator& sim, const json& request) {
              const std::string name = Text(Required(request, "name"), "name");
              const double value = Number(Required(request, "value"), "value");
              // A false result covers both an unknown name and a value out of range, hence the one
              // text for both.
              if (!sim.WithPlant([&](Plant& plant) { return plant.SetInput(name, value); }))
                  throw Refused("unknown input or value out of range: " + name);
              return json::object();
          }}},
        {"get_output",
         {{"name"},
          [](InstrumentSimulator& sim, const json& request) {
              const std::string name = Text(Required(request, "name"), "name");
              const double value = sim.WithPlant([&](const Plant& plant) { return plant.Output(name); });
              // Output marks an unknown name with NaN, and the check must come before the reply is
              // built because JSON has no notation for NaN.
              if (std::isnan(value))
                  throw Refused("unknown output: " + name);
              // An initializer list whose entries are pairs beginning with a text becomes a JSON
              // object, so this is {"value": ...} and not an array. Other handlers build their
              // replies in the same way.
              return json{{"value", value}};
          }}},
        {"step",
         {{"seconds"},
          [](InstrumentSimulator& sim, const json& request) {
              const double seconds = Number(Required(request, "seconds"), "seconds");
              // The upper bound is one day in one request. Fractions are accepted, and 0 passes
              // too.
              if (seconds < 0 || seconds > 86400)
                  throw Refused("\"seconds\" must be from 0 to 86400");
              sim.WithPlant([&](Plant& plant) { plant.Step(seconds); });
              return json::object();
          }}},
        {"dump",
         {{},
          [](InstrumentSimulator& sim, const json&) {
              return json{{"plant", sim.WithPlant([](const Plant& plant) { return plant.Dump(); })}};
          }}},
        {"set_register",
         {{"address", "register", "value"},
          [](InstrumentSimulator& sim, const json& request) {
              const auto bank = BankOf(sim, request);
              // Both arguments are read before Set is called, so a bad register or value leaves
              // the bank untouched. Which of two bad ones is named is not fixed, as the order of
              // evaluation of arguments is unspecified.
              bank->Set(
                  static_cast<std::uint16_t>(Unsigned(Required(request, "register"), "register", 65535)),
                  static_cast<std::uint16_t>(Unsigned(Required(request, "value"), "value", 65535)));
              return json::object();
          }}},
        {"get_register",
         {{"address", "register"},
          [](InstrumentSimulator& sim, const json& request) {
              const auto bank = BankOf(sim, request);
              const auto reg =
                  static_cast<std::uint16_t>(Unsigned(Required(request, "register"), "register", 65535));
              return json{{"value", bank->ReadNow(reg)}};
          }}},
        {"solids_door",
         {{"open"},
          [](InstrumentSimulator& sim, const json& request) {
              const bool open = Boolean(Required(request, "open"), "open");
              const auto solids =
                  std::dynamic_pointer_cast<SolidsModuleBoard>(sim.Bank(SolidsModuleBoard::kAddress));
              // The pointer is null when no bank is found at the address, and also when the one
              // found is of another class, because the dynamic cast fails then.
              if (!solids)
                  throw Refused("the solids module does not answer");
              solids->SetDoorOpen(open);
              return json::object();
          }}},
        {"set_rotary",
         {{"cover_off", "errors", "stuck"},
          [](InstrumentSimulator& sim, const json& request) {
              const auto rotary =
                  std::dynamic_pointer_cast<RotarySamplerBoard>(sim.Bank(RotarySamplerBoard::kAddress));
              if (!rotary)
                  throw Refused("the rotary autosampler does not answer");
              // Every value is checked before any setting changes.
              const bool hasCover = request.contains("cover_off");
              // The && reads the key only when it is present. The false that stands for an absent
              // key is not applied, as the setter below depends on hasCover.
              const bool coverOff = hasCover && Boolean(request["cover_off"], "cover_off");
              const bool hasErrors = request.contains("errors");
              const auto errors = hasErrors ? Unsigned(request["errors"], "errors", 0x7000) : 0;
              // The bound of 0x7000 alone would let other bits through: 0x1800 is below it but
              // leaves 0x0800 here and is refused. 0x5000 leaves 0 and passes, as does a plain 0.
              if ((errors & ~0x7000ULL) != 0)
                  throw Refused("\"errors\" must be a mask of 0x1000, 0x2000 and 0x4000");
              const bool hasStuck = request.contains("stuck");
              const bool stuck = hasStuck && Boolean(request["stuck"], "stuck");
              if (hasCover)
                  rotary->SetCoverOff(coverOff);
              // Presence decides and not the value, so "errors": 0 reaches the board and clears
              // the bits.
              if (hasErrors)
                  rotary->SetErrorBits(static_cast<std::uint16_t>(errors));
              if (hasStuck)
                  rotary->SetStuck(stuck);
              return json::object();
          }}},
        {"set_faults",
         {{"device", "silent", "bad_checksum", "reply_address", "reply_function", "exception", "fewer_words",
           "split_gap_ms", "turnaround_ms"},
          [](InstrumentSimulator& sim, const json& request) {
              // Both arguments are complete before SetFaults runs, so a refused value leaves the
              // device's earlier faults in place. A request with "device" alone puts every fault
              // back to its default.
              sim.Slave().SetFaults(Device(Required(request, "device")), FaultsFrom(request));
              return json::object();
          }}},
        {"set_text_faults",
         {{"device", "no_terminator", "length", "bad_prefix", "nul_inside", "busy_forever", "error_letter",
           "error_code"},
          [](InstrumentSimulator& sim, const json& request) {
              const int device = Device(Required(request, "device"));
              // Device also accepts plain bus addresses, so the lookup can come back empty; that
              // is the case refused below.
              const auto model = sim.TextModel(device);
              if (!model)
                  throw Refused("\"device\" must be a text device that answers (syringe or xyz)");
              model->SetFaults(TextFaultsFrom(request));
              return json::object();
          }}},
        {"set_line_faults",
         {{"to_device", "from_device", "seed"},
          [](InstrumentSimulator& sim, const json& request) {
              // A direction or seed left out takes its default, so "to_device" alone also resets
              // "from_device". The set is handed over in one call after everything in it has been
              // read.
              LineFaults faults;
              if (request.contains("to_device"))
                  faults.toDevice = ByteFaultsFrom(request["to_device"], "to_device");
              if (request.contains("from_device"))
                  faults.fromDevice = ByteFaultsFrom(request["from_device"], "from_device");
              // The limit is the whole 64-bit range, which leaves sign, fraction and kind as the
              // grounds for a refusal.
              if (request.contains("seed"))
                  faults.seed = Unsigned(request["seed"], "seed", UINT64_MAX);
              sim.Bus().Faults().Set(faults);
              return json::object();
          }}},
        {"clear_faults",
         {{},
          [](InstrumentSimulator& sim, const json&) {
              sim.Slave().ClearFaults();
              // An empty brace pair is a default-constructed set of faults, so this resets both
              // directions and the seed together.
              sim.Bus().Faults().Set({});
              sim.Secondary().SetCrdsFaults({});
              return json::object();
          }}},
        {"set_com2_peer",
         {{"peer"},
          [](InstrumentSimulator& sim, const json& request) {
              const std::string peer = Text(Required(request, "peer"), "peer");
              if (!sim.Secondary().SetPeer(peer))
                  throw Refused("unknown peer \"" + peer + "\" (printer or crds)");
              return json::object();
          }}},
        {"set_crds_faults",
         {{"error_code", "error_replies", "bare_error", "lone_cr", "silent", "endless", "gap_ms",
           "non_numeric", "overflow", "late_ms", "length"},
          [](InstrumentSimulator& sim, const json& request) {
              // The faults are fully read before they are handed over, so a refusal changes
              // nothing. Whatever the request leaves out goes back to its default.
              sim.Secondary().SetCrdsFaults(CrdsFaultsFrom(request));
              return json::object();
          }}},
        {"crds_error",
         {{"code"},
          [](InstrumentSimulator& sim, const json& request) {
              sim.Secondary().Crds().RaiseError(
                  static_cast<int>(Unsigned(Required(request, "code"), "code", 99999)));
              return json::object();
          }}},
        {"paper",
         {{"file", "clear"},
          [](InstrumentSimulator& sim, const json& request) {
              SimulatedPrinter& printer = sim.Secondary().Printer();
              // Read first so that a "clear" of the wrong kind is refused before the paper is
              // written anywhere.
              const bool clear = request.contains("clear") && Boolean(request["clear"], "clear");
              json reply = json::object();
              if (request.contains("file")) {
                  const std::string file = Text(request["file"], "file");
                  // An empty name is refused without trying to write. The throw also skips the
                  // clearing further down, so a failed write does not lose the paper.
                  if (file.empty() || !printer.WritePaper(file))
                      throw Refused("cannot write the paper to \"" + file + "\"");
              } else {
                  reply = {{"paper", printer.Paper()}, {"transmissions", printer.Transmissions().size()}};
              }
              // Clearing comes last, after the paper has been copied into the reply or written to
              // the file.
              if (clear)
                  printer.Clear();
              return reply;
          }}},
        {"set_printer",
         {{"reply", "status", "over_long_length", "hold", "slow_read_bytes", "slow_read_ms"},
          [](InstrumentSimulator& sim, const json& request) {
              SetPrinter(sim.Secondary(), request);
              return json::object();
          }}},
        {"transcript_length",
         {{},
          [](InstrumentSimulator& sim, const json&) {
              return json{{"length", sim.Bus().GetTranscript().Length()}};
          }}},
        {"status",
         {{},
          [](InstrumentSimulator& sim, const json&) {
              // The byte and transmission entries are counts; the received data itself is not
              // sent. The paper command returns the printed text.
              return json{{"com1", sim.Bus().SlavePath()},
                          {"com2", sim.Secondary().SlavePath()},
                          {"com2_peer", sim.Secondary().Peer()},
                          {"com2_bytes", sim.Secondary().Received().size()},
                          {"printer_transmissions", sim.Secondary().Printer().Transmissions().size()},
                          {"transcript_length", sim.Bus().GetTranscript().Length()}};
          }}},
    };
    return commands;
}

// Finds the command, checks the keys and adds "ok" to what the handler returns. A refusal at any
// stage leaves by exception, so the reply built here is always a success.
json Run(InstrumentSimulator& simulator, const json& request) {
    if (!request.is_object())
        throw Refused("a request is a JSON object");
    const std::string name = Text(Required(request, "command"), "command");
    const auto found = Commands().find(name);
    if (found == Commands().end())
        throw Refused("unknown command \"" + name + "\"");
    // The check must run before the handler, which may change the simulator and does not itself
    // report keys it does not know. "command" is let through by name because no entry lists it.
    for (const auto& item : request.items()) {
        if (item.key() != "command" && found->second.first.count(item.key()) == 0)
            throw Refused("unknown key \"" + item.key() + "\"");
    }
    json reply = found->second.second(simulator, request);
    // Set by key on the handler's result, which therefore has to be an object; an "ok" returned by
    // the handler would be overwritten.
    reply["ok"] = true;
    return reply;
}

} // namespace

// Catches Refused alone. Any other exception goes on to the caller, and ControlServer::Serve
// answers it with "internal error".
std::string HandleControlLine(InstrumentSimulator& simulator, std::string_view line) {
    // With false as the third argument a syntax error gives a discarded value instead of an
    // exception. An empty line ends the same way and is answered with "not JSON".
    const json request = json::parse(line, nullptr, false);
    json reply;
    try {
        if (request.is_discarded())
            throw Refused("not JSON");
        reply = Run(simulator, request);
    } catch (const Refused& refused) {
        reply = {{"ok", false}, {"error", refused.what()}};
    }
    // Texts from outside may hold broken UTF-8: replace rather than throw.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace sim
