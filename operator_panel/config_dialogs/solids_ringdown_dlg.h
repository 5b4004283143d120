#pragma once

// The settings of measuring the solids module's gas with the CRDS analyser:
// the solids EFC's initial split fraction and standby flow, the target C12
// concentration, the CRDS detect and return times, and whether the first
// sniff serves all samples. The hidden split-by-TOC box goes back as fetched.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/sample_intro_settings.h"

class CCnfgSISolidsRingdownDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 239;
    static constexpr UINT kTargetId = 1295, kSplitId = 1296, kPulseId = 1297, kFirstSniffId = 1298;
    static constexpr UINT kFlowId = 1301, kSniffId = 1302, kBaselineId = 1303, kSplitByTocId = 1113;
    explicit CCnfgSISolidsRingdownDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void OnChanged() { MarkChanged(); }
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgSolidsRingdown m_record;
    CNumberEdit m_target, m_flow;
    CDurationEdit m_pulse, m_sniff, m_baseline;
    CDataComboBox m_split;
};
