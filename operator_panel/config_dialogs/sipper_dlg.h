#pragma once

// The sipper's settings: whether each sample waits for Start, whether the
// line is flushed with acid and with water after each sample, and the
// sample inlet volume, shown in the panel's volume unit and stored in
// microlitres (a converted copy is sent).
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSISipperDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 315;
    static constexpr UINT kPromptId = 1154, kFlushAcidId = 1155, kFlushWaterId = 1156;
    static constexpr UINT kVolumeId = 1145, kVolumeLabelId = 1140;
    explicit CCnfgSISipperDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    CObject* RecordToSend() override;
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgSipper::Initialize(m_record); }
    void AfterFetch(bool fetched) override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void OnPromptClicked();
    void OnFlushAcidClicked();
    void OnFlushWaterClicked();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgSipper m_record;
    CTOCCnfgSipper m_sent;
    CNumberEdit m_volume;
};
