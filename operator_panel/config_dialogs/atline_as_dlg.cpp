/*
 * Edits the at-line autosampler's two settings through the fetch, check and store cycle of
 * CConfigDialog, with a profile that supplies the commands and texts. AfterFetch turns the record
 * into the display unit before the fields are filled, and RecordToSend converts a copy back when
 * the store goes out. m_record therefore stays in the display unit while the operator works on it.
 */
#include "operator_panel/config_dialogs/atline_as_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

ConfigDialogProfile AtLineProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetCnfgAtLineAS");
    profile.storeCommand = _T("SetCnfgAtLineAS");
    profile.payloadType = 36;
    profile.fetchPayloadType = 36;
    profile.displayName = config_text::kAtLineName;
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 10;
    profile.loadingText = config_text::kLoadingSettings;
    profile.helpPage = _T("Cnfg-SI-AtLineAS.html");
    profile.printCode = 36;
    // Store calls OnCancel for an unchanged dialog before it checks the user right, so closing
    // without a change needs no right.
    profile.unchangedCancelsFirst = true;
    profile.checksFailedFormat = config_text::kUpdateFailed;
    profile.refusalType = MB_ICONSTOP;
    profile.commentFirst = true;
    return profile;
}

} // namespace

CCnfgSIAtLineASDlg::CCnfgSIAtLineASDlg(CWnd* parent) : CConfigDialog(IDD, parent, AtLineProfile()) {}

void CCnfgSIAtLineASDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kDelayId, m_delay);
    BindEdit(dx, kVolumeId, m_volume);
    DDX_TimeSpanMS(this, dx, kDelayId, m_record.ctspDelayPriorSampling);
    DDX_Volume(dx, kVolumeId, m_record.dSmplInletVol);
}

void CCnfgSIAtLineASDlg::SetUpFields() {
    m_delay.SetKeypadPrompt(Text(config_text::kDelayPriorPrompt));
    // CTimeSpan counts in seconds, so 5 * 60 = 300 allows 0:00 to 5:00.
    m_delay.SetRange(CTimeSpan(0), CTimeSpan(5 * 60));
    m_delay.SetFormat(CDurationBehavior::MinutesSeconds);
    m_delay.ModifyFlags(kFieldFlags, 0);
    SetupVolumeEdit(&m_volume, 0, 25000, config_text::kPrimeVolumeFormat);
    m_volume.ModifyFlags(kFieldFlags, 0);
    SetDlgItemText(kVolumeLabelId, FormatWithVolumeUnit(config_text::kPrimeVolumeFormat));
}

// The flag is ignored because after a failed fetch the record already holds its defaults, which
// are converted the same way.
void CCnfgSIAtLineASDlg::AfterFetch(bool) {
    ConvertAtLineASUnits(&m_record, FALSE);
}

CObject* CCnfgSIAtLineASDlg::RecordToSend() {
    // The copy is a member because the caller uses the returned pointer after this function has
    // ended.
    m_sent = m_record;
    ConvertAtLineASUnits(&m_sent, TRUE);
    return &m_sent;
}

void CCnfgSIAtLineASDlg::CheckFields(CString& reasons) {
    CheckEdit(m_delay, reasons);
    CheckEdit(m_volume, reasons);
}
