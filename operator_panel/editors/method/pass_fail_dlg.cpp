/*
 * Runs both templates of the dialog from two tables, LimitRows and CheckRows, that pair control
 * IDs with pointers into a record. Built over the edited record they serve loading and saving;
 * built over m_defaults they supply IDs, ranges, prompts and fallback values. The combos are
 * filled before the edits are shaped, because the selected criterion decides the ranges of a
 * check's tolerance and target. Loading then selects the record's criteria and reshapes the edits
 * before it fills them. Ticking a box opens its limit row, and OK validates everything before Save
 * touches the caller's record.
 */
#include "operator_panel/editors/method/pass_fail_dlg.h"

#include <algorithm>
#include <variant>

#include "operator_panel/editors/method/analysis_modes.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/core/number_parse.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr DWORD kRangeFlags = 0xF0;
constexpr DWORD kPassFailRight = 0x800;
constexpr double kRecoveryTargetMaximum = 30000000.0; // PPB
constexpr double kDeviationTargetMaximum = 10000000.0;

enum : UINT {
    kVerb = 2096,
    kCouldNotUpdate = 1693,
    kCriteriaName = 1904,
    kLessThan = 1905,
    kUnitFormat = 1906,
    kTargetUnit = 1082,
    kOffsetMassLabel = 1240,
    kRFLabel = 1242,
    kReagentBlankLabel = 1235,
    kQCBlankLabel = 1237,
    kSSTLabel = 1290,
    kHelp = 1186,
    kContinue = 1490,
    kPrompt = 1488,
    kAbort = 1489,
    kRerun = 1560,
    kRecovery = 1561,
    kDeviation = 1562,
};

using Value = std::variant<float*, INT*>;

// One row of limits: its controls, prompts, edit shape and record fields.
struct LimitRow {
    UINT check, low, high, failure, label;
    UINT lowPrompt, highPrompt;
    int wholeDigits, decimals;
    double minimum, maximum;
    // This pointer and those below lead into the record given to LimitRows, so a row must not
    // outlive that record.
    BOOL* enabled;
    Value lowValue, highValue;
    CalibFailure* action;
};

// The order is fixed: the row index also selects the slot in m_low, m_high and m_failure, the
// solids template shows the first four rows, and UpdateEnables addresses the two blank rows as 4
// and 5.
std::array<LimitRow, 6> LimitRows(TOCMthCalibPassFail& r) {
    return {{
        {1062, 1063, 1064, 1108, kRFLabel, 1894, 1893, 1, 4, 0, 0.5, &r.bRF, &r.fRFLow, &r.fRFHigh,
         &r.cfRFFailure},
        {1066, 1067, 1068, 1109, 0, 1896, 1895, 1, 4, 0, 1.0, &r.bR2, &r.fR2Low, &r.fR2High, &r.cfR2Failure},
        {1070, 1071, 1072, 1110, 0, 1898, 1897, 9, 0, 0, 2000, &r.bOffsetArea, &r.nOffsetAreaLow,
         &r.nOffsetAreaHigh, &r.cfOffsetAreaFailure},
        {1074, 1075, 1076, 1111, kOffsetMassLabel, 1899, 1900, 2, 4, -10, 1.0, &r.bOffsetMass,
         &r.fOffsetMassLow, &r.fOffsetMassHigh, &r.cfOffsetMassFailure},
        {1078, 1079, 1080, 1112, kReagentBlankLabel, 1902, 1901, 9, 0, 0, 2000, &r.bRgntBlank,
         &r.nRgntBlankLow, &r.nRgntBlankHigh, &r.cfRgntBlankFailure},
        {1081, 1090, 1092, 1122, kQCBlankLabel, 2429, 2428, 9, 0, 0, 2000, &r.bQCBlank, &r.nQCBlankLow,
         &r.nQCBlankHigh, &r.cfQCBlankFailure},
    }};
}

