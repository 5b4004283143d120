/*
 * Edits a single system pressure through the exchange, check and store steps of CConfigDialog. The
 * base class receives a profile of commands and texts at construction and reaches the rest through
 * the overrides. The pressure lives in the record, and DoDataExchange moves it between there and
 * the edit.
 */
#include "operator_panel/config_dialogs/epc_efc_module_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

// Members not assigned here keep the values that ConfigDialogProfile gives them.
ConfigDialogProfile EpcProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetEPCSettings");
    profile.storeCommand = _T("SetEPCSettings");
    profile.payloadType = 31;
    profile.displayName = config_text::kEpcName;
    profile.storeFailureName = config_text::kEpcSettingsName;
    profile.loadingText = config_text::kLoadingEpc;
    profile.updatingText = config_text::kSettingEpc;
    profile.unexpectedWhenEmpty = false;
    profile.storeButton = CCnfgAdvEPCEFCModuleDlg::kSetId;
    profile.closesOnStore = false;
    profile.modifiedAfterFailedFetch = false;
    return profile;
}

} // namespace

// The Set button has an id of its own instead of IDOK, so its click needs this entry to reach
// OnStoreButton. The profile names the same id as storeButton; change both together.
BEGIN_MESSAGE_MAP(CCnfgAdvEPCEFCModuleDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgAdvEPCEFCModuleDlg::kSetId, OnStoreButton)
END_MESSAGE_MAP()

CCnfgAdvEPCEFCModuleDlg::CCnfgAdvEPCEFCModuleDlg(CWnd* parent) : CConfigDialog(IDD, parent, EpcProfile()) {}

void CCnfgAdvEPCEFCModuleDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kPressureId, m_pressure);
    // Only the control is attached. No value is exchanged for it, so nothing it shows reaches the
    // record.
    DDX_Control(dx, kEfcId, m_efc);
    DDX_Text(dx, kPressureId, m_record.fSystemPressure);
}

void CCnfgAdvEPCEFCModuleDlg::SetUpFields() {
    m_pressure.SetKeypadPrompt(Text(config_text::kSystemPressurePrompt));
    m_pressure.SetRange(0, 35);
    m_pressure.ModifyFlags(kFieldFlags, 0);
}

UINT CCnfgAdvEPCEFCModuleDlg::NoticeId() const {
    return config_text::kEpcNotice;
}

void CCnfgAdvEPCEFCModuleDlg::CheckFields(CString& reasons) {
    CheckEdit(m_pressure, reasons);
}
