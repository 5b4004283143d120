// Feeds arbitrary bytes to the loader of a sample result header (its
// details with their CRDS results) and to the operations that read what was
// loaded. A load either succeeds or raises CArchiveException; a loaded header
// stores and loads again to the same bytes.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"
#include "shared_types/records/result.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes StoreHeader(CTOCSmplResultsHeader& header) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    header.Serialize(ar);
    ar.Close();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

bool LoadHeader(CTOCSmplResultsHeader& header, const BYTE* data, std::size_t size) {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    try {
        header.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CTOCSmplResultsHeader header;
    header.lstDetails.AddTail(new CTOCSmplResultsDetail);
    if (!LoadHeader(header, data, size)) {
        return 0;
    }
    (void)header.IsPassFailResult();
    for (POSITION position = header.lstDetails.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(position);
        (void)CTOCSmplResultsDetail::GetNotesString(detail->snNotes);
        (void)detail->GetPercentCarbonText();
        (void)detail->GetPrimaryAnalysisModeName();
    }
    CTOCSmplResultsHeader copy(header);
    copy = header;
    CTOCResultHeader run;
    run.lstSmplResults.AddTail(new CTOCSmplResultsHeader(copy));
    (void)run.IsSolid();

    const Bytes first = StoreHeader(header);
    CTOCSmplResultsHeader again;
    if (!LoadHeader(again, first.data(), first.size()) || StoreHeader(again) != first) {
        std::abort(); // what this system stored, it must load back unchanged
    }
    return 0;
}
