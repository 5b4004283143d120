#pragma once

// One replicate's raw detector trace as the peak plot draws it: made by the
// sample results page from the device's raw signals.
#include <vector>

#include "platform/core/cstring.h"

// Kinds of analysis a trace belongs to, one bit each.
enum PeakKind : int { kPeakTic = 1, kPeakToc = 2, kPeakTc = 4, kPeakPoc = 8, kPeakTnb = 16 };

struct ReplicatePeakTrace {
    int kind = 0;
    short replicateNumber = 0;
    // The device's raw signal file of the replicate.
    CString fileName;
    bool loaded = false;
    unsigned short sampleCount = 0;
    std::vector<unsigned short> samples;
    int peakStart = 0;
    int peakEnd = 0;

    // The samples that are really there: the count, but never past the list.
    std::size_t Usable() const { return sampleCount < samples.size() ? sampleCount : samples.size(); }
};

using ReplicatePeakTraces = std::vector<ReplicatePeakTrace>;
