// The settings half of the method editor page: the fields, their limits,
// their exchange with the method, and the rules that enable them by state,
// calibration, analysis mode, sparging and method name.
#include "operator_panel/editors/method/analysis_modes.h"
#include "operator_panel/editors/method/method_editor_dlg.h"
#include "operator_panel/editors/method/method_editor_ids.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/edits/ddx_optional.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/core/number_parse.h"
#include "platform/ui/message_box.h"
#include "shared_types/util/is_in.h"
#include "shared_types/util/toc_gen_util.h"

using namespace method_editor;
using panel_text::Text;

namespace {

constexpr DWORD kRangeFlags = 0xF0;
constexpr LPCTSTR kRefusedNameCharacters = _T("\"|:?<>*\\");
constexpr int kNameCharacters = 50;

void SetupVolume(CNumberEdit& edit, double minimum, double maximum, UINT promptId) {
    SetupVolumeEdit(&edit, minimum, maximum, promptId);
    edit.ModifyFlags(kRangeFlags, 0);
}

void SetupNumber(CNumberEdit& edit, double minimum, double maximum, UINT promptId) {
    edit.SetRange(minimum, maximum);
    edit.SetKeypadPrompt(Text(promptId));
    edit.ModifyFlags(kRangeFlags, 0);
}

void SetupDuration(CDurationEdit& edit, int maximumMinutes, UINT promptId) {
    edit.SetFormat(CDurationBehavior::MinutesSeconds);
    edit.SetRange(CTimeSpan(0), CTimeSpan(0, 0, maximumMinutes, 0));
    edit.SetKeypadPrompt(Text(promptId));
    edit.ModifyFlags(kRangeFlags, 0);
}

// DoDataExchange asks this before it touches a control: on any other device it stops after the
// base class, so no field is attached or exchanged.
bool IsWetOrCombustion() {
    const int mode = GetDeviceOxidationMode();
    return mode == OXIDATION_MODE_WET_CHEMISTRY || mode == OXIDATION_MODE_COMBUSTION;
}

bool IsCombustion() {
    return GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION;
}

bool IsWet() {
    return GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY;
}

} // namespace

// An id the dialog does not have is passed over silently. The lists below rely on this:
// RefreshControls, for one, names the persulfate and chase fields without asking for the device
// type.
void CEditorMethodDlg::Enable(UINT id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) {
        control->EnableWindow(enable);
    }
}

void CEditorMethodDlg::EnableEach(std::initializer_list<UINT> ids, BOOL enable) {
    for (const UINT id : ids) {
        Enable(id, enable);
    }
}

void CEditorMethodDlg::SetText(UINT id, const CString& text) {
    if (CWnd* control = GetDlgItem(id)) {
        control->SetWindowText(text);
    }
}

// Reads the cached m_bCalibrated, so after another method is loaded RefreshControls must refresh
// that flag before anything calls this.
BOOL CEditorMethodDlg::IsEditable() const {
    return !m_bCalibrated && m_nState != METHOD_STATE_NONE;
}

// Compares the record's name exactly, while NameDiffersFromCleanUp compares the text on screen
// without regard to case. The two can disagree while a name is being typed, because the record
// takes the text only in a saving exchange.
BOOL CEditorMethodDlg::IsCleanUpMethod() const {
    return m_method.strName == Text(kCleanUpName);
}

BOOL CEditorMethodDlg::NameDiffersFromCleanUp() const {
    return GetWindowTextString(&m_edtName).CompareNoCase(Text(kCleanUpName)) != 0;
}

// Negative while the list has no selection. Callers that store the value must test for that first,
// as DoDataExchange does.
int CEditorMethodDlg::SelectedSparging() const {
    return static_cast<int>(ComboGetSelectedData(m_cbSparging));
}

