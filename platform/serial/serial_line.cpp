/*
 * Translates between device control blocks and termios through two tables, one for baud rates and
 * one for character sizes, each searched in both directions. ApplyBlockToTermios does no checking
 * of its own, so a block from a caller has to pass ValidateBlock first. Blocks made by
 * BlockOfTermios take their rate and size from the same tables and can be applied directly.
 */
#include "platform/serial/serial_line.h"

#include <algorithm>
#include <array>

#include "platform/os/win_error.h"

namespace platform {

namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

struct BaudEntry {
    DWORD rate;
    speed_t code;
};

constexpr std::array<BaudEntry, 30> kBaudRates{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

const BaudEntry* FindBaudByRate(DWORD rate) {
    auto it = std::find_if(kBaudRates.begin(), kBaudRates.end(),
                           [rate](const BaudEntry& e) { return e.rate == rate; });
    // A null result marks a rate the host has no code for, which ValidateBlock turns into an
    // error.
    return it == kBaudRates.end() ? nullptr : &*it;
}

DWORD RateOfCode(speed_t code) {
    auto it = std::find_if(kBaudRates.begin(), kBaudRates.end(),
                           [code](const BaudEntry& e) { return e.code == code; });
    // A code outside the table, such as B0, becomes 9600, so the resulting block still has a rate
    // that can be applied.
    return it == kBaudRates.end() ? 9600 : it->rate;
}

constexpr std::array<tcflag_t, 4> kSizes{CS5, CS6, CS7, CS8}; // 5 to 8 data bits

} // namespace

DWORD ValidateBlock(const DCB& dcb) {
    // Equal XON and XOFF characters matter only when software flow control is on in some
    // direction. These tests come before the one for RTS toggling, so a block that fails both
    // gives ERROR_INVALID_PARAMETER.
    if (FindBaudByRate(dcb.BaudRate) == nullptr || dcb.ByteSize < 5 || dcb.ByteSize > 8 ||
        dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS || dcb.fDtrControl > DTR_CONTROL_HANDSHAKE ||
        ((dcb.fOutX || dcb.fInX) && dcb.XonChar == dcb.XoffChar)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (dcb.fRtsControl == RTS_CONTROL_TOGGLE) {
        return ERROR_NOT_SUPPORTED;
    }
    return ERROR_SUCCESS;
}

void ApplyBlockToTermios(const DCB& dcb, termios& settings) {
    ::cfmakeraw(&settings);
    // cfmakeraw leaves some of these flags, such as IXOFF and INPCK, as it found them, so they are
    // cleared here before the block's own choices are added.
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // The index is in range only for 5 to 8 data bits: 8 gives kSizes[3], which is CS8.
    settings.c_cflag |= CLOCAL | CREAD | kSizes[dcb.ByteSize - 5u];
    switch (dcb.Parity) {
    case ODDPARITY:
        settings.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        settings.c_cflag |= PARENB;
        break;
    case MARKPARITY:
        // With CMSPAR the parity bit is constant, and PARODD picks its value: set for mark (1),
        // clear for space (0).
        settings.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SPACEPARITY:
        settings.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // PARENB alone adds the parity bit; input is checked for parity errors only with INPCK.
    if (dcb.fParity) {
        settings.c_iflag |= INPCK;
    }
    // The host knows one or two stop bits; one and a half is sent as two.
    if (dcb.StopBits != ONESTOPBIT) {
        settings.c_cflag |= CSTOPB;
    }
    // The host has a single flag for both directions, so either request turns on RTS and CTS flow
    // control together.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) {
        settings.c_cflag |= CRTSCTS;
    }
    if (dcb.fOutX) {
        settings.c_iflag |= IXON;
    }
    if (dcb.fInX) {
        settings.c_iflag |= IXOFF;
    }
    settings.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    settings.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // With VMIN 0 an empty line would read as an end of file; with 1 a
    // non-blocking read says "nothing yet" and a hang-up stays visible.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // The lookup is dereferenced untested, which relies on the rate being in the table.
    const speed_t speed = FindBaudByRate(dcb.BaudRate)->code;
    ::cfsetospeed(&settings, speed);
    ::cfsetispeed(&settings, speed);
}

DCB BlockOfTermios(const termios& settings) {
    DCB dcb;
    dcb.BaudRate = RateOfCode(::cfgetospeed(&settings));
    // CSIZE masks two bits and the table holds all four of their values, so the search always
    // finds one; CS7 is at index 2 and gives 7.
    const auto size = std::find(kSizes.begin(), kSizes.end(), settings.c_cflag & CSIZE);
    dcb.ByteSize = static_cast<BYTE>(5 + (size - kSizes.begin()));
    if (settings.c_cflag & PARENB) {
        const bool odd = (settings.c_cflag & PARODD) != 0;
        if (settings.c_cflag & CMSPAR) {
            dcb.Parity = odd ? MARKPARITY : SPACEPARITY;
        } else {
            dcb.Parity = odd ? ODDPARITY : EVENPARITY;
        }
    }
    // One and a half stop bits do not survive the round trip: they were applied as CSTOPB and read
    // back as two.
    dcb.StopBits = (settings.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonChar = kXon;
    dcb.XoffChar = kXoff;
    return dcb;
}

} // namespace platform