// One check: its controls, the first-failure choices, prompts by criterion
// and record fields. The check standard has no target and only recovery.
struct CheckRow {
    // A target of 0 means that the check has no target control; its targetValue is then null, and
    // both must be tested before use.
    UINT target, criterion, tolerance, first, second;
    std::array<UINT, 4> firstChoices; // 0 ends the list
    UINT recoveryTarget, recoveryTolerance, deviationTarget, deviationTolerance;
    // Applies to the recovery criterion; OnCriterionChanged gives a deviation one decimal place
    // whatever the row says.
    int toleranceDecimals;
    // The tolerance filled in when the user switches the check to recovery.
    const TCHAR* toleranceText;
    double* targetValue;
    INT* criterionValue;
    double* toleranceValue;
    CalibFailure* firstAction;
    CalibFailure* secondAction;
};

constexpr std::array<UINT, 4> kPromptContinueAbortRerun{kPrompt, kContinue, kAbort, kRerun};

// Position matters here too: 0 is the check standard, 5 is the SST, and the solids template shows
// the first three. Loading, enabling and validation all rely on these places.
std::array<CheckRow, 6> CheckRows(TOCMthCalibPassFail& r) {
    return {{
        {0, 1113, 1091, 1116, 1117, kPromptContinueAbortRerun, 0, 1903, 0, 0, 3, _T("10.0"), nullptr,
         &r.nChkStdTargetSel, &r.dChkStdThreshold, &r.cfChkStd1stFailure, &r.cfChkStd2ndFailure},
        {1095,
         1114,
         1097,
         1118,
         1119,
         {kPrompt, kAbort, kRerun, kContinue},
         1908,
         1907,
         1910,
         1909,
         3,
         _T("10.0"),
         &r.dQC1Target,
         &r.nQC1TargetSel,
         &r.dQC1Threshold,
         &r.cfQC11stFailure,
         &r.cfQC12ndFailure},
        {1105, 1115, 1102, 1120, 1121, kPromptContinueAbortRerun, 1912, 1911, 1914, 1913, 3, _T("10.0"),
         &r.dQC2Target, &r.nQC2TargetSel, &r.dQC2Threshold, &r.cfQC21stFailure, &r.cfQC22ndFailure},
        {1106, 1123, 1103, 1124, 1125, kPromptContinueAbortRerun, 111, 113, 114, 115, 3, _T("10.0"),
         &r.dQC3Target, &r.nQC3TargetSel, &r.dQC3Threshold, &r.cfQC31stFailure, &r.cfQC32ndFailure},
        {1107, 1126, 1104, 1127, 1128, kPromptContinueAbortRerun, 112, 116, 117, 118, 4, _T("10.0"),
         &r.dQC4Target, &r.nQC4TargetSel, &r.dQC4Threshold, &r.cfQC41stFailure, &r.cfQC42ndFailure},
        {1129,
         1130,
         1131,
         1132,
         1133,
         {kPrompt, kContinue, kAbort, 0},
         2470,
         2471,
         2472,
         2473,
         3,
         _T("15.0"),
         &r.dSSTTarget,
         &r.nSSTTargetSel,
         &r.dSSTThreshold,
         &r.cfSST1stFailure,
         &r.cfSST2ndFailure},
    }};
}

// Turns a choice's text ID into the action code kept as its item data. Every ID not named here
// becomes continue, so callers must drop the 0 entries of a choice list before they ask.
int ActionOf(UINT textId) {
    switch (textId) {
    case kPrompt:
        return CALIB_FAILURE_PROMPT;
    case kAbort:
        return CALIB_FAILURE_ABORT;
    case kRerun:
        return CALIB_FAILURE_RERUN;
    default:
        return CALIB_FAILURE_CONTINUE;
    }
}

// Trimming makes an edit that holds only blanks look empty, which Number then reports as no value.
CString EditText(const CWnd& edit) {
    CString text;
    edit.GetWindowText(text);
    return text.Trim();
}

