// Locating the peak in the points of a detection: the maximum, the baseline
// before it, its start and its end. Indexes taken from settings or from the
// arrival of points are kept inside the points stored, so bad settings and
// detections longer than the buffer cannot read outside it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analyzer_engine/signal/peak_processor.h"
#include "platform/os/event.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Takes a 64-bit value so that callers can subtract from an int setting before clamping without
// overflowing.
int Clamp(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

} // namespace

double CTOCPeakProcessor::PointValue(int i) const {
    const int stored = StoredPoints();
    if (stored == 0) {
        return 0.0;
    }
    // An index outside the stored points reads the nearest end point. compute_derivative relies on
    // this when its neighbours at i - 3 or i + 3 do not exist.
    const WORD word = volts[std::clamp(i, 0, stored - 1)];
    return m_bRangeCodedWords ? RangeCodedCounts(word) : word;
}

int CTOCPeakProcessor::Truncate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Clamping happens in double, where both int limits are exact, before the cast; casting an
    // out-of-range value would be undefined. For example 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value),
                                       static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

float CTOCPeakProcessor::compute_derivative(int i) {
    const auto difference = [&](int k) { return PointValue(i + k) - PointValue(i - k); };
    // The divisor 28 makes the result counts per point: on a line rising by 1 per point the
    // differences are 6, 4 and 2, and (18 + 8 + 2) / 28 = 1. At index 0 the same line gives 0.5,
    // because the missing left neighbours repeat point 0.
    return static_cast<float>((3.0 * difference(3) + 2.0 * difference(2) + difference(1)) / 28.0);
}

int CTOCPeakProcessor::find_peak_maximum(int from, int to) {
    const int last = StoredPoints() - 1;
    int best = 0;
    double bestValue = 0.0;
    if (last < 0) {
        return best;
    }
    const int end = Clamp(static_cast<long long>(to) - 1, 0, last);
    // Settings count points from 1, so a window of 30 to 90 scans indexes 29 to 89, or 29 to 49
    // when 50 points are stored. If no point in the window is above zero, the result is index 0,
    // which may lie outside the window.
    for (int i = Clamp(static_cast<long long>(from) - 1, 0, last); i <= end; ++i) {
        if (PointValue(i) > bestValue) {
            best = i;
            bestValue = PointValue(i);
        }
    }
    return best;
}

float CTOCPeakProcessor::find_zero_derivative(int imax, int limit, float) {
    const int last = StoredPoints() - 1;
    if (last < 0) {
        return 0.0f;
    }
    imax = std::clamp(imax, 0, last);
    const double first = PointValue(0);
    const double height = linearize_signal(static_cast<float>(PointValue(imax) - first));
    // With ret2base_pct at 99, a point must be within 1% of the linearised peak height above point
    // 0 to count as baseline.
    const double threshold = (1.0 - ret2base_pct * 0.01) * height;
    // The walk back starts 11 points before the maximum, so a maximum at 60 starts it at 49.
    int i = Clamp(static_cast<long long>(imax) - 11, 0, last);
    for (;;) {
        const double y = linearize_signal(static_cast<float>(PointValue(i) - first));
        // Tested before the slope, so a walk that starts at or below the limit returns its
        // starting point: a maximum at 20 with limit 15 gives the value at 9.
        if (i <= limit || i <= 0) {
            break;
        }
        // The slope alone is not enough, since the signal can also be flat high on the peak; the
        // height test rules those points out.
        if (compute_derivative(i) < static_cast<float>(zero_deriv_max) && y < threshold) {
            break;
        }
        --i;
    }
    // Returns the level in counts as read, not linearised, so that callers can compare it with
    // PointValue.
    return static_cast<float>(PointValue(i));
}

int CTOCPeakProcessor::locate_peak_start(int imax, float level, float margin) {
    const int last = StoredPoints() - 1;
    if (last < 0) {
        return 0;
    }
    const float threshold = level + margin;
    int i = std::clamp(imax, 0, last);
    // The result is the first point below the threshold going back, or 0 if none is. A maximum
    // already below the threshold is returned unchanged.
    while (i > 0 && PointValue(i) >= threshold) {
        --i;
    }
    return i;
}

