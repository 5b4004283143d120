#pragma once

// The Sample page's results grid as rows of texts: for each analysis kind of
// the sample one section (a heading row, a row per replicate, an average row
// with the deviations), sections apart by one blank row. Replicates left out
// of the statistics are shown in other colours and do not count.
#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/ui/draw/gdi_types.h"
#include "shared_types/records/replicate.h"

namespace sample_rows {

inline constexpr int kColumns = 8;
// Rows past a 16-bit row index are not shown.
inline constexpr std::size_t kMaxGridRows = 32766;
// A colour that the row does not set.
inline constexpr COLORREF kNoColour = 0xFFFFFFFF;

struct Row {
    std::array<CString, kColumns> cells;
    // Columns 1 to the last; kNoColour: the grid's own.
    COLORREF back = kNoColour;
    COLORREF text = kNoColour;
    // The replicate number and "Avg." are centred, the rest right-aligned.
    bool heading = false;
    bool average = false;
};

struct Results {
    // Every row of the grid after the heading row, blank ones included: each
    // section takes its replicate count and three rows.
    std::vector<Row> rows;
};

// The rows of the (display-unit) details. `solids`: the solids module is in
// use, so TOC and TC show percent carbon and percent SOM.
Results Build(const CTOCSmplReplDetails& details, bool solids);

} // namespace sample_rows
