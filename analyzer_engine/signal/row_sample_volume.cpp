/*
 * Decides the volume a replicate is calculated with: the row's own volume if it is an ordinary
 * sample and the syringe can draw that much, otherwise the method's. A refused volume is logged,
 * with a small per-machine memory that suppresses repeats for the same replicate.
 */
#include "analyzer_engine/signal/row_sample_volume.h"

#include <array>
#include <atomic>
#include <climits>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace {

// The smallest volume the syringe draws.
constexpr float kSmallestDraw = 100.0f;

// The last (row, replicate) each machine warned about, so that the states
// and the calculation of one replicate write the warning once.
struct WarnedReplicate {
    // INT_MIN stands for "nothing warned yet", so a machine's first refusal differs from it and is
    // logged.
    std::atomic<int> row{INT_MIN};
    std::atomic<int> replicate{INT_MIN};
};
// Indexed by machine id; slot 0 takes any id that IsMachineId rejects, which keeps the index in
// bounds.
std::array<WarnedReplicate, 3> g_warned;

void WarnRefusedVolume(const CTOCActiveSequenceRow& row, float volume, int machine) {
    const int replicate =
        CTOCActiveRunParamsHandler::GetInstance()->GetCurrReplById(static_cast<StateMachineID>(machine));
    WarnedReplicate& warned = g_warned[RunFlags::IsMachineId(machine) ? machine : 0];
    // Both values are stored before the comparison, so a change in either one logs again: row 5
    // replicate 2 warns even after row 5 replicate 1 did.
    const int lastRow = warned.row.exchange(row.nSeqRowID);
    const int lastReplicate = warned.replicate.exchange(replicate);
    if (lastRow == row.nSeqRowID && lastReplicate == replicate) {
        return;
    }
    CString text;
    text.Format(_T("Row %d: the sample volume of %.0f uL in its comment (IRMSVol=) cannot be drawn by the ")
                _T("syringe; the method's sample volume is used.\n"),
                row.nSeqRowID, static_cast<double>(volume));
    CCoreInterface::AddLog(text, RUNLOG_WARNING, 0);
}

} // namespace

namespace sample_volume {

float RowSampleVolume(const CTOCActiveSequenceRow& row, const TOCMethodStruct& method, int machine) {
    const float methodVolume = static_cast<float>(method.dSmplVolumePerRepl);
    float volume = 0.0f;
    // Other sample types, and samples without a volume of their own, take the method's volume
    // silently; only a volume that was given and refused leads to a warning.
    if (row.smplType != SMPL_TYPE_SAMPLE || !row.GetActualSmplVolume(volume)) {
        return methodVolume;
    }
    const float syringe = static_cast<float>(CTOCHardwareResource::GetActiveSyringeSize());
    const float reserve = static_cast<float>(CTOCHardwareResource::GetMaxConfiguredSyringeVolume());
    // Both limits are inclusive. With a syringe size of 1000 and a reserve of 200, 100 and 800 are
    // accepted, while 99 and 801 fall back to the method's volume.
    if (volume >= kSmallestDraw && volume + reserve <= syringe) {
        return volume;
    }
    WarnRefusedVolume(row, volume, machine);
    return methodVolume;
}

} // namespace sample_volume