int CTOCPeakProcessor::find_peak_end(int from, int imax, float base, float ret2basePct, float d1vPct,
                                     int count) {
    const int last = StoredPoints() - 1;
    if (last < 0) {
        m_nPeakEndPoint = 0;
        return 0;
    }
    imax = std::clamp(imax, 0, last);
    // All levels below are compared with linearised heights above the base. With 99% for the
    // baseline return and 80% for D1V, they are 1% and 20% of the peak height.
    const double height = linearize_signal(static_cast<float>(PointValue(imax) - base));
    const double noiseLevel = linearize_signal(static_cast<float>(noise_mult) * noise_counts);
    const double baselineLevel = (1.0 - ret2basePct * 0.01) * height;
    const double d1vLevel = (1.0 - d1vPct * 0.01) * height;
    const double multiple80Level = 0.2 * height;
    const double crdsLevel = (1.0 - m_nCRDSPeakEndReturnPct * 0.01) * height;
    const long long d1vLimit = static_cast<long long>(count) - d1v_margin;
    int crdsCount = 0;
    bool crdsSignalled = false;

    for (int i = Clamp(static_cast<long long>(from) - 1, 0, last);; ++i) {
        const int d = i - imax;
        const double y = linearize_signal(static_cast<float>(PointValue(i) - base));
        bool byNoise = false;
        bool byMultiple80 = false;
        bool byBaseline = false;
        bool byD1V = false;

        if (use_ret2noise == 1 && y <= noiseLevel) {
            byNoise = true;
            WriteToPeakLog(_T("Peak End found via Return to Noise Method\n"));
        }
        if (y < multiple80Level && m80_end == 0) {
            // Projects the end once, when the signal is first seen below 20% of the height; 0
            // means not yet projected. With the maximum at 60, a drop at 80 and width_mult 3, the
            // end is 20 * 3 + 60 = 120.
            m80_end =
                Truncate(static_cast<float>(static_cast<float>(d) * width_mult + static_cast<float>(imax)));
        }
        // The second condition keeps the unset 0, or a projection not past the maximum, from
        // ending the search.
        if (i > m80_end && m80_end > imax) {
            byMultiple80 = true;
            WriteToPeakLog(_T("Peak End found via Return multiple80 Method\n"));
        }
        if (use_ret2base == 1) {
            if (ret2base_count < ret2base_pts && !byNoise && !byMultiple80 && i < count) {
                if (y <= baselineLevel) {
                    if (ret2base_count == 0) {
                        ret2base_first = i;
                    }
                    ++ret2base_count;
                } else {
                    // A point above the level discards the count gathered so far, including what
                    // earlier steps carried over.
                    ret2base_count = 0;
                }
            }
            if (ret2base_count == ret2base_pts) {
                byBaseline = true;
                WriteToPeakLog(_T("Peak End found via Return to baseline Method\n"));
            }
        }
        if (use_d1v == 1) {
            // Only the tail below d1vLevel is counted, where a slope of zero or more means the
            // signal has stopped falling. Points that fail this condition leave the count as it
            // is; only a falling slope resets it.
            if (d1v_count < d1v_pts && i < d1vLimit && y < d1vLevel) {
                if (compute_derivative(i) >= 0.0f) {
                    if (d1v_count == 0) {
                        d1v_first = i;
                    }
                    ++d1v_count;
                } else {
                    d1v_count = 0;
                }
            }
            if (d1v_count == d1v_pts) {
                byD1V = true;
                WriteToPeakLog(_T("Peak End found via D1V Method\n"));
            }
        }
        // The CRDS level only signals the CRDS states; it never ends the search.
        if (m_pCRDSPeakEndEvent != nullptr && crdsCount < ret2base_pts && !crdsSignalled && i < count) {
            crdsCount = y <= crdsLevel ? crdsCount + 1 : 0;
            if (crdsCount == ret2base_pts) {
                crdsSignalled = true;
                m_pCRDSPeakEndEvent->Set();
                TOCGenUtil::WriteToDebugFile(_T("CRDS Peak End found.\n"));
            }
        }

        if (byNoise || byBaseline || byD1V || byMultiple80) {
            m_bPeakStopFound = 1;
            // When several tests succeed at one point, noise wins, then baseline, D1V and the
            // projection. Baseline and D1V step back from the first counted point: a first point
            // of 70 with ret2base_pts 4 gives 66.
            m_nPeakEndPoint = byNoise      ? i
                              : byBaseline ? ret2base_first - ret2base_pts
                              : byD1V      ? d1v_first - d1v_pts
                                           : m80_end;
            return m_nPeakEndPoint;
        }
        // Stopping at last - 4 leaves real points on the right for the derivative. The stop flag
        // stays unset, so the returned index is only how far the search has come.
        if (i >= count || i >= last - 4) {
            m_nPeakEndPoint = i;
            return i;
        }
    }
}

double CTOCPeakProcessor::linearize_signal(float x) {
    const double c0 = lin_coef[0];
    const double c1 = lin_coef[1];
    const double c2 = lin_coef[2];
    const double c3 = lin_coef[3];
    const double c4 = lin_coef[4];
    const double c5 = lin_coef[5];
    const double h = x;
    if (m_nBreakPointOption == 0) {
        // With c0 = 1, c1 = 0.001 and the rest 0, a height of 100 becomes 100 / 1.1, about 90.9.
        return c0 * h / (1.0 + h * (c1 + h * (c2 + h * c3)));
    }
    // A negative height with a fractional exponent would make pow return NaN, so heights up to
    // zero use a straight line.
    if (h <= 0.0) {
        return c4 * h;
    }
    if (h <= c2) {
        return c4 * std::pow(h, c5);
    }
    // In this form c2 is the height where the curves change over and c1 is a pole. From c1 upwards
    // the result is held at the value for c1 - 1, where the denominator is 1, which avoids
    // dividing by zero or changing sign.
    if (h < c1) {
        return c1 * std::pow(h, c3) / (c1 - h);
    }
    return c1 * std::pow(c1 - 1.0, c3);
}
