// The needle wash: the needle parked in the wash station, the sample line
// cleared, the needle sleeve and the sample line flushed with acid while the
// sample line is purged with gas, the line flushed with water, then dips
// with the wash and waste pumps running (rotary autosampler) or a timed soak
// (XYZ autosampler), and an air bubble drawn behind it all.
#include <climits>
#include <cmath>
#include <functional>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using HR = CTOCHardwareResource;

constexpr UINT kWashStartText = 9610;
constexpr UINT kWashInProgressText = 9611;
constexpr UINT kWashCompleteText = 9612;
constexpr UINT kRaisingNeedleText = 2557;
constexpr UINT kMovingToWashText = 9613;
constexpr UINT kClearingLineText = 9614;
constexpr UINT kLoweringToWashText = 9615;
constexpr UINT kSleeveAcidText = 9616;
constexpr UINT kAcidPurgeText = 9617;
constexpr UINT kLineAcidText = 9618;
constexpr UINT kLineWaterText = 9619;
constexpr UINT kWashTimeText = 9620;
constexpr UINT kAirBubbleText = 9621;
constexpr UINT kRotaryToWashText = 9622;
constexpr UINT kLoweringNeedleText = 9623;
constexpr UINT kRotarySleeveAcidText = 9624;
constexpr UINT kStartingWastePumpText = 9625;
constexpr UINT kStoppingWastePumpText = 9626;
constexpr UINT kWaitBeforeWasteOffText = 9627;

constexpr UINT kXyzNeedleLogText = 1903;
constexpr UINT kXyzNeedleStatusText = 1902;
constexpr UINT kRotaryNeedleLogText = 2507;
constexpr UINT kRotaryNeedleStatusText = 2505;
constexpr UINT kPumpOnLogText = 9630;
constexpr UINT kPumpOnStatusText = 9631;
constexpr UINT kPumpOffLogText = 9632;
constexpr UINT kPumpOffStatusText = 9633;
constexpr UINT kValveBankBLogText = 2953;
constexpr UINT kValveBankBStatusText = 1826;

constexpr int kLineAcidMicrolitres = 100;
constexpr DWORD kAcidPurgeMs = 5000;
constexpr DWORD kWastePumpLeadMs = 5000;
constexpr DWORD kWashPumpRunMs = 10000;
constexpr DWORD kLastDipSettleMs = 2000;
constexpr DWORD kWastePumpTrailMs = 10000;
constexpr DWORD kWaitStepMs = 1000;

// The wash's steps: each shows its text, runs, and is followed by the abort
// test and the machine's pause point. A step that cannot go on (the sample
// sparge valve) ends the wash with -1; an abort ends it with 0.
class WashSteps {
public:
    explicit WashSteps(StateMachineID machine) : m_machine(machine) {}

    // False when the wash ends here; `Result` then tells how.
    bool Run(UINT text, const std::function<bool()>& body) {
        HR::ShowDetailedMessage(m_machine, text);
        // A body that fails is judged before the abort flag, so a valve failure during an abort
        // still gives -1. On a plain abort the result keeps its initial 0.
        if (!body()) {
            m_result = -1;
            return false;
        }
        // Tested before the pause point, so that an aborted wash ends here instead of first
        // waiting out a pause.
        if (HR::IsSystemAbort()) {
            return false;
        }
        HR::ShowDetailedMessage(m_machine, kWashInProgressText);
        CStateMachineController1::WaitWhilePaused(m_machine);
        return true;
    }

    // A wait during which an internal pause may take hold.
    void Wait(DWORD ms) const {
        // The guard must live as long as the sleep, so it is a named local and not a temporary. An
        // abort that cuts the sleep short is not reported from here; the test in `Run` after the
        // body picks it up.
        HR::PausableWait waiting(m_machine);
        HR::SleepUnlessAborted(ms, kWaitStepMs);
    }

