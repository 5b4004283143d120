#pragma once

// The instrument log screen: the entries of one of the three logs between
// two days, listed or printed; entries added to each log, the service
// personnel log behind the service password; the log maintenance dialog.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "platform/core/datetime.h"
#include "platform/ui/datetime_ctrl.h"
#include "shared_types/protocol/payload_types.h"

class CMaintInstLogDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 287;
    explicit CMaintInstLogDlg(CWnd* parent = nullptr);

    // "MM/DD/YYYY hh:mm:ss AM" on the 12-hour clock; empty for a date that
    // cannot be read.
    static CString FormatEntryDate(const COleDateTime& date);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // The cancel id is the log maintenance button: Escape opens it too.
    void OnCancel() override;
    void OnDisplay();
    void OnPrint();
    void OnAddMaintenanceEntry() { AddEntry(0); }
    void OnAddOperatorEntry() { AddEntry(1); }
    void OnAddServiceEntry() { AddEntry(kServiceLog); }
    void OnClearAll();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    static constexpr int kServiceLog = 2;
    void AddEntry(int logType);
    // The entries of the chosen log and days; false when a check stopped it
    // or the device refused (the message shown).
    bool FetchEntries(CTOCInstrumentLogList& entries);
    void CreatePicker(CDateTimeCtrl& picker, UINT id);

    CDataComboBox m_cbLogType;
    CDateTimeCtrl m_dtFrom;
    CDateTimeCtrl m_dtTo;
    COleDateTime m_from;
    COleDateTime m_to;
};
