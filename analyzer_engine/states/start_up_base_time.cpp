// The Start Up visit's base time.
#include "analyzer_engine/states/start_up_base_time.h"

#include <algorithm>

#include "shared_types/records/named_config.h"

namespace {

constexpr unsigned long long kMinimumBaseMs = 50000;
constexpr unsigned long long kAutosamplerMs = 5000;
constexpr unsigned long long kPrimingMs = 30000;
constexpr unsigned long long kWetPrimingMs = 20000;
constexpr double kRinseMsPerSyringe = 30000.0;
constexpr int kLargest = 0x7fffffff;

} // namespace

int StartUpBaseTime(const TOCConfigStruct& config, int oxidationMode, DWORD pressurizeSeconds,
                    int syringeMicrolitres) {
    // Widened before multiplying, so a large number of seconds cannot wrap in 32 bits.
    const unsigned long long drainMs = static_cast<unsigned long long>(pressurizeSeconds) * 1000;
    // The floor holds up to 25 s of pressurizing: 10 s gives 35000 and is lifted to 50000, while
    // 30 s gives 55000.
    unsigned long long total = std::max(drainMs + 25000, kMinimumBaseMs);
    if (config.siActvIntroDevice == SI_XYZ_AS || config.siActvIntroDevice == SI_ROTARY_AS) {
        total += kAutosamplerMs;
    }
    if (config.bEnableRinse == 1) {
        // The rinse needs a drain of its own, so the drain time counts a second time.
        total += drainMs + 15000;
        // Guards the division against a zero syringe size. A volume of 1000 with a 5000 syringe
        // adds 6000 ms.
        if (syringeMicrolitres > 0 && config.dRinseVolumeAtStart > 0.0) {
            total += static_cast<unsigned long long>(kRinseMsPerSyringe * config.dRinseVolumeAtStart /
                                                     syringeMicrolitres);
        }
    }
    if (config.bEnablePriming == 1) {
        total += kPrimingMs + (oxidationMode == 1 ? kWetPrimingMs : 0);
    }
    // Clamped to the largest int, as the narrowing cast could otherwise turn a huge total
    // negative.
    return total > static_cast<unsigned long long>(kLargest) ? kLargest : static_cast<int>(total);
}
