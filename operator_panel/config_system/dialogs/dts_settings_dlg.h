#pragma once

// The data transfer service's settings: whether results go to the RSX PC,
// how it is reached (address or name, and port), the transfer loop's three
// intervals, and auto-print with its orientation. The page asked the right
// before opening; nothing is audited here.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/groups/check_group_box.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysDtsSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 6000;
    static constexpr UINT kGroupId = 6010, kEnableId = 6008, kByIPId = 1061, kIPAddressId = 6003,
                          kByNameId = 1062, kPCNameId = 6009, kPortId = 6004, kPollingId = 6006,
                          kFailedRetryId = 6005, kFileCheckId = 6007, kAutoPrintId = 1113,
                          kOrientationLabelId = 1270, kPortraitId = 1268, kLandscapeId = 1269;
    explicit CCnfgSysDtsSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgDTSSettings; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override;
    void EnableFields() override;
    void CheckFields(CString& reasons) override;
    void AfterStore() override;
    void OnOK() override;
    void OnFieldChanged();
    void OnConnectByIP();
    void OnConnectByName();
    void OnPortrait();
    void OnLandscape();
    void OnEnableDTS();
    DECLARE_MESSAGE_MAP()

private:
    // Address or name, whichever is chosen, and the orientation while
    // auto-print is on; nothing while the service is off.
    void UpdateEnabling();
    // The chosen button of a pair unchecks the other.
    void Choose(UINT chosen, UINT other);

    CTOCCnfgDTSSettings m_cnfgDTSSettings;
    bool m_bOrientationChanged = false;
    CCheckGroupBox m_grpEnable;
    CTextEdit m_edtIPAddress;
    CTextEdit m_edtPCName;
    CIntegerEdit m_edtPort{-9};
    CIntegerEdit m_edtPollingInterval{-9};
    CIntegerEdit m_edtFailedRetryInterval{-9};
    CIntegerEdit m_edtFileCheckInterval{-9};
};