    // The sample sparge valve (first valve of bank B), the others unchanged.
    static bool Sparge(int on) {
        CString text;
        // Only a negative driver result counts as a failure.
        if (CHardware::GetInstance()->SetValveBStates(on, -1, -1, -1, -1, -1, -1, -1, text) < 0) {
            HR::RaiseMacroSystemError(HR::Text(kValveBankBLogText), HR::Text(kValveBankBStatusText),
                                      HR::kValveBankBErrorBit);
            return false;
        }
        HR::ClearMacroSystemError(HR::kValveBankBErrorBit);
        return true;
    }

    // Tells an abort (0) from a failed step (-1) once `Run` has returned false.
    int Result() const { return m_result; }

private:
    StateMachineID m_machine;
    int m_result = 0;
};

// The sample inlet volume in whole uL; a value that is no volume flushes
// nothing.
int InletMicrolitres(double volume) {
    // The range is tested before the cast, since converting a NaN or an oversized double to int is
    // undefined. The fraction is dropped: 250.9 becomes 250.
    return std::isfinite(volume) && volume >= 0.0 && volume < static_cast<double>(INT_MAX)
               ? static_cast<int>(volume)
               : 0;
}

// Configured soak time for a wait; zero or negative seconds mean no wait.
DWORD SecondsToMs(LONGLONG seconds) {
    if (seconds <= 0) {
        return 0;
    }
    // The longest wait short of the endless one.
    constexpr DWORD kLongestMs = INFINITE - 1;
    // Compared in seconds, before multiplying, so the product cannot overflow a DWORD. The limit
    // is 4294967 s: 4294966 s gives 4294966000 ms, and anything from 4294967 s up gives 4294967294
    // ms.
    return seconds >= static_cast<LONGLONG>(kLongestMs / 1000) ? kLongestMs : static_cast<DWORD>(seconds * 1000);
}

// Needle results are passed on for reporting and not returned, so a needle step that fails does
// not end the wash.
void XyzNeedleStep(int result, const CString& detail) {
    HR::ReportSamplerStep(result, HR::kXyzSamplerErrorBit, kXyzNeedleLogText, kXyzNeedleStatusText, detail);
}

void RotaryNeedleStep(int result, const CString& detail) {
    HR::ReportSamplerStep(result, HR::kRotarySamplerErrorBit, kRotaryNeedleLogText, kRotaryNeedleStatusText,
                          detail);
}

// Both pumps report under the same error bit as the rotary needle; the texts depend only on
// whether the pump was being switched on or off.
void PumpStep(int result, bool on, const CString& detail) {
    HR::ReportSamplerStep(result, HR::kRotarySamplerErrorBit, on ? kPumpOnLogText : kPumpOffLogText,
                          on ? kPumpOnStatusText : kPumpOffStatusText, detail);
}

// A step whose body cannot stop the wash.
std::function<bool()> Always(const std::function<void()>& body) {
    // `body` is copied, so the returned function may outlive the argument. Whatever the body
    // itself captured by reference must still exist when the step runs.
    return [body] {
        body();
        return true;
    };
}

// The steps from clearing the sample line to the water flush, which both
// autosamplers share; the XYZ one closes the sparge valve once more after
// the water.
struct LineFlush {
    int inletMicrolitres = 0;
    UINT lowerText = 0;
    // Holds a lambda that refers to locals of the wash function, so the struct must not be kept
    // beyond that call.
    std::function<void()> lowerNeedle;
    UINT sleeveText = 0;
    bool closeAfterWater = false;
};

