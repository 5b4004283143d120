#pragma once

// The viewer of the current sample's replicate traces: the peak plot with a
// check box per kind of analysis, each enabled and checked when the traces
// hold that kind. The sample page owns the traces and hands them over after
// each fetch, also while the viewer is open.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/plots/peak_plot.h"

class CMonitorPeakGraphDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 132;
    explicit CMonitorPeakGraphDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    void SetTraces(const ReplicatePeakTraces* traces);
    int GetShownKinds() const { return m_shownKinds; }
    const CPeakPlotCtrl& GetPlot() const { return m_plot; }

protected:
    BOOL OnInitDialog() override;
    void OnKindToggled(UINT id);
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateKindBoxes();
    void Plot();

    CPeakPlotCtrl m_plot;
    const ReplicatePeakTraces* m_traces = nullptr;
    int m_availableKinds = 0;
    int m_shownKinds = 0;
};