// The text as a number; none when it is empty or not wholly a number.
std::optional<double> Number(const CString& text) {
    if (text.IsEmpty()) {
        return std::nullopt;
    }
    const std::string bytes = text.ToUtf8();
    char* end = nullptr;
    const double value = std::strtod(bytes.c_str(), &end);
    // The whole text must be consumed: "12.5" gives 12.5, while "12a" stops at the letter and "-"
    // converts nothing, so both give none.
    return end != nullptr && *end == '\0' ? std::optional<double>(value) : std::nullopt;
}

// The decimals count only for float fields: 0.5 with 4 decimals becomes "0.5000", while an INT
// field is written as a plain whole number.
CString FormatValue(const Value& value, int decimals) {
    CString text;
    if (std::holds_alternative<INT*>(value)) {
        text.Format(_T("%d"), *std::get<INT*>(value));
    } else {
        text.Format(_T("%.*f"), decimals, static_cast<double>(*std::get<float*>(value)));
    }
    return text;
}

// Text that is empty or not a number stores the fallback, not the value the record held before.
// Target and fallback must hold the same pointer type, or std::get throws; taking both from the
// same row index ensures this. The cast to INT drops any fraction.
void StoreValue(const Value& target, const Value& fallback, const CString& text) {
    const std::optional<double> number = Number(text);
    if (std::holds_alternative<INT*>(target)) {
        *std::get<INT*>(target) = number ? static_cast<INT>(*number) : *std::get<INT*>(fallback);
    } else {
        *std::get<float*>(target) = number ? static_cast<float>(*number) : *std::get<float*>(fallback);
    }
}

bool IsSolids(int mode) {
    return method_modes::IsSolidsCode(mode);
}

// Leading rows of each table that the solids template shows. The member controls beyond these
// counts stay unattached there, so loops over controls must stop at LimitRowCount and
// CheckRowCount.
constexpr size_t kSolidsLimitRows = 4;
constexpr size_t kSolidsCheckRows = 3;

} // namespace

// The ID ranges are wider than the controls they are meant for, so OnCommand and OnComboChange
// look the ID up in the tables before they act on a row. The edit range needs no lookup, as any
// change merely sets the modified flag.
BEGIN_MESSAGE_MAP(CEditorMthCalibPassFailDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, 1062, 1081, OnCommand)
ON_CONTROL_RANGE(EN_CHANGE, 1063, 1131, OnEditChange)
ON_CONTROL_RANGE(CBN_SELENDOK, 1108, 1133, OnComboChange)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CEditorMthCalibPassFailDlg::CEditorMthCalibPassFailDlg(UINT templateId, TOCMthCalibPassFail* passFail,
                                                       int analysisMode, CWnd* parent)
    : CGreyDialog(templateId, parent), m_pPassFail(passFail), m_analysisMode(analysisMode),
      m_solidsTemplate(templateId == kSolidsIDD) {
    // The defaults depend on the device's oxidation mode. They must be ready before the window
    // exists, because DoDataExchange already builds its tables over them.
    m_defaults.Initialize(static_cast<TOCOxidationMode>(GetDeviceOxidationMode()));
}

size_t CEditorMthCalibPassFailDlg::LimitRowCount() const {
    return m_solidsTemplate ? kSolidsLimitRows : kLimitRows;
}

size_t CEditorMthCalibPassFailDlg::CheckRowCount() const {
    return m_solidsTemplate ? kSolidsCheckRows : kCheckRows;
}

void CEditorMthCalibPassFailDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    // Only the control IDs are used here, and these are the same whichever record the table is
    // built over.
    const auto limits = LimitRows(m_defaults);
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        DDX_Control(dx, static_cast<int>(limits[i].low), m_low[i]);
        DDX_Control(dx, static_cast<int>(limits[i].high), m_high[i]);
        DDX_Control(dx, static_cast<int>(limits[i].failure), m_failure[i]);
    }
    const auto checks = CheckRows(m_defaults);
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        if (checks[i].target != 0) {
            DDX_Control(dx, static_cast<int>(checks[i].target), m_target[i]);
        }
        DDX_Control(dx, static_cast<int>(checks[i].tolerance), m_tolerance[i]);
        DDX_Control(dx, static_cast<int>(checks[i].criterion), m_criterion[i]);
        DDX_Control(dx, static_cast<int>(checks[i].first), m_first[i]);
        // The solids template has no second-failure combos, so m_second stays without windows;
        // Save tests for that.
        if (!m_solidsTemplate) {
            DDX_Control(dx, static_cast<int>(checks[i].second), m_second[i]);
        }
    }
}

BOOL CEditorMthCalibPassFailDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // The combos come first because ConfigureEdits reads the selected criterion, and Load can only
    // select items that are already there.
    FillCombos();
    ConfigureEdits();
    UpdateEnables();
    Load();
    // This must follow Load, whose closing UpdateEnables would open the edits of every ticked row
    // again.
    if (m_bReadOnly) {
        DisableInput();
    }
    // Each step above can set the flag, so it is cleared last; otherwise OK would save a record
    // that nobody edited.
    m_bModified = FALSE;
    return TRUE;
}

void CEditorMthCalibPassFailDlg::DisableInput() {
    const auto limits = LimitRows(m_defaults);
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        // The tick boxes are disabled along with their rows, so no click can reach UpdateEnables
        // and reopen the edits.
        for (CWnd* control : std::initializer_list<CWnd*>{GetDlgItem(static_cast<int>(limits[i].check)),
                                                          &m_low[i], &m_high[i], &m_failure[i]}) {
            control->EnableWindow(FALSE);
        }
    }
    const auto checks = CheckRows(m_defaults);
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        if (checks[i].target != 0) {
            m_target[i].EnableWindow(FALSE);
        }
        for (CWnd* control : std::initializer_list<CWnd*>{&m_tolerance[i], &m_criterion[i], &m_first[i]}) {
            control->EnableWindow(FALSE);
        }
        if (!m_solidsTemplate) {
            m_second[i].EnableWindow(FALSE);
        }
    }
}

void CEditorMthCalibPassFailDlg::FillCombos() {
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        m_failure[i].ResetContent();
        for (const UINT text : {kContinue, kPrompt, kAbort}) {
            // The item data is the action code rather than the position, which lets Load and Save
            // work with lists of different order and length.
            ComboAddItemById(m_failure[i], text, static_cast<DWORD>(ActionOf(text)));
        }
    }
    const auto checks = CheckRows(m_defaults);
    // A solids check only prompts on a failure.
    constexpr std::array<UINT, 4> kPromptOnly{kPrompt, 0, 0, 0};
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        m_criterion[i].ResetContent();
        // Data 0 is recovery and 1 is deviation: the same numbers that criterionValue stores and
        // OnCriterionChanged tests for.
        ComboAddItemById(m_criterion[i], kRecovery, 0);
        if (i != 0) {
            ComboAddItemById(m_criterion[i], kDeviation, 1);
        }
        m_first[i].ResetContent();
        for (const UINT text : m_solidsTemplate ? kPromptOnly : checks[i].firstChoices) {
            if (text != 0) {
                ComboAddItemById(m_first[i], text, static_cast<DWORD>(ActionOf(text)));
            }
        }
        if (m_solidsTemplate) {
            continue;
        }
        m_second[i].ResetContent();
        for (const UINT text : {kContinue, kPrompt, kAbort}) {
            ComboAddItemById(m_second[i], text, static_cast<DWORD>(ActionOf(text)));
        }
    }
}

void CEditorMthCalibPassFailDlg::ConfigureEdits() {
    const auto limits = LimitRows(m_defaults);
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        for (auto [edit, prompt] :
             {std::pair{&m_low[i], limits[i].lowPrompt}, {&m_high[i], limits[i].highPrompt}}) {
            edit->SetMaxWholeDigits(limits[i].wholeDigits);
            edit->SetMaxDecimalPlaces(limits[i].decimals);
            // Only a row whose minimum is below zero accepts a sign; that is the offset mass,
            // which starts at -10.
            edit->AllowNegative(limits[i].minimum < 0);
            edit->SetRange(limits[i].minimum, limits[i].maximum);
            edit->SetKeypadPrompt(Text(prompt));
            edit->ModifyFlags(kRangeFlags, 0);
        }
    }
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        // Gives each check a first shape. Load repeats the call once the record's own criterion is
        // selected.
        OnCriterionChanged(i, false);
    }
    CString unit;
    unit.Format(Text(kUnitFormat).GetString(), GetConcUnitName().GetString());
    SetDlgItemText(kTargetUnit, unit);
}

