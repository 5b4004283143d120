#pragma once

// The reagent-water weighting factor and the reagent blank's fixed volume,
// shown in the panel's volume unit and stored in microlitres (a converted
// copy is sent, so a failed store keeps what the operator typed).
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/detection_settings.h"

class CCnfgAdvRWRBSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 192;
    static constexpr UINT kFactorId = 1098, kVolumeId = 1115, kVolumeLabelId = 1117;
    explicit CCnfgAdvRWRBSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgRWRBSettings::Initialize(m_record); }
    void AfterFetch(bool fetched) override;
    void CheckFields(CString& reasons) override;

private:
    CTOCCnfgRWRBSettings m_record;
    CTOCCnfgRWRBSettings m_sent;
    CNumberEdit m_factor{2, 1};
    CNumberEdit m_volume;
};
