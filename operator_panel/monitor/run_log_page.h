#pragma once

// The monitor's Run Log page: the device's run log, newest at the bottom and
// at most 300 entries, followed incrementally (only entries newer than the
// last one received) when the status record says the log changed, at most
// once every 5 seconds. The operator may clear it, print it and read an
// entry whole by double-clicking it.
#include <climits>
#include <vector>

#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/monitor/run_log_throttle.h"
#include "operator_panel/widgets/grid/grid.h"
#include "platform/ui/event_sink.h"

class CTOCRunLogHeader;

class CMonitorRunLogDlg : public CGreyPage {
public:
    static constexpr UINT IDD = 134;
    // The grid's control id.
    static constexpr UINT kGridId = 0xE900;
    static constexpr std::size_t kMaxEntries = 300;

    CMonitorRunLogDlg() : CGreyPage(IDD) {}
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }
    LRESULT OnLifeLineUpdate();

    CGrid& GetGrid() { return m_grid; }
    int GetLastEntryId() const { return m_lastEntryId; }

protected:
    BOOL OnInitDialog() override;
    void OnClearLog();
    void OnPrint();
    void OnHelp();
    BOOL OnEntryDoubleClick(short row, short column);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void LayoutGrid();
    void FetchLog(int stamp);
    // "GetLogData" for the entries after `id`; false when it failed.
    bool RequestEntriesAfter(int id, CTOCRunLogHeader& entries);
    void AppendEntries(const CTOCRunLogHeader& entries);
    void TrimRows();
    void Renumber();
    // The grid down to its header row, asking for every entry next time.
    void EmptyLog();

    CGrid m_grid;
    bool m_gridMade = false;
    int m_runLogStamp = INT_MIN;
    int m_lastEntryId = 0;
    CRunLogThrottle m_throttle;
    // The type of each entry row, from the top.
    std::vector<int> m_rowTypes;
};
