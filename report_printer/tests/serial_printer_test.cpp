/*
 * Runs the serial printer against a simulated one on COM2 and checks the bytes sent, the pacing,
 * the mirror file, the presence query and a line that is held or missing. The printer is a shared
 * instance that is made on demand and dropped by Release, so the tests set port, configuration and
 * timeouts before they first ask for it. Expected bytes are compared per transmission, which the
 * simulated printer ends at a NUL.
 */
#include "report_printer/serial_printer.h"

#include "platform/os/directory.h"
#include "printer_test_support.h"

#include <regex>
#include <string>

namespace {

using printer_test::LineTest;

// Gives each test a line on COM2 with short pacing. The instance, the port and the clock scale
// outlive a test, so they are set or reset here.
class SerialPrinterTest : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        m_printer = &AddLine(2);
        CSerialPrinter::SetPrinterPort(2);
        CTOCQ750IniConfig::GetInstance()->PrinterLinePacing = 1;
    }
    void TearDown() override {
        // The printer goes before the base class removes the line it is connected to.
        CSerialPrinter::Release();
        // Some tests change the scale, which would otherwise carry over into the next test's
        // waits.
        platform::Clock::SetScaleForTesting(1);
        LineTest::TearDown();
    }

    // Asks for the instance on each call, so a test that has called Release gets a new printer.
    CSerialPrinter& Printer() {
        CSerialPrinter* printer = CSerialPrinter::GetInstance();
        EXPECT_NE(printer, nullptr);
        return *printer;
    }

    sim::SimulatedPrinter* m_printer = nullptr;
};

// The number given to Print is the count of line ends: 1 adds "\r\n", 0 adds nothing. Mode
// commands end in "\r" alone, which leaves no mark on the paper. In the code page case the arrow
// has no byte of its own and goes out as "?".
TEST_F(SerialPrinterTest, EachCommandSendsItsBytes) {
    const struct {
        const char* name;
        std::function<int(CSerialPrinter&)> send;
        // A literal is split after \x1B when a hex digit follows, since "\x1BE" would be read as
        // one longer escape.
        std::string bytes; // before the NUL
        std::string paper;
    } cases[] = {
        {"bold markers", [](CSerialPrinter& p) { return p.Print(u"~Word^", 1); },
         "\x1B"
         "EWord\x1B"
         "F\r\n",
         "<b>Word</b>\n"},
        {"empty text", [](CSerialPrinter& p) { return p.Print(u"", 0); }, "", ""},
        {"blank line", [](CSerialPrinter& p) { return p.PrintOneBlankLine(); }, "\r\r\n", "\n"},
        {"reset", [](CSerialPrinter& p) { return p.ResetThePrinter(); }, "\x1B@\r", "<RESET>"},
        {"underline on", [](CSerialPrinter& p) { return p.SetUnderLineMode(true); }, "\x1B-1\r", "<u>"},
        {"underline off", [](CSerialPrinter& p) { return p.SetUnderLineMode(false); }, "\x1B-0\r", "</u>"},
        {"colour", [](CSerialPrinter& p) { return p.SetColorMode(COLOR_RED); }, "\x1Br1\r", "<COLOR 1>"},
        {"character set", [](CSerialPrinter& p) { return p.SetCharacterSet(static_cast<CHARACTERSET>(12)); },
         "\x1BR12\r", "<CHARSET 12>"},
        {"code page", [](CSerialPrinter& p) { return p.Print(u"\u00B5\u20AC\u017E\u2192", 0); },
         "\xB5\x80\x9E?", "\u00B5\u20AC\u017E?"},
        {"form feed", [](CSerialPrinter& p) { return p.Print(u"\f", 1); }, "\f\r\n", "<FF>\n"},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        // Without this the wait below would be satisfied by an earlier case's transmission.
        m_printer->Clear();
        EXPECT_EQ(c.send(Printer()), 0) << c.name;
        ASSERT_TRUE(WaitForTransmissions(*m_printer, 1)) << c.name;
        const auto sent = m_printer->Transmissions();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].bytes, c.bytes) << c.name;
        EXPECT_EQ(m_printer->Paper(), c.paper) << c.name;
        ++count;
    }
    EXPECT_EQ(count, std::size(cases));
}

