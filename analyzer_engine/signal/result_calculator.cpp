#include "analyzer_engine/signal/result_calculator.h"

#include <cmath>

double CResultCalculator::CalculateConcentration(double area, double offsetArea, double responseFactor,
                                                 float dilutionFactor) {
    const double mass = (area - offsetArea) * static_cast<double>(dilutionFactor) * responseFactor;
    // Method figures come from files: a NaN or infinite factor must not
    // become a reported mass.
    return std::isfinite(mass) && mass > 0.0 ? mass : 0.0;
}

double CResultCalculator::CalculatePerQuantity(double amount, double quantity, double minimumQuantity,
                                               bool keepUnscaled) {
    if (!(quantity >= minimumQuantity)) {
        return 0.0;
    }
    const double value = keepUnscaled ? amount / quantity : amount / quantity * 1000000.0;
    return std::isfinite(value) ? value : 0.0;
}
