#pragma once

// printf-style formatting of the lines of a drawing record.
#include "platform/ui/draw/gdi_types.h"

#include <cstdio>
#include <string>

namespace platform::gdi {

inline std::string Line(const char* text) { return text; }

template <class... Args> std::string Line(const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

inline std::string RectText(const RECT& r) { return Line("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }

} // namespace platform::gdi
