#pragma once

// Faults a test can inject into the simulated bus: per device (how a device
// misanswers) and per line (bytes corrupted or lost on the wire).
#include <cstdint>
#include <optional>

#include "platform/os/wintypes.h"

namespace sim {

// Devices on the bus line: Modbus slaves by their address 0..255, and the two
// text devices that share the line.
inline constexpr int kSyringeDevice = 0x100; // commands "/1..." CR
inline constexpr int kXyzDevice = 0x101;     // commands "^1..." CR

// How one device misanswers. Fields left at their defaults change nothing.
// For the text devices only `silent`, `splitGapMs` and `turnaroundMs` apply.
struct DeviceFaults {
    bool silent = false;                       // no reply at all
    bool badChecksum = false;                  // LRC (ASCII) or CRC (RTU) off by one
    std::optional<std::uint8_t> replyAddress;  // reply as if from this address
    std::optional<std::uint8_t> replyFunction; // reply with this function byte
    std::optional<std::uint8_t> exception;     // exception reply with this code
    unsigned fewerWords = 0;                   // a read reply carries this many words less
    DWORD splitGapMs = 0;                      // reply written in two halves this far apart
    DWORD turnaroundMs = 0;                    // wait before replying

    bool operator==(const DeviceFaults&) const = default;
};

// Byte faults in one direction of a line, as probabilities per byte.
struct ByteFaults {
    double corruptRate = 0; // the byte is replaced by another value
    double lossRate = 0;    // the byte never arrives

    bool operator==(const ByteFaults&) const = default;
};

// Byte faults of a line, drawn from a generator seeded with `seed`, so that a
// run with the same traffic loses and corrupts the same bytes.
struct LineFaults {
    ByteFaults toDevice;   // bytes the system sends
    ByteFaults fromDevice; // bytes the devices send
    std::uint64_t seed = 1;

    bool operator==(const LineFaults&) const = default;
};

} // namespace sim
