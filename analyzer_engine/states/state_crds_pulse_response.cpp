// The CRDS Pulse Response state: collects the pulse result, drains the
// chamber where the mode leaves liquid in it, frees the run's stage locks
// and hands the replicate to the replicate calculation with its results
// waiting to be published.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/crds_measurement.h"
#include "analyzer_engine/states/crds_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_thread.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "shared_types/records/active_sequence.h"

namespace {

// Past its own time limit a drain thread ends within this margin.
constexpr DWORD kDrainEndMarginMs = 5000;
// An exception in the drain thread raises a system error.
constexpr UINT kDrainFailedText = 4243;

// Run goes through the visit in a fixed order: it sorts out the stage locks, starts the drain on a
// second thread, collects the pulse response on its own thread, waits for the drain and then gives
// up the remaining locks. The two threads meet through m_drainDone and m_drain. GoToNextState then
// marks the results as waiting before it changes state.
class CStateCRDSPulseResponse final : public CCRDSState {
public:
    CStateCRDSPulseResponse() : CCRDSState(kRowCRDSPulseResponse) {}
    // The drain thread's lambda holds this object's pointer, logs and sets m_drainDone, so the
    // object must outlive the thread.
    ~CStateCRDSPulseResponse() override { JoinDrain(); }

    int Run() override {
        // The check comes before BeginVisit, so an aborted run neither opens the visit nor touches
        // a lock.
        if (IsAbortRequested()) {
            return -1;
        }
        BeginVisit();
        const int mode = Machine().GetAnalysisMode();
        const CTOCActiveSequenceRow* row = Machine().GetActiveSeqRow();
        // A missing sequence row counts as not being a reagent blank. Mode 48 with a null row
        // gives true, mode 48 with a reagent blank gives false, and mode 44 gives false whatever
        // the row holds.
        const bool acidChase =
            (mode == 47 || mode == 48) && (row == nullptr || row->smplType != SMPL_TYPE_REAGENT_BLANK);
        if (acidChase) {
            // The acid chase needs the common resource during the drain, so that lock is taken
            // before the pre-processing lock is let go. A failure leaves before the drain has
            // started, so there is no thread to join.
            if (CStateMachineController1::WaitAndAcquireLockForCommonResource(Id()) < 0) {
                return -1;
            }
            CStateMachineController1::ReleaseLockForPreProcessing(Id());
        } else {
            CStateMachineController1::ReleaseLockForPreProcessing(Id());
            // Without an acid chase, a dual-chamber instrument gives up these two locks before the
            // drain and the pulse response start, not after them.
            if (CTOCHardwareResource::IsDualChamberMode()) {
                CStateMachineController1::ReleaseLockForCommonResource(Id());
                CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
            }
        }
        // Both times are read once and passed on by value, so the drain thread and the wait
        // further down reckon with the same figures.
        const DWORD drainMs = CTOCActiveRunParamsHandler::GetInstance()->GetDrainTime(MachineID());
        const DWORD pressurizeMs = crds_measurement::DrainPressurizeMs();
        // The solids modes 44 and 45 leave no liquid to drain.
        const bool drains = mode != 44 && mode != 45;
        if (drains) {
            StartDrain(acidChase, drainMs, pressurizeMs);
        }
        const int result = crds_measurement::PulseResponse();
        if (IsAbortRequested()) {
            // The thread still uses this object, so even an aborted visit waits for it to end
            // before returning.
            JoinDrain();
            return -1;
        }
        if (drains) {
            // With 3000 ms to pressurize and 20000 ms to drain, the wait is limited to 28000 ms,
            // the same sum the drain thread uses for its own wait. The join after it has no limit,
            // so the locks below are released only once the thread has ended.
            m_drainDone.Wait(pressurizeMs + drainMs + kDrainEndMarginMs);
            JoinDrain();
        }
        // These releases run on both the acid chase and the other path, and so repeat some of the
        // releases made before the drain.
        CStateMachineController1::ReleaseLockForCommonResource(Id());
        CStateMachineController1::ReleaseLockForPreProcessing(Id());
        if (CTOCHardwareResource::IsDualChamberMode()) {
            CStateMachineController1::ReleaseLockForReplicatePreparation(Id());
            CStateMachineController1::ReleaseLockForReplicateProcessing(Id());
        }
        EndVisit();
        // A negative result becomes 0, which keeps -1 for an abort or a lock that was not
        // obtained.
        return result < 0 ? 0 : result;
    }

    int GoToNextState() override {
        CState1* next = GetNextState();
        // Leaving here keeps the publication flags untouched when there is no state to go to.
        if (next == nullptr) {
            return -1;
        }
        SetAbortCheck(false);
        // Both flags are stored before ChangeState, so the next state finds them already set.
        RunFlags::publicationPending.store(true);
        RunFlags::lastPublisher.store(Id());
        return ChangeState(next);
    }

    CState1* GetNextState() override { return StateOfRow(kRowCalculateData); }

private:
    // The drain runs beside the pulse response; a drain of an earlier visit
    // never ends this visit's wait.
    void StartDrain(bool acidChase, DWORD drainMs, DWORD pressurizeMs) {
        // The reset must come before the thread starts; afterwards it could wipe out the signal of
        // a quick drain.
        m_drainDone.Reset();
        // The chamber number is read on the calling thread and captured by value, so the drain
        // keeps to the chamber this visit started with.
        const int chamber = Machine().GetChamberID();
        m_drain = state_thread::Start(
            "CStateCRDSPulseResponse::ChamberDrainThreadProc", "ChamberDrainThreadProcException",
            [this, chamber, acidChase, drainMs, pressurizeMs] {
                Log(CString(
                    _T("CStateCRDSPulseResponse::ChamberDrain for Chamber Drain in CRDS Pulse Response "
                       "State. BEGIN\n")));
                CTOCHardwareResource::ScheduleChamberDrain(chamber, acidChase, drainMs, false, true);
                CTOCHardwareResource::WaitTillChamberDrained(chamber,
                                                             pressurizeMs + kDrainEndMarginMs + drainMs);
                Log(CString(
                    _T("CStateCRDSPulseResponse::ChamberDrain for Chamber Drain in CRDS Pulse Response "
                       "State. END\n")));
                m_drainDone.Set();
            },
            kDrainFailedText);
    }

    void JoinDrain() {
        // Putting an empty thread in place of the joined one makes further calls do nothing. Run
        // and the destructor can therefore both call this, also when no drain was started.
        if (m_drain.IsValid()) {
            m_drain.Wait(INFINITE);
            m_drain = platform::Thread();
        }
    }

    platform::Event m_drainDone{false, false};
    // Holds a thread only from StartDrain to JoinDrain, and stays empty in modes 44 and 45.
    platform::Thread m_drain;
};

} // namespace

// The class is local to its source file, so other code gets the state through this function and
// owns what it returns.
std::unique_ptr<CState1> MakeStateCRDSPulseResponse() {
    return std::make_unique<CStateCRDSPulseResponse>();
}
