#pragma once

// The comment that the audit policy demands before an audited change is
// sent: at audit level 3, for an operation whose bit is in the audit
// operation mask, the operator must give one (blanks do not count).
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"

class CAuditLogCommentDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 238;
    static constexpr UINT kCommentId = 1256;
    explicit CAuditLogCommentDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    CString m_strComment;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCommentChange();
    DECLARE_MESSAGE_MAP()

private:
    CTextEdit m_comment;
};

// The operation's bit is in the audit operation mask.
BOOL IsOperationAudited(DWORD operationBit);
// Audit level 3 and the operation audited.
BOOL IsAuditCommentRequired(DWORD operationBit);
// 1 when no comment is required, or the dialog was confirmed (`comment`
// then holds the text as entered); 2 when it was cancelled.
int PromptAuditComment(DWORD operationBit, CString& comment);
