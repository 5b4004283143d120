// The method editor's checks before a save: every field by its own rules,
// the chase volume of combustion, and the calibration data each primary
// analysis of the mode needs. All checks run; the reasons are collected.
#include "operator_panel/editors/method/analysis_modes.h"
#include "operator_panel/editors/method/method_editor_dlg.h"
#include "operator_panel/editors/method/method_editor_ids.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

using namespace method_editor;
using panel_text::Text;

namespace {

constexpr int kMaximumNameLength = 22;

// The separator goes before each reason, the first included, so the collected text can follow
// directly on the message it is inserted into.
void AddReason(CString& reasons, const CString& reason) {
    reasons += Text(panel_text::kSeparator) + reason;
}

// A field's own check; a disabled duration always passes.
template <class Edit> void CheckField(Edit& edit, CString& reasons, bool onlyWhenEnabled) {
    // A control that this page's template does not create has no window handle and is skipped,
    // which lets the same list of checks serve different templates.
    if (edit.GetSafeHwnd() == nullptr || (onlyWhenEnabled && !edit.IsWindowEnabled())) {
        return;
    }
    CString message;
    if (!edit.CheckValue(message)) {
        AddReason(reasons, message);
    }
}

} // namespace

// True when the mode measures this primary analysis, needs calibration data of its own for it, and
// has none. An analysis outside the mask is never missing.
BOOL CEditorMethodDlg::IsCalibrationMissing(PrimaryAnalysisMode primary, DWORD modeMask) const {
    if ((modeMask & static_cast<DWORD>(primary)) == 0) {
        return FALSE;
    }
    // With one calibration used for all modes, the analysis it was made for is the one that must
    // have data. If that is TIC, a mode measuring TIC and TOC passes without TOC data. TNb cannot
    // borrow and is checked regardless.
    const bool needed = primary == PRIMARY_TNB || !m_method.bUseForAllModes || m_method.pamAnaMode == primary;
    if (!needed) {
        return FALSE;
    }
    const TOCMthCalibAnaStruct* analysis = m_method.GetMthCalibAnaStruct(primary);
    return analysis == nullptr || m_method.IsCalibrationStdDefined(primary) <= 0;
}

// Returns 0 when nothing was found and -1 otherwise. The result is read off the collected text, so
// callers must pass an empty string. Name and mode come from the controls, not from the record,
// because this runs before the fields are transferred.
int CEditorMethodDlg::ValidateMethod(CString& reasons, BOOL saveAs) {
    CString name = GetWindowTextString(&m_edtName).Trim();
    if (name.IsEmpty()) {
        AddReason(reasons, Text(kBlankName));
    } else if (name.GetLength() > kMaximumNameLength && (saveAs || m_nState == METHOD_STATE_NEW)) {
        AddReason(reasons, Text(kNameTooLong));
    }
    const int oxidation = GetDeviceOxidationMode();
    const int code = GetSelectedAnalysisMode();
    if (oxidation == OXIDATION_MODE_WET_CHEMISTRY || oxidation == OXIDATION_MODE_COMBUSTION) {
        const bool wet = oxidation == OXIDATION_MODE_WET_CHEMISTRY;
        CheckField(m_edtSpargeTime, reasons, true);
        CheckField(m_edtPreAcidVolume, reasons, true);
        CheckField(m_edtSampleVolume, reasons, false);
        CheckField(m_edtAddlReplicates, reasons, true);
        CheckField(m_edtMaxRSD, reasons, true);
        CheckField(m_edtMaxStdDev, reasons, true);
        CheckField(m_edtSystemPressure, reasons, true);
        CheckField(m_edtDrainTime, reasons, true);
        CheckField(m_edtAcidVolume, reasons, false);
        if (wet) {
            CheckField(m_edtPersulfateVolume, reasons, false);
        }
        CheckField(m_edtRinseVolume, reasons, false);
        CheckField(m_edtDilutionFactor, reasons, false);
        CheckField(m_edtRinsesPerSample, reasons, false);
        CheckField(m_edtRinsesPerReplicate, reasons, false);
        if (!wet && !method_modes::IsSolidsCode(code)) {
            CheckField(m_edtChaseVolume, reasons, false);
        }
    }
    // One bit for each primary analysis the selected mode measures; both the chase check and the
    // calibration check below go by it.
    const DWORD mask = TOCMethodStruct::GetAnalysisModeBitMask(static_cast<AnalysisMode>(code));
    // This is separate from the field's own check above. One reason is given even if several
    // analyses need the chase: TC is named before TOC, and TOC before TNb.
    if (oxidation == OXIDATION_MODE_COMBUSTION && !method_modes::IsSolidsCode(code) &&
        (mask & (PRIMARY_TC | PRIMARY_TOC | PRIMARY_TNB)) != 0 && !(m_edtChaseVolume.GetDouble() > 0)) {
        CString text;
        const UINT analysis = (mask & PRIMARY_TC) != 0    ? kTCText
                              : (mask & PRIMARY_TOC) != 0 ? kTOCText
                                                          : kTNbText;
        text.Format(Text(kChaseVolumeZero).GetString(), Text(analysis).GetString());
        AddReason(reasons, text);
    }
    if (name != Text(kCleanUpName)) {
        // With no calibration entries at all, one general reason replaces a separate one for each
        // analysis. The clean-up method is exempt from both.
        if (m_method.lstCalibAna.IsEmpty()) {
            AddReason(reasons, Text(kNoCalibration));
        } else {
            const std::pair<PrimaryAnalysisMode, UINT> primaries[] = {{PRIMARY_TIC, kTICText},
                                                                      {PRIMARY_TOC, kTOCText},
                                                                      {PRIMARY_TC, kTCText},
                                                                      {PRIMARY_POC, kPOCText},
                                                                      {PRIMARY_TNB, kTNbText}};
            for (const auto& [primary, textId] : primaries) {
                if (IsCalibrationMissing(primary, mask)) {
                    CString text;
                    text.Format(Text(kNoCalibrationFor).GetString(), Text(textId).GetString());
                    AddReason(reasons, text);
                }
            }
        }
    }
    return reasons.IsEmpty() ? 0 : -1;
}
