/*
 * Turns a harness setup that selects a solids mode into the records, stored settings pages and
 * simulator scenario such a run needs. IsSolidsRun gates the Apply functions and StoreSolidsPages,
 * so a setup with mode 0 passes through them unchanged. The Apply functions only edit records the
 * caller owns, while StoreSolidsPages writes through the settings services and can fail.
 * ReleaseSolidsDrivers belongs to the end of the run and takes no setup.
 */
#include "analyzer_engine/testing/solids_records.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/testing/device_root.h"
#include "local_records/settings/sample_intro_services.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/analysis_mode.h"

namespace engine_harness {

namespace {

// Short times keep a cup's run short; they stay above what the simulated
// module needs: its cup burns into the bag with a time constant of 30 s (90
// s burn 95 % of it), the injected bag gas leaves chamber 1 within seconds,
// the firmware's bag flush takes cycles x (fill + squeeze).
constexpr int kCombustSeconds = 90;
constexpr int kSolidsDetectSeconds = 150;
constexpr int kFlushFillSeconds = 2;
constexpr int kFlushSqueezeSeconds = 2;
constexpr int kFlushCycles = 1;
constexpr int kCupConditioningSeconds = 10;
constexpr int kSniffSeconds = 20;
constexpr int kPulseSeconds = 20;
constexpr int kBaselineReturnSeconds = 10;
// The pre-run checks want the sample dispensed at least this fast with the
// solids module (the shipped settings' minimum).
constexpr short kSolidsDispenseSpeedPercent = 50;

// Splits the count into minutes and seconds with the hours fixed at 0: 90 becomes 0:01:30 and 150
// becomes 0:02:30.
CTimeSpanExt Seconds(int seconds) {
    return CTimeSpanExt(0, seconds / 60, seconds % 60);
}

bool IsTcMode(int mode) {
    return mode == AM_SOLIDS_TC || mode == AM_SOLIDS_TC_CRDS;
}

// Fills the caller's error and returns -1, so a failing step can report and leave in one
// statement.
int Failed(std::string& error, const char* what, const CString& text) {
    error = std::string(what) + ": " + text.ToUtf8();
    return -1;
}

} // namespace

bool IsSolidsRun(const HarnessSetup& setup) {
    return setup.solidsMode != 0;
}

// Names its two modes outright, so a setup without solids gives false and callers need not ask
// IsSolidsRun first.
bool IsCrdsRun(const HarnessSetup& setup) {
    return setup.solidsMode == AM_SOLIDS_TC_CRDS || setup.solidsMode == AM_SOLIDS_NPOC_CRDS;
}

void ApplySolidsConfiguration(const HarnessSetup& setup, TOCConfigStruct& config) {
    if (!IsSolidsRun(setup)) {
        return;
    }
    config.siActvIntroDevice = SI_SOLIDS;
    config.bWithSolidsCRDS = IsCrdsRun(setup) ? TRUE : FALSE;
}

void ApplySolidsMethod(const HarnessSetup& setup, TOCMethodStruct& method) {
    if (!IsSolidsRun(setup)) {
        return;
    }
    // Runs before the assignments below so that the harness's own values have the last word.
    method.InitializeForSolids();
    method.amActive = static_cast<AnalysisMode>(setup.solidsMode);
    method.pamAnaMode = IsTcMode(setup.solidsMode) ? PRIMARY_TC : PRIMARY_TOC;
    method.ctspSolidsReactTm = Seconds(kCombustSeconds);
    method.ctspMaxSolidsDetectTm = Seconds(kSolidsDetectSeconds);
    // No additional replicates: the CRDS modes refuse them.
    method.usORCAddlRepl = 0;
    // GetNext hands back the current entry and moves the position on, which is null after the last
    // one. The stored calibrations get the same primary analysis as the method, so the two cannot
    // disagree.
    for (POSITION at = method.lstCalibAna.GetHeadPosition(); at != nullptr;) {
        method.lstCalibAna.GetNext(at)->amaMode = method.pamAnaMode;
    }
}

void ApplySolidsRow(const HarnessSetup& setup, CTOCSequenceRow& row) {
    if (IsSolidsRun(setup)) {
        row.dSampleMass = kCupMassGrams;
    }
}

int StoreSolidsPages(const HarnessSetup& setup, std::string& error) {
    if (!IsSolidsRun(setup)) {
        return 0;
    }
    CString text;
    CTOCCnfgSyringePumpHeader syringes;
    HarnessSyringes(syringes);
    // Only the dispense speed changes; the other pump values stay as HarnessSyringes gave them.
    for (POSITION at = syringes.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        syringes.lstSyringePumps.GetNext(at)->sSmplDispenseSpeedpct = kSolidsDispenseSpeedPercent;
    }
    CString user = kHarnessUser;
    if (CCnfgSyringePumpService::GetInstance()->UpdateCnfgSyringePumps(user, &syringes, text) != 0) {
        return Failed(error, "syringe pump settings", text);
    }
    CTOCCnfgSolids solids;
    // The defaults go in first, then the short times replace some of them.
    CTOCCnfgSolids::Initialize(solids);
    solids.ctsFlushFillTime = Seconds(kFlushFillSeconds);
    solids.ctsFlushSqueezeTime = Seconds(kFlushSqueezeSeconds);
    solids.nFlushCycles = kFlushCycles;
    solids.ctsCupConditioningTime = Seconds(kCupConditioningSeconds);
    // The pages are stored one after another and the first failure ends the function, so pages
    // stored before it stay stored.
    if (CCnfgSolidsService::GetInstance()->UpdateCnfgSolids(kHarnessUser, &solids, text) != 0) {
        return Failed(error, "solids settings", text);
    }
    CTOCCnfgSolidsRingdown crds;
    CTOCCnfgSolidsRingdown::Initialize(crds);
    crds.bUseFirstSniffForAll = setup.useFirstSniffForAll ? TRUE : FALSE;
    crds.ctsSniffDetectTime = Seconds(kSniffSeconds);
    crds.ctsPulseDetectTime = Seconds(kPulseSeconds);
    crds.ctsBaselineReturnDelay = Seconds(kBaselineReturnSeconds);
    if (CCnfgSolidsRingdownService::GetInstance()->UpdateCnfgSolidsRingdown(kHarnessUser, &crds, text) != 0) {
        return Failed(error, "CRDS settings", text);
    }
    return 0;
}

void ApplySolidsScenario(const HarnessSetup& setup, sim::Scenario& scenario) {
    if (!IsSolidsRun(setup)) {
        return;
    }
    scenario.solids.cupCarbonUg = setup.cupCarbonUg;
    scenario.solids.bagOnSamplePort = true;
    // Without the CRDS analyser, com2Peer keeps whatever the caller's scenario already had.
    if (IsCrdsRun(setup)) {
        scenario.com2Peer = "crds";
    }
}

// The CRDS instrument is shut down before the drivers are released, and each driver is released
// before its Modbus pointer is cleared. The message text is dropped because this function has no
// way to report it.
void ReleaseSolidsDrivers() {
    CString ignored;
    CCoreInterface::DeInitializeCRDSInstrument(ignored);
    CRingdownCRD::Release();
    CRingdownDevice::Release();
    CRingdownDevice::SetLocalModbus(nullptr);
    CSolidsModule::Release();
    CSolidsModule::SetLocalModbus(nullptr);
}

} // namespace engine_harness
