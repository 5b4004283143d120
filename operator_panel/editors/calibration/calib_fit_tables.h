#pragma once

// The work tables of the calibration fits: one entry per replicate of the
// first 16 standards' first 20 replicates (list positions, included or
// not), as on the device. Only entries that count enter a fit.
#include <array>

class TOCMthCalibAnaStruct;

namespace calib_fit {

constexpr int kStandards = 16, kReplicates = 20;

struct Entry {
    bool counts = false;
    double x = 0;    // concentration in PPM, or mass
    double area = 0; // counts
    double weight = 1.0;
};

struct Tables {
    std::array<std::array<Entry, kReplicates>, kStandards> entries{};
    // Number of the standard at each list position (-1 none).
    std::array<int, kStandards> numbers{};
    int standardCount = 0; // of the whole record
};

// 0 weighted, 1 unweighted (then no factor is needed).
void ComputeReplicateWeights(int mode, Tables& tables, double reagentWaterFactor);
// Write the figures of their fit into the record; `scale` is the volume
// in mL (1.0 for solids).
void FitResponseFactorThroughOrigin(const Tables& tables, TOCMthCalibAnaStruct& record, double scale);
void FitWeightedRegression(int mode, const Tables& tables, TOCMthCalibAnaStruct& record, double scale);

} // namespace calib_fit
