/*
 * Plots a calibration as points and a fitted line over labelled axes, with the record's figures
 * listed beside them. SetCalibData runs the whole sequence: it loads the standards, derives the
 * pixel scales, draws the axes, then the points, then the line. Drawing goes into two layers, a
 * frame for axes and text and a plot for points and line, and OnPaint only shows those layers.
 * DrawAxes also wipes the plot layer, so it has to come before the points and the line.
 */
#include "operator_panel/widgets/calib/calib_curve_graph.h"

#include <algorithm>
#include <cmath>

#include "operator_panel/widgets/units/display_units.h"
#include "shared_types/records/calibration.h"
#include "shared_types/util/toc_gen_util.h"

namespace calib_graph_drawing {

constexpr COLORREF kBackground = 0xFFFFFF, kAxis = 0x000000, kText = 0x000000, kLine = 0xFF0000,
                   kPoint = 0x0000FF;
constexpr UINT kFontFace = 57470, kConcTitle = 1472, kMassTitle = 57859, kAreaTitle = 10;
constexpr UINT kRFCaption = 2197, kR2Caption = 2198, kOffsetAreaCaption = 2199, kOffsetMassCaption = 2200,
               kBlankCaption = 2201, kQCBlankCaption = 2474;
constexpr UINT kRFFormat = 2202, kRFSolidsFormat = 57857, kRFNitrogenFormat = 57872;
constexpr UINT kMassFormat = 2203, kMassSolidsFormat = 57858, kMassNitrogenFormat = 57873,
               kCountsFormat = 2204;
constexpr int kCaptionX = 10, kValueX = 110, kValueGap = 6;

// The values go to CString::Format unchecked, so each must have the type its format expects,
// including formats loaded from string resources.
CString Formatted(const CString& format, auto... values) {
    CString text;
    text.Format(format, values...);
    return text;
}

// Pixels of a value on an axis, kept within what a coordinate holds.
int Pixels(double value) {
    // Clamping before the cast keeps the conversion defined, and the limit of a million leaves
    // room to add the plot's offsets without overflowing an int. A NaN or infinite value lands on
    // the axis, at 0.
    return std::isfinite(value) ? static_cast<int>(std::clamp(value, -1e6, 1e6)) : 0;
}

} // namespace calib_graph_drawing

using namespace calib_graph_drawing;

BEGIN_MESSAGE_MAP(CCalibCurveGraph, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CCalibCurveGraph::CCalibCurveGraph(WeightingSource reagentWaterWeighting)
    : m_reagentWaterWeighting(std::move(reagentWaterWeighting)) {}

// The window layer draws no sunken edges: the graph is created without them.
BOOL CCalibCurveGraph::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(nullptr, nullptr, style, rect, parent, id))
        return FALSE;
    // DrawAxes places everything by m_plot, so the layout has to be computed first.
    Layout();
    DrawAxes();
    return TRUE;
}

void CCalibCurveGraph::OnSize(UINT, int, int) {
    Layout();
}

// Sets the plot rectangle and a starting Y scale for limits of -10 to 10, which LoadStandards
// replaces. A client of 300 by 235 gives a plot from (20, 10) to (290, 210) and 200 / 20 = 10
// pixels per unit.
void CCalibCurveGraph::Layout() {
    CRect client;
    GetClientRect(&client);
    m_plot = CRect(20, 10, client.Width() - 10, client.Height() - 25);
    m_yScale = (client.Height() - 35) / 20.0;
}

// The method type decides which maximum applies, and LoadStandards and the axis labels use it too,
// so the type must be set before the data.
double CCalibCurveGraph::GetXMaximum() const {
    return IsSolidsType(m_methodType) ? m_massMaximum : m_concMaximum;
}

void CCalibCurveGraph::ResetMaxima() {
    m_concMaximum = m_massMaximum = m_areaMaximum = 1.0;
}

void CCalibCurveGraph::SetCalibData(float, const TOCMthCalibAnaStruct* record) {
    // Without a record only the axes and figures are redrawn, still with the values of the last
    // one; ClearGraph is what resets them.
    if (record == nullptr) {
        DrawAxes();
        return;
    }
    // LoadStandards only raises the area maximum, so without this reset a larger earlier
    // calibration would keep its scale.
    ResetMaxima();
    LoadStandards(*record);
    DrawAxes();
    DrawPoints();
    m_line = {};
    const CalibLineFit fit = ChooseCalibLineFit(m_data.standards);
    if (fit == CalibLineFit::none)
        return;
    const bool uniform = fit == CalibLineFit::throughOrigin || record->strRegressionType != 0;
    // The weighting source is asked only when the weighted line needs it. The through-origin fit
    // uses neither the factor nor the uniform flag.
    const double factor = fit == CalibLineFit::weightedLine ? m_reagentWaterWeighting() : 1.0;
    m_line = FitCalibLine(m_data.standards, fit, uniform, factor);
    DrawLine();
}

