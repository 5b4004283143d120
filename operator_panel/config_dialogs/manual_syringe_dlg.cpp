#include "operator_panel/config_dialogs/manual_syringe_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"

namespace {

ConfigDialogProfile ManualSyringeProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetMnlSyringeCnfg");
    profile.storeCommand = _T("SetMnlSyringeCnfg");
    profile.payloadType = 37;
    profile.displayName = config_text::kManualSyringeName;
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 12;
    profile.loadingText = config_text::kLoadingSettings;
    profile.helpPage = _T("Cnfg-SI-ManualSyringe.html");
    profile.printCode = 37;
    profile.unchangedCancelsFirst = true;
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSIManualSyringeDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSIManualSyringeDlg::kPromptId, OnPromptClicked)
END_MESSAGE_MAP()

CCnfgSIManualSyringeDlg::CCnfgSIManualSyringeDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ManualSyringeProfile()) {}

void CCnfgSIManualSyringeDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    DDX_Control(dx, kPromptId, m_prompt);
    int checked = m_record.bPromptStartSmpl != 0 ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(dx, kPromptId, checked);
    if (dx->m_bSaveAndValidate)
        m_record.bPromptStartSmpl = checked == BST_CHECKED ? 1 : 0;
}

void CCnfgSIManualSyringeDlg::OnPromptClicked() {
    MarkChanged();
    if (m_prompt.GetCheck() == BST_CHECKED && IsUserNoticeEnabled())
        AfxMessageBox(panel_text::Text(config_text::kPromptNotice), MB_ICONINFORMATION | MB_TOPMOST);
}
