/*
 * Edits how the CRDS analyser measures gas from the solids module: a target concentration, a split
 * fraction, a flow and three times. No value here depends on the panel's volume unit, so there is
 * no conversion after the fetch and no separate copy for sending; m_record is exchanged with the
 * controls directly. SetUpFields gives the limits, CheckFields applies them to the typed fields,
 * and the list and the boxes only mark the record as changed.
 */
#include "operator_panel/config_dialogs/solids_ringdown_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"

namespace {

ConfigDialogProfile SolidsRingdownProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetSolidsRingdownCnfg");
    profile.storeCommand = _T("SetSolidsRingdownCnfg");
    profile.payloadType = 75;
    profile.displayName = config_text::kSolidsName;
    profile.fixedName = _T("Solids Ringdown");
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 59;
    profile.loadingText = config_text::kLoadingSettings;
    profile.checksFailedFormat = config_text::kUpdateFailed;
    profile.refusalType = MB_ICONSTOP;
    return profile;
}

} // namespace

// CBN_SELENDOK arrives when the operator accepts a list item, so opening the list and cancelling
// it does not mark a change.
BEGIN_MESSAGE_MAP(CCnfgSISolidsRingdownDlg, CConfigDialog)
ON_CBN_SELENDOK(CCnfgSISolidsRingdownDlg::kSplitId, OnChanged)
ON_BN_CLICKED(CCnfgSISolidsRingdownDlg::kFirstSniffId, OnChanged)
ON_BN_CLICKED(CCnfgSISolidsRingdownDlg::kSplitByTocId, OnChanged)
END_MESSAGE_MAP()

CCnfgSISolidsRingdownDlg::CCnfgSISolidsRingdownDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, SolidsRingdownProfile()) {}

void CCnfgSISolidsRingdownDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kTargetId, m_target);
    BindEdit(dx, kFlowId, m_flow);
    BindEdit(dx, kPulseId, m_pulse);
    BindEdit(dx, kSniffId, m_sniff);
    BindEdit(dx, kBaselineId, m_baseline);
    DDX_Text(dx, kTargetId, m_record.fTargetC12Conc);
    DDX_NumberList(dx, kSplitId, m_split, m_record.nInitialSplitFraction);
    DDX_TimeSpanMS(this, dx, kPulseId, m_record.ctsPulseDetectTime);
    DDX_Flag(dx, kSplitByTocId, m_record.bSplitByTOCConc);
    DDX_Flag(dx, kFirstSniffId, m_record.bUseFirstSniffForAll);
    DDX_Text(dx, kFlowId, m_record.fEFCStandbyFlowRate);
    DDX_TimeSpanMS(this, dx, kSniffId, m_record.ctsSniffDetectTime);
    DDX_TimeSpanMS(this, dx, kBaselineId, m_record.ctsBaselineReturnDelay);
}

void CCnfgSISolidsRingdownDlg::SetUpFields() {
    m_target.SetKeypadPrompt(_T("Target Concentration (ppmv)"));
    // The target concentration gets no upper limit here; only negative input is ruled out.
    m_target.AllowNegative(false);
    m_target.ModifyFlags(kFieldFlags, 0);
    SetUpNumber(m_flow, _T("Solids E F C Standby Flowrate (mL/min)"), 5, 40);
    // Limits are in seconds: 59 * 60 + 59 is 3599, the largest time that mm:ss can show with
    // minutes below 60. The sniff time ends at 600, or 10:00, and the baseline delay runs from
    // 0:30 to 5:00.
    SetUpMinutesSeconds(m_pulse, _T("CRDS Pulse Detect Time (mm:ss)"), 0, 59 * 60 + 59);
    SetUpMinutesSeconds(m_sniff, _T("CRDS Sniff Detect Time (mm:ss)"), 0, 10 * 60);
    SetUpMinutesSeconds(m_baseline, _T("CRDS Baseline Return Delay Time (mm:ss)"), 30, 5 * 60);
    // There is no 90 %.
    FillNumberList(m_split, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 95, 100});
}

UINT CCnfgSISolidsRingdownDlg::NoticeId() const {
    return config_text::kChangedFromDefaults;
}

// The split fraction needs no check, because it is picked from a list and cannot be typed out of
// range.
void CCnfgSISolidsRingdownDlg::CheckFields(CString& reasons) {
    CheckEdit(m_target, reasons);
    CheckEdit(m_pulse, reasons);
    CheckEdit(m_flow, reasons);
    CheckEdit(m_sniff, reasons);
    CheckEdit(m_baseline, reasons);
}
