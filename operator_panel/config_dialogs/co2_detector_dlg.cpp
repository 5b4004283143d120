/*
 * Edits the CO2 detector record: polynomial coefficients, breakpoint and thresholds. Parallel
 * arrays of control ids, edits and record members share one index, so binding, set-up and checks
 * run as loops. The detector reported as present, not the one named in the fetched record, decides
 * which fields are enabled and which type is stored. On opening, CheckFetched compares the two
 * before EnableFields writes the present type into the record. On OK, CheckFields tests the edits
 * and CheckRecord then tests the order of the thresholds.
 */
#include "operator_panel/config_dialogs/co2_detector_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

using panel_text::Text;

namespace {

constexpr int kActivity = 14;
constexpr int kPrintCode = 30;

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetCO2Detector");
    profile.storeCommand = _T("SetCO2Detector");
    profile.payloadType = 30;
    profile.fetchPayloadType = 30;
    profile.displayName = config_text::kCO2DetectorName;
    profile.activity = kActivity;
    profile.loadingText = config_text::kLoading;
    profile.helpPage = _T("Cnfg-Adv-CO2Detector.html");
    profile.printCode = kPrintCode;
    return profile;
}

// The thresholds of the record, in its order.
constexpr float CTOCCnfgCO2Detector::*kThresholdFields[16] = {
    &CTOCCnfgCO2Detector::m_fRelativeHumidityAlarmLow,
    &CTOCCnfgCO2Detector::m_fRelativeHumidityWarningLow,
    &CTOCCnfgCO2Detector::m_fRelativeHumidityWarningHigh,
    &CTOCCnfgCO2Detector::m_fRelativeHumidityAlarmHigh,
    &CTOCCnfgCO2Detector::m_fCellPressureAlarmLow,
    &CTOCCnfgCO2Detector::m_fCellPressureWarningLow,
    &CTOCCnfgCO2Detector::m_fCellPressureWarningHigh,
    &CTOCCnfgCO2Detector::m_fCellPressureAlarmHigh,
    &CTOCCnfgCO2Detector::m_fDetectorTempAlarmLow,
    &CTOCCnfgCO2Detector::m_fDetectorTempWarningLow,
    &CTOCCnfgCO2Detector::m_fDetectorTempWarningHigh,
    &CTOCCnfgCO2Detector::m_fDetectorTempAlarmHigh,
    &CTOCCnfgCO2Detector::m_fGasTempAlarmLow,
    &CTOCCnfgCO2Detector::m_fGasTempWarningLow,
    &CTOCCnfgCO2Detector::m_fGasTempWarningHigh,
    &CTOCCnfgCO2Detector::m_fGasTempAlarmHigh,
};
// Index i is coefficient i here, in kExponentFields and in the id arrays of the class, so a change
// of order has to be made in all of them.
constexpr double CTOCCnfgCO2Detector::*kMantissaFields[6] = {
    &CTOCCnfgCO2Detector::m_dMantissaCoeff0, &CTOCCnfgCO2Detector::m_dMantissaCoeff1,
    &CTOCCnfgCO2Detector::m_dMantissaCoeff2, &CTOCCnfgCO2Detector::m_dMantissaCoeff3,
    &CTOCCnfgCO2Detector::m_dMantissaCoeff4, &CTOCCnfgCO2Detector::m_dMantissaCoeff5,
};
constexpr INT CTOCCnfgCO2Detector::*kExponentFields[6] = {
    &CTOCCnfgCO2Detector::m_nExponentCoeff0, &CTOCCnfgCO2Detector::m_nExponentCoeff1,
    &CTOCCnfgCO2Detector::m_nExponentCoeff2, &CTOCCnfgCO2Detector::m_nExponentCoeff3,
    &CTOCCnfgCO2Detector::m_nExponentCoeff4, &CTOCCnfgCO2Detector::m_nExponentCoeff5,
};
// Selected by threshold index % 4. CheckRecord relies on the values rising from left to right.
constexpr UINT kColumns[4] = {config_text::kAlarmLow, config_text::kWarningLow, config_text::kWarningHigh,
                              config_text::kAlarmHigh};
// Rows in record order, with their ranges.
constexpr struct {
    UINT name;
    // Upper limit for all four edits of the row; SetUpFields uses 0 as the lower limit.
    double maximum;
} kRows[4] = {{config_text::kRelativeHumidity, 100},
              {config_text::kCellPressure, 50},
              {config_text::kDetectorTemp, 100},
              {config_text::kGasTemp, 100}};

