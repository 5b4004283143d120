// The syringe-sharing estimates of the dual-chamber states.
#include "analyzer_engine/states/syringe_sharing.h"

#include <algorithm>
#include <cmath>

namespace syringe_sharing {

namespace {

// Estimates are in milliseconds and add a fixed part to a part that grows with the syringe volume.
// With a 5000 syringe, a chase volume of 12000 adds 25000 + 2 x 120000 = 265000 ms.
constexpr long long kChaseFixedMs = 25000;
constexpr long long kChasePerSyringeMs = 120000;
constexpr double kRinsePerSyringeMs = 60000.0;
constexpr double kPersulfatePerSyringeMs = 50000.0;
constexpr int kPersulfateFixedMs = 10000;
constexpr int kLendingMinimumMs = 30000;

int Clamp(long long ms) {
    // Limiting the long long before it is narrowed keeps a long drain from wrapping to a negative
    // int. Negative sums become 0.
    return static_cast<int>(std::clamp<long long>(ms, 0, kUnbounded));
}

int ClampReal(double ms) {
    // The cap is applied before the cast, because converting a double beyond the range of long
    // long is undefined. NaN and infinity give kUnbounded.
    return std::isfinite(ms) ? Clamp(static_cast<long long>(std::min(ms, static_cast<double>(kUnbounded))))
                             : kUnbounded;
}

} // namespace

int DrainEstimateMs(long long drainSeconds, long long pressurizeSeconds, bool acidChase, double chaseVolume,
                    int syringeSize) {
    long long ms = (drainSeconds + pressurizeSeconds) * 1000;
    if (acidChase) {
        if (syringeSize <= 0) {
            return kUnbounded;
        }
        const double strokes = std::trunc(chaseVolume / syringeSize);
        ms += kChaseFixedMs + static_cast<long long>(strokes) * kChasePerSyringeMs;
    }
    return Clamp(ms);
}

bool DefersToOtherMachine(int ownEstimateMs, int otherAnnouncedMs) {
    // Equal estimates defer, and so does an own estimate of kUnbounded, since no int is larger.
    return !(ownEstimateMs < otherAnnouncedMs);
}

int RinseEstimateMs(int drainPartMs, int rinseVolume, int syringeSize) {
    if (syringeSize <= 0) {
        return kUnbounded;
    }
    return ClampReal(drainPartMs + kRinsePerSyringeMs * rinseVolume / syringeSize);
}

int PersulfateAspirationEstimateMs(double persulfate, int syringeSize) {
    if (syringeSize <= 0) {
        return kUnbounded;
    }
    return ClampReal(persulfate / syringeSize * kPersulfatePerSyringeMs + kPersulfateFixedMs);
}

int FreeSyringeTimeMs(int remainingMs, int estimateMs) {
    const int remaining = std::max(remainingMs, 0);
    // An unbounded estimate leaves 0 ms free here, which LendsSyringe then refuses.
    return estimateMs < remaining ? remaining - estimateMs : 0;
}

bool LendsSyringe(int freeMs) {
    return freeMs > kLendingMinimumMs;
}

} // namespace syringe_sharing