void CCalibCurveGraph::ClearGraph() {
    ResetMaxima();
    m_figures = {};
    m_data = {};
    m_line = {};
    DrawAxes();
}

void CCalibCurveGraph::LoadStandards(const TOCMthCalibAnaStruct& record) {
    // The listed figures are copied from the record, not taken from the line fitted here, so the
    // two can differ.
    m_figures.responseFactor = static_cast<float>(record.dRF);
    m_figures.r2 = static_cast<float>(record.dR2);
    m_figures.offsetArea = record.nOffsetArea;
    m_figures.offsetMass = static_cast<float>(record.dOffsetMass);
    m_figures.blankAverage = record.nRgntBlank;
    m_figures.qcBlankAverage = record.nQCBlank;
    const bool solids = IsSolidsType(m_methodType);
    m_data = LoadCalibGraphStandards(record, solids);
    m_areaMaximum = std::max(m_areaMaximum, m_data.areaMaximum);
    // The standards are sorted by X, so the last one holds the largest.
    if (!m_data.standards.empty())
        (solids ? m_massMaximum : m_concMaximum) = m_data.standards.back().x;
    // Headroom above the highest point: a largest area of 9500 gives an axis of 10000, which on a
    // plot 200 pixels high is 0.02 pixels per count.
    m_areaMaximum += 500.0;
    // A concentration axis spans at least 1. A mass has no such floor, so its maximum can be 0,
    // and the test below then keeps the previous X scale instead of dividing.
    m_concMaximum = std::max(m_concMaximum, 1.0);
    const double xMaximum = GetXMaximum();
    if (xMaximum > 0)
        m_xScale = (m_plot.right - m_plot.left) / xMaximum;
    if (m_areaMaximum > 0)
        m_yScale = (m_plot.bottom - m_plot.top) / m_areaMaximum;
}

void CCalibCurveGraph::DrawAxes() {
    if (!m_layers.Make(*this))
        return;
    CRect client;
    GetClientRect(&client);
    CDC& dc = m_layers.Frame();
    dc.FillSolidRect(&client, kBackground);
    // The labels of the fixed Y limits -10 and 10 take one digit.
    m_plot.left = client.left + 6 * (1 + 4);
    CPen axisPen(PS_SOLID, 1, kAxis);
    CPen* oldPen = dc.SelectObject(&axisPen);
    dc.MoveTo(m_plot.left, m_plot.top);
    // LineTo leaves out its end pixel, hence the extra 1 on both axes.
    dc.LineTo(m_plot.left, m_plot.bottom + 1);
    dc.LineTo(m_plot.right + 1, m_plot.bottom + 1);
    // Whole-pixel steps: a plot 255 wide gets ticks every 25 pixels, so the last one stands 5
    // pixels short of the end.
    const int yStep = (m_plot.bottom - m_plot.top) / 10, xStep = (m_plot.right - m_plot.left) / 10;
    for (int k = 0; k <= 10; ++k) {
        dc.MoveTo(m_plot.left - 5, m_plot.bottom - k * yStep);
        dc.LineTo(m_plot.left, m_plot.bottom - k * yStep);
        dc.MoveTo(m_plot.left + k * xStep, m_plot.bottom + 5);
        dc.LineTo(m_plot.left + k * xStep, m_plot.bottom);
    }
    // The pen is a local object and must be deselected before it is destroyed. The fonts below
    // follow the same rule.
    dc.SelectObject(oldPen);

    const CString face = TOCGenUtil::LoadStringW(kFontFace);
    CFont labelFont, titleFont;
    labelFont.CreateFont(14, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, face);
    // The escapement of 900 tenths of a degree turns the text to run upwards, so the Y title below
    // starts under the middle of the axis.
    titleFont.CreateFont(10, 0, 900, 0, 300, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, face);
    CFont* oldFont = dc.SelectObject(&labelFont);
    dc.SetTextColor(kText);
    dc.SetBkColor(kBackground);
    dc.SetBkMode(OPAQUE);
    const CString areaMaximum = Formatted(_T("%d"), Pixels(m_areaMaximum));
    const int width = static_cast<int>(5.0 * areaMaximum.GetLength());
    // Ends the label near x 30, assuming 5 pixels a character: 10000 starts at 5. From six
    // characters on it starts at 25 and extends to the right.
    dc.TextOut(width >= 30 ? 25 : 30 - width, m_plot.top - 10, areaMaximum);
    dc.TextOut(30 - 3, m_plot.bottom + 5, _T("0"));
    const bool solids = IsSolidsType(m_methodType);
    const CString xMaximum = FormatConcentration(GetXMaximum());
    // Kept inside the graph when its letters are wider than 4.5 pixels.
    dc.TextOut(std::min(m_plot.right - static_cast<int>(4.5 * xMaximum.GetLength()),
                        static_cast<int>(client.right - dc.GetTextExtent(xMaximum).cx)),
               m_plot.bottom + 4, xMaximum);
    const CString xTitle = solids ? TOCGenUtil::LoadStringW(kMassTitle) : FormatWithConcUnit(kConcTitle);
    dc.TextOut((m_plot.right + m_plot.left) / 2 - 3 * xTitle.GetLength(), m_plot.bottom + 4, xTitle);
    DrawFigures(dc);
    dc.SelectObject(&titleFont);
    const CString yTitle = TOCGenUtil::LoadStringW(kAreaTitle);
    dc.TextOut(4, (m_plot.bottom + m_plot.top) / 2 + 2 * yTitle.GetLength(), yTitle);
    dc.SelectObject(oldFont);
    m_layers.Plot().FillSolidRect(&client, kBackground);
    Invalidate(TRUE);
}

