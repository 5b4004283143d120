#pragma once

// The replicate statistics of the result reports and of the panel's sample
// results, from the values' sum, sum of squares and count.

// Sample standard deviation: 0 (the result 0 for a count of 1 or less), or -1
// with the result untouched when the variance comes out negative.
int ComputeStandardDeviation(double sumOfSquares, double sum, int count, double& result);
// 100 x standard deviation / mean (0 for no values or a mean of 0 or below);
// 0 or -1 as above.
int ComputeRelativeStdDev(double sumOfSquares, double sum, int count, double& result);