// Fits a check's tolerance and target edits to the criterion now selected in its combo. Passing
// true for resetValues also replaces both numbers, which suits a change by the user, as a number
// entered for one criterion can lie outside the other's range; loading passes false and fills in
// the record's values afterwards.
void CEditorMthCalibPassFailDlg::OnCriterionChanged(size_t check, bool resetValues) {
    const CheckRow row = CheckRows(m_defaults)[check];
    const bool deviation = ComboGetSelectedData(m_criterion[check]) == 1;
    CNumberEdit& tolerance = m_tolerance[check];
    // A deviation takes up to 10000 with one decimal, hence five whole digits; a recovery takes up
    // to 100 with the row's own decimals, hence three.
    tolerance.SetMaxWholeDigits(deviation ? 5 : 3);
    tolerance.SetMaxDecimalPlaces(deviation ? 1 : row.toleranceDecimals);
    tolerance.SetRange(0, deviation ? 10000 : 100);
    tolerance.SetKeypadPrompt(Text(deviation ? row.deviationTolerance : row.recoveryTolerance));
    tolerance.ModifyFlags(kRangeFlags, 0);
    if (resetValues) {
        tolerance.SetWindowText(deviation ? _T("1000.0") : row.toleranceText);
    }
    if (row.target != 0) {
        CNumberEdit& target = m_target[check];
        CString prompt;
        prompt.Format(Text(deviation ? row.deviationTarget : row.recoveryTarget).GetString(),
                      GetConcUnitName().GetString());
        SetupConcEdit(&target, 0, deviation ? kDeviationTargetMaximum : kRecoveryTargetMaximum, 0);
        target.SetKeypadPrompt(prompt);
        target.ModifyFlags(kRangeFlags, 0);
        if (resetValues) {
            // A deviation target restarts at 100000 converted to the display unit, a recovery
            // target at 0.
            target.SetWindowText(FormatConcentration(deviation ? ConcToDisplay(100000) : 0));
        }
    }
    m_bModified = TRUE;
}

void CEditorMthCalibPassFailDlg::UpdateEnables() {
    const auto limits = LimitRows(m_defaults);
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        // The tick box alone decides whether the row's two limits and its action are open.
        // ValidateFields later skips the edits that are disabled here.
        const BOOL on = IsDlgButtonChecked(static_cast<int>(limits[i].check)) == BST_CHECKED;
        m_low[i].EnableWindow(on);
        m_high[i].EnableWindow(on);
        m_failure[i].EnableWindow(on);
    }
    // The solids template holds neither the blanks' rows nor the SST.
    if (IsSolids(m_analysisMode) && !m_solidsTemplate) {
        // This has to come after the loop above, which would otherwise open the blank rows, 4 and
        // 5, whenever their boxes are ticked. Index 5 of the check arrays is the SST.
        for (const UINT id : std::initializer_list<UINT>{kSSTLabel, limits[4].check, kReagentBlankLabel,
                                                         limits[5].check, kQCBlankLabel}) {
            GetDlgItem(id)->EnableWindow(FALSE);
        }
        for (CWnd* control :
             std::initializer_list<CWnd*>{&m_target[5], &m_tolerance[5], &m_first[5], &m_second[5], &m_low[4],
                                          &m_high[4], &m_failure[4], &m_low[5], &m_high[5], &m_failure[5]}) {
            control->EnableWindow(FALSE);
        }
    }
    // Solids and TNB replace some of the unit labels; the other analysis modes keep the texts of
    // the template.
    if (IsSolids(m_analysisMode)) {
        SetDlgItemText(kTargetUnit, Text(57854));
        SetDlgItemText(kOffsetMassLabel, Text(57852));
        SetDlgItemText(kRFLabel, Text(57853));
    } else if (m_analysisMode == AM_TNB) {
        SetDlgItemText(kOffsetMassLabel, Text(57874));
        SetDlgItemText(kRFLabel, Text(57875));
    }
    m_bModified = TRUE;
}

