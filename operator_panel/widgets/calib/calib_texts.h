#pragma once

// Texts of a calibration's figures that screens show in its grids.
#include <cmath>

#include "platform/core/cstring.h"

// A count or area rounded to the nearest whole count with "%u"; a value
// that format cannot hold (not a number, negative, past 32 bits) shows "---".
inline CString RoundedCountText(double value) {
    const double rounded = std::floor(value + 0.5);
    if (!std::isfinite(rounded) || rounded < 0 || rounded > 4294967295.0)
        return CString(u"---");
    CString text;
    text.Format(u"%u", static_cast<unsigned>(rounded));
    return text;
}
