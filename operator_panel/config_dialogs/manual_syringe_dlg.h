#pragma once

// The manual syringe's one setting: whether the run waits for the
// operator's Start before each sample. OK without a change closes as Cancel.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSIManualSyringeDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 317;
    static constexpr UINT kPromptId = 1154;
    explicit CCnfgSIManualSyringeDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void ResetRecord() override { CTOCCnfgMnlSyringe::Initialize(m_record); }
    void OnPromptClicked();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgMnlSyringe m_record;
};
