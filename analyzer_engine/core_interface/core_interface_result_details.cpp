// What goes with a result header besides the header itself: the detector's
// linearisation and the sample trays of the active autosampler.
#include <cmath>
#include <memory>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// A coefficient is kept as a mantissa and a decimal exponent, so 2.5 with exponent -3 comes out as
// 0.0025. The product is a double; the callers that fill the info record narrow it to float, while
// the breakpoint is passed on as it is.
double Coefficient(double mantissa, int exponent) {
    return mantissa * std::pow(10.0, exponent);
}

// Later users of the detector page read the breakpoint from the snapshot;
// held pages are never changed in place, so a changed value goes in as a
// new page.
void StoreBreakpoint(CUnnamedActiveConfigHandler& snapshot, const CTOCCnfgCO2Detector& page, double breakpoint) {
    // An unchanged breakpoint leaves here without a copy or an update, so repeated queries in the
    // same mode do not put a new page into the snapshot each time.
    if (page.m_dLinearBreakpoint == breakpoint) {
        return;
    }
    // The copy carries the other fields of the page over, so that only the breakpoint differs in
    // what goes into the snapshot.
    CTOCCnfgCO2Detector changed(page);
    changed.m_dLinearBreakpoint = breakpoint;
    CString ignored;
    snapshot.UpdateUnnamedConfigStruct(&changed, UCT_CnfgCO2Detector, ignored);
}

} // namespace

// The ini file's mode decides which value fields are filled; those of the other modes keep what
// the caller had in them, so nLinearizationKind tells which ones to read. Although it is a getter,
// the call also brings the breakpoint in the snapshot into line with the mode: 0 for modes 0 and
// 2, coefficient 2 of the page for mode 1.
int CCoreInterface::GetLinearizationInfo(CTOCLinearizationInfo& info, CString& /*error*/) {
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    info.nLinearizationOption = ini.BreakPointOptionSelected;
    CUnnamedActiveConfigHandler& snapshot = *CUnnamedActiveConfigHandler::GetInstance();
    CString ignored;
    // The cast gives null for a missing page and for a page of another type alike; both cases go
    // on with the default-built page below.
    const auto* detector = dynamic_cast<const CTOCCnfgCO2Detector*>(
        snapshot.GetUnnamedConfigStruct(UCT_CnfgCO2Detector, ignored));
    const CTOCCnfgCO2Detector defaults;
    const CTOCCnfgCO2Detector& page = detector != nullptr ? *detector : defaults;
    switch (ini.LinearizationModeSelected) {
    case 0:
        info.nLinearizationKind = 0;
        info.fLinearizationValue0 = ini.CO2NominalScalingFactor;
        StoreBreakpoint(snapshot, page, 0.0);
        return 0;
    case 1:
        info.nLinearizationKind = 1;
        info.fLinearizationValue0 =
            static_cast<float>(Coefficient(page.GetActiveMantissaCoeff0(), page.GetActiveExponentCoeff0()));
        info.fLinearizationValue1 =
            static_cast<float>(Coefficient(page.GetActiveMantissaCoeff1(), page.GetActiveExponentCoeff1()));
        // Value 2 takes coefficient 3, not coefficient 2: coefficient 2 is the breakpoint and goes
        // into the snapshot below, so the numbering shifts by one here.
        info.fLinearizationValue2 =
            static_cast<float>(Coefficient(page.GetActiveMantissaCoeff3(), page.GetActiveExponentCoeff3()));
        StoreBreakpoint(snapshot, page,
                        Coefficient(page.GetActiveMantissaCoeff2(), page.GetActiveExponentCoeff2()));
        return 0;
    case 2:
        info.nLinearizationKind = 2;
        info.fLinearizationValue0 = ini.CO2NominalScalingFactor;
        // Values 3 to 7 take the ini coefficients A to E in that order; values 1 and 2 are not
        // written in this mode.
        info.fLinearizationValue3 =
            static_cast<float>(Coefficient(ini.NewLinearizationCoefMantissa_A, ini.NewLinearizationCoefExponent_A));
        info.fLinearizationValue4 =
            static_cast<float>(Coefficient(ini.NewLinearizationCoefMantissa_B, ini.NewLinearizationCoefExponent_B));
        info.fLinearizationValue5 =
            static_cast<float>(Coefficient(ini.NewLinearizationCoefMantissa_C, ini.NewLinearizationCoefExponent_C));
        info.fLinearizationValue6 =
            static_cast<float>(Coefficient(ini.NewLinearizationCoefMantissa_D, ini.NewLinearizationCoefExponent_D));
        info.fLinearizationValue7 =
            static_cast<float>(Coefficient(ini.NewLinearizationCoefMantissa_E, ini.NewLinearizationCoefExponent_E));
        StoreBreakpoint(snapshot, page, 0.0);
        return 0;
    default:
        // An unlisted mode ends here with the option already written, but with the kind, the
        // values and the stored breakpoint untouched.
        return -2;
    }
}

// The return value is 0 on every path, also for a null record or without an active configuration,
// so it does not tell whether anything was filled in. Fields that are not written keep the
// caller's values and should be preset.
int CCoreInterface::GetResultOtherDetails(CTOCResultOtherDetails* details) {
    TOCConfigStruct config;
    if (details == nullptr || !CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        return 0;
    }
    CString ignored;
    CUnnamedActiveConfigHandler& snapshot = *CUnnamedActiveConfigHandler::GetInstance();
    // Only the tray fields that belong to the configured autosampler are written. With another
    // introduction device, or when its page is missing, the record stays as it came.
    if (config.siActvIntroDevice == SI_ROTARY_AS) {
        if (const auto* rotary =
                dynamic_cast<const CTOCCnfgRotaryAS*>(snapshot.GetUnnamedConfigStruct(UCT_CnfgRotaryAS, ignored))) {
            details->rotaryTrayType = rotary->sttrTrayType;
            details->bRotarySampleStirring = rotary->SampleStirringInAS;
        }
    } else if (config.siActvIntroDevice == SI_XYZ_AS) {
        if (const auto* xyz =
                dynamic_cast<const CTOCCnfgXyzAS*>(snapshot.GetUnnamedConfigStruct(UCT_CnfgXyzAS, ignored))) {
            details->xyzTrayType = xyz->sttxTrayType;
        }
    }
    return 0;
}
