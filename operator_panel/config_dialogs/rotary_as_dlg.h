#pragma once

// The rotary autosampler's settings: tray and vial type, the sample inlet
// volume (shown in the panel's volume unit, stored in microlitres through a
// converted copy), the needle depths, stirring, and the needle washes with
// their counts. A tray that no visible button shows (the 14 mL one) stays
// chosen through its hidden button.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSIRotaryASDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 316;
    static constexpr UINT kVolumeId = 1145, kVolumeLabelId = 1140, kWashTimeId = 1146;
    static constexpr UINT kSampleDepthId = 1147, kWashDepthId = 1148, kWasteDepthId = 1149,
                          kStirSpeedId = 1150;
    static constexpr UINT kWashAtStartId = 1442, kStartWashesId = 1151, kWashAtEndId = 1443,
                          kEndWashesId = 1152;
    static constexpr UINT kTray40Id = 1138, kTray14Id = 1139, kOpenVialsId = 1155, kClosedVialsId = 1319;
    static constexpr UINT kStirInASId = 1113;
    explicit CCnfgSIRotaryASDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgRotaryAS::Initialize(m_record); }
    void AfterFetch(bool fetched) override;
    void EnableFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void OnTrayClicked() { MarkChanged(); }
    void OnOpenVials();
    void OnClosedVials();
    void OnWashClicked();
    void OnStirInASClicked();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgRotaryAS m_record;
    CTOCCnfgRotaryAS m_sent;
    CNumberEdit m_volume;
    CDurationEdit m_washTime;
    CIntegerEdit m_sampleDepth, m_washDepth, m_wasteDepth, m_stirSpeed, m_startWashes, m_endWashes;
};
