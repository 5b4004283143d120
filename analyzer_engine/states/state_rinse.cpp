// The Rinse state: rinses the chamber as often as the method asks; in
// dual-chamber wet chemistry it rinses one at a time and gives the syringe
// back between rinses when the other chamber needs it first.
#include <algorithm>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/syringe_sharing.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"

namespace {

// Rinses the chamber after a replicate, taking the syringe for the whole series or for one rinse
// at a time. Run works out the extra time, then picks the path: chamber 1 outside wet chemistry,
// the machine's own chamber in wet chemistry, or the shared loop when the other machine has
// announced a need for the syringe. The shared loop compares that announced time with how long a
// rinse takes and holds the syringe only when a rinse fits. The rinse helpers return nothing, so
// Run learns of an abort from its checkpoint.
constexpr DWORD kBetweenRinsesMs = 1000;

class CStateRinse final : public CReplicateState {
public:
    CStateRinse() : CReplicateState(kRowRinse, Furnace::kMethodDetect) {}

    int Prepare() override { return PreparingCheckpoint(2842) ? 0 : -1; }

    int Run() override {
        const DWORD runStart = platform::Clock::GetTickCount();
        Image(5, 5, 10, FurnaceCode(), 1);
        ShowRunning();
        ShowDetail(2546);
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        // The fraction is cut off, so a volume below 1 becomes 0 and no rinse is done.
        const int volume = static_cast<int>(method->dRinseVolume);
        const int drainMs = MethodMs(&TOCMethodStruct::ctspDrainTm, "ctspDrainTm");
        const int rinses = Machine().GetRinseCount();
        // Each rinse adds one drain and one pressurizing time: 3 rinses of 15000 and 5000 ms give
        // 60000. A negative count is taken as 0, and the 64-bit product is capped before it is
        // narrowed to int.
        const long long extra = (static_cast<long long>(drainMs) + DrainPressurizeMs()) * std::max(rinses, 0);
        SetExtraTime(static_cast<int>(std::min<long long>(extra, syringe_sharing::kUnbounded)));
        if (rinses > 0 && volume > 0) {
            CString error;
            if (!IsWet()) {
                ShowDetail(2519);
                CTOCHardwareResource::C1Rinse(rinses, volume, drainMs, Id(), error);
            } else if (OtherMachineWillNeedSyringe()) {
                RinseOneAtATime(rinses, volume, drainMs);
            } else {
                RinseOwnChamber(rinses, volume, drainMs);
            }
        }
        // RinseOneAtATime simply returns on an abort, with rinses left over; this check turns that
        // into -1.
        if (!Checkpoint()) {
            return -1;
        }
        Image(7, 7, 3, FurnaceCode(), 1);
        GiveBackUnusedTime(runStart);
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return StateOfRow(kRowEndReplicate); }

private:
    // Null when no other machine is running, which callers must allow for. The loop looks it up
    // again on each pass because that can change between rinses.
    const CStateMachine1* OtherMachine() const {
        CStateMachineController1* controller = CStateMachineController1::GetInstance();
        const int other = controller->GetOtherRunningSMID(Id());
        return other != 0 ? controller->GetStateMachine(other) : nullptr;
    }

    // True only with both chambers enabled, another machine running in a mode that will want the
    // syringe, and a time announced by it. Wet NPOC counts only with internal sparging, and a
    // missing method counts as not internal. Run asks this once, before the first rinse.
    bool OtherMachineWillNeedSyringe() const {
        const TOCConfigStruct config = ActiveConfig();
        const CStateMachine1* other = OtherMachine();
        if (!(config.m_bEnableChamber1 && config.m_bEnableChamber2) || other == nullptr) {
            return false;
        }
        const int mode = other->GetAnalysisMode();
        const TOCMethodStruct* method = other->GetActiveMethod();
        const bool internal = method != nullptr && method->spgType == SPARGE_INTERNAL;
        return (IsIn(mode, sm_mode::kWetTICThenNPOC) || (IsIn(mode, sm_mode::kWetNPOC) && internal)) &&
               other->GetApproxFreeSyringeTime() != -1;
    }

    void RinseOwnChamber(int rinses, int volume, int drainMs) {
        CString error;
        if (Machine().GetChamberID() == 2) {
            ShowDetail(2518);
            CTOCHardwareResource::C2Rinse(rinses, volume, drainMs, Id(), error);
        } else {
            ShowDetail(2519);
            CTOCHardwareResource::C1Rinse(rinses, volume, drainMs, Id(), error);
        }
    }

    // Reads the shared lock owner, so the answer follows the lock itself and not a local copy that
    // could go stale.
    bool HoldsSyringe() const { return RunFlags::stageLocks[RunFlags::kCommonResource].load() == Id(); }

    // Each pass decides on the syringe first and rinses only if this machine then holds it. A pass
    // without the syringe leaves the count unchanged and tries again, so the loop ends only when
    // all rinses are done or a checkpoint fails.
    void RinseOneAtATime(int rinses, int volume, int drainMs) {
        int estimate =
            syringe_sharing::RinseEstimateMs(drainMs, volume, CTOCHardwareResource::GetActiveSyringeSize());
        while (rinses > 0) {
            if (!Checkpoint()) {
                return;
            }
            Mark(true);
            const CStateMachine1* other = OtherMachine();
            const int announced = other != nullptr ? other->GetApproxFreeSyringeTime() : -1;
            // A value of -1 means that no time is announced, so the syringe may be taken.
            // Otherwise a rinse must fit with time to spare: with an estimate of 40000 ms, 90000
            // takes the lock, while 40000 or 30000 gives it up.
            if (announced == -1 || announced > estimate) {
                CStateMachineController1::WaitAndAcquireLockForCommonResource(Id());
            } else if (HoldsSyringe()) {
                CString line;
                line.Format(
                    _T("[CStateRinse] SM %d will release the Syringe Lock since it may not be able to ")
                    _T("accomodate another Rinse before the other SM requires the Syringe.\n\t\tIt still ")
                    _T("has ")
                    _T("%d Rinse(s) left. Each Rinse is estimated at approx %d sec(s).\n"),
                    Id(), rinses, estimate / 1000);
                Log(line);
                ReleaseSyringe();
            }
            Mark(false);
            // Ownership is read again, since the branches above can end with or without the lock.
            if (HoldsSyringe()) {
                CString line;
                line.Format(
                    _T("[CStateRinse] SM %d will perform a Rinse.\n\t\tIt has %d Rinse(s) still to be ")
                    _T("performed. Each Rinse is estimated at approx %d sec(s).\n"),
                    Id(), rinses, estimate / 1000);
                Log(line);
                const DWORD start = platform::Clock::GetTickCount();
                RinseOwnChamber(1, volume, drainMs);
                // The measured time of this rinse replaces the calculated estimate, so later
                // decisions follow the real speed of the hardware.
                estimate = static_cast<int>(platform::Clock::GetTickCount() - start);
                --rinses;
            }
            PausePoint();
            // Also the polling interval while the other machine has the syringe.
            platform::Clock::Sleep(kBetweenRinsesMs);
        }
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateRinse() {
    return std::make_unique<CStateRinse>();
}
