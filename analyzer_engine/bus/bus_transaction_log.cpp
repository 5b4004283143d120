/*
 * Builds debug-trace text for a bus exchange by looking for a table key in the image of the
 * request. TraceRecord searches kTraceRows directly. FailureRecord searches one of three tables,
 * one per BusFailure, which BuildFailureTable derives from the same rows: devices take ready-made
 * heads from kDeviceHeads, registers get theirs composed from the trace label. Both lookups check
 * the settings through ConditionOf and Holds for each candidate row, and pass over a row whose
 * condition fails.
 */
#include "analyzer_engine/bus/bus_transaction_log.h"

#include <array>
#include <vector>

#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// The settings a row may need besides EnableModbusErrorLogging.
enum class Condition { None, RotaryLogging, HardwareDisabled };

struct TraceRow {
    // Start of a Modbus ASCII frame: a colon, two hex digits of slave address and, for registers,
    // two of function code and four of register. ":05060010" is slave 0x05, function 0x06 (write),
    // register 0x0010. The colon keeps ":06" from matching the function code in that frame. Hex
    // letters are upper case, as in the frames.
    const char16_t* key;
    // Register labels must contain "(Base Address", where BuildFailureTable splits them into name
    // and address. A row without that text needs an entry in kDeviceHeads.
    const char16_t* label;
};

// Reply traces, in search order. The first row of a key wins, so later rows
// with the same key never match.
constexpr TraceRow kTraceRows[] = {
    {u":13", u"Solids Module (Address 0x13)"},
    {u":12", u"Solids - EFC (Address 0x12)"},
    {u":14", u"QX Ext I/O and At-Line Sampler Module (Address 0x14)"},
    {u":34", u"QX Rotary Sampler  (Address 0x34)"},
    {u":20", u"NDIR Detector"},
    {u":25030010", u"TNb Detector  (Base Address 0x25 - Register 0x10)"},
    {u":25030020", u"TNb Detector  (Base Address 0x25 - Register 0x20)"},
    {u":0503009C", u"EPC/EFC Status (Base Address 0x05 - Register 0x9c)"},
    {u":0506009D", u"EPC/EFC State (Internal Use Only) (Base Address 0x05 - Register 0x9D)"},
    {u":05060040", u"PWM Limiter for CHAMBER 1 (Base Address 0x05 - Register 0x40)"},
    {u":05060041", u"PWM Limiter for CHAMBER 2 (Base Address 0x05 - Register 0x41)"},
    {u":050600A0", u"EFC Setpoint Value: (Base Address 0x05 - Register 0xA0)"},
    {u":050600A1", u"EPC Setpoint (WRITE): (Base Address 0x05 - Register 0xA1)"},
    {u":050300A1", u"EPC Setpoint (READ): (Base Address 0x05 - Register 0xA1)"},
    {u":050300A0", u"EFC Setpoint (READ): (Base Address 0x05 - Register 0xA0)"},
    {u":05030000", u"Main PIC Status (READ): (Base Address 0x05 - Register 0x00)"},
    {u":05060000", u"Main PIC Status (WRITE): (Base Address 0x05 - Register 0x00)"},
    {u":05060004", u"Main PIC Status (WRITE): (Base Address 0x05 - Register 0x04)"},
    {u":05030004", u"Main PIC Status (READ): (Base Address 0x05 - Register 0x04)"},
    {u":05060090", u"Heater Status Masks (WRITE): (Base Address 0x05 - Register 0x90)"},
    {u":05030090", u"Heater Status Masks  (Read): (Base Address 0x05 - Register 0x90)"},
    {u":05060091", u"Heater Status Masks  (WRITE): (Base Address 0x05 - Register 0x91)"},
    {u":05030091", u"Heater Status Masks  (Read): (Base Address 0x05 - Register 0x91)"},
    {u":05060092", u"Heater Status Masks  (WRITE): (Base Address 0x05 - Register 0x92)"},
    {u":05030092", u"Heater Status Masks  (Read): (Base Address 0x05 - Register 0x92)"},
    {u":05060094", u"Heater Status Masks  (WRITE): (Base Address 0x05 - Register 0x94)"},
    {u":05030094", u"Heater Status Masks (Read): (Base Address 0x05 - Register 0x94)"},
    {u":05060021", u"Main PIC Status (WRITE): (Base Address 0x05 - Register 0x21)"},
    {u":05060031", u"Main PIC Status (WRITE): (Base Address 0x05 - Register 0x31)"},
    {u":06", u"BDD Controller Module (Address 0x06)"},
    {u":08", u"Syringe Pump Valve Module(Address 0x08)"},
    {u":05030060", u"Main PIC Status (WRITE): (Base Address 0x05 - Register 0x60)"},
    {u":05060010", u"Heater Set Points (WRITE): (Base Address 0x05 - Register 0x10)"},
    {u":05030010", u"Heater Set Points (Read): (Base Address 0x05 - Register 0x10)"},
    {u":05060011", u"Heater Set Points (WRITE): (Base Address 0x05 - Register 0x11)"},
    {u":05030011", u"Heater Set Points (Read): (Base Address 0x05 - Register 0x11)"},
    {u":05060012", u"Heater Set Points (WRITE): (Base Address 0x05 - Register 0x12)"},
    {u":05030012", u"Heater Set Points (Read): (Base Address 0x05 - Register 0x12)"},
    {u":05060014", u"Heater Set Points (WRITE): (Base Address 0x05 - Register 0x14)"},
    {u":05030014", u"Heater Set Points (Read): (Base Address 0x05 - Register 0x14)"},
    {u":05060061", u"Heater Current Reading (WRITE): (Base Address 0x05 - Register 0x61)"},
    {u":05030061", u"Heater Current Reading (Read): (Base Address 0x05 - Register 0x61)"},
    {u":05060062", u"Heater Current Reading (WRITE): (Base Address 0x05 - Register 0x62)"},
    {u":05030062", u"Heater Current Reading (Read): (Base Address 0x05 - Register 0x62)"},
    {u":05060064", u"Heater Current Reading (WRITE): (Base Address 0x05 - Register 0x64)"},
    {u":05030064", u"Heater Current Reading (Read): (Base Address 0x05 - Register 0x64)"},
};

