// Feeds arbitrary bytes to the LIMS import parser as the content of an
// import file: it either yields rows or refuses the file whole, never more
// rows than lines, every field it keeps fits the line it came from, and a
// sample mass is either none or a finite number of grams.
#include "local_records/export/lims_import_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    OwnedList<CTOCSequenceRow> rows;
    CString error;
    const int result = lims_import::ParseFile(bytes, _T("fuzz.imp"), rows, error);
    const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if ((result != 0 && !rows.IsEmpty()) || static_cast<std::size_t>(rows.GetCount()) > lines) {
        std::abort();
    }
    for (POSITION p = rows.GetHeadPosition(); p != nullptr;) {
        const CTOCSequenceRow* row = rows.GetNext(p);
        const bool massValid =
            row->dSampleMass == -1.0 || (std::isfinite(row->dSampleMass) && row->dSampleMass >= 0);
        if (row->strSmplID.GetLength() > lims_import::kMaxLineLength || row->usReps > 15 || !massValid) {
            std::abort();
        }
    }
    owned_list::DeleteAll(rows);
    return 0;
}
