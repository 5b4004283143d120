#pragma once

// The at-line autosampler's delay before sampling and its sample prime
// volume, shown in the panel's volume unit and stored in microlitres (a
// converted copy is sent). OK without a change closes as Cancel.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSIAtLineASDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 145;
    static constexpr UINT kDelayId = 1157, kVolumeId = 1145, kVolumeLabelId = 1140;
    explicit CCnfgSIAtLineASDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgAtLineAS::Initialize(m_record); }
    void AfterFetch(bool fetched) override;
    void CheckFields(CString& reasons) override;

private:
    CTOCCnfgAtLineAS m_record;
    CTOCCnfgAtLineAS m_sent;
    CDurationEdit m_delay;
    CIntegerEdit m_volume;
};