// Text and line end must arrive as one transmission of 1002 bytes, neither cut nor split.
TEST_F(SerialPrinterTest, LongTextIsSentWhole) {
    const std::string text(1000, 'L');
    EXPECT_EQ(Printer().Print(CString(text), 1), 0);
    ASSERT_TRUE(WaitForTransmissions(*m_printer, 1));
    EXPECT_EQ(m_printer->Transmissions()[0].bytes, text + "\r\n");
}

TEST_F(SerialPrinterTest, LinesArePacedByTheLineDelay) {
    CTOCQ750IniConfig::GetInstance()->PrinterLinePacing = 0; // taken as 200 ms
    constexpr int kLines = 6;
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(Printer().Print(u"line", 1), 0);
    }
    ASSERT_TRUE(WaitForTransmissions(*m_printer, kLines));
    const auto sent = m_printer->Transmissions();
    // The printer stamps a line when it has read it, and a loaded machine may
    // read one line late: every gap shows the pacing, and the lines together
    // take the delay each, less one late read.
    for (size_t i = 1; i < sent.size(); ++i) {
        // The signed difference stays right when the tick counter wraps, and a tick out of order
        // fails as negative instead of passing as a huge gap.
        EXPECT_GE(static_cast<LONG>(sent[i].tick - sent[i - 1].tick), 100) << i;
    }
    // Six lines have five gaps, so the bound is 5 * 200 - 50 = 950 ms.
    EXPECT_GE(static_cast<LONG>(sent.back().tick - sent.front().tick), (kLines - 1) * 200 - 50);
}

// The mirror takes the text before translation: the bold markers stay as ~ and ^, and the micro
// sign is stored as UTF-8.
TEST_F(SerialPrinterTest, MirrorHoldsEveryPrintedLineAsGiven) {
    EXPECT_EQ(CSerialPrinter::InitializeDebugPrintDump(), 0);
    EXPECT_EQ(Printer().Print(u"~Bold^ \u00B5g", 1), 0);
    EXPECT_EQ(Printer().Print(u"no end", 0), 0);
    EXPECT_EQ(Printer().PrintOneBlankLine(), 0); // not mirrored
    // The start block's numbers change from run to run, so the pattern fixes only their digit
    // counts.
    const std::string rule(48, '=');
    const std::regex expected(rule + "\nDEVICE STARTED AT : \\[\\d{5,8}\\] \\d\\d:\\d\\d\n" + rule +
                              "\n~Bold\\^ \xC2\xB5g\r\nno end");
    EXPECT_TRUE(std::regex_match(Mirror(), expected)) << Mirror();
}

// A result of 1 means that the mirror is off and nothing was tried. The negative results also
// switch UsePrintDataLog off, while 0 leaves it on and starts the file anew.
TEST_F(SerialPrinterTest, MirrorStartFollowsTheFileItFinds) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        int result;
        bool mirrorAfter;
    } cases[] = {
        {"mirror off", [] { CTOCQ750IniConfig::GetInstance()->UsePrintDataLog = false; }, 1, false},
        {"a folder", [this] { MakeFolder("NAND_FLASH/QXCTOC/PrintData.prn"); }, -2, false},
        {"read-only",
         [this] {
             WriteHost("NAND_FLASH/QXCTOC/PrintData.prn", "old");
             platform::SetFileAttributes(CSerialPrinter::kMirrorPath, platform::FILE_ATTRIBUTE_READONLY);
         },
         -3, false},
        {"a file", [this] { WriteHost("NAND_FLASH/QXCTOC/PrintData.prn", "old"); }, 0, true},
    };
    for (const auto& c : cases) {
        // A fresh configuration is needed because an earlier case leaves the mirror switched off.
        CTOCQ750IniConfig::Destroy();
        std::filesystem::remove_all(Host("NAND_FLASH/QXCTOC/PrintData.prn"));
        platform::SetFileAttributes(CSerialPrinter::kMirrorPath, 0);
        c.prepare();
        EXPECT_EQ(CSerialPrinter::InitializeDebugPrintDump(), c.result) << c.name;
        EXPECT_EQ(CTOCQ750IniConfig::GetInstance()->UsePrintDataLog, c.mirrorAfter) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(Mirror().find("old"), std::string::npos) << c.name;
        }
        // The read-only mark must not reach the next case, which uses the same path.
        platform::SetFileAttributes(CSerialPrinter::kMirrorPath, 0);
        std::filesystem::remove_all(Host("NAND_FLASH/QXCTOC/PrintData.prn"));
    }
    // A printer made with the mirror off writes no mirror line.
    CTOCQ750IniConfig::GetInstance()->UsePrintDataLog = false;
    EXPECT_EQ(Printer().Print(u"unmirrored", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Host("NAND_FLASH/QXCTOC/PrintData.prn")));
}

