// A dilution made with the autosampler and the syringe: a measured volume
// carried from a source vial to a target vial through the sample line,
// portion by portion, then rinse water added to the target through the same
// line. A sample dilution makes 40000 uL by the method's dilution factor and
// leaves the needle in the target vial with the stirrer running; a standards
// step dilutes the source by the factor of the generated standards.
#include <climits>
#include <cmath>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_stroke_loop.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using HR = CTOCHardwareResource;

constexpr LPCTSTR kBegins = _T("\t\tCTOCHardwareResource::DiluteSample - BEGINS\n\n");
constexpr LPCTSTR kEnds = _T("\t\tCTOCHardwareResource::DiluteSample - ENDS\n\n");
constexpr LPCTSTR kNoPumpSettings = _T("[ERROR] DiluteSample: Syringe pump is not valid!! Using defaults\n");

constexpr UINT kStartText = 2602;
constexpr UINT kTransferringText = 2185;
constexpr UINT kTransferDoneText = 2490;
constexpr UINT kWaterText = 2393;
constexpr UINT kRaisingText = 2557;
constexpr UINT kHomingText = 2682;
constexpr UINT kStirrerText = 2420;
constexpr UINT kDoneText = 2097;
constexpr UINT kRotaryLogText = 2786;
constexpr UINT kXyzLogText = 2787;
constexpr UINT kRotaryStatusText = 2788;
constexpr UINT kXyzStatusText = 2789;

// A sample dilution fills the target vial to this volume.
constexpr int kSampleDilutionMicrolitres = 40000;

struct Volumes {
    int carried = 0; // uL from source to target
    int water = 0;   // uL of rinse water into the target
};

// The volumes of the dilution; false for a method whose factor or volume
// makes none (a factor below 1, a volume that is not a finite amount).
bool DilutionVolumes(bool sampleDilution, const TOCMethodStruct& method, Volumes& volumes) {
    if (sampleDilution) {
        const int factor = method.usPreProcDF;
        if (factor < 1) {
            return false;
        }
        volumes.carried = kSampleDilutionMicrolitres / factor;
        volumes.water = kSampleDilutionMicrolitres - volumes.carried;
        return true;
    }
    const int factor = method.sDilutionFactor;
    const double volume = method.dDilutionVol;
    if (factor < 1 || !std::isfinite(volume) || volume < 0.0 ||
        volume * static_cast<double>(factor) >= static_cast<double>(INT_MAX)) {
        return false;
    }
    volumes.carried = static_cast<int>(volume);
    volumes.water = static_cast<int>(static_cast<double>(factor - 1) * volume);
    return true;
}

// The transfer's stroke: the loop volume, or the free capacity when that is
// smaller (or the pump's settings are missing).
int TransferStroke() {
    CString error;
    const auto* pump = dynamic_cast<const CTOCCnfgSyringePump*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSyringePump, error));
    const int free = HR::GetSyringeFreeVolume();
    if (pump == nullptr) {
        HR::WriteDebugLine(kNoPumpSettings);
        return free;
    }
    const double loop = pump->dSyringeLoopVol;
    if (std::isfinite(loop) && loop < static_cast<double>(free)) {
        return loop > 0.0 ? static_cast<int>(loop) : 0;
    }
    return free;
}

// The dilution's steps on one machine: the abort test that ends the macro
// with 0 and the machine's pause point.
class Dilution {
public:
    Dilution(StateMachineID machine, CString& error) : m_machine(machine), m_error(error) {}

    bool Aborted() const { return HR::IsSystemAbort(); }
    void Pause() const { CStateMachineController1::WaitWhilePaused(m_machine); }
    // The abort test followed by the pause point: false when aborted.
    bool GoOn() const {
        if (Aborted()) {
            return false;
        }
        Pause();
        return true;
    }

    // False when the macro ends (aborted: 0, a valve failure: -1).
    bool Transfer(const Volumes& volumes, bool closedVial, int startPort, int sourceVial, int targetVial,
                  int& result);
    // False when the macro ends with `result`.
    bool AddWater(int water, int& result) const;
    // The needle into the diluted sample; the last autosampler result, or
    // false when aborted.
    bool ReadyTarget(int device, int& result) const;

private:
    // A closed vial's sample sparge valve; false (result -1) when it cannot
    // be switched.
    bool Sparge(bool closedVial, int on, int& result) const {
        if (closedVial && HR::SetClosedVialSparge(on, m_error) < 0) {
            result = -1;
            return false;
        }
        return true;
    }

