/*
 * Plays the device end of a serial line: it checks a received frame, hands the bare request to the
 * attached model and frames the model's reply. Answer picks the path by frame kind, and an empty
 * result means silence on the line. Faults set for a device alter, delay or suppress its reply.
 * The tables of devices and faults share m_mutex, which is held for lookups and changes but not
 * while a model answers.
 */
#include "sim/instrument/bus/bus_slave.h"

#include <algorithm>

#include "sim/instrument/bus/checksums.h"
#include "sim/instrument/bus/register_bank.h"

namespace sim {

namespace {

constexpr std::uint8_t kBroadcast = 0;

int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendHex(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(static_cast<std::uint8_t>(kDigits[byte >> 4]));
    out.push_back(static_cast<std::uint8_t>(kDigits[byte & 0x0F]));
}

// A read reply short of `missing` words, its byte count matching.
void DropWords(std::vector<std::uint8_t>& pdu, unsigned missing) {
    if (pdu.size() < 3 || pdu[1] != kReadHoldingRegisters)
        return;
    // Address, function and byte count take 3 bytes. An 11-byte reply holds 4 words; one missing
    // leaves 9 bytes and a count of 6.
    const std::size_t words = (pdu.size() - 3) / 2;
    // Asking for more words than there are empties the reply rather than underflowing its size.
    const std::size_t dropped = std::min<std::size_t>(missing, words);
    pdu.resize(pdu.size() - 2 * dropped);
    pdu[2] = static_cast<std::uint8_t>(pdu.size() - 3);
}

} // namespace

std::vector<std::uint8_t> AsciiFrame(std::span<const std::uint8_t> pdu, bool corruptLrc) {
    std::vector<std::uint8_t> frame{':'};
    for (std::uint8_t b : pdu)
        AppendHex(frame, b);
    // The sum covers the binary bytes, not their hex digits; the fault puts it off by one, so the
    // receiver's check fails.
    AppendHex(frame, static_cast<std::uint8_t>(Lrc(pdu) + (corruptLrc ? 1 : 0)));
    frame.push_back('\r');
    frame.push_back('\n');
    return frame;
}

std::optional<std::vector<std::uint8_t>> DecodeAsciiFrame(std::span<const std::uint8_t> frame) {
    // ':' + at least three bytes in hex + CR LF.
    if (frame.size() < 9 || frame.front() != ':' || frame[frame.size() - 2] != '\r' || frame.back() != '\n')
        return std::nullopt;
    // Strips the colon and CR LF: a 9-character frame leaves 6 digits, which are address, function
    // and check sum.
    const std::span<const std::uint8_t> hex = frame.subspan(1, frame.size() - 3);
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    const std::uint8_t lrc = bytes.back();
    bytes.pop_back();
    if (Lrc(bytes) != lrc)
        return std::nullopt;
    return bytes;
}

std::vector<std::uint8_t> RtuFrame(std::span<const std::uint8_t> pdu, bool corruptCrc) {
    std::vector<std::uint8_t> frame(pdu.begin(), pdu.end());
    const std::uint16_t crc = Crc16(pdu);
    // Modbus RTU sends the low CRC byte first. The fault flips one bit of it.
    frame.push_back(static_cast<std::uint8_t>((crc & 0xFF) ^ (corruptCrc ? 1 : 0)));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// A null device detaches the address; a device at an address in use replaces the former one.
void BusSlave::AttachModbus(std::uint8_t address, std::shared_ptr<ModbusDevice> device) {
    std::lock_guard lock(m_mutex);
    if (device)
        m_modbus[address] = std::move(device);
    else
        m_modbus.erase(address);
}

void BusSlave::AttachText(int device, std::shared_ptr<TextDevice> model) {
    std::lock_guard lock(m_mutex);
    if (model)
        m_text[device] = std::move(model);
    else
        m_text.erase(device);
}

std::shared_ptr<ModbusDevice> BusSlave::ModbusAt(std::uint8_t address) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_modbus.find(address);
    // The shared pointer is copied under the lock, so the model outlives a detach while it is
    // answering.
    return found == m_modbus.end() ? nullptr : found->second;
}

std::shared_ptr<TextDevice> BusSlave::TextAt(int device) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_text.find(device);
    return found == m_text.end() ? nullptr : found->second;
}

