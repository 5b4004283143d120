/*
 * Decides whether an operation needs an operator's comment and, if so, asks for one in a modal
 * dialog. PromptAuditComment checks the audit level and mask first, so the dialog appears only
 * when both demand it. Within the dialog, the edit's change handler and OnOK share one blank test.
 */
#include "operator_panel/shell/audit_comment.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kCommentLevel = 3;

// Takes the text by value, so trimming changes only the copy and the entered comment keeps its
// spaces.
bool Blank(CString text) {
    text.Trim();
    return text.IsEmpty();
}

} // namespace

BEGIN_MESSAGE_MAP(CAuditLogCommentDlg, CGreyDialog)
ON_EN_CHANGE(CAuditLogCommentDlg::kCommentId, OnCommentChange)
END_MESSAGE_MAP()

void CAuditLogCommentDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kCommentId, m_comment);
    DDX_Text(dx, kCommentId, m_strComment);
}

BOOL CAuditLogCommentDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    m_comment.SetKeypadPrompt(panel_text::Text(panel_text::kAuditCommentPrompt));
    // The change handler runs only on an edit, so the starting state is set here.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

void CAuditLogCommentDlg::OnCommentChange() {
    CString text;
    m_comment.GetWindowText(text);
    GetDlgItem(IDOK)->EnableWindow(Blank(text) ? FALSE : TRUE);
}

void CAuditLogCommentDlg::OnOK() {
    CString text;
    m_comment.GetWindowText(text);
    if (Blank(text)) {
        AfxMessageBox(panel_text::Text(panel_text::kAuditCommentBlank), MB_ICONSTOP | MB_TOPMOST);
        // Returning before the base OnOK keeps the dialog open for another try.
        return;
    }
    CGreyDialog::OnOK();
}

BOOL IsOperationAudited(DWORD operationBit) {
    return (GetAuditOperationMask() & operationBit) != 0 ? TRUE : FALSE;
}

BOOL IsAuditCommentRequired(DWORD operationBit) {
    return GetAuditLevel() == kCommentLevel && IsOperationAudited(operationBit) ? TRUE : FALSE;
}

int PromptAuditComment(DWORD operationBit, CString& comment) {
    if (!IsAuditCommentRequired(operationBit)) {
        return 1;
    }
    CAuditLogCommentDlg dialog(GetPanelMainWindow());
    if (dialog.DoModal() != IDOK) {
        return 2;
    }
    // Reached only on confirmation: when cancelled, or when none is required, the caller's string
    // stays unchanged.
    comment = dialog.m_strComment;
    return 1;
}
