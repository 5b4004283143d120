#pragma once

// The dialog in which the operator picks the stored sequence that becomes
// the active one: the names come from the device when it opens; a failed
// fetch is told and closes it as Cancel does. It changes nothing itself.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"

class CLoadActiveSequenceDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 260;
    explicit CLoadActiveSequenceDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // The chosen name; empty unless the dialog ended with OK.
    CString GetSelectedName() const { return m_name; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelectionChange();
    DECLARE_MESSAGE_MAP()

private:
    // 0 with the list filled, -1 after the failure was told.
    int FillSequenceList();
    CListBox m_list;
    CString m_name;
};
