#pragma once

// The slave side of the bus line: takes each frame the decoder cut, checks
// it, hands it to the device it addresses and frames the device's reply in
// the request's framing, with the faults set for that device. Bad check sums,
// addresses nobody answers, broadcasts and malformed frames get no reply.
// Thread-safe: tests attach devices and set faults while the line runs.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/instrument/bus/bus_device.h"
#include "sim/instrument/bus/faults.h"
#include "sim/instrument/bus/frame_decoder.h"

namespace sim {

// A reply to write: the bytes, and when and how to write them.
struct Reply {
    std::vector<std::uint8_t> bytes;
    DWORD turnaroundMs = 0; // wait before the first byte
    DWORD splitGapMs = 0;   // when not 0: two writes, this far apart
};

class BusSlave {
public:
    // Attaching replaces the device of that address or prefix; a null
    // pointer detaches it.
    void AttachModbus(std::uint8_t address, std::shared_ptr<ModbusDevice> device);
    void AttachText(int device, std::shared_ptr<TextDevice> model); // kSyringeDevice, kXyzDevice
    std::shared_ptr<ModbusDevice> ModbusAt(std::uint8_t address) const;
    std::shared_ptr<TextDevice> TextAt(int device) const;

    void SetFaults(int device, const DeviceFaults& faults);
    DeviceFaults Faults(int device) const;
    void ClearFaults();

    // The reply to one frame; nothing for silence.
    std::optional<Reply> Answer(const Frame& frame);

private:
    std::optional<Reply> AnswerModbus(std::vector<std::uint8_t> request, Frame::Kind kind);
    std::optional<Reply> AnswerText(const Frame& frame);

    mutable std::mutex m_mutex;
    std::map<std::uint8_t, std::shared_ptr<ModbusDevice>> m_modbus;
    std::map<int, std::shared_ptr<TextDevice>> m_text;
    std::map<int, DeviceFaults> m_faults;
};

// Framing helpers, shared with the tests' and tools' own masters.
// ':' + hex of the PDU and its LRC + CR LF (uppercase hex).
std::vector<std::uint8_t> AsciiFrame(std::span<const std::uint8_t> pdu, bool corruptLrc = false);
// The PDU and its LRC decoded from an ASCII frame; nothing when the frame is
// malformed (odd or non-hex characters, under 3 bytes) or the LRC is wrong.
std::optional<std::vector<std::uint8_t>> DecodeAsciiFrame(std::span<const std::uint8_t> frame);
// The PDU followed by its CRC-16, low byte first.
std::vector<std::uint8_t> RtuFrame(std::span<const std::uint8_t> pdu, bool corruptCrc = false);

} // namespace sim
