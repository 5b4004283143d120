#pragma once

// The mapping between a device control block and the host's terminal line
// settings. Internal to the serial layer: nothing outside platform/ includes
// the host's terminal headers.
#include <termios.h>

#include "platform/serial/serial_port.h"

namespace platform {

// ERROR_SUCCESS, or the Win32 error SetCommState gives for the block.
DWORD ValidateBlock(const DCB& dcb);

// Turns `settings` into the raw line a valid block describes: its rate,
// framing and flow control, no echo, no translation, reads that never wait
// in the driver (VMIN 1, VTIME 0 on a non-blocking descriptor).
void ApplyBlockToTermios(const DCB& dcb, termios& settings);

// The block that describes a line as found at open: its rate and framing,
// binary, no flow control, DTR and RTS enabled, XON 17 and XOFF 19.
DCB BlockOfTermios(const termios& settings);

} // namespace platform
