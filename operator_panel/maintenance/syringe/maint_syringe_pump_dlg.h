#pragma once

// The syringe pump: its eight-port valve turned to any port in either
// direction, the plunger moved to a position, the manual primes, each
// followed by a read of the valve port and plunger position.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"

class CMaintSyringePumpDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 279;
    explicit CMaintSyringePumpDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // 0, or -1 with the error text (which begins with the line break).
    int LoadValveState(CString& error);
    int LoadPlungerPosition(CString& error);
    void SetValvePort(int port);
    // "ChangeSyringe" start (true) or end: 0, or -1 after its message.
    int SendChangeSyringe(bool start);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnValve(UINT id);
    void OnGo();
    void OnPrime();
    void OnChangeSyringe();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    // Both reads, with 2435 and their reasons when either fails.
    void LoadStatus();
    void ShowFailure(UINT format, const CString& reason);

    CIntegerEdit m_current;
    CIntegerEdit m_desired;
    CDataComboBox m_prime;
};
