/*
 * Scales a fixed curve so that its whole-second samples add up to a wanted area, and gives it out
 * as a function of the second.
 */
#include "sim/instrument/testing/detector_peak.h"

#include <algorithm>
#include <cmath>

#include "sim/instrument/boards/detector_board.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {

namespace {

double Shape(double t, double tau) {
    return t <= 0.0 ? 0.0 : (t / tau) * (t / tau) * std::exp(-t / tau);
}

// The shape summed over the whole seconds after the start; the tail past 60
// tau is below any count.
double ShapeSum(double startSecond, double tau) {
    double sum = 0.0;
    const double end = startSecond + 60.0 * tau;
    for (double k = std::ceil(startSecond); k <= end; k += 1.0) {
        sum += Shape(k - startSecond, tau);
    }
    return sum;
}

} // namespace

DetectorBoard& SimulatedInstrument::Detector(std::uint8_t address) {
    // The reference cast throws std::bad_cast for a module of another type.
    return dynamic_cast<DetectorBoard&>(*Simulator().Slave().ModbusAt(address));
}

double DetectorPeak::Counts(std::uint64_t second) const {
    const double sum = ShapeSum(startSecond, tauSeconds);
    // With the defaults the sum is about 12, so the height is 5000 and the maximum, at second 32,
    // lies about 2707 above the baseline.
    const double height = sum > 0.0 ? area / sum : 0.0;
    return baseline + height * Shape(static_cast<double>(second) - startSecond, tauSeconds);
}

std::function<std::uint16_t(std::uint64_t)> DetectorPeak::Script(bool rangeCoded) const {
    // The returned function holds its own copy, so it stays valid after this object is gone.
    const DetectorPeak peak = *this;
    return [peak, rangeCoded](std::uint64_t second) {
        const double counts = peak.Counts(second);
        if (rangeCoded) {
            return DetectorBoard::RangeCode(counts);
        }
        // Clamped before the cast, since converting a double outside the target's range is
        // undefined: 70000 gives 65535.
        return static_cast<std::uint16_t>(std::clamp(std::round(counts), 0.0, 65535.0));
    };
}

} // namespace sim::testing