// The chain stops at the first step that returns false, and no later step is started. The results
// of the flush macros are not looked at; apart from an abort, only the sparge valve can end this
// part.
bool FlushSampleLine(WashSteps& steps, StateMachineID machine, const LineFlush& flush, CString& error) {
    return steps.Run(kClearingLineText, Always([&] { HR::ClearSampleLine(machine, error); })) &&
           steps.Run(flush.lowerText, Always(flush.lowerNeedle)) &&
           steps.Run(flush.sleeveText, Always([&] { HR::NeedleSleeveFlushWithAcid(machine, error); })) &&
           steps.Run(kAcidPurgeText,
                     [&] {
                         // The valve opened here stays open through the following acid flush of
                         // the line; the water step closes it.
                         if (!WashSteps::Sparge(1)) {
                             return false;
                         }
                         // Gas flows for 5 s before the acid stroke begins.
                         steps.Wait(kAcidPurgeMs);
                         return true;
                     }) &&
           steps.Run(kLineAcidText,
                     Always([&] { HR::SampleFlushWithAcid(kLineAcidMicrolitres, machine, error); })) &&
           steps.Run(kLineWaterText, [&] {
               // The gas is shut off before any water is drawn; if the valve cannot be closed, the
               // water flush is skipped and the wash ends with -1.
               if (!WashSteps::Sparge(0)) {
                   return false;
               }
               HR::SampleFlushWithWater(flush.inletMicrolitres, machine, error);
               return !flush.closeAfterWater || WashSteps::Sparge(0);
           });
}

bool AirBubble(WashSteps& steps, StateMachineID machine, CString& error) {
    // A bubble that could not be drawn does not fail the wash, as its result is ignored.
    return steps.Run(kAirBubbleText, Always([&] { HR::SampleDrawAirBubble(machine, error); }));
}

// Runs the wash on the XYZ autosampler: raise, park, shared line flush, soak with the needle still
// lowered, raise, bubble. False means that the wash ended early.
bool XyzWash(WashSteps& steps, StateMachineID machine, const CTOCCnfgXyzAS& config, bool endOfSequence,
             CString& error) {
    CXYSampler* sampler = CXYSampler::GetInstance();
    CString detail;
    // `detail` is passed on by reference, so the report reads the text the sampler call has just
    // filled in, whichever argument is evaluated first. The same step serves both raisings.
    const auto raise = Always([&] { XyzNeedleStep(sampler->NeedleUp(detail), detail); });
    LineFlush flush;
    flush.inletMicrolitres = InletMicrolitres(config.dSmplInletVol);
    flush.lowerText = kLoweringToWashText;
    flush.lowerNeedle = [&] { XyzNeedleStep(sampler->NeedleDown(config.sWshNeedleDpthpct, detail), detail); };
    flush.sleeveText = kSleeveAcidText;
    flush.closeAfterWater = true;
    // The soak has separate settings for the end of a sequence and the start of a sample; this is
    // a reference into `config`, which must outlive the steps.
    const CTimeSpanExt& soak =
        endOfSequence ? config.ctspTimeOfNeedleWashEndSequence : config.ctspTimeOfNeedleWashStartSample;
    return steps.Run(kRaisingNeedleText, raise) &&
           steps.Run(kMovingToWashText, Always([&] { XyzNeedleStep(sampler->Park(detail), detail); })) &&
           FlushSampleLine(steps, machine, flush, error) &&
           steps.Run(kWashTimeText, Always([&] { steps.Wait(SecondsToMs(soak.GetTotalSeconds())); })) &&
           steps.Run(kRaisingNeedleText, raise) && AirBubble(steps, machine, error);
}

