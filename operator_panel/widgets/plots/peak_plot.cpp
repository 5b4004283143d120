/*
 * Turns lists of raw samples into a line plot with rounded axes. ComputePeakAxes picks the ranges,
 * DrawAxes renders them into the frame layer, empties the plot layer and derives the pixel scales,
 * and DrawTraces then draws into the plot layer with those scales. SetPeakData runs the three in
 * that order. Both drawing routines end by invalidating the window, and painting merges the layers
 * without looking at the samples again.
 */
#include "operator_panel/widgets/plots/peak_plot.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr COLORREF kBackground = 0xFFFFFF, kAxis = 0x000000;
constexpr UINT kFontFace = 57470, kXTitle = 57574, kYTitle = 57561;
// Above any 16-bit sample: no trace seen yet.
constexpr int kNoMinimum = 100000;

// The step whose count of intervals in `range` is nearest to 7; on a tie the
// larger step when `preferLarger`, else the smaller.
int NearSeven(int range, std::initializer_list<int> steps, bool preferLarger, int& count) {
    int best = 0, bestDistance = 0;
    for (const int step : steps) {
        const int n = range / step;
        const int distance = std::abs(n - 7);
        if (best == 0 || distance < bestDistance || (preferLarger && distance == bestDistance)) {
            best = step;
            bestDistance = distance;
            count = n;
        }
    }
    return best;
}

COLORREF KindColour(int kind, int shade, bool& known) {
    known = true;
    switch (kind) {
    case kPeakTic:
        return RGB(255, shade, shade);
    case kPeakToc:
    case kPeakTc:
        return RGB(shade, 255, shade);
    case kPeakPoc:
        return RGB(shade, 128, 128);
    case kPeakTnb:
        return RGB(255, shade, 255);
    default:
        known = false;
        return 0;
    }
}

CString Number(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

} // namespace

PeakAxes ComputePeakAxes(const ReplicatePeakTraces& traces, int kindMask) {
    PeakAxes axes;
    int xMaximum = 0, yMaximum = 0, yMinimum = kNoMinimum;
    for (const ReplicatePeakTrace& trace : traces) {
        if ((trace.kind & kindMask) == 0 || !trace.loaded)
            continue;
        const std::size_t count = trace.Usable();
        xMaximum = std::max(xMaximum, static_cast<int>(count));
        for (std::size_t i = 0; i < count; ++i) {
            yMaximum = std::max<int>(yMaximum, trace.samples[i]);
            yMinimum = std::min<int>(yMinimum, trace.samples[i]);
        }
    }
    // Without any sample the rounding below turns these limits into 0 to 180 in 9 divisions for x
    // and 0 to 10000 in 10 for y.
    if (yMaximum == 0 && xMaximum == 0) {
        yMaximum = 9999;
        xMaximum = 175;
        yMinimum = 0;
    }
    if (yMinimum == kNoMinimum)
        yMinimum = 0;
    int n = 0;
    // A flat or nearly flat set of traces counts as a range of 5, which gives a step of 1 and 6
    // divisions.
    const int yStep =
        NearSeven(std::max(yMaximum - yMinimum, 5), {1, 5, 10, 50, 100, 200, 500, 1000, 2000, 5000}, true, n);
    axes.yDivisions = n + 1;
    axes.yMinimum = yStep * (yMinimum / yStep);
    const int top = axes.yMinimum + yStep * (n + 1);
    // Rounding the minimum down can leave the maximum at or above the top, and one more step is
    // then enough. For samples from 120 to 560 the step is 50 and n is 8: the axis starts at 100,
    // a top of 550 is too low, so it ends at 600 with 10 divisions.
    if (yMaximum < top) {
        axes.yMaximum = top;
    } else {
        axes.yMaximum = axes.yMinimum + yStep * (n + 2);
        axes.yDivisions = n + 2;
    }
    const int xStep = NearSeven(xMaximum, {1, 5, 10, 20, 30, 60, 120, 180, 300}, false, n);
    axes.xDivisions = n + 1;
    axes.xMaximum = xStep * (n + 1);
    return axes;
}

