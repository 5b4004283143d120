#pragma once

// The viewer of the CRDS analyser's results for the last sample: the sniff
// results and the pulse results in one grid. It fetches nothing: the monitor
// hands it the results of each new end of sample, also while it is open.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/grid/grid.h"
#include "shared_types/records/crds_results.h"

class CMonitorCRDSDataDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 240;
    explicit CMonitorCRDSDataDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // A copy of the results, or none (null).
    void SetPulseResults(const CRingdownPulseResultsData* results);
    void SetSniffResults(const CRingdownSniffResultsData* results);
    // Rebuilds the grid while the viewer is open.
    void Refresh();
    void UpdateReplicateStamp(int stamp) { m_replicateStamp = stamp; }
    CGrid& GetGrid() { return m_grid; }

protected:
    BOOL OnInitDialog() override;

private:
    // Appends rows at the bottom; the last of them.
    short AddRows(int count);
    void PaintCells(short row, short firstColumn, short lastColumn);
    // The labelled values from column 1 on, labels in one row, values below.
    short WriteLabelledValues(const OwnedList<TokenValueWithLabelNumberStruct>& values, short labelRow,
                              short column);
    void SetLabelWidth();

    CGrid m_grid;
    bool m_gridMade = false;
    CRingdownPulseResultsData m_pulse;
    CRingdownSniffResultsData m_sniff;
    bool m_pulsePresent = false;
    bool m_sniffPresent = false;
    int m_replicateStamp = -1;
};
