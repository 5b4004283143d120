/*
 * Keeps the latest signals and modes of both detectors in one ring of fixed size, where index 0
 * reads the oldest sample held and a new sample overwrites the oldest once the ring is full.
 */
#include "operator_panel/monitor/signal_history.h"

#include <array>

namespace {

struct SignalHistory {
    std::array<WORD, kSignalHistorySize> co2{};
    std::array<BYTE, kSignalHistorySize> co2Mode{};
    std::array<WORD, kSignalHistorySize> tnb{};
    std::array<BYTE, kSignalHistorySize> tnbMode{};
    int write = 0;
    int held = 0;
    int oldest = 0;
};
SignalHistory g_history;

// The slot of an index from the oldest sample; any index reads a slot.
std::size_t SlotOf(int index) {
    // The remainder of a negative index is negative in C++, so the size is added: with `oldest` at
    // 0, index -1 reads the last slot.
    const int slot = (g_history.oldest + index) % kSignalHistorySize;
    return static_cast<std::size_t>(slot < 0 ? slot + kSignalHistorySize : slot);
}

} // namespace

void AppendSignalHistory(WORD co2Signal, BYTE co2Mode, WORD tnbSignal, BYTE tnbMode) {
    const auto slot = static_cast<std::size_t>(g_history.write);
    g_history.co2[slot] = co2Signal;
    g_history.co2Mode[slot] = co2Mode;
    g_history.tnb[slot] = tnbSignal;
    g_history.tnbMode[slot] = tnbMode;
    // Until the ring is full, `oldest` stays 0. After that, overwriting slot 0 makes slot 1 the
    // oldest.
    if (g_history.held < kSignalHistorySize)
        ++g_history.held;
    else
        g_history.oldest = (g_history.write + 1) % kSignalHistorySize;
    g_history.write = (g_history.write + 1) % kSignalHistorySize;
}

void GetCO2SignalHistory(int index, WORD& signal, BYTE& mode) {
    signal = g_history.co2[SlotOf(index)];
    mode = g_history.co2Mode[SlotOf(index)];
}

void GetTNbSignalHistory(int index, WORD& signal, BYTE& mode) {
    signal = g_history.tnb[SlotOf(index)];
    mode = g_history.tnbMode[SlotOf(index)];
}

int GetSignalHistoryCount() {
    return g_history.held;
}

void ResetSignalHistory() {
    g_history = SignalHistory();
}