BEGIN_MESSAGE_MAP(CPeakPlotCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

// The window layer draws no sunken edges: the plot is created without them.
BOOL CPeakPlotCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (CWnd::Create(nullptr, nullptr, style, rect, parent, id)) {
        Layout();
        DrawAxes();
    }
    return TRUE;
}

void CPeakPlotCtrl::OnSize(UINT, int, int) {
    Layout();
}

void CPeakPlotCtrl::Layout() {
    CRect client;
    GetClientRect(&client);
    m_plot = CRect(20, 10, client.right - 10, client.bottom - 40);
    // The plot's height times a fixed factor, in use only until DrawAxes derives the scale from
    // the axes.
    m_yScale = (client.bottom - 50) * 1.5384615384615384e-05;
}

void CPeakPlotCtrl::SetPeakData(const ReplicatePeakTraces* traces, int kindMask) {
    if (traces == nullptr) {
        DrawAxes();
        return;
    }
    m_traces = traces;
    m_kindMask = kindMask;
    m_axes = ComputePeakAxes(*traces, kindMask);
    DrawAxes();
    DrawTraces();
}

void CPeakPlotCtrl::Redraw() {
    DrawAxes();
}

void CPeakPlotCtrl::DrawAxes() {
    if (!m_layers.Make(*this))
        return;
    CRect client;
    GetClientRect(&client);
    const CString face = TOCGenUtil::LoadStringW(kFontFace);
    CFont labelFont, titleFont;
    labelFont.CreateFont(14, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, face);
    titleFont.CreateFont(12, 0, 900, 0, 300, 0, 0, 0, 0, 0, 0, 0, FF_SWISS, face);
    const CString xTitle = TOCGenUtil::LoadStringW(kXTitle), yTitle = TOCGenUtil::LoadStringW(kYTitle);
    CDC& dc = m_layers.Frame();
    dc.FillSolidRect(&client, kBackground);
    CFont* oldFont = dc.SelectObject(&titleFont);
    const int titleWidth = dc.GetTextExtent(yTitle).cx;
    dc.SelectObject(&labelFont);
    // The left edge moves with the text: the title and the label of the y maximum are each
    // measured in the font they are drawn with. The x scale set further down depends on this edge.
    m_plot.left = client.left + titleWidth + dc.GetTextExtent(Number(m_axes.yMaximum)).cx;
    m_plot.right = client.right - 10;
    CPen axisPen(PS_SOLID, 1, kAxis);
    CPen* oldPen = dc.SelectObject(&axisPen);
    dc.SetTextColor(kAxis);
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(m_plot.left, m_plot.top);
    dc.LineTo(m_plot.left, m_plot.bottom + 1);
    dc.LineTo(m_plot.right + 1, m_plot.bottom + 1);
    const int yStep = (m_plot.bottom - m_plot.top) / m_axes.yDivisions;
    for (int i = 0; i <= m_axes.yDivisions; ++i) {
        const int y = m_plot.bottom - i * yStep;
        dc.MoveTo(m_plot.left - 5, y);
        dc.LineTo(m_plot.left, y);
        const CString label =
            Number(m_axes.yMinimum + static_cast<int>(static_cast<double>(m_axes.yMaximum - m_axes.yMinimum) /
                                                      m_axes.yDivisions * i));
        const CSize size = dc.GetTextExtent(label);
        dc.TextOut(m_plot.left - 7 - size.cx, y - size.cy / 2, label);
    }
    const int xStep = (m_plot.right - m_plot.left) / m_axes.xDivisions;
    int labelHeight = 0;
    for (int i = 0; i <= m_axes.xDivisions; ++i) {
        const int x = m_plot.left + i * xStep;
        dc.MoveTo(x, m_plot.bottom + 5);
        dc.LineTo(x, m_plot.bottom);
        const CString label =
            Number(static_cast<int>(static_cast<double>(m_axes.xMaximum) / m_axes.xDivisions * i));
        const CSize size = dc.GetTextExtent(label);
        labelHeight = size.cy;
        dc.TextOut(x - size.cx / 2, m_plot.bottom + 7, label);
    }
    const CSize titleSize = dc.GetTextExtent(xTitle);
    dc.TextOut((m_plot.left + m_plot.right - titleSize.cx) / 2, m_plot.bottom + 9 + labelHeight, xTitle);
    dc.SelectObject(&titleFont);
    // The font is turned by 90 degrees, so the title runs upward from this point. It starts 2
    // pixels per character below the middle, 40 for 20 characters, to sit roughly centred.
    dc.TextOut(4, (m_plot.top + m_plot.bottom) / 2 + 2 * yTitle.GetLength(), yTitle);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    // White leaves the frame's pixels unchanged when the layers are combined with AND, so this
    // fill removes the old traces and nothing else.
    m_layers.Plot().FillSolidRect(&client, kBackground);
    // Traces are placed with these scales, hence DrawTraces has to follow. In a plot 360 pixels
    // wide with an x maximum of 180, a sample takes 2 pixels.
    if (m_axes.xMaximum != 0)
        m_xScale = static_cast<double>(m_plot.right - m_plot.left) / m_axes.xMaximum;
    if (m_axes.yMaximum != m_axes.yMinimum)
        m_yScale = static_cast<double>(m_plot.bottom - m_plot.top) / (m_axes.yMaximum - m_axes.yMinimum);
    Invalidate(FALSE);
}

