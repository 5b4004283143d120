#pragma once

// The monitor's Result Log page: the results of the run, one row per
// analysis of each sample, fetched at each end of sample. It keeps the CRDS
// sniff and pulse results of the last fetch for the CRDS data viewer.
#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/monitor/stamp_follower.h"
#include "operator_panel/widgets/grid/grid.h"
#include "shared_types/records/crds_results.h"

class CTOCResultHeader;
class CTOCSmplResultsHeader;
class CTOCSmplResultsDetail;

class CMonitorResultLogDlg : public CGreyPage {
public:
    static constexpr UINT IDD = 264;
    // The grid's control id.
    static constexpr UINT kGridId = 105;

    CMonitorResultLogDlg() : CGreyPage(IDD) {}
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }
    LRESULT OnLifeLineUpdate();

    // The CRDS results of the last fill, or null when it had none.
    const CRingdownPulseResultsData* GetPulseResults() const { return m_pulsePresent ? &m_pulse : nullptr; }
    const CRingdownSniffResultsData* GetSniffResults() const { return m_sniffPresent ? &m_sniff : nullptr; }
    CGrid& GetGrid() { return m_grid; }

protected:
    BOOL OnInitDialog() override;
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void LayoutGrid();
    // A calibration's sample ids ("TOC-Std#2-10.000 PPM") are several times
    // the Sample ID column's share of the width: the column grows to its
    // widest id and its heading, every other column keeps its width, and the
    // grid's horizontal scroll bar reaches the columns after it.
    void WidenSampleIdColumn();
    void FetchResults(int stamp);
    void FillGrid(const CTOCResultHeader& header);
    // Writes a sample's rows from row `row` on; the row after them.
    short WriteSample(const CTOCSmplResultsHeader& sample, short row);
    void WriteDetail(const CTOCSmplResultsHeader& sample, const CTOCSmplResultsDetail& detail, short row);
    void KeepCrdsResults(const CTOCSmplResultsDetail& detail);
    // Makes row `row` exist; FALSE past a 16-bit row index.
    bool EnsureRow(short row);

    CGrid m_grid;
    bool m_gridMade = false;
    CStampFollower m_endOfSampleStamp{0};
    int m_sampleIntro = 0;
    bool m_solids = false;
    bool m_pulsePresent = false;
    bool m_sniffPresent = false;
    CRingdownSniffResultsData m_sniff;
    CRingdownPulseResultsData m_pulse;
};
