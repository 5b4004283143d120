#pragma once

// The detector signals of the last 3,600 life-line packets (an hour at one a
// second), kept for the whole panel process whether the signal graph shows
// or not: CO2 and nitrogen signal with each one's detector mode.
#include "platform/os/wintypes.h"

inline constexpr int kSignalHistorySize = 3600;

void AppendSignalHistory(WORD co2Signal, BYTE co2Mode, WORD tnbSignal, BYTE tnbMode);
// By index from the oldest sample held (0 to the count - 1).
void GetCO2SignalHistory(int index, WORD& signal, BYTE& mode);
void GetTNbSignalHistory(int index, WORD& signal, BYTE& mode);
int GetSignalHistoryCount();
// Empty, as in a new process.
void ResetSignalHistory();
