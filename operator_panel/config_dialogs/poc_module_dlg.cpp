/*
 * Edits six temperature values of the POC module, driven by a table that gives each edit its
 * control id, prompt and upper limit. Binding and set-up walk the table and m_fields by the same
 * index, whereas the values travel between controls and record by control id. The check then runs
 * over all the edits, whether visible or not.
 */
#include "operator_panel/config_dialogs/poc_module_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

ConfigDialogProfile PocModuleProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetPOCModule");
    profile.storeCommand = _T("SetPOCModule");
    profile.payloadType = 46;
    profile.fetchPayloadType = 46;
    profile.displayName = config_text::kPocModuleName;
    profile.guardAtStore = false;
    profile.loadingText = config_text::kLoadingConfiguration;
    profile.modifiedAfterFailedFetch = false;
    return profile;
}

// Row i describes m_fields[i]. Row 4, for example, binds m_fields[4] to control 1193 with a range
// of 0 to 950. A new row needs a larger m_fields, a higher count here and in both loops, and an
// exchange line of its own in DoDataExchange.
constexpr struct {
    UINT id;
    UINT prompt;
    double maximum;
} kPocFields[6] = {
    {CCnfgAdvPOCModuleDlg::kTrapStandbyId, config_text::kPocTrapStandbyPrompt, 250},
    {CCnfgAdvPOCModuleDlg::kTrapDesorbId, config_text::kPocTrapDesorbPrompt, 250},
    {CCnfgAdvPOCModuleDlg::kTrapBakeId, config_text::kPocTrapBakePrompt, 250},
    {CCnfgAdvPOCModuleDlg::kReactorStandbyId, config_text::kPocReactorStandbyPrompt, 950},
    {CCnfgAdvPOCModuleDlg::kReactorTempId, config_text::kPocReactorTempPrompt, 950},
    {CCnfgAdvPOCModuleDlg::kTcOffsetId, config_text::kPocTcOffsetPrompt, 200},
};

} // namespace

CCnfgAdvPOCModuleDlg::CCnfgAdvPOCModuleDlg(CWnd* parent) : CConfigDialog(IDD, parent, PocModuleProfile()) {}

void CCnfgAdvPOCModuleDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    for (int i = 0; i < 6; ++i)
        BindEdit(dx, kPocFields[i].id, m_fields[i]);
    // These lines go by control id, so their order need not follow the table. Each id must still
    // appear in kPocFields, or its value would be exchanged without a bound edit to limit and
    // check it.
    DDX_Word(dx, kTrapBakeId, m_record.wPOCTrapBakeTemp);
    DDX_Word(dx, kTrapDesorbId, m_record.wPOCTrapDesorbTemp);
    DDX_Word(dx, kReactorTempId, m_record.wPOCReactorReactTemp);
    DDX_Word(dx, kReactorStandbyId, m_record.wPOCReactorStandbyTemp);
    DDX_Word(dx, kTrapStandbyId, m_record.wPOCTrapStandbyTemp);
    DDX_Text(dx, kTcOffsetId, m_record.sPOCReactorTCOffset);
}

void CCnfgAdvPOCModuleDlg::SetUpFields() {
    for (int i = 0; i < 6; ++i) {
        m_fields[i].SetKeypadPrompt(Text(kPocFields[i].prompt));
        // The lower limit is 0 for every row, the TC offset included, which is why the table holds
        // only maxima.
        m_fields[i].SetRange(0, kPocFields[i].maximum);
        m_fields[i].ModifyFlags(kFieldFlags, 0);
    }
}

UINT CCnfgAdvPOCModuleDlg::NoticeId() const {
    return config_text::kPocNotice;
}

void CCnfgAdvPOCModuleDlg::CheckFields(CString& reasons) {
    // The hidden trap temperatures too: they are stored.
    for (const CIntegerEdit& field : m_fields)
        CheckEdit(field, reasons);
}
