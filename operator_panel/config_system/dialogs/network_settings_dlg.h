#pragma once

// The instrument's network identity as DeviceHost keeps it in the device
// registry: the machine name (shown only), DHCP or a fixed address, the name
// servers and the two ports a PC connects to. Nothing reaches the running
// network; the settings take effect when the instrument restarts.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/device_config.h"

class CCnfgSysNetworkSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 149;
    static constexpr UINT kMachineNameId = 1049;
    static constexpr UINT kIPAddressId = 1050;
    static constexpr UINT kGatewayId = 1051;
    static constexpr UINT kSubnetMaskId = 1052;
    static constexpr UINT kWINSId = 1053;
    static constexpr UINT kDNSId = 1054;
    static constexpr UINT kCommandPortId = 1055;
    static constexpr UINT kLifeLinePortId = 1056;
    static constexpr UINT kDHCPId = 1058;
    static constexpr UINT kFixedAddressId = 1059;

    explicit CCnfgSysNetworkSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_networkSettings; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override;
    void EnableFields() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAddressModeChanged();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateAddressControls();
    // Every reason the fields are refused, each on a line of its own.
    void ValidateFields(CString& reasons) const;

    CNetworkSettings m_networkSettings;
    CTextEdit m_edtMachineName, m_edtIPAddress, m_edtGateway, m_edtSubnetMask, m_edtWINS, m_edtDNS;
    CIntegerEdit m_edtCommandPort, m_edtLifeLinePort;
};
