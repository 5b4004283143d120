// Feeds arbitrary bytes to the method loaders (the current layout and the
// layout of release 1.23) and to the operations that read what was loaded.
// A load either succeeds or raises CArchiveException; a loaded method stores
// and loads again to the same bytes.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"
#include "shared_types/records/method.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes StoreMethod(TOCMethodStruct& method) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    method.Serialize(ar);
    ar.Close();
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// True when the bytes loaded.
bool LoadMethod(TOCMethodStruct& method, const BYTE* data, std::size_t size, bool release123) {
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
    CArchive ar(&file, CArchive::load);
    try {
        if (release123) {
            return method.ReadFromV123(ar) == 0;
        }
        method.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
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
    if (LoadMethod(legacy, data, size, true)) {
        UseMethod(legacy);
    }
    TOCMethodStruct method;
    method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    if (!LoadMethod(method, data, size, false)) {
        return 0;
    }
    UseMethod(method);
    const Bytes first = StoreMethod(method);
    TOCMethodStruct again;
    if (!LoadMethod(again, first.data(), first.size(), false) || StoreMethod(again) != first) {
        std::abort(); // what this system stored, it must load back unchanged
    }
    return 0;
}
