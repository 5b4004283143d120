#pragma once

// The maxima of the three instrument logs, and a whole log cleared (the
// service personnel log behind the service password).
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/maintenance.h"

class CInstLogMaintDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 221;
    explicit CInstLogMaintDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnEditChange(UINT id);
    void OnClearMaintenance() { ClearLog(INST_LOG_MAINTENANCE); }
    void OnClearOperator() { ClearLog(INST_LOG_OPERATOR); }
    void OnClearService();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void ClearLog(InstLogType type);
    void ShowSetting();

    CTOCInstrumentLogSetting m_setting;
    CIntegerEdit m_edtMax[3];
    // Filling the edits while opening is no change of the operator's.
    bool m_opening = true;
    // A setting that could not be read is stored only once the operator has
    // changed something.
    bool m_storeAllowed = false;
};