constexpr DWORD kMantissaFlags = 0x3F0, kFieldFlags = 0xF0;
// The solid-state detector's own coefficients and thresholds.
constexpr UINT kSolidStateOnly[] = {1193, 1194, 1195, 1196};

} // namespace

BEGIN_MESSAGE_MAP(CCnfgAdvCO2DetectorDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgAdvCO2DetectorDlg::kResetDefaultsId, OnResetDefaults)
END_MESSAGE_MAP()

CCnfgAdvCO2DetectorDlg::CCnfgAdvCO2DetectorDlg(CWnd* parent) : CConfigDialog(IDD, parent, ::Profile()) {}

void CCnfgAdvCO2DetectorDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    for (int i = 0; i < 6; ++i) {
        BindEdit(dx, kMantissaIds[i], m_mantissas[i]);
        BindEdit(dx, kExponentIds[i], m_exponents[i]);
    }
    BindEdit(dx, kBreakpointId, m_breakpoint);
    for (int i = 0; i < 16; ++i)
        BindEdit(dx, kThresholdIds[i], m_thresholds[i]);
    for (int i = 0; i < 6; ++i)
        DDX_Text(dx, kExponentIds[i], m_record.*kExponentFields[i]);
    // Shown with seven fixed decimals, so 1.5 appears as 1.5000000, unlike the numbers that go
    // through DDX_Text.
    for (int i = 0; i < 6; ++i)
        DDX_Mantissa(dx, kMantissaIds[i], m_record.*kMantissaFields[i]);
    DDX_Text(dx, kBreakpointId, m_record.m_dLinearBreakpoint);
    for (int i = 0; i < 16; ++i)
        DDX_Text(dx, kThresholdIds[i], m_record.*kThresholdFields[i]);
}

void CCnfgAdvCO2DetectorDlg::SetUpFields() {
    for (int i = 0; i < 6; ++i) {
        CString prompt;
        prompt.Format(Text(config_text::kMantissaPrompt), i);
        m_mantissas[i].SetKeypadPrompt(prompt);
        // One whole digit and seven decimals make 9.9999999 the largest magnitude. The exponent
        // supplies the scale: mantissa 1.25 with exponent -3 stands for 0.00125.
        m_mantissas[i].SetRange(-9.9999999, 9.9999999);
        m_mantissas[i].SetMaxWholeDigits(1);
        m_mantissas[i].SetMaxDecimalPlaces(7);
        m_mantissas[i].ModifyFlags(kMantissaFlags, 0);
        prompt.Format(Text(config_text::kExponentPrompt), i);
        m_exponents[i].SetKeypadPrompt(prompt);
        m_exponents[i].SetRange(-50, 50);
        m_exponents[i].ModifyFlags(kFieldFlags, 0);
    }
    m_breakpoint.SetKeypadPrompt(Text(config_text::kBreakpointPrompt));
    m_breakpoint.SetRange(0, 30000);
    m_breakpoint.ModifyFlags(kFieldFlags, 0);
    for (int i = 0; i < 16; ++i) {
        // The index splits into row i / 4 and column i % 4. For i = 9 that is row 2, column 1: the
        // warning low of the detector temperature, edited in control 1253 with a maximum of 100.
        m_thresholds[i].SetKeypadPrompt(Text(kColumns[i % 4]) + Text(config_text::kFor) +
                                        Text(kRows[i / 4].name));
        m_thresholds[i].SetRange(0, kRows[i / 4].maximum);
        m_thresholds[i].ModifyFlags(kFieldFlags, 0);
    }
}

// ResetRecord, CheckFetched and EnableFields all ask here, so they agree on the detector whatever
// type the record carries.
bool CCnfgAdvCO2DetectorDlg::SolidStatePresent() const {
    return IsSkateOkapiDetectorPresent() != 0;
}

void CCnfgAdvCO2DetectorDlg::ResetRecord() {
    // The defaults of the detector present: the record's own initial
    // coefficients fit neither detector.
    CTOCCnfgCO2Detector::Initialize(m_record);
    // The type has to be set before ResetDefaults, which chooses the defaults by it.
    m_record.sDetectorType =
        SolidStatePresent() ? CTOCCnfgCO2Detector::kSolidState : CTOCCnfgCO2Detector::kGolayCell;
    CTOCCnfgCO2Detector::ResetDefaults(m_record);
}

