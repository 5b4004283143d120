#pragma once

// The system information page: the live software and firmware versions
// and the stored serial numbers of the main assemblies, which a service
// user corrects under the service password.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/maintenance.h"

class CMaintSystemInfoDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 283;
    static constexpr int kSerials = 10;
    explicit CMaintSystemInfoDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnEditChange(UINT id);
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void SetupEdits();
    void GetSystemInfo();
    // False after the failure's message.
    bool UpdateSystemInfo();
    void ShowRecord();
    void ReadSerials();

    CTOCSystemInfo m_info;
    CTextEdit m_edtSerial[kSerials];
    int m_result = 0;
    CString m_error;
    bool m_opening = true;
    // A record that could not be read is stored only once the operator has
    // changed something.
    bool m_storeAllowed = false;
};
