// The TIC Removal state: sparges the inorganic carbon out of the acidified
// sample; in the wet NPOC modes it draws the persulfate for the TOC step
// meanwhile, lending the syringe to the other chamber when there is time.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/syringe_sharing.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"

namespace {

// Time the wet NPOC modes leave the valves open before the sparge time starts to count.
constexpr DWORD kTransferMs = 4000;
// Pause between two looks at abort, heater and remaining time while the syringe is lent out.
constexpr DWORD kLendingPollMs = 1000;
// The modes whose chamber is heated while the TIC is purged.
constexpr int kHeatedModes[] = {1, 28, 33, 34, 47};

// Sparges for the method's time and fits the other work into it. Prepare sets furnace or heater
// for the mode; Run opens the gas path, notes the sparge start and, in wet NPOC modes, draws
// persulfate before waiting out the rest. The fields are set at the start of Run and shared by the
// helpers, which is why HeaterNow and RemainingSpargeMs may be called only after m_spargeStart is
// taken. Helpers return -1 on an abort, with the heater mask already cleared by FailOnAbort.
class CStateTICRemoval final : public CReplicateState {
public:
    CStateTICRemoval() : CReplicateState(kRowTICRemoval, Furnace::kMethodDetect) {}

    int GetChamberTemperature(short* temperature) override {
        return ModeTemperature(kHeatedModes, &TOCMethodStruct::wTICReactTemp, 0, temperature);
    }

    int Prepare() override {
        Image(0, 0, 6, FurnaceCode(), 1);
        if (Row() == nullptr) {
            return -1;
        }
        ShowPreparing();
        ShowDetail(2871);
        if (ModeIs(sm_mode::kCombustionNPOC)) {
            SetTCFurnaceTemperature();
            if (IsAbortRequested()) {
                return -1;
            }
        }
        if (ModeIs(sm_mode::kNPOC)) {
            const TOCMethodStruct* method = Method();
            if (method == nullptr) {
                return -1;
            }
            // The heater needs the liquid volume it will face. With 500 of acid and 1000 per
            // replicate, a reagent blank gives 500 and a row that is no sample row gives 1500; a
            // sample row uses its own volume plus acid. The blank is tested first, so it wins over
            // the sample row.
            const double acid = method->dRgntAcidVolume;
            const double volume = IsReagentBlank() ? acid
                                  : IsSampleRow()  ? SampleVolume() + acid
                                                   : acid + method->dSmplVolumePerRepl;
            if (HeaterWithVolumeOrFail(volume) < 0) {
                return -1;
            }
        }
        Image(0, 0, 4, FurnaceCode(), 1);
        if (WetWithBdd()) {
            SetBDDStatus(-1, 1, -1, -1, -1, -1);
        }
        return 0;
    }

    int Run() override {
        const DWORD start = platform::Clock::GetTickCount();
        // Starts as done where this state has no heater step to carry out: outside the wet modes
        // and for solids.
        m_heaterDone = !IsWet() || ModeIs(sm_mode::kSolids) ? 1 : 0;
        m_spargeMs = MethodMs(&TOCMethodStruct::ctspSmplSpgTm, "ctspSmplSpgTm");
        m_volume = ChamberLiquidVolume();
        m_start = start;
        ShowRunning();
        ShowDetail(2603);
        if (FailOnAbort()) {
            return -1;
        }
        // The transfer comes before the sparge start is noted, so its 4 seconds are added to the
        // sparge time and not taken from it.
        if (ModeIs(sm_mode::kWetNPOC)) {
            SetValveA(0, 1, 0);
            if (FailOnAbort()) {
                return -1;
            }
            SetValveB(-1, 1);
            if (WaitWithAbortCheck(kTransferMs) < 0) {
                ClearHeaterMask();
                return -1;
            }
        }
        if (IsWet()) {
            SetValveA(0, 1, 0);
            SetValveB(-1, 1);
        } else {
            BankA(0, 1, 0, -1, 1, 1, -1, -1);
            BankB(-1, 1, 1, -1, -1, -1, -1, -1);
        }
        if (FailOnAbort()) {
            return -1;
        }
        // Taken after the valves are set, since the remaining time and the final wait count from
        // here.
        m_spargeStart = platform::Clock::GetTickCount();
        if (HeaterNow() < 0) {
            return -1;
        }
        // The draw happens while the gas is already flowing, so it uses sparge time and does not
        // lengthen the state unless it takes longer than the sparge.
        if (ModeIs(sm_mode::kWetNPOC) && DrawPersulfate() < 0) {
            return -1;
        }
        ShowDetail(2603);
        // The calls through HeaterNow pass false as the last argument; this closing one, after the
        // drawing is over, passes true.
        if (HeaterWhenDue(m_volume, m_heaterDone, m_spargeStart, m_start, static_cast<DWORD>(m_spargeMs),
                          true) < 0) {
            return -1;
        }
        return WaitRestOf(m_spargeMs, m_spargeStart) < 0 ? -1 : 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return ModeIs(sm_mode::kNPOC) ? StateOfRow(kRowEndTIC) : nullptr; }

private:
    // Clears the heater mask before reporting the abort, so that callers can simply return -1.
    bool FailOnAbort() {
        if (!IsAbortRequested()) {
            return false;
        }
        ClearHeaterMask();
        return true;
    }