// Runs the wash on the rotary autosampler. The line flush comes first with the pumps not yet
// started; then the waste pump and the wash pump are switched on, the needle dips, and the pumps
// are switched off in reverse order.
bool RotaryWash(WashSteps& steps, StateMachineID machine, const CTOCCnfgRotaryAS& config, bool endOfSequence,
                CString& error) {
    CRotarySampler* sampler = CRotarySampler::GetInstance();
    CString detail;
    // Requested before the needle's first move; the result is not looked at.
    sampler->SetStirrerStatus(FALSE, detail);
    const int dips =
        endOfSequence ? config.sNumberOfNeedleWashEndSequence : config.sNumberOfNeedleWashStartSample;
    // A negative depth becomes 0, because the cast to WORD would turn -1 into 65535.
    const WORD depth = static_cast<WORD>(config.sWshNeedleDpthpct < 0 ? 0 : config.sWshNeedleDpthpct);
    const auto home = Always([&] { RotaryNeedleStep(sampler->HomeNeedle(detail), detail); });
    const auto lower = [&] { RotaryNeedleStep(sampler->NeedleDown(depth, detail), detail); };
    // `wash` picks the wash pump when true and the waste pump when false.
    auto pump = [&](bool wash, BOOL on) {
        const int result = wash ? sampler->SetWashPump(on, detail) : sampler->SetWastePump(on, detail);
        PumpStep(result, on != FALSE, detail);
    };
    LineFlush flush;
    flush.inletMicrolitres = InletMicrolitres(config.dSmplInletVol);
    flush.lowerText = kLoweringNeedleText;
    flush.lowerNeedle = lower;
    flush.sleeveText = kRotarySleeveAcidText;
    // The needle is homed before the move to the wash station. It then stays down from the line
    // flush until both pumps have been running for 10 s. The waste pump gets a lead of 5 s over
    // the wash pump.
    if (!steps.Run(kRaisingNeedleText, home) ||
        !steps.Run(kRotaryToWashText,
                   Always([&] { RotaryNeedleStep(sampler->MoveToWashStation(detail), detail); })) ||
        !FlushSampleLine(steps, machine, flush, error) || !steps.Run(kStartingWastePumpText, Always([&] {
                                                                         pump(false, TRUE);
                                                                         steps.Wait(kWastePumpLeadMs);
                                                                     })) ||
        !steps.Run(kStartingWastePumpText, Always([&] {
                       pump(true, TRUE);
                       steps.Wait(kWashPumpRunMs);
                   })) ||
        !steps.Run(kRaisingNeedleText, home)) {
        return false;
    }
    // The first dip was the lowering before the sleeve flush.
    for (int dip = 2; dip <= dips; ++dip) {
        if (!steps.Run(kLoweringNeedleText, Always(lower)) || !steps.Run(kRaisingNeedleText, home)) {
            return false;
        }
    }
    // After the last raising the wash pump runs 2 s more, and the waste pump another 10 s after
    // that, so draining goes on once the supply has stopped.
    return steps.Run(kStoppingWastePumpText, Always([&] {
                         steps.Wait(kLastDipSettleMs);
                         pump(true, FALSE);
                     })) &&
           steps.Run(kWaitBeforeWasteOffText, Always([&] { steps.Wait(kWastePumpTrailMs); })) &&
           steps.Run(kStoppingWastePumpText, Always([&] { pump(false, FALSE); })) &&
           AirBubble(steps, machine, error);
}

} // namespace

// Chooses the wash for the active autosampler. Despite the name it also serves the start of a
// sample: `endOfSequence` of 0 selects those soak times or dip counts.
int CTOCHardwareResource::PerformEndOfSequenceWash(StateMachineID machine, int endOfSequence,
                                                   CString& error) {
    ShowDetailedMessage(machine, kWashStartText);
    WashSteps steps(machine);
    const CObject* config = GetSampleIntroDeviceConfig();
    bool done = true;
    // The record's type and the active device must agree. With any other device no step runs, yet
    // the completion text is shown and 0 is returned.
    if (const auto* xyz = dynamic_cast<const CTOCCnfgXyzAS*>(config);
        xyz != nullptr && GetActiveSampleIntroDevice() == SI_XYZ_AS) {
        // The wash works on its own copy, so its long waits do not depend on the configuration
        // record staying in place.
        const CTOCCnfgXyzAS settings = *xyz;
        done = XyzWash(steps, machine, settings, endOfSequence != 0, error);
    } else if (const auto* rotary = dynamic_cast<const CTOCCnfgRotaryAS*>(config);
               rotary != nullptr && GetActiveSampleIntroDevice() == SI_ROTARY_AS) {
        const CTOCCnfgRotaryAS settings = *rotary;
        done = RotaryWash(steps, machine, settings, endOfSequence != 0, error);
    }
    // An early end skips the completion text: 0 after an abort, -1 when the sparge valve could not
    // be switched.
    if (!done) {
        return steps.Result();
    }
    ShowDetailedMessage(machine, kWashCompleteText);
    return 0;
}
