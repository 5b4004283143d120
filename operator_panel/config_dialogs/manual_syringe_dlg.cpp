/*
 * Ties one check box to bPromptStartSmpl and leaves loading, storing and closing to CConfigDialog,
 * steered by the profile. There are no edits, so the class overrides neither SetUpFields nor
 * CheckFields.
 */
#include "operator_panel/config_dialogs/manual_syringe_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"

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

// The box's click goes to OnPromptClicked, which passes the control id and the notice text to the
// inherited OnFlagClicked. The id there must be the one that DoDataExchange binds, or the click
// and the stored flag would concern different controls.
BEGIN_MESSAGE_MAP(CCnfgSIManualSyringeDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSIManualSyringeDlg::kPromptId, OnPromptClicked)
END_MESSAGE_MAP()

CCnfgSIManualSyringeDlg::CCnfgSIManualSyringeDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ManualSyringeProfile()) {}

void CCnfgSIManualSyringeDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    DDX_Flag(dx, kPromptId, m_record.bPromptStartSmpl);
}

void CCnfgSIManualSyringeDlg::OnPromptClicked() {
    OnFlagClicked(kPromptId, config_text::kPromptNotice);
}
