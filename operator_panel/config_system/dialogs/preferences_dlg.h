#pragma once

// The user preferences: the units the panel shows (taken at its next
// start), the default replicate counts, the least sample volume with
// reagents, the run log's clearing and the free-space threshold.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysPreferencesDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 154;
    static constexpr UINT kVolumeUnitId = 1260, kConcUnitId = 1262, kSeqRepsId = 1274, kCalibRepsId = 1276;
    static constexpr UINT kMinVolumeId = 1145, kVolumeUnitNameId = 1146, kClearLogId = 1093,
                          kFreeSpaceId = 1092;

    explicit CCnfgSysPreferencesDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgPreferences; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override;
    void AfterFetch(bool fetched) override;
    void CheckFields(CString& reasons) override;
    void AfterStore() override;
    void OnFieldChanged();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgPreferences m_cnfgPreferences;
    CTOCCnfgPreferences m_cnfgPreferencesLoaded;
    CTOCCnfgPreferences m_sent;
    CDataComboBox m_cbVolumeUnit;
    CDataComboBox m_cbConcUnit;
    CIntegerEdit m_edtSeqReps;
    CIntegerEdit m_edtCalibReps;
    CNumberEdit m_edtMinSampleVolume;
    CIntegerEdit m_edtFreeSpace;
};
