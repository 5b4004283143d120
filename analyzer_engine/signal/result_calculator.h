#pragma once

// The arithmetic of one replicate result, made on the stack of each
// evaluation of a signal block. Neither calculation uses member state.
class CResultCalculator {
public:
    CResultCalculator() = default;
    virtual ~CResultCalculator() = default;

    // (area - offset area) x dilution factor x response factor: the mass in
    // micrograms; 0 when that is negative or not a finite number.
    double CalculateConcentration(double area, double offsetArea, double responseFactor, float dilutionFactor);
    // amount / quantity, x 1,000,000 unless kept unscaled; 0 when the
    // quantity is below the minimum or the result is not a finite number.
    double CalculatePerQuantity(double amount, double quantity, double minimumQuantity, bool keepUnscaled);
};
