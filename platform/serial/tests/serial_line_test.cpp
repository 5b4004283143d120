/*
 * Checks the conversion between a DCB and a termios in memory, with no device open, so that
 * framings a pseudo-terminal cannot hold are covered too. Each block is validated, applied over a
 * termios that holds contrary settings, compared flag by flag and then converted back.
 */
#include "platform/serial/serial_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SerialLine, BlocksBecomeRawLinesAndReadBack) {
    // Flow bits as the port owners use them: 1 DSR/DTR, 2 CTS/RTS, 4 XON/XOFF.
    const struct {
        DWORD baud;
        BYTE byteSize, parity, stopBits, flow;
        speed_t speed;
        tcflag_t cflag, iflag;
        BYTE stopBitsBack; // one and a half is sent, and found again, as two
    } cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT, 0, B9600, CS8, 0, ONESTOPBIT},
        {38400, 7, EVENPARITY, TWOSTOPBITS, 4, B38400, CS7 | PARENB | CSTOPB, IXON | IXOFF, TWOSTOPBITS},
        {19200, 8, ODDPARITY, ONE5STOPBITS, 2, B19200, CS8 | PARENB | PARODD | CSTOPB | CRTSCTS, 0,
         TWOSTOPBITS},
        {115200, 6, MARKPARITY, ONESTOPBIT, 7, B115200, CS6 | PARENB | PARODD | CMSPAR | CRTSCTS,
         IXON | IXOFF, ONESTOPBIT},
        {1200, 5, SPACEPARITY, TWOSTOPBITS, 1, B1200, CS5 | PARENB | CMSPAR | CSTOPB, 0, TWOSTOPBITS},
    };
    for (const auto& c : cases) {
        DCB dcb;
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        // Flow 7 is 1 + 2 + 4 and turns on all three handshakes. Only two show in the expected
        // flags, CRTSCTS and IXON | IXOFF: the 1200 baud case, with flow 1, expects neither, since
        // DSR has no termios flag here.
        dcb.fOutxDsrFlow = (c.flow & 1) ? 1 : 0;
        dcb.fOutxCtsFlow = (c.flow & 2) ? 1 : 0;
        dcb.fRtsControl = (c.flow & 2) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
        dcb.fOutX = dcb.fInX = (c.flow & 4) ? 1 : 0;
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
        ASSERT_EQ(ValidateBlock(dcb), ERROR_SUCCESS) << c.baud;

        // Start from a cooked line, so that every translation must go.
        termios line{};
        line.c_iflag = ICRNL | IXON | IXANY | ISTRIP;
        line.c_oflag = OPOST | ONLCR;
        line.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
        // Seven bits with parity must be cleared, not just added to: the 9600 baud case expects
        // plain CS8 with PARENB gone.
        line.c_cflag = CS7 | PARENB;
        ApplyBlockToTermios(dcb, line);
        EXPECT_EQ(::cfgetospeed(&line), c.speed) << c.baud;
        EXPECT_EQ(::cfgetispeed(&line), c.speed) << c.baud;
        // The mask limits the comparison to framing and RTS/CTS, because c_cflag also holds CLOCAL
        // and CREAD, checked next, and on Linux the rate bits.
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflag) << c.baud;
        EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD}) << c.baud;
        // INPCK is in the mask but in no expected value: no case sets fParity, so even the blocks
        // with parity must leave the input check off.
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), c.iflag)
            << c.baud;
        EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << c.baud;
        EXPECT_EQ(line.c_oflag & OPOST, 0u) << c.baud;
        EXPECT_EQ(line.c_cc[VSTART], 0x11) << c.baud;
        EXPECT_EQ(line.c_cc[VSTOP], 0x13) << c.baud;

        const DCB back = BlockOfTermios(line);
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.ByteSize, c.byteSize) << c.baud;
        EXPECT_EQ(back.Parity, c.parity) << c.baud;
        // Termios has the single flag CSTOPB for more than one stop bit, so code 1 goes in at
        // 19200 baud and code 2 comes out.
        EXPECT_EQ(back.StopBits, c.stopBitsBack) << c.baud;
    }
}

TEST(SerialLine, ParityCheckFollowsTheParityFlagOnly) {
    DCB dcb;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = EVENPARITY;
    termios line{};
    ApplyBlockToTermios(dcb, line);
    EXPECT_EQ(line.c_iflag & INPCK, 0u); // even parity sent, received parity not tested
    dcb.fParity = 1;
    // Applied to the same line with one field changed, so the new INPCK can only come from
    // fParity.
    ApplyBlockToTermios(dcb, line);
    EXPECT_EQ(line.c_iflag & INPCK, tcflag_t{INPCK});
}

} // namespace
} // namespace platform
