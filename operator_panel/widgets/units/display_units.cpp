/*
 * Keeps the chosen display units in one mutex-guarded record and derives from it the scale
 * factors, formats and edit ranges. SetDisplayUnits replaces the record whole, and readers work on
 * copies taken through Current. Before the first set, or after a reset, the code behaves as for mL
 * and PPM but with empty unit names. Records are scaled in place with no mark of their present
 * unit, so each conversion to shown units needs exactly one conversion back. The Format functions
 * scale nothing and expect values already in shown units.
 */
#include "operator_panel/widgets/units/display_units.h"

#include <atomic>
#include <mutex>

#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kMicrolitres = 1813, kMillilitres = 1812, kPpb = 1811, kPpm = 1837;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

struct Units {
    // Tells a deliberate choice of mL and PPM from the initial state, whose two flags are equally
    // false.
    bool set = false;
    bool microlitres = false;
    bool ppb = false;
    CString volumeName;
    CString concName;
};

std::mutex g_lock;
Units g_units;

// Returns a copy, so the lock is released before the caller formats or scales anything.
Units Current() {
    std::lock_guard held(g_lock);
    return g_units;
}

} // namespace

int SetDisplayUnits(BOOL volumeInMicrolitres, BOOL concentrationInPPB) {
    // The record is filled, texts included, before the lock is taken, so readers wait only for the
    // assignment and never see a half-changed choice. The names are stored as loaded here; a later
    // change of the text module shows only after another call.
    Units units;
    units.set = true;
    units.microlitres = volumeInMicrolitres != FALSE;
    units.ppb = concentrationInPPB != FALSE;
    units.volumeName = Text(units.microlitres ? kMicrolitres : kMillilitres);
    units.concName = Text(units.ppb ? kPpb : kPpm);
    std::lock_guard held(g_lock);
    g_units = units;
    return 0;
}

BOOL AreDisplayUnitsSet() {
    return Current().set ? TRUE : FALSE;
}

void ResetDisplayUnits() {
    std::lock_guard held(g_lock);
    g_units = Units();
}

int GetVolumeUnitMode() {
    return Current().microlitres ? 1 : 0;
}
int GetConcUnitMode() {
    return Current().ppb ? 1 : 0;
}
CString GetVolumeUnitName() {
    return Current().volumeName;
}
CString GetConcUnitName() {
    return Current().concName;
}

// Same factor as ConcFactor(false): a stored 2500 PPB is shown as 2500 or as 2.5 PPM.
double GetConcDisplayFactor() {
    return Current().ppb ? 1.0 : 0.001;
}

namespace {

// With mL shown, 2.5 becomes 2500 on the way to storage and 2500 becomes 2.5 on the way back; with
// µL shown, both directions leave the value as it is.
double VolumeFactor(bool toStored) {
    return Current().microlitres ? 1.0 : (toStored ? 1000.0 : 0.001);
}

double ConcFactor(bool toStored) {
    return Current().ppb ? 1.0 : (toStored ? 1000.0 : 0.001);
}

// Multiplies each value in place.
template <class... Values> void Scale(double factor, Values&... values) {
    ((values = static_cast<std::remove_reference_t<Values>>(values * factor)), ...);
}

template <class List, class Convert> void ForEach(List& list, Convert convert) {
    // GetNext moves the position on before the element is converted, and null elements are
    // skipped.
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        if (auto* element = list.GetNext(position); element != nullptr) {
            convert(*element);
        }
    }
}

// Rounds for display only: 12.6 gives "13" when whole, otherwise "12.600".
CString Formatted(double value, bool whole) {
    CString text;
    text.Format(whole ? _T("%0.0f") : _T("%0.03f"), value);
    return text;
}

CString WithUnit(UINT formatId, const CString& unit) {
    CString text;
    text.Format(Text(formatId).GetString(), unit);
    return text;
}