// Sets limits, keypad prompts and unit labels. The persulfate and chase fields are set up under
// the same device tests as DoDataExchange uses to attach them, so a change to one test belongs in
// both places.
void CEditorMethodDlg::SetupEditControls() {
    m_edtName.SetKeypadPrompt(Text(1842));
    m_edtName.SetMaxCharacters(kNameCharacters);
    m_edtName.SetInvalidCharacters(kRefusedNameCharacters);
    const bool wet = IsWet();
    SetupVolume(m_edtPreAcidVolume, 0, 5000, 1839);
    SetupDuration(m_edtSpargeTime, 30, 1843);
    // The lower limit is 10 on both kinds of device; only the upper one depends on the device,
    // 10000 for wet chemistry and 2000 otherwise.
    SetupVolume(m_edtSampleVolume, 10, wet ? 10000 : 2000, 1840);
    SetupVolume(m_edtAcidVolume, 0, 15000, 1855);
    if (wet) {
        SetupVolume(m_edtPersulfateVolume, 0, 8000, 1856);
    }
    SetupNumber(m_edtDilutionFactor, 1, 1000, 1847);
    SetupNumber(m_edtAddlReplicates, 0, 5, 1844);
    SetupNumber(m_edtMaxRSD, 0, 100, 1845);
    SetupNumber(m_edtMaxStdDev, 100, 10000, 1846);
    SetupVolume(m_edtRinseVolume, 0, 30000, 1858);
    SetupNumber(m_edtRinsesPerSample, 0, 3, 1848);
    SetupNumber(m_edtRinsesPerReplicate, 0, 3, 1849);
    if (IsCombustion()) {
        SetupVolume(m_edtChaseVolume, 0, 1500, 1841);
    }
    SetupNumber(m_edtSystemPressure, 0, 30, 2021);
    // These are whole seconds. ExchangeSettings writes them into the seconds half of a "00:%02d"
    // text, so the upper limit has to stay below 60.
    SetupNumber(m_edtDrainTime, 0, 25, 2528);
    SetText(kPreAcidLabel, FormatWithVolumeUnit(1839));
    SetText(kSampleVolumeLabel, FormatWithVolumeUnit(1840));
    SetText(kReagentFrame, FormatWithVolumeUnit(1838));
    SetText(kRinseVolumeLabel, FormatWithVolumeUnit(1857));
    if (IsCombustion()) {
        SetText(kChaseVolumeLabel, FormatWithVolumeUnit(1841));
    }
}

// Refilling drops the selection, so each caller selects the mode again right afterwards. The
// content depends on the device, the solids module and whether this is the clean-up method, hence
// the refill whenever another method is shown.
void CEditorMethodDlg::FillModeList() {
    m_cbMode.ResetContent();
    for (const method_modes::ModeEntry& entry : method_modes::ModeListEntries(
             GetDeviceOxidationMode(), IsSolidsModuleInstalled() != FALSE, IsCleanUpMethod() != FALSE)) {
        // The mode code travels as item data. The rules read that and not the position, which
        // differs from one list to another.
        ComboAddItemById(m_cbMode, entry.textId, static_cast<DWORD>(entry.code));
    }
}

// Joins the two controls that make up a mode on a combustion device: the list gives the base code
// and the tick turns it into its TNb counterpart. A solids device has no choice and reports 34
// whatever the controls hold.
int CEditorMethodDlg::GetSelectedAnalysisMode() const {
    const int mode = GetDeviceOxidationMode();
    if (mode == OXIDATION_MODE_SOLIDS) {
        return 34;
    }
    const auto data = static_cast<int>(ComboGetSelectedData(m_cbMode));
    if (data < 0) {
        // A stored mode outside the lists selects nothing and is kept.
        return m_method.amActive;
    }
    // A tick in a greyed box does not count, since the base mode may have no TNb counterpart. On a
    // calibrated method the box is greyed only because the method is locked, so its tick still
    // belongs to the mode and must be honoured.
    if (mode == OXIDATION_MODE_COMBUSTION && m_btnAdditionalTNb.GetCheck() == BST_CHECKED &&
        (m_btnAdditionalTNb.IsWindowEnabled() || m_bCalibrated)) {
        return method_modes::ToTNbMode(data);
    }
    return data;
}