void CPeakPlotCtrl::DrawTraces() {
    if (m_traces == nullptr || !m_layers.Make(*this))
        return;
    CDC& dc = m_layers.Plot();
    int shades[32] = {};
    CPoint start, end;
    CPen tickPen(PS_SOLID, 1, 0x000000);
    for (const ReplicatePeakTrace& trace : *m_traces) {
        if ((trace.kind & m_kindMask) != 0 && trace.loaded) {
            bool known = false;
            // Each kind has its own counter, so its traces differ in shade: 10, 20 and so on to
            // 250, then 4, as 260 wraps round. The mask of 31 keeps the index inside the array.
            int& shade = shades[trace.kind & 31];
            shade = (shade + 10) % 256;
            CPen pen(PS_SOLID, 1, KindColour(trace.kind, shade, known));
            // A kind without a colour is drawn with the pen already in the context, and nothing is
            // restored afterwards.
            CPen* old = known ? dc.SelectObject(&pen) : nullptr;
            const std::size_t count = trace.Usable();
            for (std::size_t i = 0; i < count; ++i) {
                const CPoint point(m_plot.left + static_cast<int>(static_cast<double>(i) * m_xScale),
                                   m_plot.bottom -
                                       static_cast<int>((trace.samples[i] - m_axes.yMinimum) * m_yScale));
                if (i == 0)
                    dc.MoveTo(point);
                else
                    dc.LineTo(point);
                if (static_cast<int>(i) == trace.peakStart)
                    start = point;
                if (static_cast<int>(i) == trace.peakEnd)
                    end = point;
            }
            if (old != nullptr)
                dc.SelectObject(old);
        }
        CPen* old = dc.SelectObject(&tickPen);
        for (const CPoint& mark : {start, end}) {
            // A point still at (0, 0) means that no sample has matched the index so far. A plotted
            // point cannot lie there, since the labels keep the plot's left edge to the right of
            // 0.
            if (mark == CPoint(0, 0))
                continue;
            dc.MoveTo(mark.x, mark.y + 7);
            dc.LineTo(mark.x, mark.y - 7);
        }
        dc.SelectObject(old);
    }
    Invalidate(FALSE);
}

void CPeakPlotCtrl::OnPaint() {
    m_layers.Paint(*this, kBackground);
}