void CEditorMthCalibPassFailDlg::Load() {
    TOCMthCalibPassFail& record = *m_pPassFail;
    const auto limits = LimitRows(record);
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        CheckDlgButton(static_cast<int>(limits[i].check), *limits[i].enabled ? BST_CHECKED : BST_UNCHECKED);
        ComboSelectByData(m_failure[i], static_cast<DWORD>(*limits[i].action));
        m_low[i].SetWindowText(FormatValue(limits[i].lowValue, limits[i].decimals));
        m_high[i].SetWindowText(FormatValue(limits[i].highValue, limits[i].decimals));
    }
    const auto checks = CheckRows(record);
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        ComboSelectByData(m_criterion[i], static_cast<DWORD>(*checks[i].criterionValue));
        // The edits are shaped for the record's criterion before any value goes in, so that digits
        // and range suit the number that follows.
        OnCriterionChanged(i, false);
        CalibFailure first = *checks[i].firstAction;
        if (i == kCheckRows - 1 && first == CALIB_FAILURE_RERUN) {
            // The SST offers no re-run: it shows, and is stored on OK, as Abort.
            first = CALIB_FAILURE_ABORT;
        }
        ComboSelectByData(m_first[i], static_cast<DWORD>(first));
        if (!m_solidsTemplate) {
            ComboSelectByData(m_second[i], static_cast<DWORD>(*checks[i].secondAction));
        }
        if (checks[i].targetValue != nullptr) {
            m_target[i].SetWindowText(FormatConcentration(*checks[i].targetValue));
        }
        CString tolerance;
        tolerance.Format(_T("%.*f"), checks[i].toleranceDecimals, *checks[i].toleranceValue);
        m_tolerance[i].SetWindowText(tolerance);
    }
    // Setting a tick box from code sends no click notice, so the rows have to be opened or closed
    // explicitly once all boxes are set.
    UpdateEnables();
}

void CEditorMthCalibPassFailDlg::Save() {
    TOCMthCalibPassFail& record = *m_pPassFail;
    const auto limits = LimitRows(record);
    // Built in the same order as the record's rows, so that index i gives the fallback for the
    // same field.
    const auto defaults = LimitRows(m_defaults);
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        *limits[i].enabled = IsDlgButtonChecked(static_cast<int>(limits[i].check)) == BST_CHECKED;
        // No selection comes back as -1, and then the record keeps the action it had. The
        // criterion and the check actions below follow the same rule.
        if (const auto action = static_cast<int>(ComboGetSelectedData(m_failure[i])); action >= 0) {
            *limits[i].action = static_cast<CalibFailure>(action);
        }
        // The limits of an unticked row are stored as well, so they are there again when the row
        // is ticked later.
        StoreValue(limits[i].lowValue, defaults[i].lowValue, EditText(m_low[i]));
        StoreValue(limits[i].highValue, defaults[i].highValue, EditText(m_high[i]));
    }
    const auto checks = CheckRows(record);
    const auto defaultChecks = CheckRows(m_defaults);
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        if (const auto criterion = static_cast<int>(ComboGetSelectedData(m_criterion[i])); criterion >= 0) {
            *checks[i].criterionValue = criterion;
        }
        for (auto [combo, field] : {std::pair{&m_first[i], checks[i].firstAction},
                                    std::pair{&m_second[i], checks[i].secondAction}}) {
            if (combo->GetSafeHwnd() == nullptr) {
                continue; // not in the template
            }
            if (const auto value = static_cast<int>(ComboGetSelectedData(*combo)); value >= 0) {
                *field = static_cast<CalibFailure>(value);
            }
        }
        // The check standard has no target field. For the other checks an empty or unreadable
        // entry stores the default target, and the tolerance below is treated alike.
        if (checks[i].targetValue != nullptr) {
            *checks[i].targetValue = Number(EditText(m_target[i])).value_or(*defaultChecks[i].targetValue);
        }
        *checks[i].toleranceValue =
            Number(EditText(m_tolerance[i])).value_or(*defaultChecks[i].toleranceValue);
    }
}

