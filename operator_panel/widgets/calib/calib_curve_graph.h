#pragma once

// The calibration curve of one analysis of a method: each included
// replicate's area against its standard's concentration (or mass, for a
// solids method), the line fitted through them and the calibration's
// figures as the device computed them. The record is read, never kept.
#include <functional>

#include "operator_panel/widgets/calib/calib_curve_fit.h"
#include "operator_panel/widgets/plots/plot_layers.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"

class TOCMthCalibAnaStruct;

class CCalibCurveGraph : public CWnd {
public:
    // The reagent water's weighting factor, asked for each weighted fit: the
    // device's setting may change between two records.
    using WeightingSource = std::function<float()>;
    explicit CCalibCurveGraph(WeightingSource reagentWaterWeighting);

    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes effect at the next drawing.
    void SetMethodType(int type) { m_methodType = type; }
    // With a record: its standards, figures and line. Without: the axes
    // only (the standards loaded before are kept). The volume plays no part.
    void SetCalibData(float injectionVolume, const TOCMthCalibAnaStruct* record);
    // Empty axes from 0 to 1 and every figure 0.
    void ClearGraph();

    static bool IsSolidsType(int type) { return type >= 27 && type <= 30; }
    static bool IsNitrogenType(int type) { return (type >= 13 && type <= 19) || type == 22; }

    const CalibGraphData& GetData() const { return m_data; }
    const CalibLine& GetLine() const { return m_line; }
    double GetXMaximum() const;
    double GetAreaMaximum() const { return m_areaMaximum; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int width, int height);
    DECLARE_MESSAGE_MAP()

private:
    struct Figures {
        float responseFactor = 0, r2 = 0, offsetMass = 0;
        int offsetArea = 0, blankAverage = 0, qcBlankAverage = 0;
    };

    void Layout();
    void LoadStandards(const TOCMthCalibAnaStruct& record);
    void DrawAxes();
    void DrawFigures(CDC& dc);
    void DrawPoints();
    void DrawLine();
    void ResetMaxima();

    WeightingSource m_reagentWaterWeighting;
    int m_methodType = 34;
    Figures m_figures;
    CalibGraphData m_data;
    CalibLine m_line;
    double m_concMaximum = 1.0, m_massMaximum = 1.0, m_areaMaximum = 1.0;
    double m_xScale = 0, m_yScale = 0;
    CRect m_plot{20, 10, 0, 0};
    CPlotLayers m_layers;
};
