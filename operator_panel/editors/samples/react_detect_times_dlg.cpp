/*
 * Lets the operator edit a method's reaction and detection times through a table of fields, each
 * with its control, prompt, range and method member. The constructor copies the times out of the
 * method, DoDataExchange moves them between the copies and the edits, and OnOK writes them back
 * once all have been checked and read. Field, edit and copied time belong together by index, so
 * the three vectors must keep the same length and order. The method is held by pointer and must
 * outlive the dialog.
 */
#include "operator_panel/editors/samples/react_detect_times_dlg.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/method.h"

namespace {

using panel_text::Text;

constexpr DWORD kRangeFlags = 0xF0;
constexpr DWORD kTimesRight = 0x200;
constexpr LPCTSTR kCleanUpMethodName = _T("DefaultCleanUpMethod");
constexpr UINT kCombustionTemplate = 330;

enum : UINT {
    kHelp = 1186,
    kSolidsLabel = 1050,
    kSolidsReact = 1221,
    kSolidsDetect = 1220,
    kVerb = 2098,
    kCouldNotUpdate = 1693,
    kTimesName = 1695,
};

// Gives seconds: Minutes(0, 30) is 30 and Minutes(7) is 420.
constexpr int Minutes(int minutes, int seconds = 0) {
    return minutes * 60 + seconds;
}

} // namespace

BEGIN_MESSAGE_MAP(CEditorMthRDTimesDlg, CGreyDialog)
ON_EN_CHANGE(1039, OnTimeChanged)
ON_EN_CHANGE(1040, OnTimeChanged)
ON_EN_CHANGE(1042, OnTimeChanged)
ON_EN_CHANGE(1043, OnTimeChanged)
ON_EN_CHANGE(1047, OnTimeChanged)
ON_EN_CHANGE(1065, OnTimeChanged)
ON_EN_CHANGE(1105, OnTimeChanged)
ON_EN_CHANGE(1220, OnTimeChanged)
ON_EN_CHANGE(1221, OnTimeChanged)
ON_EN_CHANGE(1094, OnTimeChanged)
ON_EN_CHANGE(1095, OnTimeChanged)
ON_EN_CHANGE(1096, OnTimeChanged)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

std::vector<CEditorMthRDTimesDlg::Field> CEditorMthRDTimesDlg::FieldsOf(bool combustion) {
    using M = TOCMethodStruct;
    std::vector<Field> fields = {
        {1039, 1708, 0, Minutes(10), &M::ctspTICReactTm},
        {1040, 1709, 0, Minutes(10), &M::ctspMaxTICDetectTm},
        {1047, 1710, 0, Minutes(20), &M::ctspMaxPOCDetectTm},
        {1133, 1768, 0, Minutes(10), &M::ctspExtraTm1},
        {1057, 1712, 0, Minutes(5), &M::ctspExtraTm2},
        {1059, 1713, 0, Minutes(5), &M::ctspExtraTm3},
        {1061, 1714, 0, Minutes(5), &M::ctspExtraTm4},
        {kSolidsReact, 57847, Minutes(0, 30), Minutes(7), &M::ctspSolidsReactTm},
        {kSolidsDetect, 57848, 0, Minutes(10), &M::ctspMaxSolidsDetectTm},
    };
    // The two templates differ in these last two fields; the nine above are in both.
    if (combustion) {
        fields.push_back({1065, 1717, 0, Minutes(10), &M::ctspMaxTCDetectTm});
        fields.push_back({1105, 1718, Minutes(3), Minutes(10), &M::ctspMaxTNbDetectTm});
    } else {
        fields.push_back({1042, 1715, 0, Minutes(10), &M::ctspTOCTCReactTm});
        fields.push_back({1043, 1716, 0, Minutes(10), &M::ctspMaxTOCTCDetectTm});
    }
    return fields;
}