// Lists the record's figures inside the plot. It measures and draws with the font and colours
// already selected in the context, so DrawAxes calls it before switching to the title font.
void CCalibCurveGraph::DrawFigures(CDC& dc) {
    const bool solids = IsSolidsType(m_methodType), nitrogen = IsNitrogenType(m_methodType);
    const auto load = [](UINT id) { return TOCGenUtil::LoadStringW(id); };
    const UINT rfFormat = solids ? kRFSolidsFormat : nitrogen ? kRFNitrogenFormat : kRFFormat;
    const UINT massFormat = solids ? kMassSolidsFormat : nitrogen ? kMassNitrogenFormat : kMassFormat;
    // The two blanks stand last so that a solids calibration can drop them by showing only the
    // first four rows.
    const struct {
        UINT caption;
        CString value;
    } rows[] = {
        {kRFCaption, Formatted(load(rfFormat), m_figures.responseFactor * 1000.0)},
        {kR2Caption, Formatted(_T("%.04f"), static_cast<double>(m_figures.r2))},
        {kOffsetAreaCaption, Formatted(_T("%d"), m_figures.offsetArea)},
        {kOffsetMassCaption, Formatted(load(massFormat), static_cast<double>(m_figures.offsetMass))},
        {kBlankCaption, Formatted(load(kCountsFormat), m_figures.blankAverage)},
        {kQCBlankCaption, Formatted(load(kCountsFormat), m_figures.qcBlankAverage)},
    };
    // A solids calibration has no blanks.
    const int shown = solids ? 4 : 6;
    // The values' column starts past the widest caption, whose last letter
    // its opaque background would hide.
    int valueX = kValueX;
    // Captions up to 94 pixels wide leave the values at 110; one of 120 moves them to 10 + 120 + 6
    // = 136.
    for (int i = 0; i < shown; ++i)
        valueX = std::max(valueX, kCaptionX + static_cast<int>(dc.GetTextExtent(load(rows[i].caption)).cx) +
                                      kValueGap);
    for (int i = 0; i < shown; ++i) {
        const int y = m_plot.top + 10 + 15 * i;
        dc.TextOut(m_plot.left + kCaptionX, y, load(rows[i].caption));
        dc.TextOut(m_plot.left + valueX, y, rows[i].value);
    }
}

void CCalibCurveGraph::DrawPoints() {
    if (!m_layers.Make(*this))
        return;
    CDC& dc = m_layers.Plot();
    for (const CalibGraphStandard& standard : m_data.standards) {
        // With the plot's left at 30 and 26 pixels per unit, X 5 lands at 160. Y is subtracted
        // from the bottom because pixel rows count downwards.
        const int px = m_plot.left + Pixels(standard.x * m_xScale);
        for (const int area : standard.areas) {
            const int py = m_plot.bottom - Pixels(area * m_yScale);
            // Five pixels form a small plus sign, so that a single point stays visible.
            for (const CPoint& at : {CPoint(px, py), CPoint(px - 1, py), CPoint(px + 1, py),
                                     CPoint(px, py + 1), CPoint(px, py - 1)})
                dc.SetPixel(at.x, at.y, kPoint);
        }
    }
    Invalidate(TRUE);
}

void CCalibCurveGraph::DrawLine() {
    if (!m_layers.Make(*this) || m_data.standards.empty())
        return;
    // The line runs from the Y axis to the highest standard, not to the end of the axis: with a
    // highest concentration of 0.5 on an axis of 1 it stops halfway. The empty check above
    // protects this access.
    const double xMaximum = m_data.standards.back().x;
    CDC& dc = m_layers.Plot();
    CPen pen(PS_SOLID, 1, kLine);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(m_plot.left, m_plot.bottom - Pixels(m_yScale * m_line.intercept));
    // With 0.02 pixels per count, slope 900, intercept 500 and a highest X of 10, the line starts
    // 10 pixels above the bottom and ends 0.02 * 9500 = 190 above it.
    dc.LineTo(m_plot.left + Pixels(m_xScale * xMaximum),
              m_plot.bottom - Pixels(m_yScale * (m_line.slope * xMaximum + m_line.intercept)));
    dc.SelectObject(old);
    Invalidate(TRUE);
}

void CCalibCurveGraph::OnPaint() {
    m_layers.Paint(*this, kBackground);
}
