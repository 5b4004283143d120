#pragma once

// The administrative access-code prompt and the administrative settings
// (the instrument's new identifier, the ports of the instrument bus and of
// the printer). The access code alone guards them; its hash lives in the
// registry (service_codes.h), tries are braked for the whole panel process.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/device_config.h"

enum AdminAccessMode { ADMIN_ACCESS_SETTINGS = 0, ADMIN_ACCESS_DESKTOP = 1, ADMIN_ACCESS_VALIDATION = 2 };

class CCnfgSysQXAdminLoginDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 6001;
    static constexpr UINT kAccessCode = 6019;
    explicit CCnfgSysQXAdminLoginDlg(int accessMode, CWnd* parent = nullptr)
        : CGreyDialog(IDD, parent), m_nAccessMode(accessMode) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnChangeAccessCode();
    // TRUE for the right code (trimmed); otherwise the message to show.
    BOOL ValidateAccessCode(CString& message);
    DECLARE_MESSAGE_MAP()

private:
    int m_nAccessMode;
    CTextEdit m_edtAccessCode;
};

class CCnfgSysQXAdminSettingsDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 6002;
    static constexpr UINT kCurrentSerial = 6017;
    static constexpr UINT kNewSerial = 6018;
    static constexpr UINT kSetSerial = 1129;
    static constexpr UINT kModbusPort = 1130;
    static constexpr UINT kPrinterPort = 1131;
    static constexpr UINT kSetPorts = 1132;
    explicit CCnfgSysQXAdminSettingsDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void FillPortLists();
    void LoadSettings();
    void OnSetInstrumentID();
    // 0 when the device took the identifier; else -1 with the reason.
    int SendInstrumentID(CString& message);
    void OnPortChanged();
    void OnSetPorts();
    // 0 when the ports may be stored; else -1 with the reasons.
    int ValidatePorts(CString& reasons);
    DECLARE_MESSAGE_MAP()

private:
    CDeviceConfigOtherSettings m_cnfgOtherSettings;
    int m_bModified = FALSE;
    CStatic m_stcCurrentSerial;
    CTextEdit m_edtNewSerial;
    CDataComboBox m_cbModbusPort;
    CDataComboBox m_cbPrinterPort;
};