// The heads of the device rows, by failure kind (write, read, no reply).
struct DeviceHeads {
    const char16_t* key;
    // Indexed by KindIndex, so the order must follow BusFailure.
    std::array<const char16_t*, 3> heads;
};

constexpr DeviceHeads kDeviceHeads[] = {
    {u":13",
     {u"SOLIDS : Write Query Failed", u"SOLIDS: Read Response ASCII Failed", u"SOLIDS: Zero byte Response"}},
    {u":12",
     {u"SOLIDS-EFC : Write Query Failed", u"SOLIDS-EFC: Read Response ASCII Failed",
      u"SOLIDS-EFC: Zero byte Response"}},
    {u":14",
     {u"AT-LINE : Write Query Failed", u"AT-LINE ERROR: Read Response ASCII Failed",
      u"AT-LINE ERROR: Zero byte Response"}},
    {u":34",
     {u"ROTARY AS :Write Query Failed", u"ROTARY AS ERROR:Read Response ASCII Failed",
      u"ROTARY AS ERROR:Zero byte Response "}},
    {u":20", {u"NDIR :Write Query Failed", u"NDIR :Read Response ASCII Failed", u"NDIR :Zero byte Response"}},
    {u":06",
     {u"BDD Controller : Write Query Failed", u"BDD Controller ERROR: Read Response ASCII Failed",
      u"BDD Controller ERROR: Zero byte Response"}},
    {u":08",
     {u"Syringe Pump Valve Module : Write Query Failed",
      u"Syringe Pump Valve Module ERROR: Read Response ASCII Failed",
      u"Syringe Pump Valve Module ERROR: Zero byte Response"}},
};

// Read-failure heads of these devices are followed by the record without a blank.
constexpr const char16_t* kReadHeadsWithoutBlank[] = {u":13", u":12", u":14", u":06", u":08"};

// Also in the order of BusFailure; used for the heads of register rows.
constexpr std::array<const char16_t*, 3> kPhrases = {u"Write Query Failed", u"Read Response ASCII Failed",
                                                     u"Zero byte Response"};

struct FailureRow {
    CString key;
    CString head;
    // Whether a blank stands between the head and the line break that follows it.
    bool blank = true;
};

// The enumerator's position serves as index into the heads, the phrases and the failure tables.
// Reordering BusFailure without them would put the wrong failure text into the records.
std::size_t KindIndex(BusFailure kind) {
    return static_cast<std::size_t>(kind);
}

// Rows of the rotary autosampler need its logging switch (except in the
// read-failure table); rows of the TNb detector need DisableUsingHW.
Condition ConditionOf(const CString& key, bool readFailureTable) {
    if (key.Left(3) == _T(":34")) {
        return readFailureTable ? Condition::None : Condition::RotaryLogging;
    }
    if (key.Left(3) == _T(":25")) {
        return Condition::HardwareDisabled;
    }
    return Condition::None;
}

// The settings are read at each lookup and not built into the static failure tables, so a changed
// switch takes effect with the next record.
bool Holds(Condition condition) {
    const CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    switch (condition) {
    case Condition::RotaryLogging:
        return settings->EnableRotaryASCommandsLogging;
    case Condition::HardwareDisabled:
        return settings->DisableUsingHW;
    default:
        return true;
    }
}

// The head of a register row: the register's name (the trace label without
// its address part), the phrase, and the address part.
CString RegisterHead(const CString& name, const CString& address, std::size_t kind) {
    // The name of a main board status row is joined to the phrase by a blank, other names by " :".
    // A write failure on ":0503009C" gives "EPC/EFC Status :Write Query Failed (Base Address 0x05
    // - Register 0x9c)".
    const bool mainBoardStatus = name.Left(15) == _T("Main PIC Status");
    return name + (mainBoardStatus ? _T(" ") : _T(" :")) + kPhrases[kind] + _T(" ") + address;
}

