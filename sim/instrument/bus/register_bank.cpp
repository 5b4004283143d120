/*
 * Answers read and write requests from an array of registers. Answer picks Read or Write by the
 * function byte; both check the request first and take the lock only to touch the registers. The
 * hooks run under that lock, which is recursive, so a derived model may call Get or Set from
 * inside them.
 */
#include "sim/instrument/bus/register_bank.h"

namespace sim {

namespace {
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    // High byte first: 01 02 gives 0x0102.
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}
} // namespace

std::vector<std::uint8_t> ExceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code) {
    return {address, static_cast<std::uint8_t>(function | 0x80), code};
}

RegisterBank::RegisterBank() = default;

std::vector<std::uint8_t> RegisterBank::Answer(std::span<const std::uint8_t> request) {
    // Without an address and a function byte not even an exception reply can be built.
    if (request.size() < 2)
        return {};
    switch (request[1]) {
    case kReadHoldingRegisters:
        return Read(request);
    case kWriteSingleRegister:
        return Write(request);
    default:
        return ExceptionReply(request[0], request[1], kIllegalFunction);
    }
}

std::vector<std::uint8_t> RegisterBank::Read(std::span<const std::uint8_t> request) {
    // Address, function and two words: the request arrives here without its check sum.
    if (request.size() != 6)
        return ExceptionReply(request[0], request[1], kIllegalDataValue);
    const unsigned first = Word(request, 2);
    const unsigned count = Word(request, 4);
    if (count == 0 || count > kMaxReadCount)
        return ExceptionReply(request[0], request[1], kIllegalDataValue);
    // Both are wider than 16 bits, so the sum cannot wrap: register 65535 with count 1 passes,
    // with count 2 it is refused.
    if (first + count > m_registers.size())
        return ExceptionReply(request[0], request[1], kIllegalDataAddress);
    std::vector<std::uint8_t> reply{request[0], request[1], static_cast<std::uint8_t>(2 * count)};
    std::lock_guard lock(m_mutex);
    // Same lock as the copy below, so no other thread's write falls between the model's update and
    // the values sent.
    BeforeRead(static_cast<std::uint16_t>(first), count);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t value = m_registers[first + i];
        reply.push_back(static_cast<std::uint8_t>(value >> 8));
        reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return reply;
}

std::vector<std::uint8_t> RegisterBank::Write(std::span<const std::uint8_t> request) {
    if (request.size() != 6)
        return ExceptionReply(request[0], request[1], kIllegalDataValue);
    const std::uint16_t reg = Word(request, 2);
    const std::uint16_t value = Word(request, 4);
    {
        std::lock_guard lock(m_mutex);
        // Any 16-bit register number lies within the 65536 entries, so no range check is needed.
        m_registers[reg] = value;
        AfterWrite(reg, value);
    }
    return {request.begin(), request.end()}; // the echo
}

std::uint16_t RegisterBank::Get(std::uint16_t reg) const {
    std::lock_guard lock(m_mutex);
    return m_registers[reg];
}

std::uint16_t RegisterBank::ReadNow(std::uint16_t reg) {
    std::lock_guard lock(m_mutex);
    BeforeRead(reg, 1);
    return m_registers[reg];
}

void RegisterBank::Set(std::uint16_t reg, std::uint16_t value) {
    std::lock_guard lock(m_mutex);
    // Runs no hook, so a model can store values here without setting off its own AfterWrite.
    m_registers[reg] = value;
}

void RegisterBank::BeforeRead(std::uint16_t, unsigned) {}

void RegisterBank::AfterWrite(std::uint16_t, std::uint16_t) {}

} // namespace sim
