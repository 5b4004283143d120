#pragma once

// The monitor's Sample page: the replicate results of the sample being
// analysed or just finished, one section per analysis kind with its
// averages and deviations, fetched at each end of replicate. It keeps the
// raw detector signal of every replicate for the peak graph viewer until
// the device clears its replicate data, and holds the CRDS data viewer.
#include <climits>

#include "operator_panel/monitor/crds_data_dlg.h"
#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/monitor/peak_graph_dlg.h"
#include "operator_panel/monitor/stamp_follower.h"
#include "operator_panel/widgets/grid/grid.h"
#include "shared_types/records/replicate.h"

class CMonitorSampleDlg : public CGreyPage {
public:
    static constexpr UINT IDD = 263;
    // The grid's control id.
    static constexpr UINT kGridId = 106;
    static constexpr UINT kPeakGraphs = 1026;

    CMonitorSampleDlg() : CGreyPage(IDD) {}
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }
    LRESULT OnLifeLineUpdate();

    CMonitorCRDSDataDlg& GetCRDSDataViewer() { return m_crdsViewer; }
    CMonitorPeakGraphDlg& GetPeakGraphViewer() { return m_peakViewer; }
    const ReplicatePeakTraces& GetTraces() const { return m_traces; }
    CGrid& GetGrid() { return m_grid; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnShowPeakGraphs();
    void OnShowCRDSData();
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void BuildGridHeader();
    void FetchSampleReplicates(int stamp);
    void FetchReplicateTraces(const CTOCSmplReplDetails& details);
    BOOL IsNewTrace(const CTOCSmplReplResults& result) const;
    int FetchRawSignal(ReplicatePeakTrace& trace);
    void FillResultsGrid(const CTOCSmplReplDetails& details);
    void SetRowColors(short row, COLORREF back, COLORREF text);
    // One "CORE" request without arguments but the ones given: the sender's
    // return value, with the result, error text and first out-string kept.
    int SendPageRequest(LPCTSTR command, const CString& arg1, const CString& arg2, CObject* payloadOut);

    CGrid m_grid;
    bool m_gridMade = false;
    CString m_sampleId;
    CString m_vial;
    CStampFollower m_replicateStamp{INT_MIN};
    int m_clearedStamp = INT_MIN;
    // Outside 29 to 33 (CRDS analyses) until the first fetch names one.
    int m_analysisMode = 34;
    ReplicatePeakTraces m_traces;
    CMonitorPeakGraphDlg m_peakViewer;
    CMonitorCRDSDataDlg m_crdsViewer;
    int m_sampleIntro = 0;
    int m_requestResult = 0;
    CString m_requestError;
    CString m_requestOut1;
};