    // One command of the transfer; false when the abort after its send
    // stopped the macro.
    bool SendTransferCommand(HR::SyringeCommand& command, UINT shownAfterSend) const {
        DWORD estimate = 0;
        const int sent = command.Send(estimate);
        if (shownAfterSend != 0) {
            HR::ShowDetailedMessage(m_machine, shownAfterSend);
        }
        if (Aborted()) {
            return false;
        }
        HR::CompleteSyringeCommand(sent, estimate, HR::kTimedOutStatusText, &m_error);
        Pause();
        return true;
    }

    StateMachineID m_machine;
    CString& m_error;
};

bool Dilution::Transfer(const Volumes& volumes, bool closedVial, int startPort, int sourceVial,
                        int targetVial, int& result) {
    const HR::SyringeSettings settings = HR::GetSyringeSettings();
    const int stroke = TransferStroke();
    result = 0;
    int carried = 0;
    bool first = true;
    do {
        if (!GoOn()) {
            return false;
        }
        const int rest = volumes.carried - carried;
        const int portion = rest < stroke ? rest : stroke;
        UINT steps = 0;
        // A stroke under 1 uL while liquid remains would never end the loop.
        if ((rest > 0 && portion < 1) || HR::MicrolitresToSteps(portion, settings, steps) != 0) {
            HR::RaiseMacroSystemError(HR::Text(HR::kSendFailedLogText), HR::Text(HR::kSendFailedStatusText),
                                      HR::kSyringeErrorBit);
            result = -1;
            return false;
        }
        carried += portion;
        {
            HR::SyringeCommand valve;
            if (first) {
                valve.ValveFrom(startPort, HR::kPortSample);
            } else {
                valve.Valve(HR::kPortSample, CSyringeCommand::kClockwise);
            }
            if (!SendTransferCommand(valve, 0)) {
                return false;
            }
        }
        if (!GoOn() || !Sparge(closedVial, 1, result) || !GoOn()) {
            return false;
        }
        {
            HR::SyringeCommand draw;
            draw.Speed(settings.nSampleAspirateSpeedPct).Aspirate(steps).Delay(settings.nSyringeDelayMs);
            if (!SendTransferCommand(draw, kTransferringText)) {
                return false;
            }
        }
        if (!GoOn() || !Sparge(closedVial, 0, result) || !GoOn()) {
            return false;
        }
        HR::MoveToSample(targetVial, m_error, m_machine);
        if (!GoOn()) {
            return false;
        }
        {
            HR::SyringeCommand push;
            push.Speed(settings.nSampleDispenseSpeedPct).Dispense(steps).Delay(settings.nSyringeDelayMs);
            if (!SendTransferCommand(push, 0)) {
                return false;
            }
        }
        if (!GoOn()) {
            return false;
        }
        if (volumes.carried - carried > 0) {
            HR::MoveToSample(sourceVial, m_error, m_machine);
        }
        first = false;
    } while (volumes.carried - carried > 0);
    return true;
}

bool Dilution::AddWater(int water, int& result) const {
    const HR::SyringeSettings settings = HR::GetSyringeSettings();
    stroke_loop::Strokes strokes;
    strokes.total = water;
    strokes.settings = settings;
    strokes.testAbortAfterSend = true;
    strokes.stopOnFailedSend = true;
    bool first = true;
    strokes.beforeStroke = [&] {
        if (!first) {
            Pause();
        }
        first = false;
        return Aborted() ? stroke_loop::kAborted : stroke_loop::kGoOn;
    };
    strokes.build = [&](HR::SyringeCommand& command, int, UINT steps, bool) {
        command.Valve(HR::kPortRinse, CSyringeCommand::kClockwise)
            .Speed(settings.nReagentRinseAspirateSpeedPct)
            .Aspirate(steps)
            .Delay(settings.nSyringeDelayMs)
            .Valve(HR::kPortSample, CSyringeCommand::kCounterclockwise)
            .Speed(settings.nWasteDispenseSpeedPct)
            .Empty()
            .Delay(settings.nSyringeDelayMs);
        return stroke_loop::kGoOn;
    };
    const stroke_loop::End end = stroke_loop::Run(strokes, result);
    if (end != stroke_loop::kDone) {
        return false;
    }
    Pause();
    return true;
}

