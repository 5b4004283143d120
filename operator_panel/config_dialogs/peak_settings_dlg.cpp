/*
 * Edits the peak-detection record in one of two layouts, chosen once from the template id and kept
 * in m_combustion. AfterFetch notes how the fetch ended; from then on DoDataExchange decides
 * whether the controls show the record as it stands or the combustion defaults. Three check boxes
 * each enable one edit, and Reset Defaults replaces the record and refreshes the controls. The TC
 * fields have controls only in combustion, so every step that touches their edits tests
 * m_combustion first.
 */
#include "operator_panel/config_dialogs/peak_settings_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

// The storeButton id must match the one that the message map sends to OnStoreButton.
ConfigDialogProfile PeakSettingsProfile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetPeakSettings");
    profile.storeCommand = _T("SetPeakSettings");
    profile.payloadType = 65;
    profile.fetchPayloadType = 65;
    profile.displayName = config_text::kPeakSettingsName;
    profile.activity = 27;
    profile.fetchFailureFormat = config_text::kRetrieveFailed;
    profile.helpPage = _T("Cnfg-Adv-PeakSettings.html");
    profile.storeButton = CCnfgAdvPeakSettingsDlg::kStoreId;
    return profile;
}

// The fields that Reset Defaults compares (the signal-to-noise ratio, the
// weighing factor, the return-to-noise box and three reserved fields are not).
bool SameForReset(const CTOCCnfgPeakSettings& a, const CTOCCnfgPeakSettings& b) {
    // True means that a reset would change nothing worth showing. A new record field that the
    // reset should notice has to be added here, otherwise a difference in that field alone does
    // not count.
    return a.nCutoffCounterEndOfPeak == b.nCutoffCounterEndOfPeak && a.nReserved1 == b.nReserved1 &&
           a.nFixedPeakParam1 == b.nFixedPeakParam1 && a.bUseD1V == b.bUseD1V &&
           a.nMinPeakWidth == b.nMinPeakWidth && a.nMinReturnToBaseline == b.nMinReturnToBaseline &&
           a.nNoisePeakToPeak == b.nNoisePeakToPeak && a.nPeakStartD1VThreshold == b.nPeakStartD1VThreshold &&
           a.nPeakStartMinimum == b.nPeakStartMinimum && a.nPeakMaxWindowEnd == b.nPeakMaxWindowEnd &&
           a.nPeakMaxWindowStart == b.nPeakMaxWindowStart &&
           a.bUseReturnToBaseline == b.bUseReturnToBaseline &&
           a.nReturnToNoiseMultiplier == b.nReturnToNoiseMultiplier &&
           a.nScalePeakWidthAt80PctReturn == b.nScalePeakWidthAt80PctReturn &&
           a.sReturnToBaselinePct == b.sReturnToBaselinePct &&
           a.nTCPeakStartMinimum == b.nTCPeakStartMinimum &&
           a.nTCPeakMaxWindowStart == b.nTCPeakMaxWindowStart &&
           a.nTCPeakMaxWindowEnd == b.nTCPeakMaxWindowEnd;
}

// Lets a reset in wet chemistry put back the three TC values that Initialize overwrites. That
// layout has no controls for them, so the operator could neither see nor undo the change.
void CopyTcFields(const CTOCCnfgPeakSettings& from, CTOCCnfgPeakSettings& to) {
    to.nTCPeakStartMinimum = from.nTCPeakStartMinimum;
    to.nTCPeakMaxWindowStart = from.nTCPeakMaxWindowStart;
    to.nTCPeakMaxWindowEnd = from.nTCPeakMaxWindowEnd;
}

} // namespace

// The range entry covers ids 1113 to 1115 inclusive: noise, baseline (1114, in between) and D1V.
// It relies on the three ids being consecutive with kUseNoiseId the lowest; renumbering one of
// them could leave its box without a handler. A range handler is given the id of the control that
// was clicked.
BEGIN_MESSAGE_MAP(CCnfgAdvPeakSettingsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgAdvPeakSettingsDlg::kStoreId, OnStoreButton)
ON_BN_CLICKED(CCnfgAdvPeakSettingsDlg::kCancelId, OnCancelButton)
ON_BN_CLICKED(CCnfgAdvPeakSettingsDlg::kResetDefaultsId, OnResetDefaults)
ON_CONTROL_RANGE(BN_CLICKED, CCnfgAdvPeakSettingsDlg::kUseNoiseId, CCnfgAdvPeakSettingsDlg::kUseD1VId,
                 OnBoxClicked)
END_MESSAGE_MAP()

CCnfgAdvPeakSettingsDlg::CCnfgAdvPeakSettingsDlg(UINT templateId, CWnd* parent)
    : CConfigDialog(templateId, parent, PeakSettingsProfile()),
      m_combustion(templateId == kCombustionTemplate) {}