CString CEditorMthCalibPassFailDlg::ValidateFields() {
    CString reasons;
    const auto add = [&reasons](const CString& reason) { reasons += Text(panel_text::kSeparator) + reason; };
    const auto check = [&add](CNumberEdit& edit) {
        CString message;
        if (!edit.CheckValue(message)) {
            add(message);
        }
    };
    for (size_t i = 0; i < LimitRowCount(); ++i) {
        // Disabled edits are left out, so stale numbers in an unticked row cannot block OK.
        const bool lowOn = m_low[i].IsWindowEnabled() != FALSE;
        const bool highOn = m_high[i].IsWindowEnabled() != FALSE;
        if (highOn) {
            check(m_high[i]);
        }
        if (lowOn) {
            check(m_low[i]);
        }
        // Equal limits pass: 0.2 and 0.2 are accepted, while a low of 0.3 over a high of 0.2 adds
        // a reason built from both prompts.
        if (lowOn && highOn && m_low[i].GetDouble() > m_high[i].GetDouble()) {
            add(m_low[i].GetKeypadPrompt() + Text(kLessThan) + m_high[i].GetKeypadPrompt());
        }
    }
    // The SST's last, when the template holds it.
    const size_t checks = std::min(CheckRowCount(), kCheckRows - 1);
    for (size_t i = 0; i < checks; ++i) {
        check(m_tolerance[i]);
    }
    // Starts at 1 because the check standard has no target edit attached.
    for (size_t i = 1; i < checks; ++i) {
        check(m_target[i]);
    }
    if (CheckRowCount() == kCheckRows) {
        check(m_tolerance[kCheckRows - 1]);
        check(m_target[kCheckRows - 1]);
    }
    return reasons;
}

void CEditorMthCalibPassFailDlg::OnCommand(UINT id) {
    const auto limits = LimitRows(m_defaults);
    // Buttons other than the rows' tick boxes also fall into the mapped ID range and are ignored
    // here.
    if (std::any_of(limits.begin(), limits.end(), [id](const LimitRow& row) { return row.check == id; })) {
        UpdateEnables();
    }
}

void CEditorMthCalibPassFailDlg::OnEditChange(UINT) {
    m_bModified = TRUE;
}

void CEditorMthCalibPassFailDlg::OnComboChange(UINT id) {
    const auto checks = CheckRows(m_defaults);
    for (size_t i = 0; i < CheckRowCount(); ++i) {
        if (checks[i].criterion == id) {
            // A new criterion gets its own starting tolerance and target, replacing the numbers
            // entered for the old one.
            OnCriterionChanged(i, true);
        }
    }
    m_bModified = TRUE;
}

void CEditorMthCalibPassFailDlg::OnOK() {
    // Tested before the user right, so that a user without that right can still close a read-only
    // view.
    if (m_bReadOnly) {
        CGreyDialog::OnCancel();
        return;
    }
    if (!CheckUserRight(kPassFailRight, TRUE, kVerb)) {
        return;
    }
    // Closing an unchanged dialog as Cancel spares the caller from treating the record as edited.
    if (!m_bModified) {
        CGreyDialog::OnCancel();
        return;
    }
    if (const CString reasons = ValidateFields(); !reasons.IsEmpty()) {
        CString text;
        text.Format(Text(kCouldNotUpdate).GetString(), Text(kCriteriaName).GetString(), reasons.GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    // From here the caller's record is changed. Save does no range checks itself and relies on the
    // validation above.
    Save();
    CGreyDialog::OnOK();
}

void CEditorMthCalibPassFailDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Ed-Mth-Calib-PassFail.html"), caption);
}