int SetupEdit(CNumberEdit* edit, double minimum, double maximum, double factor, int decimals,
              UINT promptFormatId, const CString& unit) {
    if (edit == nullptr) {
        return 0;
    }
    // The limits come in stored units and are scaled to what the operator types: 50 to 5000 µL
    // becomes 0.05 to 5 with mL shown.
    edit->SetRange(minimum * factor, maximum * factor);
    edit->SetMaxDecimalPlaces(decimals);
    // A format id of 0 leaves the edit's keypad prompt untouched.
    if (promptFormatId != 0) {
        edit->SetKeypadPrompt(WithUnit(promptFormatId, unit));
    }
    return 0;
}

} // namespace

double VolumeToInternal(double value) {
    return value * VolumeFactor(true);
}

double ConcToDisplay(double value) {
    return value * ConcFactor(false);
}

CString FormatVolume(double value) {
    return Formatted(value, Current().microlitres);
}

CString FormatConcentration(double value) {
    return Formatted(value, Current().ppb);
}

CString FormatThreeDecimals(double value) {
    return Formatted(value, false);
}

CString FormatWithVolumeUnit(UINT formatId) {
    return WithUnit(formatId, GetVolumeUnitName());
}

CString FormatWithConcUnit(UINT formatId) {
    return WithUnit(formatId, GetConcUnitName());
}

int SetupVolumeEdit(CNumberEdit* edit, double minimum, double maximum, UINT promptFormatId) {
    const Units units = Current();
    // Whole numbers suffice for µL, while three decimals in mL still resolve a single µL.
    return SetupEdit(edit, minimum, maximum, VolumeFactor(false), units.microlitres ? 0 : 3, promptFormatId,
                     units.volumeName);
}

int SetupConcEdit(CNumberEdit* edit, double minimum, double maximum, UINT promptFormatId) {
    const Units units = Current();
    return SetupEdit(edit, minimum, maximum, ConcFactor(false), units.ppb ? 0 : 3, promptFormatId,
                     units.concName);
}

void DDX_Volume(CDataExchange* dx, int controlId, double& value) {
    if (!dx->m_bSaveAndValidate) {
        CString text = FormatVolume(value);
        DDX_Text(dx, controlId, text);
        return;
    }
    CString text;
    DDX_Text(dx, controlId, text);
    // A field of blanks counts as empty too. Otherwise the field is exchanged a second time, now
    // as a number; the value stays in the shown unit, and VolumeToInternal or a record converter
    // has to bring it to µL.
    if (!text.Trim().IsEmpty()) {
        DDX_Text(dx, controlId, value);
    }
}

void ConvertRotaryASUnits(CTOCCnfgRotaryAS* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dSmplInletVol);
    }
}

void ConvertRotaryASUnits(CTOCCnfgRWRBSettings* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dReagentBlankFixedVolume);
    }
}

void ConvertSipperXyzASUnits(CTOCCnfgSipper* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dSmplInletVol);
    }
}

void ConvertSipperXyzASUnits(CTOCCnfgXyzAS* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dSmplInletVol);
    }
}

void ConvertAtLineASUnits(CTOCCnfgAtLineAS* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dSmplInletVol);
    }
}

void ConvertAtLineASUnits(CTOCCnfgPreferences* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dMinSmplVolWithReagents);
    }
}

void ConvertSolidsUnits(CTOCCnfgSolids* record, BOOL toStored) {
    if (record != nullptr) {
        Scale(VolumeFactor(toStored), record->dSmplInletVol, record->dReplPrimeVol, record->dSmplChaseVol);
    }
}

void ConvertSyringePumpUnits(CTOCCnfgSyringePumpHeader* record, BOOL toStored) {
    if (record == nullptr) {
        return;
    }
    // Taken once, so all pumps of the list are scaled by the same factor.
    const double factor = VolumeFactor(toStored);
    ForEach(record->lstSyringePumps, [factor](CTOCCnfgSyringePump& pump) {
        Scale(factor, pump.dSyringeFlushVol, pump.dSyringeLoopVol, pump.dVolToAcidBottle,
              pump.dVolToPsulfBottle, pump.dVolToRinseBottle, pump.dMiniPrimeVol);
    });
}

