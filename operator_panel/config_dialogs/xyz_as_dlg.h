#pragma once

// The XYZ autosampler's settings: the sample inlet volume (shown in the
// panel's volume unit, stored in microlitres through a converted copy), the
// needle depths, the vial type and the needle washes with their times. The
// trays are shown but not chosen here: the record's go back as fetched.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSIXYZASDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 314;
    static constexpr UINT kVolumeId = 1145, kVolumeLabelId = 1140;
    static constexpr UINT kSampleDepthId = 1147, kWashDepthId = 1148, kWasteDepthId = 1149;
    static constexpr UINT kWashAtStartId = 1442, kStartTimeId = 1441, kWashAtEndId = 1439, kEndTimeId = 1152;
    static constexpr UINT kSampleTrayId = 1150, kStandardTrayId = 1151, kOpenVialsId = 1155,
                          kClosedVialsId = 1319;
    explicit CCnfgSIXYZASDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgXyzAS::Initialize(m_record); }
    void AfterFetch(bool fetched) override;
    void EnableFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void OnTrayClicked() { MarkChanged(); }
    void OnOpenVials() { SelectVials(VIAL_OPEN); }
    void OnClosedVials() { SelectVials(VIAL_CLOSED); }
    void OnWashClicked();
    DECLARE_MESSAGE_MAP()

private:
    void SelectVials(VialType type);

    CTOCCnfgXyzAS m_record;
    CTOCCnfgXyzAS m_sent;
    CNumberEdit m_volume;
    CIntegerEdit m_sampleDepth, m_washDepth, m_wasteDepth;
    CDurationEdit m_startTime, m_endTime;
};
