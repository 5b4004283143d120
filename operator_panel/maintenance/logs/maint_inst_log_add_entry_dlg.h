#pragma once

// One entry written into an instrument log: its category (maintenance
// history log only) and its text, stamped by the device.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/maintenance.h"

class CMaintInstLogAddEntryDlg : public CGreyDialog {
public:
    CMaintInstLogAddEntryDlg(UINT templateId, CWnd* parent = nullptr) : CGreyDialog(templateId, parent) {}
    void SetLogType(InstLogType type) { m_logType = type; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnAdd();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    InstLogType m_logType = INST_LOG_OPERATOR;
    CDataComboBox m_cbCategory;
    CTextEdit m_edtText;
};