// Presence takes a reply with the right start and its closing NUL. A 1000-character reply still
// counts, but one of 10000 does not.
TEST_F(SerialPrinterTest, PresenceNeedsAProperReply) {
    platform::Clock::SetScaleForTesting(20);
    const struct {
        const char* name;
        sim::PrinterReply reply;
        size_t overLong;
        bool present;
    } cases[] = {
        {"printer", sim::PrinterReply::Normal, 0, true},
        {"silent", sim::PrinterReply::Silent, 0, false},
        {"noise", sim::PrinterReply::Noise, 0, false},
        {"echo", sim::PrinterReply::Echo, 0, false},
        {"longer than the buffer", sim::PrinterReply::OverLong, 1000, true},
        {"endless", sim::PrinterReply::OverLong, 10000, false},
        {"without its NUL", sim::PrinterReply::Unterminated, 0, false},
    };
    for (const auto& c : cases) {
        m_printer->SetReply(c.reply);
        m_printer->SetOverLongLength(c.overLong);
        // Unsigned subtraction gives the right elapsed time even if the tick counter wraps in
        // between.
        const DWORD start = platform::Clock::GetTickCount();
        EXPECT_EQ(Printer().IsConnected(), c.present) << c.name;
        if (!c.present) {
            EXPECT_GE(platform::Clock::GetTickCount() - start, 3000u)
                << c.name; // three attempts a second apart
        }
        // The line is clean again: a printer answers the next query.
        m_printer->SetReply(sim::PrinterReply::Normal);
        // The pause lets the tail of an odd reply arrive, so that it is not taken for the answer
        // to the next query.
        platform::Clock::Sleep(1500);
        EXPECT_TRUE(Printer().IsConnected()) << c.name;
        CSerialPrinter::Release();
    }
    // Nothing was cleared in the loop, so the first entry is the first case's query.
    const auto sent = m_printer->Transmissions();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].bytes, "\x1DI1\r");
}

// In echo mode each printed line comes back. Echoes left unread would be taken for the answer to
// the presence query at the end.
TEST_F(SerialPrinterTest, RepliesToPrintedLinesAreDrained) {
    platform::Clock::SetScaleForTesting(20);
    m_printer->SetReply(sim::PrinterReply::Echo);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Printer().Print(u"echoed", 1), 0);
    }
    ASSERT_TRUE(WaitForTransmissions(*m_printer, 3));
    m_printer->SetReply(sim::PrinterReply::Normal);
    platform::Clock::Sleep(2500);
    EXPECT_TRUE(Printer().IsConnected());
}

TEST_F(SerialPrinterTest, LineHeldByThePrinterIsLost) {
    CTOCQ750IniConfig::GetInstance()->PrinterFlowControl = 4;
    // The short timeout surrounds only the call that makes the printer; printers made later get
    // 10000 again.
    CSerialPrinter::SetWriteTimeout(200);
    CSerialPrinter& printer = Printer();
    CSerialPrinter::SetWriteTimeout(10000);
    Peer(2).Hold();
    platform::Clock::Sleep(20);
    // The text is this large so that buffers along the line cannot swallow it and let the write
    // succeed.
    EXPECT_EQ(printer.Print(CString(std::string(64 * 1024, 'x')), 1), -1);
    Peer(2).Resume();
    // The same printer object works again after the failure, without Release.
    EXPECT_EQ(printer.Print(u"after", 1), 0);
}

// Port 9 has no line, so no instance is made. The failure is not remembered: with port 2 set, the
// next call succeeds.
TEST_F(SerialPrinterTest, NoPortNoPrinter) {
    CSerialPrinter::SetPrinterPort(9);
    EXPECT_EQ(CSerialPrinter::GetInstance(), nullptr);
    CSerialPrinter::SetPrinterPort(2);
    EXPECT_NE(CSerialPrinter::GetInstance(), nullptr);
}

} // namespace
