// Feeds arbitrary bytes to the method loaders (the current layout and the
// layout of release 1.23) and to the operations that read what was loaded.
// A load either succeeds or raises CArchiveException; a loaded method stores
// and loads again to the same bytes.
#include "record_round_trip.h"
#include "shared_types/records/method.h"

namespace {

// True when the bytes loaded in the layout of release 1.23.
bool LoadRelease123(TOCMethodStruct& method, const BYTE* data, std::size_t size) {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    try {
        return method.ReadFromV123(ar) == 0;
    } catch (const CArchiveException&) {
        return false;
    }
}

void UseMethod(TOCMethodStruct& method) {
    TOCMethodStruct copy(method);
    copy = method;
    (void)TOCMethodStruct::GetAnalysisModeBitMask(method.amActive);
    (void)TOCMethodStruct::IsPAMPresentInAnalysisMode(method.pamAnaMode, method.amActive);
    (void)method.GetLatestMethodSummary();
    (void)method.IsCalibrationStdDefined(method.pamAnaMode);
    CTOCMethodKeyInfo info;
    info.SetFromMethod(method);
    copy.SetFlowrateToCalibAnaStd(1.5f);
    copy.CleanUpCalibData();
    copy.DeleteMthCalibAnaStruct(method.pamAnaMode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TOCMethodStruct legacy;
    legacy.lstCalibAna.AddTail(new TOCMthCalibAnaStruct);
    if (LoadRelease123(legacy, data, size)) {
        UseMethod(legacy);
    }
    TOCMethodStruct method;
    method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    if (!record_fuzz::Load(method, data, size)) {
        return 0;
    }
    UseMethod(method);
    record_fuzz::RoundTrip(method);
    return 0;
}
