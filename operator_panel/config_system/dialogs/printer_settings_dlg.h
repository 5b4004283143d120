#pragma once

// The report printer's serial line: sleep value, baud rate, data bits,
// parity, stop bits, flow control and buffer sizes, stored in the local
// database with the Config-Advanced right.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysPrinterSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 170;
    static constexpr UINT kBaudRateId = 1080, kParityId = 1081, kFlowControlId = 1082;
    static constexpr UINT kSleepId = 1083, kDataBitsId = 1084, kStopBitsId = 1085;
    static constexpr UINT kInBufferId = 1086, kOutBufferId = 1087;
    static constexpr UINT kSaveId = 1062, kCancelId = 1063;
    explicit CCnfgSysPrinterSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgPrinterSettings; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void CheckFields(CString& reasons) override;
    void OnFieldChanged();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgPrinterSettings m_cnfgPrinterSettings;
    CIntegerEdit m_edtSleep;
    CNumberEdit m_edtDataBits{9, 4};
    CNumberEdit m_edtStopBits{9, 4};
    CNumberEdit m_edtInBuffer{9, 4};
    CNumberEdit m_edtOutBuffer{9, 4};
    CDataComboBox m_cbBaudRate;
    CDataComboBox m_cbParity;
    CDataComboBox m_cbFlowControl;
};
