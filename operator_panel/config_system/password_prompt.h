#pragma once

// The service password prompt that guards the service functions of the
// maintenance screens (instrument log maintenance, writing the system
// information). Its callers run it on their stack and go on only on IDOK:
//
//   CPasswordAuthenticationDlg prompt(this);
//   if (prompt.DoModal() != IDOK) {
//       return;
//   }
//
// The password's hash lives in the registry (service_codes.h); wrong tries
// are braked for the whole panel process, across openings of the prompt.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"

class CPasswordAuthenticationDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 220;
    static constexpr UINT kPassword = 1001;
    explicit CPasswordAuthenticationDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnChangePassword();
    DECLARE_MESSAGE_MAP()

private:
    CTextEdit m_edtPassword;
};