// The edits are sized from m_fields, which must therefore stay declared before them. Their number
// is fixed here because DDX_Control later ties each one to a window, and growing the vector would
// move them.
CEditorMthRDTimesDlg::CEditorMthRDTimesDlg(UINT templateId, TOCMethodStruct* method, CWnd* parent)
    : CGreyDialog(templateId, parent), m_method(method),
      m_fields(FieldsOf(templateId == kCombustionTemplate)), m_edits(m_fields.size()) {
    for (const Field& field : m_fields) {
        m_times.push_back(m_method->*field.time);
    }
}

// An id that is not in the table falls back to the first edit. The solids ids asked for here are
// in the table of either template.
CDurationEdit& CEditorMthRDTimesDlg::EditOf(UINT id) {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].id == id) {
            return m_edits[i];
        }
    }
    return m_edits.front();
}

void CEditorMthRDTimesDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        // The control is attached before its time is exchanged, in the same order on every pass.
        DDX_Control(dx, static_cast<int>(field.id), m_edits[i]);
        DDX_TimeSpanMS(this, dx, static_cast<int>(field.id), m_times[i]);
    }
}

BOOL CEditorMthRDTimesDlg::OnInitDialog() {
    // A single calibration summary is enough to lock the times.
    m_bReadOnly = m_method->lstCalibSummary.GetCount() > 0 ? TRUE : FALSE;
    CGreyDialog::OnInitDialog();
    InitEditControls();
    UpdateEditStates();
    // Cleared last, because filling the edits can itself send change notices.
    m_bModified = FALSE;
    return TRUE;
}

void CEditorMthRDTimesDlg::InitEditControls() {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        CDurationEdit& edit = m_edits[i];
        edit.SetFormat(CDurationBehavior::MinutesSeconds);
        edit.ModifyFlags(kRangeFlags, 0);
        edit.SetKeypadPrompt(Text(field.prompt));
        edit.SetRange(CTimeSpan(0, 0, 0, field.minSeconds), CTimeSpan(0, 0, 0, field.maxSeconds));
    }
}

void CEditorMthRDTimesDlg::UpdateEditStates() {
    // The clean-up method keeps the states of the template.
    if (m_method->strName == kCleanUpMethodName) {
        return;
    }
    for (CDurationEdit& edit : m_edits) {
        edit.EnableWindow(!m_bReadOnly);
    }
    // Must follow the loop above, which would enable the two solids edits again.
    if (!IsSolidsModuleInstalled()) {
        if (CWnd* label = GetDlgItem(kSolidsLabel)) {
            label->EnableWindow(FALSE);
        }
        EditOf(kSolidsReact).EnableWindow(FALSE);
        EditOf(kSolidsDetect).EnableWindow(FALSE);
    }
}

void CEditorMthRDTimesDlg::OnTimeChanged() {
    m_bModified = TRUE;
}

void CEditorMthRDTimesDlg::OnOK() {
    // The right is asked for first, even when there turns out to be nothing to write.
    if (!CheckUserRight(kTimesRight, TRUE, kVerb)) {
        return;
    }
    // Ends as a cancel, so IDOK tells the caller that times were written into the method.
    if (m_bReadOnly || !m_bModified) {
        EndDialog(IDCANCEL);
        return;
    }
    // The edits are all checked before anything is shown, so one box lists every time that is out
    // of order.
    CString reasons;
    for (const CDurationEdit& edit : m_edits) {
        CString message;
        if (!edit.CheckValue(message)) {
            reasons += Text(panel_text::kSeparator) + message;
        }
    }
    if (!reasons.IsEmpty()) {
        CString text;
        text.Format(Text(kCouldNotUpdate).GetString(), Text(kTimesName).GetString(), reasons.GetString());
        AfxMessageBox(text, MB_ICONSTOP);
        return;
    }
    // Read whole before the method is touched, so that a refused text
    // leaves the method as it was.
    if (!UpdateData(TRUE)) {
        return;
    }
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_method->*m_fields[i].time = m_times[i];
    }
    EndDialog(IDOK);
}

void CEditorMthRDTimesDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Ed-Mth-RDTimes.html"), caption);
}
