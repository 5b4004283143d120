/*
 * Edits the rotary autosampler's tray, vial type, needle depths, washes, stirring and prime
 * volume. While the dialog is open, m_record is kept in the units shown: AfterFetch converts it
 * once, and RecordToSend converts a copy the other way for storing. Clicks mark the dialog as
 * changed, and the wash boxes also enable or disable their counts. The chosen buttons reach the
 * record in DoDataExchange, where pairs of buttons are reduced to single values.
 */
#include "operator_panel/config_dialogs/rotary_as_dlg.h"

#include "operator_panel/config_dialogs/autosampler_fields.h"
#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

ConfigDialogProfile RotaryProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetCnfgRotaryAS");
    profile.storeCommand = _T("SetCnfgRotaryAS");
    profile.payloadType = 35;
    profile.displayName = config_text::kRotaryName;
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 8;
    profile.loadingText = config_text::kLoadingSettings;
    profile.helpPage = _T("Cnfg-SI-RotaryAS.html");
    profile.printCode = 35;
    profile.checksFailedFormat = config_text::kUpdateFailed;
    profile.refusalType = MB_ICONSTOP;
    return profile;
}

} // namespace

// Both tray buttons share a handler, as do both wash boxes, because neither handler needs to know
// which of the two was clicked.
BEGIN_MESSAGE_MAP(CCnfgSIRotaryASDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kTray40Id, OnTrayClicked)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kTray14Id, OnTrayClicked)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kOpenVialsId, OnOpenVials)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kClosedVialsId, OnClosedVials)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kWashAtStartId, OnWashClicked)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kWashAtEndId, OnWashClicked)
ON_BN_CLICKED(CCnfgSIRotaryASDlg::kStirInASId, OnStirInASClicked)
END_MESSAGE_MAP()

CCnfgSIRotaryASDlg::CCnfgSIRotaryASDlg(CWnd* parent) : CConfigDialog(IDD, parent, RotaryProfile()) {}

void CCnfgSIRotaryASDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kVolumeId, m_volume);
    BindEdit(dx, kWashTimeId, m_washTime);
    BindEdit(dx, kSampleDepthId, m_sampleDepth);
    BindEdit(dx, kWashDepthId, m_washDepth);
    BindEdit(dx, kWasteDepthId, m_wasteDepth);
    BindEdit(dx, kStirSpeedId, m_stirSpeed);
    BindEdit(dx, kStartWashesId, m_startWashes);
    BindEdit(dx, kEndWashesId, m_endWashes);
    DDX_Volume(dx, kVolumeId, m_record.dSmplInletVol);
    DDX_Text(dx, kSampleDepthId, m_record.sSmplNeedleDpthpct);
    DDX_Text(dx, kWashDepthId, m_record.sWshNeedleDpthpct);
    DDX_Text(dx, kWasteDepthId, m_record.sWasteNeedleDpthpct);
    DDX_Text(dx, kStartWashesId, m_record.sNumberOfNeedleWashStartSample);
    DDX_Text(dx, kEndWashesId, m_record.sNumberOfNeedleWashEndSequence);
    DDX_Word(dx, kStirSpeedId, m_record.wSmplStirringSpeed);
    DDX_Flag(dx, kWashAtStartId, m_record.bWashNeedleAtStartSample);
    DDX_Flag(dx, kWashAtEndId, m_record.bWashNeedleAtEndSequence);
    DDX_Flag(dx, kStirInASId, m_record.SampleStirringInAS);
    DDX_VialType(dx, kOpenVialsId, kClosedVialsId, m_record.vtVialType);
    // Two buttons stand for one value. Tray 14 is stored as 1 only if its button is checked and
    // that of tray 40 is not; every other combination, including neither checked, gives 0. A
    // fetched value other than 0 or 1 shows both buttons unchecked, and the next save turns it
    // into 0.
    if (dx->m_bSaveAndValidate) {
        const bool tray14 =
            IsDlgButtonChecked(kTray40Id) != BST_CHECKED && IsDlgButtonChecked(kTray14Id) == BST_CHECKED;
        m_record.sttrTrayType = static_cast<SmplTrayTypeRotaryAS>(tray14 ? 1 : 0);
    } else {
        CheckDlgButton(kTray40Id, m_record.sttrTrayType == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(kTray14Id, m_record.sttrTrayType == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CCnfgSIRotaryASDlg::SetUpFields() {
    SetupVolumeEdit(&m_volume, 0, 10000, config_text::kPrimeVolumeFormat);
    m_volume.ModifyFlags(kFieldFlags, 0);
    // The label is built from the same format as the edit's prompt, so the two name the same
    // volume unit.
    SetDlgItemText(kVolumeLabelId, FormatWithVolumeUnit(config_text::kPrimeVolumeFormat));
    SetUpNumber(m_sampleDepth, Text(config_text::kSampleDepthPrompt), 0, 100);
    SetUpNumber(m_washDepth, Text(config_text::kWashDepthPrompt), 0, 100);
    SetUpNumber(m_wasteDepth, Text(config_text::kWasteDepthPrompt), 0, 100);
    SetUpNumber(m_stirSpeed, Text(config_text::kStirringSpeedPrompt), 0, 10);
    // The counts start at 1 because washing is switched off by its check box, not by a count of 0.
    SetUpNumber(m_startWashes, Text(config_text::kStartWashesPrompt), 1, 10);
    SetUpNumber(m_endWashes, Text(config_text::kEndWashesPrompt), 1, 10);
}

// The result of the fetch is not looked at: the record is converted after a failed fetch too, so
// the opposite conversion in RecordToSend applies in either case.
void CCnfgSIRotaryASDlg::AfterFetch(bool) {
    ConvertRotaryASUnits(&m_record, FALSE);
}

// Works on a copy so that m_record stays in the units of the controls. Converting m_record itself
// would spoil the displayed values and convert them a second time on a repeated store. The copy is
// a member because its address is returned and must remain valid after the call; the next call
// overwrites it.
CObject* CCnfgSIRotaryASDlg::RecordToSend() {
    m_sent = m_record;
    ConvertRotaryASUnits(&m_sent, TRUE);
    return &m_sent;
}

void CCnfgSIRotaryASDlg::EnableFields() {
    EnableWhileChecked(kWashAtStartId, m_startWashes);
    EnableWhileChecked(kWashAtEndId, m_endWashes);
}

// Updates only the two buttons. The record takes the vial type later, when a saving exchange runs
// DDX_VialType; OnClosedVials works the same way.
void CCnfgSIRotaryASDlg::OnOpenVials() {
    ShowVialType(*this, kOpenVialsId, kClosedVialsId, VIAL_OPEN);
    MarkChanged();
}

void CCnfgSIRotaryASDlg::OnClosedVials() {
    ShowVialType(*this, kOpenVialsId, kClosedVialsId, VIAL_CLOSED);
    MarkChanged();
}

// EnableFields looks at both boxes again, so it does not matter which one was clicked.
void CCnfgSIRotaryASDlg::OnWashClicked() {
    EnableFields();
    MarkChanged();
}

void CCnfgSIRotaryASDlg::OnStirInASClicked() {
    // Reads every control into the record, not just the stirring flag, so other unstored entries
    // are taken over at this point as well.
    UpdateData(TRUE);
    MarkChanged();
}

UINT CCnfgSIRotaryASDlg::NoticeId() const {
    return config_text::kChangedFromDefaults;
}

void CCnfgSIRotaryASDlg::CheckFields(CString& reasons) {
    // A disabled wash count goes back as fetched; the hidden waste depth is
    // not checked.
    CheckEdit(m_volume, reasons);
    CheckEdit(m_sampleDepth, reasons);
    CheckEdit(m_washDepth, reasons);
    // With its box cleared the count is disabled, so a fetched count of 0 is not held against the
    // range of 1 to 10 and cannot block a store. Once the box is ticked, the same 0 is checked.
    if (Editable(kStartWashesId))
        CheckEdit(m_startWashes, reasons);
    if (Editable(kEndWashesId))
        CheckEdit(m_endWashes, reasons);
    CheckEdit(m_stirSpeed, reasons);
}