void CCnfgAdvPeakSettingsDlg::SetCombustionDefaults(CTOCCnfgPeakSettings& record) {
    record.InitializeForCombustion();
}

void CCnfgAdvPeakSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    // This must come before the DDX lines. When the controls are being filled, they then show the
    // combustion defaults in place of the record's values. When they are being read, the defaults
    // go in first and the controls then overwrite every bound field, so the operator's entries
    // survive and only fields without a control keep the default. A further UpdateData(FALSE) in
    // this state would replace typed values with the defaults.
    if (m_combustion && m_combustionDefaults != 0)
        SetCombustionDefaults(m_record);
    BindEdits(dx, {{kPeakStartId, m_peakStart},
                   {kMinWidthId, m_minWidth},
                   {kWindowStartId, m_windowStart},
                   {kWindowEndId, m_windowEnd},
                   {kNoiseId, m_noise},
                   {kScaleId, m_scale},
                   {kBaselinePctId, m_baselinePct},
                   {kSignalToNoiseId, m_signalToNoise},
                   {kNoiseMultiplierId, m_noiseMultiplier},
                   {kMinReturnId, m_minReturn},
                   {kD1VThresholdId, m_d1vThreshold},
                   {kCutoffId, m_cutoff},
                   {kWeighingId, m_weighing}});
    DDX_Text(dx, kPeakStartId, m_record.nPeakStartMinimum);
    DDX_Text(dx, kMinWidthId, m_record.nMinPeakWidth);
    DDX_Text(dx, kWindowStartId, m_record.nPeakMaxWindowStart);
    DDX_Text(dx, kWindowEndId, m_record.nPeakMaxWindowEnd);
    DDX_Text(dx, kNoiseId, m_record.nNoisePeakToPeak);
    DDX_Text(dx, kScaleId, m_record.nScalePeakWidthAt80PctReturn);
    DDX_Text(dx, kBaselinePctId, m_record.sReturnToBaselinePct);
    DDX_Text(dx, kSignalToNoiseId, m_record.fSignalToNoiseRatio);
    DDX_Text(dx, kNoiseMultiplierId, m_record.nReturnToNoiseMultiplier);
    DDX_Text(dx, kMinReturnId, m_record.nMinReturnToBaseline);
    DDX_Text(dx, kD1VThresholdId, m_record.nPeakStartD1VThreshold);
    DDX_Text(dx, kCutoffId, m_record.nCutoffCounterEndOfPeak);
    DDX_Flag(dx, kUseBaselineId, m_record.bUseReturnToBaseline);
    DDX_Flag(dx, kUseNoiseId, m_record.bUseReturnToNoise);
    DDX_Flag(dx, kUseD1VId, m_record.bUseD1V);
    DDX_Text(dx, kWeighingId, m_record.fReagentWaterWeighingFactor);
    // The three TC controls exist only in the combustion template. Returning here also leaves
    // their record fields untouched by the exchange.
    if (!m_combustion)
        return;
    BindEdit(dx, kTcPeakStartId, m_tcPeakStart);
    BindEdit(dx, kTcWindowStartId, m_tcWindowStart);
    BindEdit(dx, kTcWindowEndId, m_tcWindowEnd);
    DDX_Text(dx, kTcPeakStartId, m_record.nTCPeakStartMinimum);
    DDX_Text(dx, kTcWindowStartId, m_record.nTCPeakMaxWindowStart);
    DDX_Text(dx, kTcWindowEndId, m_record.nTCPeakMaxWindowEnd);
}

void CCnfgAdvPeakSettingsDlg::SetUpFields() {
    SetUpNumber(m_minWidth, Text(config_text::kMinPeakWidthPrompt), 1, 200);
    SetUpNumber(m_d1vThreshold, Text(config_text::kD1VThresholdPrompt), 0, 10);
    SetUpNumber(m_minReturn, Text(config_text::kMinReturnForD1VPrompt), 1, 100);
    // In combustion the peak start and window edits form the TIC column, so their prompts change
    // while their ranges stay the same as in wet chemistry.
    SetUpNumber(m_peakStart,
                Text(m_combustion ? config_text::kTicMinPeakStartPrompt : config_text::kMinPeakStartPrompt),
                1, 100);
    SetUpNumber(
        m_windowStart,
        Text(m_combustion ? config_text::kTicPeakStartWindowPrompt : config_text::kPeakStartWindowPrompt), 1,
        100);
    SetUpNumber(m_windowEnd,
                Text(m_combustion ? config_text::kTicPeakEndWindowPrompt : config_text::kPeakEndWindowPrompt),
                1, 600);
    SetUpNumber(m_noise, Text(config_text::kNoisePrompt), 1, 100);
    SetUpNumber(m_noiseMultiplier, Text(config_text::kReturnToNoisePrompt), 1, 50);
    SetUpNumber(m_scale, _T("PW at 80"), 1, 9);
    SetUpNumber(m_cutoff, Text(config_text::kCutoffCounterPrompt), 1, 9);
    SetUpNumber(m_signalToNoise, Text(config_text::kSignalToNoisePrompt), 1, 9);
    SetUpNumber(m_baselinePct, Text(config_text::kReturnToBaselinePrompt), 1, 100);
    SetUpNumber(m_weighing, Text(config_text::kWeighingFactorPrompt), 1, 100);
    if (!m_combustion)
        return;
    SetUpNumber(m_tcPeakStart, Text(config_text::kTcMinPeakStartPrompt), 1, 100);
    SetUpNumber(m_tcWindowStart, Text(config_text::kTcPeakStartWindowPrompt), 1, 100);
    SetUpNumber(m_tcWindowEnd, Text(config_text::kTcPeakEndWindowPrompt), 1, 600);
}

