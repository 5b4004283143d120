// The Asp/Inject Spl state: on the first replicate of a combustion NPOC row
// with internal sparging, draws the sample of every replicate at once and
// injects it into the machine's chamber.
#include <algorithm>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Prepare sets banks A and B and waits out the configured delay; Run then makes one injection, or
// two when the row has an extra dilution, through the same hardware call. A false Checkpoint or a
// failed input read ends the step with -1.
class CStateAspirateAndInjectSampleWithReagents final : public CReplicateState {
public:
    CStateAspirateAndInjectSampleWithReagents()
        : CReplicateState(kRowAspirateAndInjectSampleWithReagents, Furnace::kBase) {}

    int Prepare() override {
        Image(8, 2, 3, 1, 1);
        ShowPreparing();
        SetDetailedStateMessage(CString(_T("Initializing to \"Aspirate and Inject Sample and Reagents\"")));
        if (!Checkpoint()) {
            return -1;
        }
        BankA(0, 1, 0, -1, 1, 0, -1, -1);
        BankB(-1, 0, 1, -1, -1, -1, -1, -1);
        // A negative setting counts as 0, because the cast to the unsigned DWORD would turn it
        // into a very long wait. A setting of 3 gives 3000 ms, and -5 gives no delay.
        const int delay = std::max(0, CTOCQ750IniConfig::GetInstance()->CmbDelayBeforeC1Inject);
        return WaitWithAbortCheck(static_cast<DWORD>(delay) * 1000) < 0 ? -1 : 0;
    }

    int Run() override {
        ShowRunning();
        SetDetailedStateMessage(CString(_T("Aspirating and Injecting Sample with Reagents")));
        if (!Checkpoint()) {
            return -1;
        }
        replicate_volumes::Inputs in;
        // The inputs are read first, so a row whose inputs can't be read leaves the stored sample
        // share alone and injects nothing.
        if (!ReadInputs(in)) {
            return -1;
        }
        const replicate_volumes::CombinedInjection volumes =
            replicate_volumes::ForAspirateAndInjectSample(in);
        // The share is stored before the first injection, so it is already in place if a
        // checkpoint further down ends the step.
        CTOCHardwareResource::ms_dChamber1SampleShare.store(replicate_volumes::SampleShare(volumes));
        CString error;
        CString line;
        if (in.dilution > 0) {
            line.Format(
                _T("In CStateAspirateAndInjectSampleWithReagents::Run()->, Additional Dilution Factor %ld ")
                _T("Sample comments : %s\n"),
                static_cast<long>(in.dilution), Row()->strComments.GetString());
            Log(line);
            line.Format(
                _T("System is trying to aspirate and inject add'l rinse water (for ADIL) to chamber, ")
                _T("Additional Dilution Factor %ld Sample comments : %s\n"),
                static_cast<long>(in.dilution), Row()->strComments.GetString());
            Log(line);
            // Compared with the main call below, the rinse volume travels in the sample position,
            // with 1 as the reagent water and 0 as the acid. The extra dilution water thus goes in
            // ahead of the sample and brings no acid.
            CTOCHardwareResource::AspirateAndInjectSampleWithReagents(&Machine(), 1, volumes.rinse, 0, error);
            line.Format(
                _T("System has aspirated and injected add'l rinse water (for ADIL) of %d uL in chamber %d\n"),
                volumes.rinse, ChamberPort());
            Log(line);
            // This checkpoint stands between the two injections, so a stop here leaves the sample
            // undrawn.
            if (!Checkpoint()) {
                return -1;
            }
        }
        line.Format(
            _T("In CStateAspirateAndInjectSampleWithReagents::Run(), Before ")
            _T("CTOCHardwareResource::AspirateAndInjectSampleWithReagents -> sample %d uL, acid volume %d\n"),
            volumes.sample, volumes.acid);
        Log(line);
        CTOCHardwareResource::AspirateAndInjectSampleWithReagents(&Machine(), volumes.reagentWater,
                                                                  volumes.sample, volumes.acid, error);
        if (!Checkpoint()) {
            return -1;
        }
        Image(7, 7, 4, FurnaceCode(), 1);
        PausePoint();
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    // There is one way on from here, whatever the mode or replicate.
    CState1* GetNextState() override { return StateOfRow(kRowTICRemoval); }
};

} // namespace

std::unique_ptr<CState1> MakeStateAspirateAndInjectSampleWithReagents() {
    return std::make_unique<CStateAspirateAndInjectSampleWithReagents>();
}