void ConvertConfigUnits(TOCConfigStruct* record, BOOL toStored) {
    if (record == nullptr) {
        return;
    }
    Scale(VolumeFactor(toStored), record->dRinseVolumeAtStart);
    TOCConfigStruct& c = *record;
    // Relay limits and measuring ranges are concentrations, unlike the rinse volume above, so they
    // follow the PPB or PPM choice.
    Scale(ConcFactor(toStored), c.dExpansionOutputExternalRelay3Low, c.dExpansionOutputExternalRelay3High,
          c.dExpansionOutputExternalRelay4Low, c.dExpansionOutputExternalRelay4High,
          c.dExpansionOutputExternalRelay5Low, c.dExpansionOutputExternalRelay5High,
          c.dExpansionOutputExternalRelay6Low, c.dExpansionOutputExternalRelay6High);
    Scale(ConcFactor(toStored), c.dMinRenge1, c.dMinRenge2, c.dMinRenge3, c.dMinRenge4);
    Scale(ConcFactor(toStored), c.dMaxRenge1, c.dMaxRenge2, c.dMaxRenge3, c.dMaxRenge4);
}

void ConvertMethodUnits(TOCMethodStruct* record, BOOL toStored) {
    if (record == nullptr) {
        return;
    }
    TOCMethodStruct& m = *record;
    Scale(VolumeFactor(toStored), m.dSmplPreAcidVolume, m.dSmplVolumePerRepl, m.dRgntAcidVolume,
          m.dRgntPersulphateVolume, m.m_dChaseVolume, m.dRinseVolume, m.dDilutionVol);
    // The five concentrations: the QC and SST targets of the pass/fail criteria.
    TOCMthCalibPassFail& criteria = m.calibPassFail;
    Scale(ConcFactor(toStored), criteria.dQC1Target, criteria.dQC2Target, criteria.dQC3Target,
          criteria.dQC4Target, criteria.dSSTTarget);
    // The method's calibration analyses are converted along with it; passing one of them to
    // ConvertCalibAnalysisUnits as well would scale it twice.
    ForEach(m.lstCalibAna,
            [toStored](TOCMthCalibAnaStruct& analysis) { ConvertCalibAnalysisUnits(&analysis, toStored); });
}

void ConvertCalibAnalysisUnits(TOCMthCalibAnaStruct* record, BOOL toStored) {
    if (record == nullptr) {
        return;
    }
    const double factor = ConcFactor(toStored);
    // The stock value is scaled as a concentration, by the same factor as the standards.
    Scale(factor, record->dStockConcDilution);
    ForEach(record->lstStandards, [factor](TOCMthCalibAnaStd& standard) { Scale(factor, standard.dConc); });
}

void ConvertReplDetailsUnits(CTOCSmplReplDetails* record, BOOL toStored) {
    if (record == nullptr) {
        return;
    }
    const double factor = ConcFactor(toStored);
    // The braced list of pointers compiles only while all five lists share one type.
    for (auto* list : {&record->lstTIC, &record->lstTOC, &record->lstTC, &record->lstPOC, &record->lstTNb}) {
        ForEach(*list, [factor](CTOCSmplReplResults& replicate) { Scale(factor, replicate.dConc); });
    }
}

void ConvertResultHeaderUnits(CTOCResultHeader* record, BOOL toStored) {
    if (record == nullptr) {
        return;
    }
    const double volume = VolumeFactor(toStored);
    const double conc = ConcFactor(toStored);
    // Two levels deep: each sample's volume takes the volume factor, and the averages in its
    // details take the concentration factor.
    ForEach(record->lstSmplResults, [volume, conc](CTOCSmplResultsHeader& sample) {
        Scale(volume, sample.dSmplVolume);
        ForEach(sample.lstDetails, [conc](CTOCSmplResultsDetail& detail) { Scale(conc, detail.dAvgConc); });
    });
}