// Both values affect only what runs afterwards: m_fetched is read by EnableFields,
// m_combustionDefaults by DoDataExchange. With m_nResult at 0 the exchange works on the record as
// it is; with another value it begins from the combustion defaults, if the dialog is in
// combustion.
void CCnfgAdvPeakSettingsDlg::AfterFetch(bool fetched) {
    m_fetched = fetched;
    m_combustionDefaults = m_nResult;
}

// After a failed fetch only the baseline percentage follows its box here. The noise multiplier and
// the minimum return keep their present state until the operator clicks their boxes, because
// OnBoxClicked does not look at m_fetched.
void CCnfgAdvPeakSettingsDlg::EnableFields() {
    EnableWhileChecked(kUseBaselineId, m_baselinePct);
    if (!m_fetched)
        return;
    EnableWhileChecked(kUseNoiseId, m_noiseMultiplier);
    EnableWhileChecked(kUseD1VId, m_minReturn);
}

// Only the edit belonging to the clicked box is updated. The D1V box governs m_minReturn; the D1V
// threshold edit is not switched by any box.
void CCnfgAdvPeakSettingsDlg::OnBoxClicked(UINT id) {
    MarkChanged();
    if (id == kUseBaselineId)
        EnableWhileChecked(kUseBaselineId, m_baselinePct);
    else if (id == kUseNoiseId)
        EnableWhileChecked(kUseNoiseId, m_noiseMultiplier);
    else if (id == kUseD1VId)
        EnableWhileChecked(kUseD1VId, m_minReturn);
}

void CCnfgAdvPeakSettingsDlg::OnResetDefaults() {
    // Brings typed but unstored values into the record, so that the comparison below is made with
    // what is on the screen and not with what was fetched.
    UpdateData(TRUE);
    const CTOCCnfgPeakSettings kept(m_record);
    m_record.Initialize();
    // Has to come after Initialize, which would overwrite the values again, and before the
    // comparison, where differing TC fields would make a wet chemistry reset look like a change.
    if (!m_combustion)
        CopyTcFields(kept, m_record);
    // Nothing that counts has changed, so the controls, the change mark and m_combustionDefaults
    // are left alone.
    if (SameForReset(m_record, kept))
        return;
    // Must be set before UpdateData(FALSE). In combustion the record holds the plain Initialize
    // values at this point, and the non-zero flag makes the exchange replace them with the
    // combustion set before the controls are filled. In wet chemistry the flag has no effect,
    // since DoDataExchange tests m_combustion as well.
    m_combustionDefaults = -1;
    MarkChanged();
    UpdateData(FALSE);
}

// Gives 13 edits in wet chemistry and 16 in combustion, where the TC column follows the window
// edits. The pointers refer to members of the dialog, so they must not outlive it. An edit left
// out of this list is never checked.
std::vector<CNumberEdit*> CCnfgAdvPeakSettingsDlg::Edits() {
    std::vector<CNumberEdit*> edits{&m_peakStart, &m_minWidth, &m_windowStart, &m_windowEnd};
    if (m_combustion)
        edits.insert(edits.end(), {&m_tcPeakStart, &m_tcWindowStart, &m_tcWindowEnd});
    edits.insert(edits.end(), {&m_noise, &m_scale, &m_baselinePct, &m_noiseMultiplier, &m_d1vThreshold,
                               &m_cutoff, &m_minReturn, &m_signalToNoise, &m_weighing});
    return edits;
}

// Each edit is asked for its control id, so the edits must already be bound by DoDataExchange when
// this runs.
void CCnfgAdvPeakSettingsDlg::CheckFields(CString& reasons) {
    // Every field the operator can correct here, the wet peak-max window
    // start included; a disabled or hidden one goes back as fetched.
    for (CNumberEdit* edit : Edits())
        if (Editable(static_cast<UINT>(edit->GetDlgCtrlID())))
            CheckEdit(*edit, reasons);
}
