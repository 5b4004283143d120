// Feeds arbitrary bytes to the loader of a sample result header (its
// details with their CRDS results) and to the operations that read what was
// loaded. A load either succeeds or raises CArchiveException; a loaded header
// stores and loads again to the same bytes.
#include "record_round_trip.h"
#include "shared_types/records/result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CTOCSmplResultsHeader header;
    header.lstDetails.AddTail(new CTOCSmplResultsDetail);
    if (!record_fuzz::Load(header, data, size)) {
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

    record_fuzz::RoundTrip(header);
    return 0;
}