// Has to run before EnableFields, which overwrites the fetched type and would hide the difference.
// After a failed fetch there is none to find, because ResetRecord has already set the present
// type.
void CCnfgAdvCO2DetectorDlg::CheckFetched() {
    const bool solidState = SolidStatePresent();
    if ((m_record.sDetectorType == CTOCCnfgCO2Detector::kSolidState && !solidState) ||
        (m_record.sDetectorType == CTOCCnfgCO2Detector::kGolayCell && solidState)) {
        m_bDetectorChanged = TRUE;
        // Makes OK store the corrected type even if the operator edits nothing. OnInitDialog
        // settles this flag before it calls here, so the value is not overwritten.
        m_bModified = TRUE;
    }
}

void CCnfgAdvCO2DetectorDlg::EnableFields() {
    const bool solidState = SolidStatePresent();
    for (const UINT id : kThresholdIds)
        GetDlgItem(id)->EnableWindow(solidState);
    // These ids are the mantissas and exponents of coefficients 4 and 5 (1193 and 1194, 1195 and
    // 1196). With a Golay cell only coefficients 0 to 3 and the breakpoint remain editable.
    for (const UINT id : kSolidStateOnly)
        GetDlgItem(id)->EnableWindow(solidState);
    GetDlgItem(kDetectorTypeId)
        ->SetWindowText(Text(solidState ? config_text::kSolidState : config_text::kGolayCell));
    // From here on the record names the present detector, which both the store and OnResetDefaults
    // use.
    m_record.sDetectorType = solidState ? CTOCCnfgCO2Detector::kSolidState : CTOCCnfgCO2Detector::kGolayCell;
}

// Store shows this text before it checks the fields, provided user notices are enabled.
UINT CCnfgAdvCO2DetectorDlg::NoticeId() const {
    return m_bDetectorChanged ? config_text::kDetectorChanged : config_text::kDetectorNotice;
}

bool CCnfgAdvCO2DetectorDlg::Editable(UINT id) {
    const CWnd* field = GetDlgItem(id);
    return field != nullptr && field->IsWindowVisible() && field->IsWindowEnabled();
}

// A disabled field with a value out of range must not block the store, since the operator has no
// way to change it.
void CCnfgAdvCO2DetectorDlg::CheckFields(CString& reasons) {
    // Every field the operator can correct here; the others go back as fetched.
    for (int i = 0; i < 6; ++i) {
        if (Editable(kMantissaIds[i]))
            CheckEdit(m_mantissas[i], reasons);
        if (Editable(kExponentIds[i]))
            CheckEdit(m_exponents[i], reasons);
    }
    if (Editable(kBreakpointId))
        CheckEdit(m_breakpoint, reasons);
    for (int i = 0; i < 16; ++i)
        if (Editable(kThresholdIds[i]))
            CheckEdit(m_thresholds[i], reasons);
}

void CCnfgAdvCO2DetectorDlg::CheckRecord(CString& reasons) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            // Three neighbouring pairs cover the order of the four values in a row. Row 1, column
            // 2 gives indexes 6 and 7: warning high against alarm high of the cell pressure.
            const int first = row * 4 + column, second = first + 1;
            // The order is strict, so equal neighbours are reported too: 5, 10, 10, 95 fails on
            // warning low against warning high.
            if (m_record.*kThresholdFields[first] < m_record.*kThresholdFields[second])
                continue;
            // A pair the operator cannot correct here does not hold the store up.
            if (!Editable(kThresholdIds[first]) && !Editable(kThresholdIds[second]))
                continue;
            // Reached when at least one field of the pair is editable, because changing one value
            // is enough to restore the order.
            CString reason;
            reason.Format(Text(config_text::kThresholdOrder), Text(kColumns[column]),
                          Text(kColumns[column + 1]), Text(kRows[row].name));
            reasons += reason + Text(panel_text::kSeparator);
        }
}

void CCnfgAdvCO2DetectorDlg::OnResetDefaults() {
    CTOCCnfgCO2Detector::ResetDefaults(m_record);
    UpdateData(FALSE);
    // Also lifts the block that a failed fetch puts on storing, so the defaults chosen here can be
    // sent.
    MarkChanged();
}
