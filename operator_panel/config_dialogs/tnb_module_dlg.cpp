/*
 * Lets the operator view and edit the TNb detector's settings. A profile hands the base dialog the
 * commands and texts, and the overridden hooks supply what is particular to this record.
 * DoDataExchange moves values between the controls and m_record in both directions, SetUpFields
 * gives the edits their prompts and limits, and CheckFields collects the reasons against storing.
 */
#include "operator_panel/config_dialogs/tnb_module_dlg.h"

#include "operator_panel/config_dialogs/coefficient_fields.h"
#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

ConfigDialogProfile TnbProfile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetTNbDetector");
    profile.storeCommand = _T("SetTNbDetector");
    profile.payloadType = 54;
    profile.fetchPayloadType = 54;
    profile.displayName = config_text::kTnbName;
    profile.activity = 15;
    profile.loadingText = config_text::kLoading;
    profile.helpPage = _T("Cnfg-Adv-TnbModule.html");
    profile.printCode = 54;
    profile.storesOnlyChanges = false;
    return profile;
}

// Entry i here must belong to the control at index i of kMantissaIds and kExponentIds, whose ids
// are not in rising order: index 0 pairs control 1200 with m_dMantissaCoeff0, index 1 pairs 1187
// with m_dMantissaCoeff1.
constexpr double CTOCCnfgTNbModule::*kTnbMantissaFields[4] = {
    &CTOCCnfgTNbModule::m_dMantissaCoeff0, &CTOCCnfgTNbModule::m_dMantissaCoeff1,
    &CTOCCnfgTNbModule::m_dMantissaCoeff2, &CTOCCnfgTNbModule::m_dMantissaCoeff3};
constexpr INT CTOCCnfgTNbModule::*kTnbExponentFields[4] = {
    &CTOCCnfgTNbModule::m_nExponentCoeff0, &CTOCCnfgTNbModule::m_nExponentCoeff1,
    &CTOCCnfgTNbModule::m_nExponentCoeff2, &CTOCCnfgTNbModule::m_nExponentCoeff3};

} // namespace

CCnfgAdvTnbModuleDlg::CCnfgAdvTnbModuleDlg(CWnd* parent) : CConfigDialog(IDD, parent, TnbProfile()) {}

void CCnfgAdvTnbModuleDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    for (int i = 0; i < 4; ++i) {
        BindEdit(dx, kMantissaIds[i], m_mantissas[i]);
        BindEdit(dx, kExponentIds[i], m_exponents[i]);
    }
    BindEdit(dx, kBreakpointId, m_breakpoint);
    BindEdit(dx, kNoxTempId, m_noxTemp);
    // When saving, DDX_Text throws on text that is not a number and so ends the exchange; the
    // record members further down then keep their earlier values.
    for (int i = 0; i < 4; ++i)
        DDX_Text(dx, kExponentIds[i], m_record.*kTnbExponentFields[i]);
    for (int i = 0; i < 4; ++i)
        DDX_Mantissa(dx, kMantissaIds[i], m_record.*kTnbMantissaFields[i]);
    DDX_Text(dx, kBreakpointId, m_record.m_dLinearBreakpoint);
    DDX_Word(dx, kNoxTempId, m_record.m_wNOxTempValue);
}

void CCnfgAdvTnbModuleDlg::SetUpFields() {
    for (int i = 0; i < 4; ++i)
        SetUpCoefficientRow(m_mantissas[i], m_exponents[i], i);
    SetUpBreakpoint(m_breakpoint);
    m_noxTemp.SetKeypadPrompt(Text(config_text::kNoxTempPrompt));
    // The limits live in the edit itself, so CheckFields passes the edit on without repeating
    // them.
    m_noxTemp.SetRange(0, 300);
    m_noxTemp.ModifyFlags(kFieldFlags, 0);
}

void CCnfgAdvTnbModuleDlg::CheckFields(CString& reasons) {
    // No check returns early and all add to the same string, so one pass covers the four
    // coefficient pairs.
    for (int i = 0; i < 4; ++i) {
        CheckEdit(m_mantissas[i], reasons);
        CheckEdit(m_exponents[i], reasons);
    }
    // The hidden breakpoint goes back as fetched: the operator could not
    // correct it here.
    if (Editable(kBreakpointId))
        CheckEdit(m_breakpoint, reasons);
    // The device hands the temperature to the converter's heater.
    CheckEdit(m_noxTemp, reasons);
}
