#pragma once

// The Monitor screen: the six monitor pages under a tab strip, the run
// buttons (start, pause, abort, signal graph, reset alarms) and the live
// detector reading. Every life-line packet reaches the pages through it, in
// a fixed order, whether the monitor is shown or not.
#include <array>
#include <utility>
#include <vector>

#include "operator_panel/monitor/latest_only_gate.h"
#include "operator_panel/monitor/monitor_pages.h"
#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/monitor/signal_graph_dlg.h"
#include "operator_panel/widgets/tabs/page_tab_ctrl.h"

class CMonitorDlg : public CKeyFilteredPage {
public:
    static constexpr UINT IDD = 140;
    // The picture of the signal's reading that shows the signal graph.
    static constexpr UINT kSignalGraph = 1003;
    explicit CMonitorDlg(CWnd* parent = nullptr) : CKeyFilteredPage(IDD, parent) {}

    void SelectPage(int index) { m_tabs.SelectPage(index); }
    // The two words of the life-line message as the main window received
    // them: detector modes, and detector signals (CO2 low, nitrogen high).
    // Never runs inside itself: a packet arriving while a page's box is up
    // waits for the update to return, the latest only.
    LRESULT OnLifeLineUpdate(WPARAM modes, LPARAM detectorSignals);
    // The state machine (1 or 2) the Status page shows.
    int GetSelectedStateMachine() const { return m_status.GetSelectedStateMachine(); }
    CMonitorProgressDlg& GetStatusPage() { return m_status; }
    CMonitorSignalGraphDlg& GetSignalGraph() { return m_signalGraph; }
    void SetSelectedStateMachine(int id) { m_status.SetSelectedStateMachine(id); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnStartRun();
    void OnPauseRun();
    void OnAbortRun();
    void OnResetAlarms();
    void OnShowSignalGraph();
    void OnToggleSignalText();
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateSignalText();
    void UpdatePages(WPARAM modes, LPARAM detectorSignals);
    void ShowSignalText();
    // One "CORE" request of the run commands, no payload; the sender's
    // return value, with the result and error text kept.
    int SendRunRequest(LPCTSTR command, LPCTSTR argument);
    // The busy window shown, or hidden with this window brought to the front.
    void ShowBusy(UINT textId);
    void HideBusy();
    // A run command's failure message with the kept error text as the reason.
    void ShowFailure(UINT formatId, UINT type) const;
    // Start-run steps after the request: the reminders, then the outcome.
    void FinishStart(int sent);

    CPageTabCtrl m_tabs;
    CBrush m_background{0xC9C9C9};
    CBrush m_readingBrush{0x846300};
    CMonitorProgressDlg m_status;
    CMonitorSequenceDlg m_sequence;
    CMonitorSampleDlg m_sample;
    CMonitorResultLogDlg m_resultLog;
    CMonitorCalibrationDlg m_calibration;
    CMonitorRunLogDlg m_runLog;
    CMonitorSignalGraphDlg m_signalGraph;
    std::array<TabPageInfo, 6> m_tabEntries;
    std::vector<TabPageInfo*> m_pageList;
    CLatestOnlyGate<std::pair<WPARAM, LPARAM>> m_updateGate;
    int m_requestResult = 0;
    CString m_requestError;
    WORD m_co2Reading = 0;
    WORD m_tnbReading = 0;
    BOOL m_tnbShown = FALSE;
    int m_endOfSampleStamp = -1;
};

// The state machine of the status button selected on the monitor's Status
// page (0 before the first life-line packet).
int GetSelectedStateMachineID();
