// The Wait POC state: holds the machine until the POC furnace and the
// chamber are within 10 % of the method's temperatures, at most 15 minutes.
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/temperature_checks.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/status/status_struct.h"

namespace {

// Delays the POC injection until the heated parts are near their targets. Prepare lets the other
// machine finish its POC detection, then in POC mode starts the heating and sets the valves. Run
// compares the status readings with the method's temperatures about once a second. Running out of
// time raises a system error but still returns 0, so the analysis goes on to the state
// GetNextState picks.
constexpr int kEstimateMs = 60000;
constexpr DWORD kPollMs = 1000;
constexpr DWORD kLimitMs = 900000;
// Raising and clearing must use the same bit, or a later visit that succeeds would leave the old
// error standing.
constexpr DWORD kPOCBit = 0x1000;

class CStateWaitForPOCTemp final : public CReplicateState {
public:
    CStateWaitForPOCTemp() : CReplicateState(kRowWaitForPOCTemp, Furnace::kBase) {}

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wPOCReactTemp, temperature);
    }

    int GetPOCTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wPOCDetectTemp, temperature);
    }

    int Prepare() override {
        SetBaseTime(kEstimateMs);
        ShowPreparing();
        ShowDetail(2569);
        PausePoint();
        if (replicate_rules::IsOtherMachineIn(Id(), state_id::kDetectPOC)) {
            Log(CString(_T("Waiting for the Detector to be released by the other SM running POC Detect\n")));
            // The result of this wait is not used; the Checkpoint after the temperature settings
            // decides whether Prepare goes on.
            CStateMachineController1::WaitForLockForDetector(Id());
        }
        const bool poc = ModeIs(sm_mode::kPOC);
        if (poc) {
            SetPOCTemperature();
            const TOCMethodStruct* method = Method();
            // The first argument is the method's sample volume per replicate, not a temperature;
            // -1.0 is passed when there is no method.
            SetChamberTemperature(method != nullptr ? method->dSmplVolumePerRepl : -1.0, 0);
        }
        if (!Checkpoint()) {
            return -1;
        }
        if (poc) {
            SetValveB(-1, 0);
            SetValveA(0, 1, 0);
        }
        return Checkpoint() ? 0 : -1;
    }

    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(1927);
        // Both targets are read once before the loop, so a method change during the wait has no
        // effect on it. A target stays at -1 if its getter writes nothing.
        short poc = -1;
        short chamber = -1;
        GetPOCTemperature(&poc);
        GetChamberTemperature(&chamber);
        const DWORD start = platform::Clock::GetTickCount();
        if (!Checkpoint()) {
            return -1;
        }
        platform::Clock::Sleep(kPollMs);
        // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: a start
        // of 0xFFFFFF00 and a reading of 0x100 give 0x200, which is 512 ms.
        for (DWORD elapsed = platform::Clock::GetTickCount() - start; elapsed <= kLimitMs;
             elapsed = platform::Clock::GetTickCount() - start) {
            if (!Checkpoint()) {
                return -1;
            }
            const CTOCStatusStruct& status = *CTOCHardwareResource::GetStatusStruct();
            const double chamberActual =
                Machine().GetChamberID() == 2 ? status.GetTmpForChamber2() : status.GetTmpForChamber1();
            if (temperature_checks::IsWithinTenPercent(chamber, chamberActual) &&
                temperature_checks::IsWithinTenPercent(poc, status.GetTmpForPOC())) {
                // The estimate set in Prepare gives way to the time really needed, for example
                // 42000 in place of 60000.
                SetBaseTime(static_cast<int>(elapsed));
                CSystemErrorHandler::ClearSystemError(kPOCBit);
                return 0;
            }
            platform::Clock::Sleep(kPollMs);
        }
        CSystemErrorHandler::RaiseSystemError(Text(2913), Text(1854), RUNLOG_ERROR, 1, kPOCBit);
        return 0;
    }

    int GoToNextState() override { return GoShapeA(); }

    CState1* GetNextState() override {
        // Clean-up is tested before the mode, so it goes straight to injection and does not prompt
        // for a manual syringe. Outside clean-up and POC mode there is no next state.
        if (Machine().IsCleanUp()) {
            return StateOfRow(kRowInjectSampleAndReagents);
        }
        if (ModeIs(sm_mode::kPOC)) {
            return StateOfRow(IntroDevice() == SI_MANUAL_SYRINGE ? kRowPromptInjectSample
                                                                 : kRowInjectSampleAndReagents);
        }
        return nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitForPOCTemp() {
    return std::make_unique<CStateWaitForPOCTemp>();
}
