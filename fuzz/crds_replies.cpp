// Feeds arbitrary lines, as the CRDS analyser's link collects them (one
// character a byte, at most the longest reply), to every reply parser, the
// error check and the retry rule. Nothing may crash, read out of bounds or
// allocate beyond what the line holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "shared_types/status/module_status.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

int Discard(CString) {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(&Discard);
        return true;
    }();
    (void)ready;
    CString reply;
    const std::size_t length = std::min<std::size_t>(size, CRingdownCRD::kMaxReplyLength);
    for (std::size_t i = 0; i < length; ++i) {
        reply += static_cast<TCHAR>(data[i]);
    }

    Ringdown_Meas_GetConcStruct conc;
    CRingdownCRD::ParseMeasGetConc(reply, conc);
    Ringdown_Meas_GetConcExStruct concEx;
    CRingdownCRD::ParseMeasGetConcEx(reply, concEx);
    Ringdown_Meas_ReadValues values;
    CRingdownCRD::ParseMeasReadValues(reply, values);
    RingdownCRDSStatusStruct status;
    CRingdownCRD::ParseInstrGetStatus(reply, status);
    PulseInstr_GetErrorStruct failure;
    CRingdownCRD::ParseInstrGetError(reply, failure);
    Ringdown_Pulse_GetBufferFirst first;
    CRingdownCRD::ParsePulseGetBufferFirst(reply, first);
    Ringdown_Pulse_GetBuffer buffer;
    CRingdownCRD::ParsePulseGetBuffer(reply, buffer);
    Ringdown_Pulse_GetStatusStruct pulse;
    CRingdownCRD::ParsePulseGetStatus(reply, pulse);

    CString error;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    CRingdownCRD::GetInstance()->CheckForError(reply, error, code);
    CRingdownCRD::CheckForReties(0, reply, code);
    CRingdownCRD::GetErrorMessage(reply, error, code);
    // Every field lies within the line: the lists stay within its length.
    const auto fields = conc.m_listConc.GetCount();
    if (fields > static_cast<INT_PTR>(length) + 1 || values.m_listValues.GetCount() > fields ||
        first.m_listEntries.GetCount() > fields) {
        __builtin_trap();
    }
    return 0;
}
