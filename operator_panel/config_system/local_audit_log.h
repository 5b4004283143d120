#pragma once

// The local audit log: the entries DeviceHost holds locally (at most 300),
// one per grid row, read at opening and cleared on request.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/grid/grid.h"
#include "platform/ui/event_sink.h"

class CSALocalAuditLogDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 293;
    static constexpr UINT kGridFrame = 1103;
    static constexpr UINT kClearLog = 1106;
    static constexpr UINT kHelp = 1186;
    static constexpr UINT kGridId = 0xE900;
    static constexpr int kMaxEntries = 300;
    explicit CSALocalAuditLogDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // The grid, for those who read what it shows.
    const CGrid& Grid() const { return m_gridAuditLog; }

protected:
    BOOL OnInitDialog() override;
    void CreateGrid();
    void LoadAuditLog();
    void OnClearLog();
    void OnHelp();
    BOOL OnGridDoubleClick(short row, short column);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    CGrid m_gridAuditLog;
};