// Modbus addresses and text device ids are keys of the same map. Storing default faults removes
// the entry, which Faults reads back as the same defaults.
void BusSlave::SetFaults(int device, const DeviceFaults& faults) {
    std::lock_guard lock(m_mutex);
    if (faults == DeviceFaults{})
        m_faults.erase(device);
    else
        m_faults[device] = faults;
}

DeviceFaults BusSlave::Faults(int device) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_faults.find(device);
    return found == m_faults.end() ? DeviceFaults{} : found->second;
}

void BusSlave::ClearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::optional<Reply> BusSlave::Answer(const Frame& frame) {
    switch (frame.kind) {
    case Frame::Kind::ModbusAscii:
        if (auto pdu = DecodeAsciiFrame(frame.bytes))
            return AnswerModbus(std::move(*pdu), frame.kind);
        return std::nullopt;
    case Frame::Kind::ModbusRtu:
        if (frame.bytes.size() >= 4 && RtuCrcMatches(frame.bytes))
            return AnswerModbus({frame.bytes.begin(), frame.bytes.end() - 2}, frame.kind);
        return std::nullopt;
    case Frame::Kind::Text:
        return AnswerText(frame);
    }
    return std::nullopt;
}

std::optional<Reply> BusSlave::AnswerModbus(std::vector<std::uint8_t> request, Frame::Kind kind) {
    // Address 0 goes to no device and gets no reply.
    if (request.size() < 2 || request[0] == kBroadcast)
        return std::nullopt;
    const std::shared_ptr<ModbusDevice> device = ModbusAt(request[0]);
    const DeviceFaults faults = Faults(request[0]);
    if (!device || faults.silent)
        return std::nullopt;
    // The model runs before its reply is altered, so a write still reaches it when an exception
    // fault replaces the answer; a silent device never gets the request.
    std::vector<std::uint8_t> pdu = device->Answer(request);
    if (pdu.empty())
        return std::nullopt;
    if (faults.exception)
        pdu = ExceptionReply(request[0], request[1], *faults.exception);
    else
        DropWords(pdu, faults.fewerWords);
    // Changed before framing, so the check sum matches the altered bytes unless badChecksum is set
    // too.
    if (faults.replyAddress)
        pdu[0] = *faults.replyAddress;
    if (faults.replyFunction && pdu.size() >= 2)
        pdu[1] = *faults.replyFunction;
    Reply reply;
    reply.bytes = kind == Frame::Kind::ModbusAscii ? AsciiFrame(pdu, faults.badChecksum)
                                                   : RtuFrame(pdu, faults.badChecksum);
    reply.turnaroundMs = faults.turnaroundMs;
    reply.splitGapMs = faults.splitGapMs;
    return reply;
}

std::optional<Reply> BusSlave::AnswerText(const Frame& frame) {
    if (!HasTextPrefix(frame.bytes) || frame.bytes.back() != '\r')
        return std::nullopt;
    const int id = frame.bytes[0] == '/' ? kSyringeDevice : kXyzDevice;
    const std::shared_ptr<TextDevice> device = TextAt(id);
    const DeviceFaults faults = Faults(id);
    if (!device || faults.silent)
        return std::nullopt;
    const std::string command(frame.bytes.begin(), frame.bytes.end() - 1);
    const std::string text = device->Answer(command);
    if (text.empty())
        return std::nullopt;
    // Of the faults, just silence, turnaround and split gap act on text devices.
    return Reply{{text.begin(), text.end()}, faults.turnaroundMs, faults.splitGapMs};
}

} // namespace sim
