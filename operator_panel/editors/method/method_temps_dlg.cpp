/*
 * Edits the seven temperatures of one method and stores them only when OK passes every gate.
 * Control IDs, limits, defaults and record fields are all indexed by the same position, so one
 * index always means the same temperature. Initialisation shapes the edits for the device's
 * oxidation mode, loads the record and then clears the modified flag, which any change notice sets
 * again. OK tests the user right, the flags, the user's consent and the ranges in that order
 * before it writes to the record.
 */
#include "operator_panel/editors/method/method_temps_dlg.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/method.h"

namespace {

using panel_text::Text;

constexpr DWORD kRangeFlags = 0xF0;
constexpr DWORD kTemperatureRight = 0x200;
constexpr LPCTSTR kCleanUpMethodName = _T("DefaultCleanUpMethod");

enum : UINT {
    kResetDefaults = 1026,
    kHelp = 1186,
    kTocRowLabel = 1062,
    kSolidsLabel = 1216,
    kVerb = 2099,
    kAskReset = 2369,
    kAskModified = 2370,
    kCouldNotUpdate = 1693,
    kTemperaturesName = 1694,
    kTocTcText = 2523,
    kTcTnbText = 2242,
};

// In Field order, not numeric order: 1218 is POC detect and 1217 solids react. Sorting the list
// would bind those two edits to each other's limits and record fields.
constexpr UINT kIds[] = {1096, 1097, 1098, 1099, 1215, 1218, 1217};
enum Field { kTicReact, kTicDetect, kTocReact, kTocDetect, kPocReact, kPocDetect, kSolidsReact };

struct Limits {
    int minimum;
    int maximum;
    UINT prompt;
};

// The range and prompt of each field by oxidation mode (2 is combustion).
Limits LimitsOf(int field, bool combustion) {
    switch (field) {
    case kTicReact:
        return {0, 200, 1703};
    case kTicDetect:
        return {0, 200, 1702};
    case kTocReact:
        return {0, 200, 1698};
    case kTocDetect:
        return combustion ? Limits{500, 950, 1704} : Limits{0, 200, 1706};
    case kPocReact:
        return {20, 100, 57458};
    case kPocDetect:
        return {400, 600, 57459};
    default:
        return {0, 1000, 57843};
    }
}

// In Field order. Only the two TOC entries depend on the mode: 0 and 680 for combustion, 98 and 98
// otherwise, each inside the range LimitsOf gives for that mode.
std::array<int, 7> Defaults(bool combustion) {
    return combustion ? std::array<int, 7>{70, 70, 0, 680, 60, 400, 900}
                      : std::array<int, 7>{70, 70, 98, 98, 60, 400, 900};
}

// The pointers lead into the caller's record, so writing through them changes it. Their order must
// match kIds.
std::array<WORD*, 7> Fields(TOCMethodStruct& method) {
    return {&method.wTICReactTemp, &method.wTICDetectTemp, &method.wTOCTCReactTemp, &method.wTOCTCDetectTemp,
            &method.wPOCReactTemp, &method.wPOCDetectTemp, &method.wSolidsReactTemp};
}

} // namespace

BEGIN_MESSAGE_MAP(CEditorMethodTempsDlg, CGreyDialog)
ON_EN_CHANGE(1096, OnChange)
ON_EN_CHANGE(1097, OnChange)
ON_EN_CHANGE(1098, OnChange)
ON_EN_CHANGE(1099, OnChange)
ON_EN_CHANGE(1215, OnChange)
ON_EN_CHANGE(1217, OnChange)
ON_EN_CHANGE(1218, OnChange)
ON_BN_CLICKED(kResetDefaults, OnResetDefaults)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CEditorMethodTempsDlg::CEditorMethodTempsDlg(TOCMethodStruct* method, CWnd* parent)
    : CGreyDialog(IDD, parent), m_method(method), m_bCalibrated(method->lstCalibSummary.GetCount() > 0) {}

void CEditorMethodTempsDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        DDX_Control(dx, static_cast<int>(kIds[i]), m_edits[i]);
    }
}

BOOL CEditorMethodTempsDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    SetupEdits();
    std::array<int, 7> values{};
    const auto fields = Fields(*m_method);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values[i] = *fields[i];
    }
    ShowValues(values);
    UpdateControlStates();
    const bool wet = GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY;
    SetDlgItemText(kTocRowLabel, Text(wet ? kTocTcText : kTcTnbText));
    // Filling the edits can raise change notices that set the flag, so it is cleared last;
    // otherwise OK on an untouched dialog would count as an edit.
    m_bModified = FALSE;
    return FALSE;
}