bool Dilution::ReadyTarget(int device, int& result) const {
    const CObject* config = HR::GetSampleIntroDeviceConfig();
    const auto* rotary = device == SI_ROTARY_AS ? dynamic_cast<const CTOCCnfgRotaryAS*>(config) : nullptr;
    const auto* xyz = device == SI_XYZ_AS ? dynamic_cast<const CTOCCnfgXyzAS*>(config) : nullptr;
    CString detail;
    auto rotaryStep = [&](int outcome) {
        result = HR::ReportSamplerStep(outcome, HR::kRotarySamplerErrorBit, kRotaryLogText, kRotaryStatusText,
                                       detail);
    };
    auto xyzStep = [&](int outcome) {
        result = HR::ReportSamplerStep(outcome, HR::kXyzSamplerErrorBit, kXyzLogText, kXyzStatusText, detail);
    };
    if (xyz != nullptr) {
        HR::ShowDetailedMessage(m_machine, kRaisingText);
        Pause();
        xyzStep(CXYSampler::GetInstance()->NeedleUp(detail));
    } else if (rotary != nullptr) {
        CRotarySampler::GetInstance()->SetStirrerStatus(FALSE, detail);
        HR::ShowDetailedMessage(m_machine, kHomingText);
        rotaryStep(CRotarySampler::GetInstance()->HomeNeedle(detail));
    }
    if ((xyz != nullptr || rotary != nullptr) && !GoOn()) {
        return false;
    }
    // The air bubble separates the next draw from what the line holds.
    HR::SampleDrawAirBubble(m_machine, m_error);
    if (!GoOn()) {
        return false;
    }
    if (rotary != nullptr) {
        const WORD depth = static_cast<WORD>(rotary->sSmplNeedleDpthpct < 0 ? 0 : rotary->sSmplNeedleDpthpct);
        rotaryStep(CRotarySampler::GetInstance()->NeedleDown(depth, detail));
        if (!GoOn()) {
            return false;
        }
        if (rotary->SampleStirringInAS == 1) {
            HR::ShowDetailedMessage(m_machine, kStirrerText);
            if (Aborted()) {
                return false;
            }
            rotaryStep(CRotarySampler::GetInstance()->SetStirrerStatus(TRUE, detail));
        }
    } else if (xyz != nullptr) {
        xyzStep(CXYSampler::GetInstance()->NeedleDown(xyz->sSmplNeedleDpthpct, detail));
    }
    return (xyz == nullptr && rotary == nullptr) || GoOn();
}

} // namespace

int CTOCHardwareResource::DiluteSample(int isSampleDilution, int sourceVial, int targetVial,
                                       TOCMethodStruct* method, StateMachineID machine, CString& error) {
    WriteDebugLine(kBegins);
    Volumes volumes;
    if (method == nullptr || !DilutionVolumes(isSampleDilution != 0, *method, volumes)) {
        return -1;
    }
    Dilution dilution(machine, error);
    ShowDetailedMessage(machine, kStartText);
    dilution.Pause();
    const bool closedVial = IsClosedVial() == 1;
    CString portText;
    const int startPort = GetCurrentValvePort(portText);
    dilution.Pause();

    int result = 0;
    if (!dilution.Transfer(volumes, closedVial, startPort, sourceVial, targetVial, result)) {
        return result;
    }
    ShowDetailedMessage(machine, kTransferDoneText);
    ShowDetailedMessage(machine, kWaterText);
    if (!dilution.AddWater(volumes.water, result) || !dilution.GoOn()) {
        return HR::IsSystemAbort() ? 0 : result;
    }
    if (isSampleDilution != 0 && !dilution.ReadyTarget(GetActiveSampleIntroDevice(), result)) {
        return 0;
    }
    ShowDetailedMessage(machine, kDoneText);
    WriteDebugLine(kEnds);
    return result;
}