// The register name of a failure row, where a table names it differently
// from the trace label.
CString RegisterName(const CString& key, CString name, std::size_t kind) {
    // Both TNb registers share this name; the address part of the head still tells them apart.
    if (key.Left(5) == _T(":2503")) {
        return _T("TNb");
    }
    if (kind == KindIndex(BusFailure::WriteQuery)) {
        name.Replace(_T("Heater Current Reading "), _T("Heater Current Readings "));
        // The returned name starts with "Main PIC Status", so RegisterHead also changes the
        // separator: the head becomes "Main PIC Status (Read) Write Query Failed (Base Address
        // 0x05 - Register 0x94)".
        if (key == _T(":05030094")) {
            return _T("Main PIC Status (Read)");
        }
    }
    if (kind == KindIndex(BusFailure::ReadResponse) && key == _T(":05060090")) {
        return _T("Main PIC Status (WRITE)");
    }
    return name;
}

// Walks the trace rows in order, so the failure table keeps their search order. The kind selects
// the head texts and the exceptions in wording.
std::vector<FailureRow> BuildFailureTable(std::size_t kind) {
    std::vector<FailureRow> rows;
    for (const TraceRow& trace : kTraceRows) {
        const CString key = trace.key;
        // The two PWM limiter registers have a reply trace but no failure record.
        if (key == _T(":05060040") || key == _T(":05060041")) {
            continue;
        }
        FailureRow row{key, CString()};
        bool device = false;
        for (const DeviceHeads& heads : kDeviceHeads) {
            if (key == heads.key) {
                row.head = heads.heads[kind];
                device = true;
            }
        }
        if (device) {
            for (const char16_t* bare : kReadHeadsWithoutBlank) {
                // Turns false for a read failure of a listed device and stays false from then on.
                // ":34" and ":20" are not listed and keep the blank in all three tables.
                row.blank = row.blank && !(kind == KindIndex(BusFailure::ReadResponse) && key == bare);
            }
        } else {
            const CString label = trace.label;
            // For "EPC/EFC Status (Base Address 0x05 - Register 0x9c)" the split gives the name
            // "EPC/EFC Status", after trimming, and the address part from the bracket to the end.
            const int address = label.Find(_T("(Base Address"));
            CString name = label.Left(address);
            name.TrimRight();
            row.head = RegisterHead(RegisterName(key, name, kind), label.Mid(address), kind);
        }
        rows.push_back(row);
        // Register 0x60 has no write row among the reply traces, so its failure row is added here
        // by hand. A failed write to it is recorded, while TraceRecord has no row for ":05060060".
        if (key == _T(":05030014")) {
            const CString name = kind == KindIndex(BusFailure::WriteQuery)
                                     ? _T("Heater Current Readings (WRITE)")
                                     : _T("Heater Current Reading (WRITE)");
            rows.push_back(
                {_T(":05060060"), RegisterHead(name, _T("(Base Address 0x05 - Register 0x60)"), kind)});
        }
    }
    return rows;
}

const std::vector<FailureRow>& FailureTable(BusFailure kind) {
    // All three tables are built on the first call and kept until the program ends, so the
    // returned reference stays valid. C++ runs this initialization once even when threads arrive
    // together. The arguments 0, 1 and 2 must match the order of BusFailure.
    static const std::array<std::vector<FailureRow>, 3> tables = {BuildFailureTable(0), BuildFailureTable(1),
                                                                  BuildFailureTable(2)};
    return tables[KindIndex(kind)];
}

} // namespace

CString CBusTransactionLog::TraceRecord(const CString& requestImage, const CString& replyImage) {
    for (const TraceRow& row : kTraceRows) {
        const CString key = row.key;
        // The key may stand anywhere in the image, not only at its start.
        if (requestImage.Find(key) >= 0 && Holds(ConditionOf(key, false))) {
            CString tail;
            // The images are arguments and never part of the format, so a percent sign in them is
            // printed as it is.
            tail.Format(_T(" \n\t\tREQUEST  => %s\n\t\tRESPONSE => %s\n\n"), requestImage, replyImage);
            return CString(row.label) + tail;
        }
    }
    return CString();
}

CString CBusTransactionLog::FailureRecord(BusFailure kind, const CString& requestImage,
                                          const CString& errorText) {
    for (const FailureRow& row : FailureTable(kind)) {
        // The kind decides whether the rotary sampler's switch counts. With
        // EnableRotaryASCommandsLogging off, a ":34" request that failed to be written is passed
        // over, while a failed read of its reply still gives "ROTARY AS ERROR:Read Response ASCII
        // Failed".
        if (requestImage.Find(row.key) >= 0 &&
            Holds(ConditionOf(row.key, kind == BusFailure::ReadResponse))) {
            CString tail;
            tail.Format(_T("%s\n\t\tRequest Packet => %s\n\tERROR=> %s \n"), row.blank ? _T(" ") : _T(""),
                        requestImage, errorText);
            return row.head + tail;
        }
    }
    return CString();
}