void CEditorMethodTempsDlg::SetupEdits() {
    const int mode = GetDeviceOxidationMode();
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        CIntegerEdit& edit = m_edits[i];
        // The solids limit of 1000 needs four digits; the other maxima, 950 at most, fit in three.
        edit.SetMaxWholeDigits(i == kSolidsReact ? 4 : 3);
        edit.AllowNegative(false);
        edit.ModifyFlags(kRangeFlags, 0);
        // In solids mode the TOC pair gets neither a range nor a prompt here.
        if (mode == OXIDATION_MODE_SOLIDS && (i == kTocReact || i == kTocDetect)) {
            continue;
        }
        const Limits limits = LimitsOf(static_cast<int>(i), mode == OXIDATION_MODE_COMBUSTION);
        edit.SetRange(limits.minimum, limits.maximum);
        edit.SetKeypadPrompt(Text(limits.prompt));
    }
    // The edit is only hidden: its value is still loaded, checked and stored with the others.
    if (mode == OXIDATION_MODE_COMBUSTION) {
        m_edits[kTocReact].ShowWindow(SW_HIDE);
    }
}

void CEditorMethodTempsDlg::UpdateControlStates() {
    if (m_method->strName == kCleanUpMethodName) {
        for (CIntegerEdit& edit : m_edits) {
            edit.EnableWindow(TRUE);
            edit.SetReadOnly(FALSE);
        }
        GetDlgItem(kResetDefaults)->EnableWindow(TRUE);
        GetDlgItem(IDOK)->EnableWindow(TRUE);
    } else {
        // Any other method can be edited only while it holds no calibration results.
        for (CIntegerEdit& edit : m_edits) {
            edit.EnableWindow(!m_bCalibrated);
        }
        GetDlgItem(kResetDefaults)->EnableWindow(!m_bCalibrated);
    }
    if (!IsSolidsModuleInstalled()) {
        if (CWnd* label = GetDlgItem(kSolidsLabel)) {
            label->ShowWindow(SW_HIDE);
        }
        m_edits[kSolidsReact].ShowWindow(SW_HIDE);
    }
}

void CEditorMethodTempsDlg::ShowValues(const std::array<int, 7>& values) {
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i].SetInt(values[i]);
    }
}

void CEditorMethodTempsDlg::OnChange() {
    m_bModified = TRUE;
}

void CEditorMethodTempsDlg::OnResetDefaults() {
    if (AfxMessageBox(Text(kAskReset), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
        return;
    }
    const int mode = GetDeviceOxidationMode();
    const std::array<int, 7> defaults = Defaults(mode == OXIDATION_MODE_COMBUSTION);
    // Solids mode resets just the POC pair and solids react, to 60, 400 and 900, and leaves the
    // TIC and TOC edits as they stand.
    if (mode == OXIDATION_MODE_SOLIDS) {
        for (const int field : {kPocReact, kPocDetect, kSolidsReact}) {
            m_edits[field].SetInt(defaults[field]);
        }
        return;
    }
    ShowValues(defaults);
}

CString CEditorMethodTempsDlg::ValidateTemperatures() {
    CString reasons;
    // Goes through every field instead of stopping at the first failure, so one message can list
    // all the reasons.
    for (const int field :
         {kTicReact, kTicDetect, kTocReact, kTocDetect, kPocReact, kPocDetect, kSolidsReact}) {
        CString message;
        if (!m_edits[field].CheckValue(message)) {
            reasons += Text(panel_text::kSeparator) + message;
        }
    }
    return reasons;
}

void CEditorMethodTempsDlg::OnOK() {
    if (!CheckUserRight(kTemperatureRight, TRUE, kVerb)) {
        return;
    }
    // Closing with IDCANCEL tells the caller that the record did not change.
    if (m_bCalibrated || !m_bModified) {
        EndDialog(IDCANCEL);
        return;
    }
    if (IsUserNoticeEnabled() &&
        AfxMessageBox(Text(kAskModified), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
        return;
    }
    // Validation comes before the first write, so a value out of range leaves the whole record as
    // it was and the dialog open.
    if (const CString reasons = ValidateTemperatures(); !reasons.IsEmpty()) {
        CString text;
        text.Format(Text(kCouldNotUpdate).GetString(), Text(kTemperaturesName).GetString(),
                    reasons.GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    // The values fit a WORD: the edits take no sign and at most four digits.
    const auto fields = Fields(*m_method);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        *fields[i] = static_cast<WORD>(m_edits[i].GetInt());
    }
    EndDialog(IDOK);
}

void CEditorMethodTempsDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Rd-Mth-RDTemp.html"), caption);
}
