#pragma once

// The picker of one entry of the stored sample-ID list: the list comes from
// the device when the dialog opens; a failed request is told and leaves the
// list empty, so that only Cancel leaves. OK and a double tap take the
// selected entry.
#include "operator_panel/shell/grey_dialog.h"
#include "platform/ui/controls.h"

class CTOCSampleID;

class CSampleIDListDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 179;
    explicit CSampleIDListDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // The entry chosen when OK closed the dialog.
    CString m_strSampleID;

    // The list's entries: the IDs of the record's rows, in its order.
    static void FillList(CListBox& list, const CTOCSampleID& table);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelectionChange();
    DECLARE_MESSAGE_MAP()

private:
    void EnableOk();
    CListBox m_list;
};
