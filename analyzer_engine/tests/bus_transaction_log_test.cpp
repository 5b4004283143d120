/*
 * Checks the text CBusTransactionLog builds for an answered exchange and for a failed one. The log
 * is given just the printed request image, so slave, function and register have to be found in
 * that text. One test compares whole records; the table tests cut a record at its fixed tail and
 * compare the head before it. Heads must match to the character, so spacing, doubled colons and
 * wording that differs between the trace and the failure kinds all count.
 */
#include "analyzer_engine/bus/bus_transaction_log.h"
#include "analyzer_engine/bus/modbus.h"
#include "analyzer_engine/tests/engine_test_support.h"

namespace engine_test {
namespace {

// Formats six bytes: slave, function, register high byte, register low byte and a fixed 0x0001.
// Image(0x05, 0x03, 0x9C) is made from 05 03 00 9C 00 01.
CString Image(BYTE slave, BYTE function, WORD reg) {
    // The casts are required, as brace initialisation refuses to narrow the register halves to
    // BYTE.
    const BYTE pdu[] = {slave, function, static_cast<BYTE>(reg >> 8), static_cast<BYTE>(reg), 0x00, 0x01};
    return CModbus::FormatRequestImage(pdu, 6);
}

// The head of a record: what stands before its fixed tail.
std::string HeadOf(const CString& record, const char* tail) {
    const std::string text = record.ToUtf8();
    const std::size_t at = text.find(tail);
    // Without the tail the whole record comes back, so a changed layout shows as a mismatch and
    // does not pass for an empty head.
    return at == std::string::npos ? text : text.substr(0, at);
}

class TransactionLogTest : public EngineTest {
protected:
    std::string Trace(BYTE slave, BYTE function, WORD reg) {
        // The tail searched for starts with the blank before the line break, so nothing is left to
        // trim, unlike in Failure.
        return HeadOf(CBusTransactionLog::TraceRecord(Image(slave, function, reg), _T("reply")),
                      " \n\t\tREQUEST");
    }
    // The head without the blank that separates it from the record (absent
    // after a few device heads).
    std::string Failure(BusFailure kind, BYTE slave, BYTE function, WORD reg) {
        std::string head =
            HeadOf(CBusTransactionLog::FailureRecord(kind, Image(slave, function, reg), _T("why")),
                   "\n\t\tRequest Packet");
        // One blank at most is removed, and back() must not be called on an empty string. A head
        // followed by two blanks in its record keeps one of them.
        if (!head.empty() && head.back() == ' ') {
            head.pop_back();
        }
        return head;
    }
};

// The reply and error texts contain %s and %d to show that they reach the record as plain
// characters and are not taken as formats. The register is printed in lower-case hex, 0x9c.
TEST_F(TransactionLogTest, RecordsCarryImagesAndTexts) {
    const CString request = Image(0x05, 0x03, 0x9C);
    EXPECT_EQ("EPC/EFC Status (Base Address 0x05 - Register 0x9c) \n\t\tREQUEST  => " + request.ToUtf8() +
                  "\n\t\tRESPONSE => R%s\n\n",
              CBusTransactionLog::TraceRecord(request, _T("R%s")).ToUtf8());
    EXPECT_EQ(
        "EPC/EFC Status :Write Query Failed (Base Address 0x05 - Register 0x9c) \n\t\tRequest Packet => " +
            request.ToUtf8() + "\n\tERROR=> E%d \n",
        CBusTransactionLog::FailureRecord(BusFailure::WriteQuery, request, _T("E%d")).ToUtf8());
    // These device heads of the read-failure table run straight into the record.
    EXPECT_EQ("SOLIDS: Read Response ASCII Failed\n\t\tRequest Packet => " + Image(0x13, 0x03, 0).ToUtf8() +
                  "\n\tERROR=> why \n",
              CBusTransactionLog::FailureRecord(BusFailure::ReadResponse, Image(0x13, 0x03, 0), _T("why"))
                  .ToUtf8());
}

// Puts each address through the trace and the three failure kinds, since a row may exist for one
// and not for another. Register 0x10 of slave 0x05 gives a (WRITE) head under function 0x06 and a
// (Read) head under 0x03.
TEST_F(TransactionLogTest, FirstMatchingRowNamesTheExchange) {
    struct Case {
        BYTE slave, function;
        WORD reg;
        const char* trace;
        const char* write;
        const char* read;
        const char* silent;
    };
    // An empty string expects no head. Writing register 0x40 of slave 0x05 has a trace head but no
    // failure heads, writing 0x60 has the reverse, and slave 0x34 keeps its read-failure head even
    // with the setting off.
    const Case cases[] = {
        {0x05, 0x03, 0x60, "Main PIC Status (WRITE): (Base Address 0x05 - Register 0x60)",
         "Main PIC Status (WRITE): Write Query Failed (Base Address 0x05 - Register 0x60)",
         "Main PIC Status (WRITE): Read Response ASCII Failed (Base Address 0x05 - Register 0x60)",
         "Main PIC Status (WRITE): Zero byte Response (Base Address 0x05 - Register 0x60)"},
        {0x05, 0x06, 0x10, "Heater Set Points (WRITE): (Base Address 0x05 - Register 0x10)",
         "Heater Set Points (WRITE): :Write Query Failed (Base Address 0x05 - Register 0x10)",
         "Heater Set Points (WRITE): :Read Response ASCII Failed (Base Address 0x05 - Register 0x10)",
         "Heater Set Points (WRITE): :Zero byte Response (Base Address 0x05 - Register 0x10)"},
        {0x05, 0x03, 0x10, "Heater Set Points (Read): (Base Address 0x05 - Register 0x10)",
         "Heater Set Points (Read): :Write Query Failed (Base Address 0x05 - Register 0x10)",
         "Heater Set Points (Read): :Read Response ASCII Failed (Base Address 0x05 - Register 0x10)",
         "Heater Set Points (Read): :Zero byte Response (Base Address 0x05 - Register 0x10)"},
        {0x05, 0x03, 0x00, "Main PIC Status (READ): (Base Address 0x05 - Register 0x00)",
         "Main PIC Status (READ): Write Query Failed (Base Address 0x05 - Register 0x00)",
         "Main PIC Status (READ): Read Response ASCII Failed (Base Address 0x05 - Register 0x00)",
         "Main PIC Status (READ): Zero byte Response (Base Address 0x05 - Register 0x00)"},
        {0x05, 0x06, 0x60, "",
         "Heater Current Readings (WRITE) :Write Query Failed (Base Address 0x05 - Register 0x60)",
         "Heater Current Reading (WRITE) :Read Response ASCII Failed (Base Address 0x05 - Register 0x60)",
         "Heater Current Reading (WRITE) :Zero byte Response (Base Address 0x05 - Register 0x60)"},
        {0x05, 0x06, 0x61, "Heater Current Reading (WRITE): (Base Address 0x05 - Register 0x61)",
         "Heater Current Readings (WRITE): :Write Query Failed (Base Address 0x05 - Register 0x61)",
         "Heater Current Reading (WRITE): :Read Response ASCII Failed (Base Address 0x05 - Register 0x61)",
         "Heater Current Reading (WRITE): :Zero byte Response (Base Address 0x05 - Register 0x61)"},
        {0x05, 0x06, 0x40, "PWM Limiter for CHAMBER 1 (Base Address 0x05 - Register 0x40)", "", "", ""},
        {0x05, 0x03, 0x94, "Heater Status Masks (Read): (Base Address 0x05 - Register 0x94)",
         "Main PIC Status (Read) Write Query Failed (Base Address 0x05 - Register 0x94)",
         "Heater Status Masks (Read): :Read Response ASCII Failed (Base Address 0x05 - Register 0x94)",
         "Heater Status Masks (Read): :Zero byte Response (Base Address 0x05 - Register 0x94)"},
        {0x05, 0x06, 0x90, "Heater Status Masks (WRITE): (Base Address 0x05 - Register 0x90)",
         "Heater Status Masks (WRITE): :Write Query Failed (Base Address 0x05 - Register 0x90)",
         "Main PIC Status (WRITE) Read Response ASCII Failed (Base Address 0x05 - Register 0x90)",
         "Heater Status Masks (WRITE): :Zero byte Response (Base Address 0x05 - Register 0x90)"},
        {0x05, 0x03, 0x9E, "", "", "", ""},
        {0x20, 0x03, 0x10, "NDIR Detector", "NDIR :Write Query Failed", "NDIR :Read Response ASCII Failed",
         "NDIR :Zero byte Response"},
        {0x08, 0x06, 0x01, "Syringe Pump Valve Module(Address 0x08)",
         "Syringe Pump Valve Module : Write Query Failed",
         "Syringe Pump Valve Module ERROR: Read Response ASCII Failed",
         "Syringe Pump Valve Module ERROR: Zero byte Response"},
        // Conditional rows are skipped while their setting is off.
        {0x34, 0x03, 0x00, "", "", "ROTARY AS ERROR:Read Response ASCII Failed", ""},
        {0x25, 0x03, 0x10, "", "", "", ""},
        {0x07, 0x03, 0x00, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Image(c.slave, c.function, c.reg).ToUtf8());
        EXPECT_EQ(c.trace, Trace(c.slave, c.function, c.reg));
        EXPECT_EQ(c.write, Failure(BusFailure::WriteQuery, c.slave, c.function, c.reg));
        EXPECT_EQ(c.read, Failure(BusFailure::ReadResponse, c.slave, c.function, c.reg));
        EXPECT_EQ(c.silent, Failure(BusFailure::NoReply, c.slave, c.function, c.reg));
    }
}

// With both settings on, slaves 0x34 and 0x25 get heads that were empty in the table above.
TEST_F(TransactionLogTest, SettingsOpenTheConditionalRows) {
    Settings().EnableRotaryASCommandsLogging = true;
    Settings().DisableUsingHW = true;
    EXPECT_EQ("QX Rotary Sampler  (Address 0x34)", Trace(0x34, 0x03, 0x00));
    EXPECT_EQ("ROTARY AS :Write Query Failed", Failure(BusFailure::WriteQuery, 0x34, 0x03, 0x00));
    // The blank at the end belongs to the expectation: Failure removes one and the record has two
    // here.
    EXPECT_EQ("ROTARY AS ERROR:Zero byte Response ", Failure(BusFailure::NoReply, 0x34, 0x03, 0x00));
    EXPECT_EQ("TNb Detector  (Base Address 0x25 - Register 0x10)", Trace(0x25, 0x03, 0x10));
    EXPECT_EQ("TNb :Write Query Failed (Base Address 0x25 - Register 0x10)",
              Failure(BusFailure::WriteQuery, 0x25, 0x03, 0x10));
    EXPECT_EQ("TNb :Zero byte Response (Base Address 0x25 - Register 0x20)",
              Failure(BusFailure::NoReply, 0x25, 0x03, 0x20));
    // Register 0x30 stays without a head while 0x10 of the same slave has one, so the settings do
    // not open the slave's whole register range.
    EXPECT_EQ("", Trace(0x25, 0x03, 0x30));
}

} // namespace
} // namespace engine_test
