/*
 * Lets the operator edit the XYZ autosampler's settings on top of the shared configuration dialog.
 * The record arrives in stored units, AfterFetch converts it in place for display, and
 * RecordToSend converts a copy back for the device. Between those two points m_record is in the
 * panel's units, and the exchange and the checks work on that form. Click handlers keep the wash
 * times in step with their check boxes and mark the dialog as changed.
 */
#include "operator_panel/config_dialogs/xyz_as_dlg.h"

#include "operator_panel/config_dialogs/autosampler_fields.h"
#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

ConfigDialogProfile XyzProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetCnfgXyzAS");
    profile.storeCommand = _T("SetCnfgXyzAS");
    profile.payloadType = 34;
    profile.displayName = config_text::kXyzName;
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 9;
    profile.loadingText = config_text::kLoadingSettings;
    profile.helpPage = _T("Cnfg-SI-XYZAS.html");
    profile.printCode = 34;
    profile.checksFailedFormat = config_text::kUpdateFailed;
    profile.refusalType = MB_ICONSTOP;
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSIXYZASDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSIXYZASDlg::kSampleTrayId, OnTrayClicked)
ON_BN_CLICKED(CCnfgSIXYZASDlg::kStandardTrayId, OnTrayClicked)
ON_BN_CLICKED(CCnfgSIXYZASDlg::kOpenVialsId, OnOpenVials)
ON_BN_CLICKED(CCnfgSIXYZASDlg::kClosedVialsId, OnClosedVials)
ON_BN_CLICKED(CCnfgSIXYZASDlg::kWashAtStartId, OnWashClicked)
ON_BN_CLICKED(CCnfgSIXYZASDlg::kWashAtEndId, OnWashClicked)
END_MESSAGE_MAP()

CCnfgSIXYZASDlg::CCnfgSIXYZASDlg(CWnd* parent) : CConfigDialog(IDD, parent, XyzProfile()) {}

void CCnfgSIXYZASDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kVolumeId, m_volume);
    BindEdit(dx, kSampleDepthId, m_sampleDepth);
    BindEdit(dx, kWashDepthId, m_washDepth);
    BindEdit(dx, kWasteDepthId, m_wasteDepth);
    BindEdit(dx, kStartTimeId, m_startTime);
    BindEdit(dx, kEndTimeId, m_endTime);
    // The volume is exchanged in the panel's unit, which holds because AfterFetch has already
    // converted the record.
    DDX_Volume(dx, kVolumeId, m_record.dSmplInletVol);
    DDX_Text(dx, kSampleDepthId, m_record.sSmplNeedleDpthpct);
    DDX_Text(dx, kWashDepthId, m_record.sWshNeedleDpthpct);
    DDX_Text(dx, kWasteDepthId, m_record.sWasteNeedleDpthpct);
    DDX_Flag(dx, kWashAtStartId, m_record.bWashNeedleAtStartSample);
    DDX_Flag(dx, kWashAtEndId, m_record.bWashNeedleAtEndSequence);
    DDX_TimeSpanMS(this, dx, kStartTimeId, m_record.ctspTimeOfNeedleWashStartSample);
    DDX_TimeSpanMS(this, dx, kEndTimeId, m_record.ctspTimeOfNeedleWashEndSequence);
    DDX_VialType(dx, kOpenVialsId, kClosedVialsId, m_record.vtVialType);
}

void CCnfgSIXYZASDlg::SetUpFields() {
    // The only tray of each kind: both rows are always shown chosen.
    CheckDlgButton(kSampleTrayId, BST_CHECKED);
    CheckDlgButton(kStandardTrayId, BST_CHECKED);
    SetupVolumeEdit(&m_volume, 0, 10000, config_text::kPrimeVolumeFormat);
    m_volume.ModifyFlags(kFieldFlags, 0);
    SetDlgItemText(kVolumeLabelId, FormatWithVolumeUnit(config_text::kPrimeVolumeFormat));
    // The upper limit is in seconds: 5 * 60 = 300, so a wash may last at most five minutes.
    SetUpMinutesSeconds(m_startTime, Text(config_text::kStartWashTimePrompt), 0, 5 * 60);
    SetUpMinutesSeconds(m_endTime, Text(config_text::kEndWashTimePrompt), 0, 5 * 60);
    SetUpNumber(m_sampleDepth, Text(config_text::kSampleDepthPrompt), 0, 100);
    // The wash depth stops at 95 percent, while the sample and waste depths may go to 100.
    SetUpNumber(m_washDepth, Text(config_text::kWashDepthPrompt), 0, 95);
    SetUpNumber(m_wasteDepth, Text(config_text::kWasteDepthPrompt), 0, 100);
}

// The argument is ignored, so the record is converted whether or not the fetch worked; whatever
// m_record holds at this point must be in stored units. Converting it a second time would scale
// the volume twice.
void CCnfgSIXYZASDlg::AfterFetch(bool) {
    ConvertSipperXyzASUnits(&m_record, FALSE);
}

// Converting a copy leaves m_record in the panel's unit, so the fields still match it if the store
// fails and is tried again. The returned pointer refers to a member and outlives the call, but the
// next call overwrites what it points to.
CObject* CCnfgSIXYZASDlg::RecordToSend() {
    m_sent = m_record;
    ConvertSipperXyzASUnits(&m_sent, TRUE);
    return &m_sent;
}

void CCnfgSIXYZASDlg::EnableFields() {
    EnableWhileChecked(kWashAtStartId, m_startTime);
    EnableWhileChecked(kWashAtEndId, m_endTime);
}

// Both wash boxes share this handler, since EnableFields looks at both boxes anyway.
void CCnfgSIXYZASDlg::OnWashClicked() {
    EnableFields();
    MarkChanged();
}

// Only the two buttons change here; m_record.vtVialType follows when DDX_VialType runs in the next
// saving exchange.
void CCnfgSIXYZASDlg::SelectVials(VialType type) {
    ShowVialType(*this, kOpenVialsId, kClosedVialsId, type);
    MarkChanged();
}

UINT CCnfgSIXYZASDlg::NoticeId() const {
    return config_text::kChangedFromDefaults;
}

void CCnfgSIXYZASDlg::CheckFields(CString& reasons) {
    // Only what the operator can correct here: a disabled wash time and the
    // hidden waste depth go back as fetched.
    CheckEdit(m_volume, reasons);
    if (Editable(kStartTimeId))
        CheckEdit(m_startTime, reasons);
    // Each wash time is tested on its own: with only the end wash ticked, the end time is checked
    // and the start time is skipped.
    if (Editable(kEndTimeId))
        CheckEdit(m_endTime, reasons);
    CheckEdit(m_sampleDepth, reasons);
    CheckEdit(m_washDepth, reasons);
}
