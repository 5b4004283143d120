#pragma once

// The main board driver's process-wide state and its bus helpers, shared by
// the driver's source files only.
#include <array>
#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/hardware.h"

namespace main_board {

struct BoardState {
    std::atomic<CLocalModbus*> bus{nullptr};
    std::array<std::atomic<WORD>, CHardware::kCachedRegisters> cache{};
    // Set once register 0 was read or written, so that a bit change never
    // writes guessed control bits.
    std::atomic<bool> controlKnown{false};
    // Orders a read's first fill of the control register's cache with the
    // driver's writes of it.
    std::mutex controlLock;
    std::array<std::atomic<WORD>, 5> setpoints{};
    std::atomic<WORD> valveA{0};
    std::atomic<WORD> valveB{0};
    std::atomic<float> epcSetpoint{0.0F};
    std::atomic<float> efcSetpoint{0.0F};

    void Clear();
};

BoardState& State();

// 0, -1 after a failed transfer (text: the bus text) or -100 without a bus
// (text 4075). Reads of cached registers store the value.
int Read(int slave, int reg, WORD& value, CString& busText);
int Write(int slave, int reg, WORD value, CString& busText);
int ReadBoard(int reg, WORD& value, CString& busText);
int WriteBoard(int reg, WORD value, CString& busText);
// Reads `count` consecutive registers of the main board.
int ReadBlock(int firstReg, int count, CWordArray& values, CString& busText);

void Cache(int reg, WORD value);
// A read of the control register: it fills the cache only while the register
// was never known. From then on the cache follows the driver's own writes
// alone, so that a read answered before a write, and the relay inputs a read
// carries, are never written back by a later change of another bit.
void KnowControl(WORD value);
WORD Cached(int reg);

void Trace(const CString& text);
CString Text(UINT id);
bool ValveLogging();
void Pause(DWORD ms);

} // namespace main_board