    int HeaterNow() {
        return HeaterWhenDue(m_volume, m_heaterDone, m_spargeStart, m_start, static_cast<DWORD>(m_spargeMs),
                             false);
    }

    // The tick difference is taken unsigned, which stays right when the tick counter wraps.
    // Widening both sides lets the result go negative: 60000 ms of sparge with 61000 elapsed gives
    // -1000.
    int RemainingSpargeMs() const {
        return static_cast<int>(static_cast<long long>(m_spargeMs) -
                                static_cast<long long>(platform::Clock::GetTickCount() - m_spargeStart));
    }

    void AspiratePersulfate() {
        ShowDetail(1874);
        CString error;
        const TOCMethodStruct* method = Method();
        // The cast drops any fraction of the volume, and without a method 0 is requested.
        CTOCHardwareResource::AspiratePersulfate(
            method != nullptr ? static_cast<int>(method->dRgntPersulphateVolume) : 0, error);
    }

    // Gets the syringe ready first, then either draws at once or lends it out before drawing. The
    // heater is polled between the steps because its moment may come during them.
    int DrawPersulfate() {
        ShowDetail(1875);
        ReadySyringe();
        if (FailOnAbort()) {
            return -1;
        }
        HeaterNow();
        ShowDetail(2603);
        const TOCConfigStruct config = ActiveConfig();
        // Lending makes sense with both chambers enabled; otherwise no other chamber could use the
        // syringe.
        if (!(config.m_bEnableChamber1 && config.m_bEnableChamber2)) {
            AspiratePersulfate();
        } else if (LendThenDraw() < 0) {
            return -1;
        }
        return HeaterNow();
    }

    int LendThenDraw() {
        LogWithId("[Dual Chamber Mode] Wet-TOC-ALT - SM %d in TIC Removal State will evaluate if it can "
                  "release the "
                  "Syringe Lock...\n");
        const TOCMethodStruct* method = Method();
        // The time this state's own draw is expected to take. It is used twice: to work out how
        // much time is free and to end the lending in time.
        const int estimate = syringe_sharing::PersulfateAspirationEstimateMs(
            method != nullptr ? method->dRgntPersulphateVolume : 0.0,
            CTOCHardwareResource::GetActiveSyringeSize());
        const int freeMs = syringe_sharing::FreeSyringeTimeMs(RemainingSpargeMs(), estimate);
        CString line;
        line.Format(
            _T("[Dual Chamber Mode] Wet-TOC-ALT - SM %d in TIC Removal State has %d secs of Approx Free ")
            _T("Syringe Time\n"),
            Id(), freeMs / 1000);
        Log(line);
        if (!syringe_sharing::LendsSyringe(freeMs)) {
            LogWithId("[Dual Chamber Mode] Wet-TOC-ALT - SM %d in TIC Removal State will NOT release the "
                      "Syringe Lock "
                      "since time is INADEQUATE\n");
            // The lock was not given up on this path, so the draw can start at once.
            AspiratePersulfate();
            return 0;
        }
        LogWithId(
            "[Dual Chamber Mode] Wet-TOC-ALT - SM %d in TIC Removal State will release the Syringe Lock\n");
        // Stored before the release, so that a machine waiting for the syringe finds the figure as
        // soon as the lock is free. The Wait for Common Resource state reads it to judge whether
        // its drain fits in.
        Machine().SetApproxSyringeFreeTime(static_cast<DWORD>(freeMs));
        ReleaseSyringe();
        Machine().LogSyringeReleasedTime();
        LogWithId("[Dual Chamber Mode] Wet-TOC-ALT - SM %d in TIC Removal State is waiting ...\n");
        for (;;) {
            platform::Clock::Sleep(kLendingPollMs);
            if (FailOnAbort() || HeaterNow() < 0) {
                return -1;
            }
            const int remaining = RemainingSpargeMs();
            // Stops lending once the rest of the sparge is shorter than the draw. With 90 s left
            // and an estimate of 30 s, the loop runs for about 60 s.
            if (remaining < estimate || remaining < 0) {
                break;
            }
        }
        line.Format(_T("[Dual Chamber Mode] Wet-TOC-ALT - SM %d in TIC Removal State will attempt to ")
                    _T("acquire the lock ")
                    _T("since it is time to start Aspirate Persulfate. Remaining time [%d secs]...\n"),
                    Id(), RemainingSpargeMs() / 1000);
        Log(line);
        // Announced before the wait for the lock, while the other machine may still hold it, and
        // withdrawn after the lock is taken.
        Machine().IntimateImmediateRequirementForSyringe();
        const int taken = CStateMachineController1::WaitAndAcquireLockForCommonResource(Id());
        // The wait for the lock may have been long, so the heater comes first, whether or not the
        // lock was obtained.
        if (HeaterNow() < 0) {
            return -1;
        }
        // The syringe may be moved only with the lock held, so the draw depends on it.
        if (taken >= 0) {
            Machine().NoImmediateCrossStateSyringeRequirement();
            AspiratePersulfate();
        }
        return 0;
    }

    // Start of Run, including the transfer; m_spargeStart is the later moment when the sparge
    // itself began.
    DWORD m_start = 0;
    DWORD m_spargeStart = 0;
    int m_spargeMs = 0;
    int m_heaterDone = 0;
    double m_volume = -1.0;
};

} // namespace

std::unique_ptr<CState1> MakeStateTICRemoval() {
    return std::make_unique<CStateTICRemoval>();
}