// The reverse of GetSelectedAnalysisMode. A code the list lacks clears the selection, which makes
// that method fall back to the record's mode, so an unknown stored mode survives a load followed
// by a save.
void CEditorMethodDlg::SelectAnalysisMode(int code) {
    const int mode = GetDeviceOxidationMode();
    if (mode == OXIDATION_MODE_WET_CHEMISTRY) {
        if (ComboSelectByData(m_cbMode, static_cast<DWORD>(code)) < 0) {
            m_cbMode.SetCurSel(-1);
        }
    } else if (mode == OXIDATION_MODE_COMBUSTION) {
        // If taking the TNb part away changes the code, the stored mode was a TNb one and the box
        // gets its tick; if base and code are equal, the box is cleared.
        const int base = method_modes::FromTNbMode(code);
        if (ComboSelectByData(m_cbMode, static_cast<DWORD>(base)) < 0) {
            m_cbMode.SetCurSel(-1);
        }
        m_btnAdditionalTNb.SetCheck(base != code ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Serves both directions, with m_bSaveAndValidate telling which. MFC's DDX routines fail on a
// control that does not exist, so fields tied to one device type are exchanged under the same
// tests as they are attached. Mode, sparging and dilution type are not handled here but in
// DoDataExchange.
void CEditorMethodDlg::ExchangeSettings(CDataExchange* dx) {
    TOCMethodStruct& m = m_method;
    DDX_Text(dx, kName, m.strName);
    DDX_Text(dx, kSystemPressure, m.m_fSystemPressure);
    if (IsWet()) {
        DDX_Check(dx, kModifiedOxidant, m.bUseModifiedOxidant);
    }
    DDX_TimeSpanMS(this, dx, kSpargeTime, m.ctspSmplSpgTm);
    DDX_Volume(dx, kPreAcidVolume, m.dSmplPreAcidVolume);
    DDX_Volume(dx, kSampleVolume, m.dSmplVolumePerRepl);
    DDX_Volume(dx, kAcidVolume, m.dRgntAcidVolume);
    if (IsWet()) {
        DDX_Volume(dx, kPersulfateVolume, m.dRgntPersulphateVolume);
    }
    DDX_Volume(dx, kRinseVolume, m.dRinseVolume);
    if (IsCombustion()) {
        DDX_Volume(dx, kChaseVolume, m.m_dChaseVolume);
    }
    DDX_TextShortOptional(dx, kAddlReplicates, m.usORCAddlRepl);
    DDX_TextFloatOptional(dx, kMaxStdDev, m.fORCMaxStdDevVal);
    DDX_TextFloatOptional(dx, kMaxRSD, m.fORCMaxPctRSDVal);
    DDX_Check(dx, kUseRSD, m.bUsePctRSDCriterion);
    DDX_Check(dx, kUseStdDev, m.bUseStdDevCriterion);
    DDX_Check(dx, kDilutionCheck, m.bPreProcSmplDilution);
    DDX_Check(dx, kStirring, m.bSmplStirringInAS);
    // The counts are exchanged in place as signed short. The ranges from SetupEditControls, at
    // most 1000 for the factor and 3 for the rinses, stay far below 32767, so the sign never comes
    // into play.
    DDX_Text(dx, kDilutionFactor, reinterpret_cast<short&>(m.usPreProcDF));
    DDX_Text(dx, kRinsesPerSample, reinterpret_cast<short&>(m.usRinsesPerSmpl));
    DDX_Text(dx, kRinsesPerReplicate, reinterpret_cast<short&>(m.usRinsesPerRepl));
    // The tick belongs to a group box and is moved by hand. If the box was made without a check
    // box, the record keeps the flag it had.
    if (m_grpOutlier.HasCheckBox()) {
        if (dx->m_bSaveAndValidate) {
            m.m_bEnableOutlier = m_grpOutlier.GetCheck() == BST_CHECKED;
        } else {
            m_grpOutlier.SetCheck(m.m_bEnableOutlier ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // The field holds plain seconds while the record holds a time span. A typed 7 becomes "00:07"
    // and is parsed as no minutes and seven seconds; empty text counts as 0, because _wtoi returns
    // 0 when it finds no digits.
    if (dx->m_bSaveAndValidate) {
        int seconds = 0;
        CString text;
        DDX_Text(dx, kDrainTime, text);
        seconds = _wtoi(text.Trim());
        CString span;
        span.Format(_T("00:%02d"), seconds);
        m.ctspDrainTm = CTimeSpanExt::ParseMS(span);
    } else {
        CString text;
        text.Format(_T("%d"), static_cast<int>(m.ctspDrainTm.GetTotalSeconds()));
        DDX_Text(dx, kDrainTime, text);
    }
}

// Attaches the controls, exchanges the plain fields, then splits: saving reads the lists into the
// record, loading selects in the lists and runs the enabling rules. Several of those rules call
// MarkModified, so a bare loading exchange leaves the page marked as changed; go through
// ShowMethod to avoid that.
void CEditorMethodDlg::DoDataExchange(CDataExchange* dx) {
    CEditorPage::DoDataExchange(dx);
    if (!IsWetOrCombustion()) {
        return;
    }
    // Loading puts a method on screen afresh, so a calibration reported for what was shown before
    // no longer applies.
    if (!dx->m_bSaveAndValidate) {
        s_bMethodCalibratedOnDevice = false;
    }
    DDX_Control(dx, kOutlierFrame, m_grpOutlier);
    DDX_Control(dx, kName, m_edtName);
    DDX_Control(dx, kMode, m_cbMode);
    DDX_Control(dx, kSystemPressure, m_edtSystemPressure);
    DDX_Control(dx, kSpargeTime, m_edtSpargeTime);
    DDX_Control(dx, kSparging, m_cbSparging);
    DDX_Control(dx, kDilutionList, m_cbDilution);
    DDX_Control(dx, kPreAcidVolume, m_edtPreAcidVolume);
    DDX_Control(dx, kSampleVolume, m_edtSampleVolume);
    DDX_Control(dx, kAddlReplicates, m_edtAddlReplicates);
    DDX_Control(dx, kMaxStdDev, m_edtMaxStdDev);
    DDX_Control(dx, kMaxRSD, m_edtMaxRSD);
    DDX_Control(dx, kDrainTime, m_edtDrainTime);
    DDX_Control(dx, kAcidVolume, m_edtAcidVolume);
    if (IsWet()) {
        DDX_Control(dx, kPersulfateVolume, m_edtPersulfateVolume);
    }
    DDX_Control(dx, kDilutionFactor, m_edtDilutionFactor);
    DDX_Control(dx, kRinseVolume, m_edtRinseVolume);
    DDX_Control(dx, kRinsesPerSample, m_edtRinsesPerSample);
    DDX_Control(dx, kRinsesPerReplicate, m_edtRinsesPerReplicate);
    if (IsCombustion()) {
        DDX_Control(dx, kAdditionalTNb, m_btnAdditionalTNb);
        DDX_Control(dx, kChaseVolume, m_edtChaseVolume);
    }
    ExchangeSettings(dx);
    if (dx->m_bSaveAndValidate) {
        // Without a list selection this writes the record's own mode back, so it needs no test
        // like the two below.
        m_method.amActive = static_cast<AnalysisMode>(GetSelectedAnalysisMode());
        // A list without a selection keeps the loaded value.
        if (const int sparging = SelectedSparging(); sparging >= 0) {
            m_method.spgType = static_cast<SpargeType>(sparging);
        }
        if (const auto dilution = static_cast<int>(ComboGetSelectedData(m_cbDilution)); dilution >= 0) {
            m_method.preProcDilutionType = static_cast<PreProcDilutionType>(dilution);
        }
        return;
    }
    // The mode must be selected first, because the sparging rules read it. Those rules may
    // themselves select internal sparging, so the stored sparging type is selected after them and
    // has the last word.
    SelectAnalysisMode(m_method.amActive);
    ApplySpargingRules();
    UpdateOutlierControls();
    ComboSelectByData(m_cbSparging, static_cast<DWORD>(m_method.spgType));
    ComboSelectByData(m_cbDilution, static_cast<DWORD>(m_method.preProcDilutionType));
    ExchangeHeader();
    OnDeviationChoice();
    OnDilution();
}

// A new method shows the current user as its creator, not the name in the record. With no method
// loaded the three texts stay empty, which wipes what the previous method left on screen.
void CEditorMethodDlg::ExchangeHeader() {
    CString created, modified, creator;
    if (m_nState == METHOD_STATE_NEW || m_nState == METHOD_STATE_STORED) {
        created = TOCGenUtil::FormatDateTime(m_method.oleDtsCreatedDts);
        modified = TOCGenUtil::FormatDateTime(m_method.oleDtsLastModifiedDts);
        creator = m_nState == METHOD_STATE_NEW ? GetCurrentUserId() : m_method.strCreatedBy;
    }
    SetText(kCreated, created);
    SetText(kModified, modified);
    SetText(kCreatedBy, creator);
}

// Sets every control for the method now in the record. It works from the general to the special:
// state and calibration first, then acid, solids and clean-up rules, which take back some of what
// was just enabled. Moving a special rule up would let the general lines undo it.
void CEditorMethodDlg::RefreshControls() {
    // Has to come first, since IsEditable and the rules called below depend on it.
    m_bCalibrated = m_method.lstCalibSummary.GetCount() > 0;
    FillModeList();
    if (ComboSelectByData(m_cbMode, static_cast<DWORD>(m_method.amActive)) < 0) {
        m_cbMode.SetCurSel(-1);
    }
    const BOOL shown = m_nState != METHOD_STATE_NONE;
    Enable(kOpen, TRUE);
    Enable(kSave, shown);
    Enable(kSaveAs, m_nState == METHOD_STATE_STORED);
    Enable(kDelete, TRUE);
    EnableEach({kCalibrations, kTimes, kTemps}, shown);
    // The name can be typed only while the method is new. A stored one gets another name through
    // Save As, which is enabled for stored methods only.
    m_edtName.SetReadOnly(m_bCalibrated || m_nState != METHOD_STATE_NEW);
    const BOOL editable = IsEditable();
    m_cbMode.EnableWindow(editable);
    ApplySpargingRules();
    EnableEach({kDilutionList, kSampleVolume, kAcidVolume, kSystemPressure, kPersulfateVolume}, editable);
    // Follows the state alone, so a calibrated method can still have its outlier settings changed.
    m_grpOutlier.EnableCheck(shown);
    UpdateOutlierControls();
    if (!m_bCalibrated && NameDiffersFromCleanUp()) {
        const int stored = m_method.amActive;
        const int sparging = m_method.spgType;
        // In modes 14, 26 and 32 external sparging closes the acid field. With stored mode 26 and
        // external sparging, acid is FALSE here while ApplySpargingRules has opened the pre-acid
        // field for the same pair; with internal sparging it is the other way round.
        BOOL acid = editable;
        if (IsIn(stored, {14, 26, 32})) {
            acid = sparging == SPARGE_INTERNAL || (editable && sparging != SPARGE_EXTERNAL);
        }
        Enable(kAcidVolume, acid);
    }
    // These depend on shown and not on editable: drain time, dilution, stirring, rinses and chase
    // volume stay open on a calibrated method.
    Enable(kDrainTime, shown);
    EnableEach({kDilutionCheck, kDilutionFactor, kStirring, kRinseVolume, kRinsesPerSample,
                kRinsesPerReplicate, kChaseVolume},
               shown);
    OnDeviationChoice();
    // Must follow the lines above, which have just enabled fields that a solids mode greys.
    ApplySolidsModeRules(m_method.amActive);
    // Comes after the general rules because it contradicts them: it opens the mode list even on a
    // calibrated method and greys Save As and Delete.
    if (IsCleanUpMethod()) {
        ApplyCleanUpMethodRules();
    }
    if (m_method.strName == Text(kSstName)) {
        Enable(kDelete, FALSE);
    }
    RefreshRinseRule();
}

// Decides the TNb box, the sparging list, the pre-acid volume and the sparge time from the
// selected mode. It runs on loading, on refresh and after a mode change.
void CEditorMethodDlg::ApplySpargingRules() {
    // OnSelEndOkMode compares against this index to tell a real change of mode from choosing the
    // same entry again.
    m_nLastModeSel = m_cbMode.GetCurSel();
    const BOOL editable = IsEditable();
    if (IsCombustion()) {
        const auto base = static_cast<int>(ComboGetSelectedData(m_cbMode));
        // A code that ToTNbMode leaves unchanged has no TNb counterpart, so the box is closed. The
        // tick is removed only on an editable method; a calibrated one keeps the tick that is part
        // of its stored mode.
        if (method_modes::ToTNbMode(base) == base) {
            if (editable) {
                m_btnAdditionalTNb.SetCheck(BST_UNCHECKED);
            }
            m_btnAdditionalTNb.EnableWindow(FALSE);
        } else {
            m_btnAdditionalTNb.EnableWindow(editable);
        }
    }
    // Read only after the box is settled, because the result depends on both its tick and whether
    // it is enabled.
    const int code = GetSelectedAnalysisMode();
    if (IsIn(code, {9, 11, 14, 16, 17, 18, 25, 26, 32})) {
        if (!editable) {
            // A locked method keeps the sparging type it has. On an editable one, a mode that uses
            // sparging but offers no choice is set to internal.
            m_cbSparging.EnableWindow(FALSE);
        } else if (method_modes::IsChoosableSpargingCode(code)) {
            m_cbSparging.EnableWindow(TRUE);
        } else {
            m_cbSparging.EnableWindow(FALSE);
            ComboSelectByData(m_cbSparging, SPARGE_INTERNAL);
        }
        Enable(kPreAcidVolume, editable);
        // Narrows the line above: pre-acid is open only with external sparging, and then only for
        // a stored mode of 26 or 32 or a selected mode of 14. Stored mode 26 with internal
        // sparging closes it. The record is used here, so after a choice in the lists
        // ApplyAcidRuleForSelection has to correct the result.
        if (!m_bCalibrated && NameDiffersFromCleanUp()) {
            const int stored = m_method.amActive;
            Enable(kPreAcidVolume,
                   (stored == 26 || stored == 32 || code == 14) && m_method.spgType == SPARGE_EXTERNAL);
            ApplyRinseRule(stored, m_method.spgType);
        }
        Enable(kSpargeTime, editable);
    } else {
        m_cbSparging.EnableWindow(FALSE);
        Enable(kPreAcidVolume, FALSE);
        // Mode 1 has no sparging choice but still takes a sparge time.
        Enable(kSpargeTime, code == 1 ? editable : FALSE);
    }
    if (IsWet()) {
        Enable(kModifiedOxidant, IsCleanUpMethod() ? FALSE : editable);
    }
}

// Only combustion devices restrict the rinses by sparging; the solids rule at the end holds for
// any device. A closed field is also set to 0, so a count typed earlier cannot be saved with a
// mode that does not take it.
void CEditorMethodDlg::ApplyRinseRule(int code, int sparging) {
    if (IsCombustion()) {
        BOOL perSample = TRUE, perReplicate = TRUE;
        if (method_modes::IsChoosableSpargingCode(code) && sparging != SPARGE_EXTERNAL) {
            perReplicate = FALSE;
            // Reached when the sparging is not external: rinses per sample remain possible, those
            // per replicate do not. With external sparging the next branch closes both, as it does
            // for codes 4, 13, 23 and 33.
            m_edtRinsesPerReplicate.SetWindowText(_T("0"));
        } else if (method_modes::IsChoosableSpargingCode(code) || IsIn(code, {4, 13, 23, 33})) {
            perSample = perReplicate = FALSE;
            m_edtRinsesPerSample.SetWindowText(_T("0"));
            m_edtRinsesPerReplicate.SetWindowText(_T("0"));
        }
        Enable(kRinsesPerSample, perSample);
        Enable(kRinsesPerReplicate, perReplicate);
    }
    if (method_modes::IsSolidsCode(code)) {
        EnableEach({kRinsesPerSample, kRinsesPerReplicate}, FALSE);
    }
}

// Passes the base code from the list without the TNb tick.
void CEditorMethodDlg::RefreshRinseRule() {
    ApplyRinseRule(static_cast<int>(ComboGetSelectedData(m_cbMode)), SelectedSparging());
}

void CEditorMethodDlg::ApplyCRDSOutlierRule(int code) {
    if (!m_grpOutlier.HasCheckBox()) {
        return;
    }
    if (method_modes::IsCrdsCode(code)) {
        m_grpOutlier.EnableCheck(FALSE);
        m_grpOutlier.SetCheck(BST_UNCHECKED);
        EnableEach({kAddlReplicates, kMaxRSD}, FALSE);
        // The saving exchange takes this count whether or not the outlier box is ticked, so
        // clearing the tick alone would leave the old number in the record.
        m_edtAddlReplicates.SetWindowText(_T("0"));
    } else {
        m_grpOutlier.EnableCheck(TRUE);
    }
}

// Returns TRUE when the solids rules do not apply and the caller may go on with its own, FALSE
// when they have taken over the page.
BOOL CEditorMethodDlg::ApplySolidsModeRules(int code) {
    if (!IsSolidsModuleInstalled() || !method_modes::IsSolidsCode(code)) {
        return TRUE;
    }
    EnableEach({kSparging, kSpargeTime}, FALSE);
    // This changes the record itself and not just the controls, and RefreshControls gets here too,
    // so it happens when a solids method is shown as well as when the mode is chosen.
    m_method.InitializeForSolids();
    EnableEach({kReagentFrame, kAcidLabel, kPreProcessingFrame, kDilutionFactorLabel, kDilutionRatioLabel,
                kRinseFrame, kRinseVolumeLabel, kRinsesPerSampleLabel, kRinsesPerReplicateLabel, kAcidVolume,
                kDilutionCheck, kDilutionList, kDilutionFactor, kStirring, kRinseVolume, kRinsesPerSample,
                kRinsesPerReplicate},
               FALSE);
    if (IsWet()) {
        EnableEach({kPersulfateLabel, kPersulfateVolume}, FALSE);
    }
    if (IsCombustion()) {
        EnableEach({kChaseVolumeLabel, kChaseVolume, kAdditionalTNb}, FALSE);
    }
    return FALSE;
}

// Reopens what ApplySolidsModeRules greyed, for a change from a solids mode to another one.
void CEditorMethodDlg::EnableGroupLabels() {
    EnableEach({kAcidLabel, kReagentFrame, kPreProcessingFrame, kDilutionFactorLabel, kDilutionRatioLabel,
                kRinseFrame, kRinseVolumeLabel, kRinsesPerSampleLabel, kRinsesPerReplicateLabel},
               TRUE);
    if (IsCombustion()) {
        Enable(kChaseVolumeLabel, TRUE);
    }
    if (IsWet()) {
        EnableEach({kPersulfateLabel, kPersulfateVolume}, TRUE);
    }
    // The factor stays closed until the dilution box is ticked and OnDilution opens it.
    // OnSelEndOkMode therefore calls this after ResetDilutionAfterModeChange, which enables the
    // field.
    Enable(kDilutionFactor, FALSE);
}

// The clean-up method has its own mode list and leaves only the mode, a few volumes, pressure,
// drain time, times and temperatures to the operator.
void CEditorMethodDlg::ApplyCleanUpMethodRules() {
    m_bCalibrated = m_method.lstCalibSummary.GetCount() > 0;
    const BOOL shown = m_nState != METHOD_STATE_NONE;
    Enable(kOpen, TRUE);
    Enable(kSave, shown);
    EnableEach({kSaveAs, kDelete, kCalibrations}, FALSE);
    EnableEach({kTimes, kTemps}, shown);
    m_edtName.SetReadOnly(TRUE);
    m_cbMode.EnableWindow(TRUE);
    FillModeList();
    SelectAnalysisMode(m_method.amActive);
    if (IsCombustion()) {
        // Follows SelectAnalysisMode, which may just have set the tick.
        m_btnAdditionalTNb.SetCheck(BST_UNCHECKED);
        m_btnAdditionalTNb.EnableWindow(FALSE);
    }
    EnableEach({kSparging, kPreAcidVolume, kSpargeTime, kDilutionList, kAddlReplicates, kUseRSD, kUseStdDev,
                kDilutionCheck, kDilutionFactor, kStirring, kRinseVolume, kRinsesPerSample,
                kRinsesPerReplicate},
               FALSE);
    m_grpOutlier.EnableCheck(FALSE);
    EnableEach({kSampleVolume, kAcidVolume, kSystemPressure, kDrainTime, kPersulfateVolume, kChaseVolume},
               TRUE);
    if (IsWet()) {
        Enable(kModifiedOxidant, FALSE);
    }
}

// The tick counts only while the group's check box is enabled, so a mode that forbids outlier
// handling closes the fields whatever the box shows.
void CEditorMethodDlg::UpdateOutlierControls() {
    MarkModified();
    const BOOL on = m_grpOutlier.GetCheck() == BST_CHECKED && m_grpOutlier.IsCheckEnabled();
    // The standard deviation button is enabled although it is hidden below: OnDeviationChoice
    // opens a limit field only if both buttons are enabled.
    EnableEach({kAddlReplicates, kUseRSD, kUseStdDev}, on);
    if (CWnd* stdDev = GetDlgItem(kUseStdDev)) {
        stdDev->ShowWindow(SW_HIDE);
    }
    OnDeviationChoice();
}

// Keeps exactly one limit field open while the choice is enabled. Standard deviation wins if its
// button is checked; otherwise the relative one is checked, so a method stored with neither
// criterion shows the relative one.
void CEditorMethodDlg::OnDeviationChoice() {
    MarkModified();
    auto* rsd = dynamic_cast<CButton*>(GetDlgItem(kUseRSD));
    auto* stdDev = dynamic_cast<CButton*>(GetDlgItem(kUseStdDev));
    if (rsd != nullptr && stdDev != nullptr && rsd->IsWindowEnabled() && stdDev->IsWindowEnabled()) {
        const bool useStdDev = stdDev->GetCheck() == BST_CHECKED;
        rsd->SetCheck(useStdDev ? BST_UNCHECKED : BST_CHECKED);
        Enable(kMaxStdDev, useStdDev);
        Enable(kMaxRSD, !useStdDev);
    } else {
        EnableEach({kMaxStdDev, kMaxRSD}, FALSE);
    }
}

void CEditorMethodDlg::OnOutlierCheck() {
    if (m_grpOutlier.GetCheck() == BST_CHECKED && IsUserNoticeEnabled()) {
        AfxMessageBox(Text(kOutlierNotice), MB_ICONINFORMATION | MB_TOPMOST);
    }
    UpdateOutlierControls();
}

// Clearing the tick puts the factor back to 1, meaning undiluted. A ticked but greyed box closes
// the fields and leaves the factor as it is.
void CEditorMethodDlg::OnDilution() {
    MarkModified();
    auto* check = dynamic_cast<CButton*>(GetDlgItem(kDilutionCheck));
    const BOOL on = check != nullptr && check->GetCheck() == BST_CHECKED && check->IsWindowEnabled();
    EnableEach({kDilutionList, kDilutionFactor}, on);
    if (check != nullptr && check->GetCheck() != BST_CHECKED) {
        m_edtDilutionFactor.SetWindowText(_T("1"));
    }
}

void CEditorMethodDlg::OnSelEndOkDilution() {
    MarkModified();
    const int index = m_cbDilution.GetCurSel();
    // Choosing the same entry again marks the method as changed but does not repeat the notice.
    if (index == m_nLastDilutionSel) {
        return;
    }
    m_nLastDilutionSel = index;
    if (IsUserNoticeEnabled()) {
        AfxMessageBox(Text(index == 0 ? kAutomaticDilution : kManualDilution),
                      MB_ICONINFORMATION | MB_TOPMOST);
    }
}

void CEditorMethodDlg::OnSampleStirring() {
    MarkModified();
    auto* check = dynamic_cast<CButton*>(GetDlgItem(kStirring));
    if (check != nullptr && check->GetCheck() == BST_CHECKED && IsUserNoticeEnabled()) {
        AfxMessageBox(Text(kStirringNotice), MB_ICONINFORMATION | MB_TOPMOST);
    }
}

void CEditorMethodDlg::OnFieldChanged() {
    MarkModified();
}

// The counterpart of the acid rule in RefreshControls, working from the lists because the record
// is not updated until the next save. Mode 26 with external sparging opens pre-acid and closes
// acid, with internal sparging the reverse; a solids mode closes both.
void CEditorMethodDlg::ApplyAcidRuleForSelection() {
    if (m_bCalibrated || !NameDiffersFromCleanUp()) {
        return;
    }
    const auto code = static_cast<int>(ComboGetSelectedData(m_cbMode));
    const bool npoc = code == 26 || code == 32;
    const int sparging = SelectedSparging();
    const bool external = npoc && sparging == SPARGE_EXTERNAL;
    Enable(kAcidVolume, !external && !method_modes::IsSolidsCode(code));
    Enable(kPreAcidVolume, external);
}

void CEditorMethodDlg::OnSelEndOkSparging() {
    ApplyRinseRule(static_cast<int>(ComboGetSelectedData(m_cbMode)), SelectedSparging());
    MarkModified();
    ApplyAcidRuleForSelection();
}

// The tests are independent, so one mode can bring up several messages in a row: 17 gives the
// acid, POC and TNb ones, 26 only the first.
void CEditorMethodDlg::ShowModeNotices(int code) {
    if (!IsUserNoticeEnabled()) {
        return;
    }
    if (code == 26 || code == 32) {
        AfxMessageBox(Text(kNpocSparging), MB_ICONINFORMATION);
    }
    if (IsIn(code, {8, 9, 11, 14, 16, 17, 18})) {
        CString text;
        text.Format(Text(kAcidAndSpargeTime).GetString(), ComboGetSelectedText(m_cbMode).GetString());
        AfxMessageBox(text, MB_TOPMOST);
    }
    if (IsIn(code, {2, 7, 9, 11, 17, 18})) {
        AfxMessageBox(Text(kPocModule), MB_ICONINFORMATION);
    }
    if (code >= 13 && code <= 19) {
        AfxMessageBox(Text(kTnbModule), MB_ICONINFORMATION);
    }
}

// The work on a real change of mode comes first, then the fields are reopened and narrowed again
// for the new mode. The acid rule goes last, because ApplySpargingRules has set the pre-acid field
// from the mode still in the record.
void CEditorMethodDlg::OnSelEndOkMode() {
    MarkModified();
    const int code = GetSelectedAnalysisMode();
    const int index = m_cbMode.GetCurSel();
    const BOOL cleanUp = IsCleanUpMethod();
    if (index != m_nLastModeSel) {
        if (!cleanUp) {
            // A new analysis mode invalidates the calibration; the other
            // settings stay as typed (the controls go back into the record
            // at the next save).
            owned_list::DeleteAll(m_method.lstCalibAna);
            owned_list::DeleteAll(m_method.lstCalibSummary);
        }
        const BOOL notSolids = ApplySolidsModeRules(code);
        ApplyCRDSOutlierRule(code);
        if (!notSolids) {
            // Stops here, since the steps below would reopen the fields just greyed.
            // ApplySpargingRules is not reached on this path, so the index is noted by hand.
            m_nLastModeSel = index;
            return;
        }
        ShowModeNotices(code);
        ApplyRinseRule(code, SelectedSparging());
    }
    if (!cleanUp) {
        ApplySpargingRules();
        ResetDilutionAfterModeChange();
        EnableGroupLabels();
        ResetRinsesAfterModeChange();
    } else {
        ResetDilutionAfterModeChange();
        ResetRinsesAfterModeChange();
    }
    ApplyAcidRuleForSelection();
}

// The list stays closed until OnDilution finds the box ticked. The clean-up method and solids
// modes take no dilution, so their box and factor are closed as well.
void CEditorMethodDlg::ResetDilutionAfterModeChange() {
    Enable(kDilutionList, FALSE);
    const BOOL fixed =
        m_method.strName == Text(kCleanUpName) || method_modes::IsSolidsCode(GetSelectedAnalysisMode());
    EnableEach({kDilutionFactor, kDilutionCheck}, !fixed);
}

void CEditorMethodDlg::ResetRinsesAfterModeChange() {
    if (IsCombustion()) {
        Enable(kChaseVolume, TRUE);
    }
    m_edtRinsesPerSample.SetWindowText(_T("0"));
    m_edtRinsesPerReplicate.SetWindowText(_T("0"));
    if (IsCleanUpMethod()) {
        EnableEach({kRinseVolume, kRinsesPerSample, kRinsesPerReplicate}, FALSE);
        return;
    }
    // Opens all three first; the rinse rule then closes those that the new mode and sparging do
    // not allow.
    EnableEach({kRinseVolume, kRinsesPerSample, kRinsesPerReplicate}, TRUE);
    ApplyRinseRule(static_cast<int>(ComboGetSelectedData(m_cbMode)), SelectedSparging());
    ApplyAcidRuleForSelection();
}
