#pragma once

// The list of the stored method names, from which the method editor opens a
// method or picks one to delete. It only lists: one "LOCALDB" request when it
// opens; a failed request is told and closes the dialog with IDCANCEL.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"

class CEditorMethodOpenDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 166;
    CEditorMethodOpenDlg(BOOL deleteMode, CWnd* parent = nullptr);

    // The name chosen; empty after Cancel.
    CString GetSelectedName() const { return m_strSelectedName; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSelChangeList();
    void OnDblClkList();
    DECLARE_MESSAGE_MAP()

private:
    int LoadMethodNames();

    CListBox m_lstMethods;
    BOOL m_bDeleteMode;
    CString m_strSelectedName;
};
