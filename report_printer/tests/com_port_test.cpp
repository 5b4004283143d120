/*
 * Checks CComPort against simulated lines: opening and exclusive use, port numbers, line settings,
 * long and blocked writes, and non-blocking reads. A test adds the line it needs, opens a port on
 * it, and then looks either at the settings read back or at the transmissions the simulated
 * printer recorded. Recording runs alongside the test, so the tests poll with a limit before they
 * check.
 */
#include "report_printer/com_port.h"

#include "platform/os/win_error.h"
#include "printer_test_support.h"

#include <string>

namespace {

using printer_test::LineTest;

class ComPortTest : public LineTest {};

bool SendText(const CComPort& port, const std::string& text) {
    return port.Send(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
}

TEST_F(ComPortTest, SecondOpenKeepsThePortAndASecondObjectIsRefused) {
    sim::SimulatedPrinter& printer = AddLine(2);
    CComPort port;
    ASSERT_TRUE(port.OpenConnection());
    EXPECT_FALSE(port.OpenConnection());
    EXPECT_TRUE(port.IsOpen());

    CComPort other;
    EXPECT_FALSE(other.OpenConnection());
    EXPECT_FALSE(other.IsOpen());

    // The explicit length keeps the NUL in the string. The NUL ends the transmission and is not
    // part of the recorded bytes.
    ASSERT_TRUE(SendText(port, std::string("one\0", 4)));
    // Polls for up to 200 x 5 ms, about one second, and leaves early once something has arrived.
    for (int i = 0; i < 200 && printer.Transmissions().empty(); ++i) {
        platform::Clock::Sleep(5);
    }
    ASSERT_EQ(printer.Transmissions().size(), 1u);
    EXPECT_EQ(printer.Transmissions()[0].bytes, "one");

    port.CloseConnection();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(other.OpenConnection()); // free again once closed
}

TEST_F(ComPortTest, PortTwelveOpensComTwelve) {
    AddLine(2);
    sim::SimulatedPrinter& twelve = AddLine(12);
    CComPort port;
    port.SetPortNumber(12);
    ASSERT_TRUE(port.OpenConnection());
    ASSERT_TRUE(SendText(port, std::string("x\0", 2)));
    for (int i = 0; i < 200 && twelve.Transmissions().empty(); ++i) {
        platform::Clock::Sleep(5);
    }
    ASSERT_EQ(twelve.Transmissions().size(), 1u);
}

TEST_F(ComPortTest, UnmappedPortDoesNotOpen) {
    // No line was added for port 7, so the open has nothing to reach.
    CComPort port;
    port.SetPortNumber(7);
    EXPECT_FALSE(port.OpenConnection());
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(ComPortTest, LineSettingsFollowFlowControlBits) {
    AddLine(2);
    // Flow 4 switches on XON/XOFF alone, while 7 (4 + 2 + 1) adds the DSR/DTR and CTS/RTS
    // handshakes. Bits 1 and 2 are not tested apart, so these rows do not show which handshake
    // belongs to which.
    const struct {
        BYTE flow;
        DWORD dsr, dtr, cts, rts, xon;
    } cases[] = {
        {0, 0, platform::DTR_CONTROL_DISABLE, 0, platform::RTS_CONTROL_DISABLE, 0},
        {4, 0, platform::DTR_CONTROL_DISABLE, 0, platform::RTS_CONTROL_DISABLE, 1},
        {7, 1, platform::DTR_CONTROL_HANDSHAKE, 1, platform::RTS_CONTROL_HANDSHAKE, 1},
    };
    for (const auto& c : cases) {
        // A new port for each row: it must be gone before the next pass, because a line that is
        // still open refuses a second object.
        CComPort port;
        port.SetFlowControl(c.flow);
        port.SetBaudRate(9600);
        ASSERT_TRUE(port.OpenConnection()) << int(c.flow);
        platform::DCB dcb;
        ASSERT_TRUE(port.GetLineSettings(dcb));
        EXPECT_EQ(dcb.fOutxDsrFlow, c.dsr) << int(c.flow);
        EXPECT_EQ(dcb.fDtrControl, c.dtr) << int(c.flow);
        EXPECT_EQ(dcb.fOutxCtsFlow, c.cts) << int(c.flow);
        EXPECT_EQ(dcb.fRtsControl, c.rts) << int(c.flow);
        EXPECT_EQ(dcb.fOutX, c.xon) << int(c.flow);
        EXPECT_EQ(dcb.fInX, c.xon) << int(c.flow);
        EXPECT_EQ(dcb.BaudRate, 9600u);
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.fBinary, 1u);
        EXPECT_EQ(dcb.fNull, 0u);
        EXPECT_EQ(dcb.XonChar, 0x11);
        EXPECT_EQ(dcb.XoffChar, 0x13);
        EXPECT_EQ(dcb.XonLim, 100);
        EXPECT_EQ(dcb.XoffLim, 100);
    }
}

TEST_F(ComPortTest, ParityIsSentButNeverChecked) {
    AddLine(2);
    for (BYTE parity = 0; parity <= 4; ++parity) {
        CComPort port;
        port.SetParity(parity);
        // Stop bits vary along with parity, 2 for parity 2 and 0 otherwise, so both fields are
        // seen to follow their setters.
        port.SetStopBits(parity == 2 ? 2 : 0);
        ASSERT_TRUE(port.OpenConnection()) << int(parity);
        platform::DCB dcb;
        ASSERT_TRUE(port.GetLineSettings(dcb));
        EXPECT_EQ(dcb.Parity, parity);
        EXPECT_EQ(dcb.fParity, 0u) << int(parity);
        EXPECT_EQ(dcb.StopBits, parity == 2 ? 2 : 0);
    }
}

TEST_F(ComPortTest, LargeSendArrivesWholeThroughASlowReader) {
    sim::SimulatedPrinter& printer = AddLine(2);
    Peer(2).SetSlowReading(512, 2);
    std::string data(64 * 1024, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        // The letters repeat every 26 bytes and 512 is not a multiple of 26, so swapped blocks of
        // that size would show up in the comparison as well as missing ones.
        data[i] = static_cast<char>('A' + i % 26);
    }
    CComPort port;
    ASSERT_TRUE(port.OpenConnection());
    ASSERT_TRUE(SendText(port, data + std::string(1, '\0')));
    for (int i = 0; i < 2000 && printer.Transmissions().empty(); ++i) {
        platform::Clock::Sleep(5);
    }
    ASSERT_EQ(printer.Transmissions().size(), 1u);
    EXPECT_EQ(printer.Transmissions()[0].bytes, data);
}

TEST_F(ComPortTest, WriteHeldByXoffFailsWithinTheBoundAndThePortStaysUsable) {
    sim::SimulatedPrinter& printer = AddLine(2);
    CComPort port;
    // Flow 4 makes the port obey XOFF; without it the held line would not stop the write. The 300
    // ms timeout then has to end the 64 KB send.
    port.SetFlowControl(4);
    port.SetWriteTimeout(300);
    ASSERT_TRUE(port.OpenConnection());
    Peer(2).Hold();
    platform::Clock::Sleep(20);
    EXPECT_FALSE(SendText(port, std::string(64 * 1024, 'h')));
    Peer(2).Resume();
    EXPECT_TRUE(port.IsOpen());
    // The leading NUL ends whatever part of the "h" run got through, so that "after" is recorded
    // as a transmission of its own.
    ASSERT_TRUE(SendText(port, std::string("\0after\0", 7)));
    // Waits for "after" to be the last entry rather than for the first one, as the remains of the
    // failed write may be recorded before it.
    for (int i = 0;
         i < 400 && (printer.Transmissions().empty() || printer.Transmissions().back().bytes != "after");
         ++i) {
        platform::Clock::Sleep(5);
    }
    ASSERT_FALSE(printer.Transmissions().empty());
    EXPECT_EQ(printer.Transmissions().back().bytes, "after");
}

TEST_F(ComPortTest, ReceiveReturnsAtOnceAndClosedPortRefuses) {
    AddLine(2);
    CComPort port;
    BYTE buffer[8];
    // 77 is a marker: finding it unchanged proves that a refused read does not write the count.
    DWORD count = 77;
    EXPECT_FALSE(port.Receive(buffer, sizeof(buffer), count));
    EXPECT_EQ(count, 77u); // untouched on a closed port
    EXPECT_FALSE(SendText(port, "x"));
    EXPECT_FALSE(port.SetReadTimeout(100));

    ASSERT_TRUE(port.OpenConnection());
    // An empty line is a success with count 0, not an error. The reply reader in CSerialPrinter
    // depends on this to tell silence from a failed port.
    EXPECT_TRUE(port.Receive(buffer, sizeof(buffer), count)) << platform::GetLastError();
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port.Receive(nullptr, sizeof(buffer), count));
    EXPECT_FALSE(port.Receive(buffer, 0, count));
    EXPECT_FALSE(port.Send(nullptr, 3));
    EXPECT_FALSE(SendText(port, ""));
    EXPECT_TRUE(port.SetReadTimeout(100));
    EXPECT_TRUE(port.IsOpen());
}

} // namespace
