/*
 * Feeds raw bytes to the simulated printer and checks the paper it renders, the transmissions it
 * splits off at each NUL and the replies it gives. Each case uses a new printer, so no state
 * carries over.
 */
#include "sim/instrument/printer/simulated_printer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The simulated printer is the test peer of the transport, so its decoding
// is checked on its own: bytes in any split, marks on the paper.
TEST(SimulatedPrinter, RendersCommandsAsMarks) {
    const struct {
        // The s suffix keeps the NULs inside the literals. An unknown escape shows both bytes as
        // hex, and \x81, which has no character, becomes U+FFFD.
        std::string bytes;
        std::string paper;
    } cases[] = {
        {"\x1B"
         "Ebold\x1B"
         "F\r\n\0"s,
         "<b>bold</b>\n"},
        {"\x1B-1\r\0under\x1B-0\r\0"s, "<u>under</u>"},
        {"\x1Br2\r\0\x1BR13\r\0\x1B@\r\0"s, "<COLOR 2><CHARSET 13><RESET>"},
        {"\f\r\n\0\r\r\n\0"s, "<FF>\n\n"},
        {"tab\there\x01\x1Bq\0"s, "tab\there<01><1B><71>"},
        {"\xB5g \x80 \x9E \x81\0"s, "\xC2\xB5g \xE2\x82\xAC \xC5\xBE \xEF\xBF\xBD"},
        {"\x1DI1\r\0"s, ""},
    };
    for (const auto& c : cases) {
        sim::SimulatedPrinter printer;
        // One byte at a time: the split never matters.
        for (const char byte : c.bytes) {
            printer.Feed(std::string(1, byte));
        }
        EXPECT_EQ(printer.Paper(), c.paper) << c.bytes;
        EXPECT_EQ(printer.PendingBytes(), 0u);
    }
}

// The first feed ends two bytes into the query, so one transmission is complete and two bytes
// wait. Only echo answers at that point; the other replies need the whole query.
TEST(SimulatedPrinter, KeepsEachTransmissionAndAnswersTheQueryAsScripted) {
    const std::string query = "\x1DI1\r\0"s;
    const struct {
        sim::PrinterReply reply;
        std::string answer;
    } cases[] = {
        {sim::PrinterReply::Normal, "/0S\0"s},
        {sim::PrinterReply::Silent, ""},
        {sim::PrinterReply::Noise, "\xA5"},
        {sim::PrinterReply::OverLong, "/0" + std::string(5, 'x') + "\0"s},
        {sim::PrinterReply::Unterminated, "/0S"},
        {sim::PrinterReply::Echo, query},
    };
    for (const auto& c : cases) {
        sim::SimulatedPrinter printer;
        printer.SetReply(c.reply);
        // The status byte is the third character of the normal reply, "/0S".
        printer.SetStatusByte('S');
        printer.SetOverLongLength(5);
        EXPECT_EQ(printer.Feed("line\r\n\0"s + query.substr(0, 2)),
                  c.reply == sim::PrinterReply::Echo ? "line\r\n\0"s : "");
        EXPECT_EQ(printer.PendingBytes(), 2u);
        EXPECT_EQ(printer.Feed(query.substr(2)), c.answer);
        const auto sent = printer.Transmissions();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].bytes, "line\r\n");
        // Four of the query's five bytes are kept, as the NUL is dropped.
        EXPECT_EQ(sent[1].bytes, query.substr(0, 4));
        EXPECT_LE(static_cast<LONG>(sent[0].tick - sent[1].tick), 0);
    }
}

} // namespace
