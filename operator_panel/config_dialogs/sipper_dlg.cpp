/*
 * Edits one volume and three yes/no choices for the sipper on top of the shared configuration
 * dialog, which is driven by the profile built here. The record is converted to the display unit
 * once in AfterFetch, exchanged with the controls in that unit, and converted back only in the
 * copy that RecordToSend hands out. Each check box has its own click handler, because each brings
 * its own notice.
 */
#include "operator_panel/config_dialogs/sipper_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/widgets/units/display_units.h"

namespace {

ConfigDialogProfile SipperProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetSipperCnfg");
    profile.storeCommand = _T("SetSipperCnfg");
    profile.payloadType = 38;
    profile.displayName = config_text::kSipperName;
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 11;
    profile.loadingText = config_text::kLoadingSettings;
    profile.helpPage = _T("Cnfg-SI-Sipper.html");
    profile.printCode = 38;
    profile.checksFailedFormat = config_text::kUpdateFailed;
    profile.refusalType = MB_ICONSTOP;
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSISipperDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSISipperDlg::kPromptId, OnPromptClicked)
ON_BN_CLICKED(CCnfgSISipperDlg::kFlushAcidId, OnFlushAcidClicked)
ON_BN_CLICKED(CCnfgSISipperDlg::kFlushWaterId, OnFlushWaterClicked)
END_MESSAGE_MAP()

CCnfgSISipperDlg::CCnfgSISipperDlg(CWnd* parent) : CConfigDialog(IDD, parent, SipperProfile()) {}

void CCnfgSISipperDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kVolumeId, m_volume);
    DDX_Volume(dx, kVolumeId, m_record.dSmplInletVol);
    DDX_Flag(dx, kPromptId, m_record.bPromptStartOfSmpl);
    DDX_Flag(dx, kFlushAcidId, m_record.bFlushWithAcid);
    DDX_Flag(dx, kFlushWaterId, m_record.bFlushWithWtr);
}

void CCnfgSISipperDlg::SetUpFields() {
    // The same format id serves the edit and the label below, so both name the volume alike and
    // follow the same unit.
    SetupVolumeEdit(&m_volume, 0, 10000, config_text::kPrimeVolumeFormat);
    m_volume.ModifyFlags(kFieldFlags, 0);
    SetDlgItemText(kVolumeLabelId, FormatWithVolumeUnit(config_text::kPrimeVolumeFormat));
}

// Defaults are converted as well as fetched values, so the result of the fetch does not matter
// here.
void CCnfgSISipperDlg::AfterFetch(bool) {
    ConvertSipperXyzASUnits(&m_record, FALSE);
}

CObject* CCnfgSISipperDlg::RecordToSend() {
    m_sent = m_record;
    ConvertSipperXyzASUnits(&m_sent, TRUE);
    return &m_sent;
}

UINT CCnfgSISipperDlg::NoticeId() const {
    return config_text::kChangedFromDefaults;
}

void CCnfgSISipperDlg::CheckFields(CString& reasons) {
    CheckEdit(m_volume, reasons);
}

// The handler passes only the box and its notice; the flag in m_record takes the box's state in
// the save pass of DoDataExchange.
void CCnfgSISipperDlg::OnPromptClicked() {
    OnFlagClicked(kPromptId, config_text::kPromptNotice);
}
void CCnfgSISipperDlg::OnFlushAcidClicked() {
    OnFlagClicked(kFlushAcidId, config_text::kFlushAcidNotice);
}
void CCnfgSISipperDlg::OnFlushWaterClicked() {
    OnFlagClicked(kFlushWaterId, config_text::kFlushWaterNotice);
}
