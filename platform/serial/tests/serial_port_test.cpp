/*
 * Exercises SerialPort against a real pseudo-terminal: opening and exclusivity, settings, queue
 * counts and purging, modem functions, and failures with their last-error codes. The test writes
 * as the peer through the master descriptor and looks at the result through the port, or the other
 * way round. Tests that count queued bytes use reads that return at once, while those that wait
 * for data use the fixture's ten-second limits.
 */
#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <termios.h>
#include <unistd.h>

#include "platform/os/win_error.h"
#include "serial_fixture.h"

namespace platform {
namespace {

class SerialPortTest : public testing::SerialFixture {
protected:
    // Opens "COM1:" with reads that return at once, and waits until the peer's
    // "0123456789" is queued on it.
    void OpenWithTenBytesQueued(SerialPort& port) const {
        ASSERT_TRUE(port.Open("COM1:"));
        // An interval of MAXDWORD with both read totals 0 makes a read return with whatever has
        // arrived, even nothing. The write totals of 0 set no limit on writes.
        COMMTIMEOUTS atOnce{MAXDWORD, 0, 0, 0, 0};
        ASSERT_TRUE(port.SetCommTimeouts(atOnce));
        MasterWrite("0123456789");
        // The peer's write may return before the bytes show in the device's queue, so the count is
        // polled. Without this wait, a read that returns at once could find fewer than ten bytes.
        EXPECT_EQ(WaitForInput(port, 10), 10u);
    }
};

TEST_F(SerialPortTest, OpenFailsForNamesWithoutATerminalBehind) {
    WriteHost("plain.txt", "not a device");
    // COM4 is mapped to a path that does not exist, while COM9 in the table has no mapping at all.
    // Both must give the same error.
    ASSERT_EQ(SetSerialPortMapping("COM4:", Host("missing").string()), ERROR_SUCCESS);
    ASSERT_EQ(SetSerialPortMapping("COM5:", Host("plain.txt").string()), ERROR_SUCCESS);
    const struct {
        const char* name;
        DWORD access;
        DWORD error;
    } cases[] = {
        {"COM9:", GENERIC_READ | GENERIC_WRITE, ERROR_FILE_NOT_FOUND},
        {"", GENERIC_READ | GENERIC_WRITE, ERROR_FILE_NOT_FOUND},
        {"COM4:", GENERIC_READ | GENERIC_WRITE, ERROR_FILE_NOT_FOUND},
        {"COM5:", GENERIC_READ | GENERIC_WRITE, ERROR_NOT_SUPPORTED},
        {"COM1:", 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SerialPort port;
        // Cleared for each case, so that a code left by the case before cannot pass for this
        // one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(port.Open(c.name, c.access)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_FALSE(port.IsOpen()) << c.name;
    }
}

TEST_F(SerialPortTest, PortIsExclusiveWhateverTheNameOrShareMode) {
    // A second name for the same device: the refusal of "COM2:" below shows that exclusivity goes
    // by the device and not by the port name.
    ASSERT_EQ(SetSerialPortMapping("COM2:", m_pty.SlavePath()), ERROR_SUCCESS);
    SerialPort first;
    ASSERT_TRUE(first.Open("COM1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
    for (const char* name : {"COM1:", "\\\\.\\COM1", "COM2:"}) {
        // A new object is needed for each try, because Open on an object already open would first
        // close its own port.
        SerialPort second;
        EXPECT_FALSE(second.Open(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE))
            << name;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
    }
    ASSERT_TRUE(first.Close());
    SerialPort again;
    EXPECT_TRUE(again.Open("\\\\.\\COM1"));
}

TEST_F(SerialPortTest, SettingsReachTheLineAndReadBack) {
    // A pseudo-terminal keeps rate, stop bits and flow control but always runs
    // 8 bits without parity: the framing itself is checked in serial_line_test.
    const struct {
        DWORD baud;
        BYTE parity, stopBits;
        bool cts, xon;
        speed_t speed;
        tcflag_t cflag, iflag;
    } cases[] = {
        {9600, NOPARITY, ONESTOPBIT, false, false, B9600, 0, 0},
        {38400, EVENPARITY, TWOSTOPBITS, false, true, B38400, CSTOPB, IXON | IXOFF},
        {19200, MARKPARITY, ONE5STOPBITS, true, false, B19200, CSTOPB | CRTSCTS, 0},
        {115200, SPACEPARITY, ONESTOPBIT, true, true, B115200, CRTSCTS, IXON | IXOFF},
    };
    SerialPort port;
    ASSERT_TRUE(port.Open("COM1:"));
    for (const auto& c : cases) {
        // Each case edits the block in force, so values from the case before carry over. That is
        // why both flow controls are written every time, off as well as on.
        DCB dcb;
        ASSERT_TRUE(port.GetCommState(dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = 7;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        dcb.fOutxCtsFlow = c.cts ? 1 : 0;
        dcb.fRtsControl = c.cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
        dcb.fOutX = dcb.fInX = c.xon ? 1 : 0;
        // These limits, the DSR sensitivity and the EOF character do not act on the line, so they
        // can read back only if the port keeps the block itself.
        dcb.XonLim = dcb.XoffLim = 100;
        dcb.fDsrSensitivity = 1; // kept though it has no effect here
        dcb.EofChar = 0x1A;
        ASSERT_TRUE(port.SetCommState(dcb)) << c.baud;

        DCB back;
        ASSERT_TRUE(port.GetCommState(back));
        // Compares all 28 bytes. ByteSize 7 and the parity codes must come back although the
        // pseudo-terminal does not hold them, and at 19200 baud the stop-bit code must still be 1,
        // which CSTOPB alone could not tell from 2.
        EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0) << c.baud;

        // What the host driver holds, read through a descriptor of our own.
        const int device = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(device, 0);
        termios line{};
        ASSERT_EQ(::tcgetattr(device, &line), 0);
        ::close(device);
        EXPECT_EQ(::cfgetospeed(&line), c.speed) << c.baud;
        // The size and parity flags stay out of the mask, as a pseudo-terminal does not follow the
        // block there.
        EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), c.cflag) << c.baud;
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), c.iflag) << c.baud;
        EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << c.baud;
        EXPECT_EQ(line.c_oflag & OPOST, 0u) << c.baud;
    }
}

TEST_F(SerialPortTest, InvalidBlocksAreRefusedAndChangeNothing) {
    SerialPort port;
    ASSERT_TRUE(port.Open("COM1:"));
    DCB good;
    ASSERT_TRUE(port.GetCommState(good));
    const struct {
        const char* what;
        // Makes one setting of a valid block unacceptable, so that the error can be put down to
        // that setting.
        std::function<void(DCB&)> spoil;
        DWORD error;
    } cases[] = {
        {"baud rate the host has not", [](DCB& d) { d.BaudRate = 14400; }, ERROR_INVALID_PARAMETER},
        {"nine data bits", [](DCB& d) { d.ByteSize = 9; }, ERROR_INVALID_PARAMETER},
        {"four data bits", [](DCB& d) { d.ByteSize = 4; }, ERROR_INVALID_PARAMETER},
        {"parity code 5", [](DCB& d) { d.Parity = 5; }, ERROR_INVALID_PARAMETER},
        {"stop-bit code 3", [](DCB& d) { d.StopBits = 3; }, ERROR_INVALID_PARAMETER},
        {"DTR control 3", [](DCB& d) { d.fDtrControl = 3; }, ERROR_INVALID_PARAMETER},
        {"XON equal to XOFF",
         [](DCB& d) {
             // Output flow control is turned on so that the two characters are in use. With 0x11
             // for both, a received byte could not tell stop from go.
             d.fOutX = 1;
             d.XonChar = d.XoffChar = 0x11;
         },
         ERROR_INVALID_PARAMETER},
        {"RTS toggle", [](DCB& d) { d.fRtsControl = RTS_CONTROL_TOGGLE; }, ERROR_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        // Starts again from the valid block, so that faults do not add up from case to case.
        DCB bad = good;
        c.spoil(bad);
        EXPECT_FALSE(port.SetCommState(bad)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        DCB now;
        ASSERT_TRUE(port.GetCommState(now));
        // The block in force must still equal the one read before the first case, byte for byte,
        // after each refusal.
        EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0) << c.what;
    }
}

TEST_F(SerialPortTest, PurgeEmptiesTheInputQueueItCounts) {
    SerialPort port;
    OpenWithTenBytesQueued(port);

    // A nonzero start value shows that the call itself stores the 0 checked below.
    DWORD errors = 0xFFFF;
    COMSTAT stat;
    ASSERT_TRUE(port.ClearCommError(&errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 10u);
    EXPECT_EQ(stat.cbOutQue, 0u);

    ASSERT_TRUE(port.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR));
    ASSERT_TRUE(port.ClearCommError(nullptr, &stat));
    EXPECT_EQ(stat.cbInQue, 0u);
    char buffer[16];
    // The 99 must be overwritten with 0: a read that finds nothing still succeeds and reports its
    // count.
    DWORD read = 99;
    ASSERT_TRUE(port.ReadFile(buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);

    // The four purge flags take up the bits 0x1 to 0x8, so 0x10 is the first value outside them.
    EXPECT_FALSE(port.PurgeComm(0x10));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SerialPortTest, SmallReadsTakeABurstInOrderAndTheRestStaysQueuedUntilPurged) {
    SerialPort port;
    OpenWithTenBytesQueued(port);

    char buffer[16] = {};
    DWORD read = 0;
    // The port may take the whole burst from the host driver here and keep the rest in its
    // read-ahead buffer. The queue count has to include those bytes: 10 - 1 = 9 now, and 9 - 3 = 6
    // after the next read.
    ASSERT_TRUE(port.ReadFile(buffer, 1, &read));
    EXPECT_EQ(std::string(buffer, read), "0");
    COMSTAT stat;
    ASSERT_TRUE(port.ClearCommError(nullptr, &stat));
    EXPECT_EQ(stat.cbInQue, 9u);
    ASSERT_TRUE(port.ReadFile(buffer, 3, &read));
    EXPECT_EQ(std::string(buffer, read), "123");
    ASSERT_TRUE(port.ClearCommError(nullptr, &stat));
    EXPECT_EQ(stat.cbInQue, 6u);

    // Has to empty the read-ahead buffer as well as the driver's queue. Otherwise the left-over
    // "456789" would come out ahead of the "xy" sent next.
    ASSERT_TRUE(port.PurgeComm(PURGE_RXCLEAR));
    ASSERT_TRUE(port.ClearCommError(nullptr, &stat));
    EXPECT_EQ(stat.cbInQue, 0u);
    MasterWrite("xy");
    // Both bytes must be queued before the read, which does not wait and could otherwise return
    // "x" alone.
    EXPECT_EQ(WaitForInput(port, 2), 2u);
    ASSERT_TRUE(port.ReadFile(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "xy");
}

TEST_F(SerialPortTest, ModemLinesAreQuietNoOpsOnAPseudoTerminal) {
    SerialPort port;
    OpenBounded(port);
    DWORD status = 0;
    ASSERT_TRUE(port.GetCommModemStatus(&status));
    EXPECT_EQ(status, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON);
    // The order matters: CLRBREAK follows SETBREAK and SETXON follows SETXOFF, so that output is
    // not left held when the write below runs.
    for (DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK, SETXOFF, SETXON}) {
        EXPECT_TRUE(port.EscapeCommFunction(function)) << function;
    }
    // 7 lies in the gap between CLRDTR (6) and SETBREAK (8).
    EXPECT_FALSE(port.EscapeCommFunction(7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A DSR/DTR handshake does not hold writes back where there is no DSR line.
    DCB dcb;
    ASSERT_TRUE(port.GetCommState(dcb));
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    ASSERT_TRUE(port.SetCommState(dcb));
    DWORD written = 0;
    ASSERT_TRUE(port.WriteFile("abc", 3, &written));
    // A write held back until its time-out would still return true, with a smaller count, so this
    // check is the one that would show it.
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(MasterRead(3), "abc");
    // The peer has already read all three bytes, so no output should be left to wait for.
    EXPECT_TRUE(port.FlushFileBuffers());
}

TEST_F(SerialPortTest, PeerGoneFailsReadsAndWrites) {
    SerialPort port;
    OpenBounded(port);
    m_pty = PtyPair(); // the old pair's peer side closes
    char buffer[4];
    DWORD count = 0;
    // A time-out would return true with a count of 0. The false result therefore tells the hang-up
    // from a line that is merely silent.
    EXPECT_FALSE(port.ReadFile(buffer, sizeof buffer, &count));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_FALSE(port.WriteFile("x", 1, &count));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
}

TEST_F(SerialPortTest, ReadOnlyPortRefusesWrites) {
    SerialPort port;
    ASSERT_TRUE(port.Open("COM1:", GENERIC_READ));
    // Starts at 7 to show that a refused write still sets the count to 0.
    DWORD written = 7;
    EXPECT_FALSE(port.WriteFile("x", 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(written, 0u);
}

TEST_F(SerialPortTest, ClosedPortRefusesEveryCall) {
    // Never opened, so the calls below meet the state of a new object, and Close has nothing to
    // close.
    SerialPort port;
    DCB dcb;
    COMMTIMEOUTS timeouts;
    COMSTAT stat;
    DWORD value = 0;
    char buffer[1];
    const std::function<bool()> calls[] = {
        [&] { return port.Close(); },
        [&] { return port.GetCommState(dcb); },
        [&] { return port.SetCommState(dcb); },
        [&] { return port.GetCommTimeouts(timeouts); },
        [&] { return port.SetCommTimeouts(timeouts); },
        [&] { return port.SetupComm(2048, 0); },
        [&] { return port.PurgeComm(PURGE_RXCLEAR); },
        [&] { return port.ClearCommError(&value, &stat); },
        [&] { return port.ReadFile(buffer, 1, &value); },
        [&] { return port.WriteFile("x", 1, &value); },
        [&] { return port.EscapeCommFunction(SETDTR); },
        [&] { return port.GetCommModemStatus(&value); },
        [&] { return port.FlushFileBuffers(); },
    };
    // The calls carry no names, so a failure is reported by position: 0 is Close, 1 is
    // GetCommState.
    int index = 0;
    for (const auto& call : calls) {
        // Without the reset, the ERROR_INVALID_HANDLE of one call would hide a later call that
        // fails without setting an error.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(call()) << index;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << index;
        ++index;
    }
}

} // namespace
} // namespace platform
