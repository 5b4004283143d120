#pragma once

// The list of the stored sequences' names, from which the sequence editor
// opens one or picks one to delete. It only lists: one request when it
// opens; a failed request is told and closes the dialog with IDCANCEL.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"

class CEditorSequenceOpenDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 299;
    explicit CEditorSequenceOpenDlg(BOOL deleteMode, CWnd* parent = nullptr)
        : CGreyDialog(IDD, parent), m_bDeleteMode(deleteMode) {}

    CString GetSelectedName() const { return m_strSelectedName; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChangeList();
    DECLARE_MESSAGE_MAP()

private:
    int LoadSequenceList();

    CListBox m_lstSequences;
    BOOL m_bDeleteMode;
    CString m_strSelectedName;
};
