#pragma once

// A generic Modbus board: 65536 holding registers, zero at the start, read
// with function 3 and written with function 6. Other functions get exception
// 1, a read past the last register exception 2, a count outside 1..125 or a
// request of the wrong length exception 3. Thread-safe.
#include "sim/instrument/bus/bus_device.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace sim {

inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t kWriteSingleRegister = 0x06;

inline constexpr std::uint8_t kIllegalFunction = 1;
inline constexpr std::uint8_t kIllegalDataAddress = 2;
inline constexpr std::uint8_t kIllegalDataValue = 3;

class RegisterBank : public ModbusDevice {
public:
    // The most registers one read may ask for (a reply fits in 256 bytes).
    static constexpr unsigned kMaxReadCount = 125;

    RegisterBank();

    std::vector<std::uint8_t> Answer(std::span<const std::uint8_t> request) override;

    std::uint16_t Get(std::uint16_t reg) const;
    void Set(std::uint16_t reg, std::uint16_t value);
    // The register as a read over the bus finds it now: a board's model
    // (positions, cover, temperatures) brought up to date first.
    std::uint16_t ReadNow(std::uint16_t reg);

protected:
    // Hooks for models built on a bank: called with the bank's lock held,
    // before a read is answered and after a write is stored.
    virtual void BeforeRead(std::uint16_t first, unsigned count);
    virtual void AfterWrite(std::uint16_t reg, std::uint16_t value);

private:
    std::vector<std::uint8_t> Read(std::span<const std::uint8_t> request);
    std::vector<std::uint8_t> Write(std::span<const std::uint8_t> request);

    mutable std::recursive_mutex m_mutex;
    std::array<std::uint16_t, 65536> m_registers{};
};

// The exception reply PDU of a request: address, function + 0x80, code.
std::vector<std::uint8_t> ExceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code);

} // namespace sim
