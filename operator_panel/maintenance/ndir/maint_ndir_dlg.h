#pragma once

// The NDIR detector module: its firmware version, the CO2 signal and the
// module's readings from the life line, its two valves switched by hand and
// its auto-zero.
#include <optional>

#include "operator_panel/maintenance/maint_page.h"

class CMaintNDIRDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 235;
    explicit CMaintNDIRDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    LRESULT OnLifeLineUpdate() override;

protected:
    BOOL OnInitDialog() override;
    void OnValveRadio(UINT id);
    void OnAutoZero();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void ShowValves(WORD mask);

    WORD m_statusMask = 0;
    float m_readings[4] = {};
    std::optional<WORD> m_signal;
    CString m_firmware;
};
