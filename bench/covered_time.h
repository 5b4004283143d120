#pragma once

// Spans of platform time, each with a label, and the time their union
// covers within a window: a wait that overlaps another, or contains a
// device's busy time, counts once. What the window leaves uncovered comes
// back as gaps, each with the labels of the spans around it, for finding
// where the software adds time.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_support {

struct Span {
    std::int64_t begin = 0; // ms from the window's start
    std::int64_t end = 0;
    std::string label;
};

struct Gap {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::string before; // the label of the covered stretch's last span to end
    std::string after;  // the label of the span that ends the gap
};

struct Coverage {
    std::int64_t coveredMs = 0;
    std::vector<Gap> gaps; // in time order
};

// The union of `spans` clipped to [0, windowMs), and the gaps it leaves.
inline Coverage Cover(std::vector<Span> spans, std::int64_t windowMs) {
    for (Span& span : spans) {
        span.begin = std::clamp<std::int64_t>(span.begin, 0, windowMs);
        span.end = std::clamp<std::int64_t>(span.end, span.begin, windowMs);
    }
    std::erase_if(spans, [](const Span& span) { return span.end == span.begin; });
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    Coverage coverage;
    std::int64_t reached = 0;
    std::string last = "the start";
    for (const Span& span : spans) {
        if (span.begin > reached) {
            coverage.gaps.push_back(Gap{reached, span.begin, last, span.label});
        }
        if (span.end > reached) {
            coverage.coveredMs += span.end - std::max(reached, span.begin);
            reached = span.end;
            last = span.label;
        }
    }
    if (reached < windowMs) {
        coverage.gaps.push_back(Gap{reached, windowMs, last, "the end"});
    }
    return coverage;
}

} // namespace bench_support
