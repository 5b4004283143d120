#pragma once

// The raw detector traces of a sample's replicates over time, on axes of
// "round" ranges chosen from the traces shown, one colour family per kind of
// analysis and a tick at each trace's peak start and end. The control keeps
// a pointer to the caller's list, not a copy.
#include "operator_panel/widgets/plots/plot_layers.h"
#include "operator_panel/widgets/plots/replicate_peak_trace.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"

// The axes' ranges and divisions.
struct PeakAxes {
    int xMaximum = 100;
    int yMinimum = 0;
    int yMaximum = 1000;
    int xDivisions = 10;
    int yDivisions = 10;
    bool operator==(const PeakAxes&) const = default;
};

// The ranges for the traces of the kinds in the mask (the empty axes
// without any).
PeakAxes ComputePeakAxes(const ReplicatePeakTraces& traces, int kindMask);

class CPeakPlotCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // With a list: the ranges from it, the axes and the traces of the mask.
    // Without: the axes only (the list and mask stay).
    void SetPeakData(const ReplicatePeakTraces* traces, int kindMask);
    // The axes only, which clears the traces.
    void Redraw();
    const PeakAxes& GetAxes() const { return m_axes; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int width, int height);
    DECLARE_MESSAGE_MAP()

private:
    // The plot's frame in the client area (the left edge follows the labels).
    void Layout();
    void DrawAxes();
    void DrawTraces();

    const ReplicatePeakTraces* m_traces = nullptr;
    int m_kindMask = 0;
    PeakAxes m_axes;
    CRect m_plot{20, 10, 0, 0};
    double m_xScale = 0;
    double m_yScale = 0;
    CPlotLayers m_layers;
};
