/*
 * Draws signal values over labelled axes, either a whole history at once or single values that
 * push the trace to the left. Redraw renders the axes into one layer and empties the other, on
 * which PlotData and AppendValue then draw; OnPaint merges the two. The setters for the y range,
 * titles and colours of the axes redraw at once, while the x range and the grid settings are only
 * stored for later drawing. The fraction of a pixel left by each step is shared state between the
 * two plotting methods.
 */
#include "operator_panel/widgets/plots/signal_graph.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/paint_dc.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kSignalXTitle = 2044, kSignalYTitle = 2043, kSignalFontFace = 57470;
// Values far outside the plot are drawn at this distance at most.
constexpr double kFarOutside = 100000.0;
// The static and the client edge.
constexpr DWORD kSunkenEdges = 0x20200;

} // namespace

BEGIN_MESSAGE_MAP(CSignalGraph, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CSignalGraph::CSignalGraph()
    : m_xTitle(TOCGenUtil::LoadStringW(kSignalXTitle)), m_yTitle(TOCGenUtil::LoadStringW(kSignalYTitle)),
      m_tracePen(PS_SOLID, 0, 0xFFFFFF), m_backgroundBrush(0x000000) {}

BOOL CSignalGraph::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::CreateEx(kSunkenEdges, nullptr, nullptr, style, rect, parent, id))
        return FALSE;
    const CString face = TOCGenUtil::LoadStringW(kSignalFontFace);
    m_labelFont.CreateFont(14, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 32, face);
    m_titleFont.CreateFont(12, 0, 900, 0, 300, 0, 0, 0, 0, 0, 0, 0, 32, face);
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    Redraw();
    return TRUE;
}

void CSignalGraph::OnSize(UINT, int width, int height) {
    Layout(width, height);
}

void CSignalGraph::Layout(int width, int height) {
    m_client = CRect(0, 0, width, height);
    m_windowWidth = width;
    m_windowHeight = height;
    // The left margin of 20 is provisional, as Redraw fits it to the labels. The 30 and 45 below
    // are sums of the margins, 20 + 10 and 10 + 35. A y range of 0 gives a scale of 0 instead of a
    // division by zero.
    m_plot = CRect(20, 10, width - 10, height - 35);
    m_plotWidth = width - 30;
    m_plotHeight = height - 45;
    m_yPixelsPerUnit = m_yRange != 0 ? m_plotHeight / m_yRange : 0.0;
}

// A label range of -1 means the same as the range. The scale uses the plot's width at the time of
// the call, so a width changed later by Redraw or a resize enters it only with the next call.
void CSignalGraph::SetXRange(int range, int labelRange) {
    m_xLabelRange = labelRange == -1 ? range : labelRange;
    m_xPixelsPerUnit = range > 0 ? static_cast<double>(m_plotWidth) / range : 0.0;
    m_stepRemainder = 0.0;
}

int CSignalGraph::SetXAxisGrid(bool shown, short divisions, short labelCount) {
    m_xScaleShown = shown;
    m_xDivisions = divisions;
    m_xLabelCount = labelCount;
    return 0;
}

int CSignalGraph::SetYAxisGrid(bool shown, short divisions, bool labelsShown) {
    m_yScaleShown = shown;
    m_yDivisions = divisions;
    m_yLabelsShown = labelsShown;
    return 0;
}

void CSignalGraph::SetYRange(double minimum, double maximum, int labelDecimals) {
    m_yMinimum = minimum;
    m_yMaximum = maximum;
    m_labelDecimals = std::clamp(labelDecimals, 0, 15);
    m_yRange = maximum - minimum;
    m_yPixelsPerUnit = m_yRange != 0 ? m_plotHeight / m_yRange : 0.0;
    Redraw();
}

void CSignalGraph::SetXAxisTitle(const CString& title) {
    m_xTitle = title;
    Redraw();
}

void CSignalGraph::SetYAxisTitle(const CString& title) {
    m_yTitle = title;
    Redraw();
}

void CSignalGraph::SetGridColor(COLORREF colour) {
    m_grid = colour;
    Redraw();
}

void CSignalGraph::SetTextColor(COLORREF colour) {
    m_text = colour;
    Redraw();
}

void CSignalGraph::SetBackgroundColor(COLORREF colour) {
    m_background = colour;
    // The old brush is deleted first because the wrapper holds one GDI object at a time. OnPaint
    // also chooses how to combine the layers by this colour.
    m_backgroundBrush.DeleteObject();
    m_backgroundBrush.CreateSolidBrush(colour);
    Redraw();
}

BOOL CSignalGraph::SetTracePen(COLORREF colour, int width) {
    m_traceColour = colour;
    m_tracePen.DeleteObject();
    return m_tracePen.CreatePen(PS_SOLID, width, colour);
}

// Discards all channel colours, so they have to be set after the count. The new pens are empty
// until SetChannelColor fills them. Too large a count returns -1 and leaves the old pens in place.
int CSignalGraph::SetChannelCount(unsigned count) {
    if (count > kMaxChannels)
        return -1;
    for (auto& pen : m_channelPens)
        pen.reset();
    for (unsigned channel = 0; channel < count; ++channel)
        m_channelPens[channel] = std::make_unique<CPen>();
    m_channelCount = count;
    return 0;
}

int CSignalGraph::SetChannelColor(unsigned channel, COLORREF colour) {
    if (channel >= m_channelCount)
        return -1;
    CPen* pen = m_channelPens[channel].get();
    if (pen == nullptr)
        return -2;
    pen->DeleteObject();
    pen->CreatePen(PS_SOLID, 2, colour);
    return 0;
}

bool CSignalGraph::MakeLayer(CDC& layer, CBitmap& bitmap) {
    // A window without an area yields no layer, and Redraw tries again the next time it runs.
    if (GetSafeHwnd() == nullptr || m_windowWidth <= 0 || m_windowHeight <= 0)
        return false;
    // Made off the window: a context of the window itself would show its
    // image as it stands at the next paint.
    layer.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&layer, m_windowWidth, m_windowHeight);
    layer.SelectObject(&bitmap);
    return true;
}

CString CSignalGraph::Label(double value) const {
    CString text;
    text.Format(_T("%.*lf"), m_labelDecimals, value);
    return text;
}

void CSignalGraph::Redraw() {
    if (!m_frameMade)
        m_frameMade = MakeLayer(m_frameLayer, m_frameBitmap);
    if (!m_frameMade)
        return;
    CPen gridPen(PS_SOLID, 0, m_grid);
    CDC& dc = m_frameLayer;
    dc.SetBkColor(m_background);
    dc.FillRect(&m_client, &m_backgroundBrush);
    CFont* oldFont = dc.SelectObject(&m_titleFont);
    const int titleThickness = dc.GetTextExtent(m_yTitle).cy;
    dc.SelectObject(&m_labelFont);
    // The title is turned, so its height is the width it takes up. The 8 pixels leave 2 between
    // the title and the label of the maximum and 6 between that label and the axis.
    m_plot.left = m_client.left + titleThickness + dc.GetTextExtent(Label(m_yMaximum)).cx + 8;
    m_plotWidth = m_plot.right - m_plot.left;
    CPen* oldPen = dc.SelectObject(&gridPen);
    dc.MoveTo(m_plot.left, m_plot.top);
    dc.LineTo(m_plot.left, m_plot.bottom + 1);
    dc.LineTo(m_plot.right + 1, m_plot.bottom + 1);
    const int middle = (m_plot.top + m_plot.bottom) / 2;
    for (int x = m_plot.left; x < m_plot.right; x += 4)
        dc.SetPixel(x, middle, m_grid);
    dc.SetTextColor(m_text);
    dc.SetBkMode(OPAQUE);
    if (m_xScaleShown && m_xDivisions > 0) {
        const int tickStep = (m_plot.right - m_plot.left) / m_xDivisions;
        // With 10 divisions, 5 labels and a label range of 600, each second tick gets a label and
        // the labels rise by 120, from 0 to 600. More labels than divisions give 0 ticks per
        // label, and then none is written.
        const int ticksPerLabel = m_xLabelCount > 0 ? m_xDivisions / m_xLabelCount : 0;
        const int labelStep = m_xLabelCount > 0 ? m_xLabelRange / m_xLabelCount : 0;
        int label = 0;
        for (int i = 0; i <= m_xDivisions; ++i) {
            const int x = m_plot.left + i * tickStep;
            dc.MoveTo(x, m_plot.bottom + 5);
            dc.LineTo(x, m_plot.bottom);
            if (ticksPerLabel > 0 && i % ticksPerLabel == 0) {
                CString text;
                text.Format(_T("%d"), label);
                dc.TextOut(x - dc.GetTextExtent(text).cx / 2, m_plot.bottom + 5, text);
                label += labelStep;
            }
        }
    }
    const CSize titleSize = dc.GetTextExtent(m_xTitle);
    dc.TextOut((m_plot.right + m_plot.left) / 2 - titleSize.cx / 2, m_plot.bottom + 5 + titleSize.cy,
               m_xTitle);
    if (m_yScaleShown && m_yDivisions > 0) {
        const int tickStep = (m_plot.bottom - m_plot.top) / m_yDivisions;
        const double valueStep = m_yRange / m_yDivisions;
        const int halfHeight = dc.GetTextExtent(Label(m_yMinimum)).cy / 2;
        for (int i = 0; i <= m_yDivisions; ++i) {
            const int y = m_plot.bottom - i * tickStep;
            dc.MoveTo(m_plot.left - 5, y);
            dc.LineTo(m_plot.left, y);
            if (m_yLabelsShown) {
                const CString text = Label(m_yMinimum + i * valueStep);
                dc.TextOut(m_plot.left - dc.GetTextExtent(text).cx - 6, y - halfHeight, text);
            }
        }
    }
    dc.SelectObject(&m_titleFont);
    dc.TextOut(0, middle + m_yTitle.GetLength(), m_yTitle);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    if (!m_traceMade)
        m_traceMade = MakeLayer(m_traceLayer, m_traceBitmap);
    if (m_traceMade) {
        // This fill wipes the plotted values, so they have to be plotted again after any setter
        // that redraws.
        m_traceLayer.SetBkColor(m_background);
        m_traceLayer.FillRect(&m_client, &m_backgroundBrush);
    }
    Invalidate(TRUE);
}

void CSignalGraph::OnPaint() {
    CPaintDC dc(this);
    if (!m_frameMade || !m_traceMade)
        return;
    CDC scratch;
    scratch.CreateCompatibleDC(&dc);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&dc, m_windowWidth, m_windowHeight);
    CBitmap* old = scratch.SelectObject(&picture);
    scratch.BitBlt(0, 0, m_windowWidth, m_windowHeight, &m_frameLayer, 0, 0, SRCCOPY);
    // Black under OR leaves the frame visible. Otherwise AND is used, where equal background
    // colours in both layers give that same colour again.
    scratch.BitBlt(0, 0, m_windowWidth, m_windowHeight, &m_traceLayer, 0, 0,
                   m_background == 0x000000 ? SRCPAINT : SRCAND);
    dc.BitBlt(0, 0, m_windowWidth, m_windowHeight, &scratch, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context, so it is taken out before
    // both go out of scope.
    scratch.SelectObject(old);
}

int CSignalGraph::NextStep() {
    // Carries the fraction of a pixel over to the next value, so that rounding does not add up. At
    // 0.75 pixels per value the steps are 0, 1, 1, 1: four values move by exactly 3 pixels.
    const double sum = m_stepRemainder + m_xPixelsPerUnit;
    const int step = static_cast<int>(sum);
    m_stepRemainder = sum - step;
    m_halfStep = step / 2;
    m_stepAndAHalf = step + step / 2;
    return step;
}

int CSignalGraph::YOf(double value) const {
    // The limit keeps the conversion to int in range for extreme values. Pixels count downward, so
    // with a minimum of 10 and 2 pixels per unit the value 35 lies 50 pixels above the bottom.
    const double offset = std::clamp((value - m_yMinimum) * m_yPixelsPerUnit, -kFarOutside, kFarOutside);
    return m_plot.bottom - static_cast<int>(offset);
}

int CSignalGraph::PlotData(const std::vector<DWORD>* values, const std::vector<BYTE>* channels) {
    // Missing lists or lists of unequal length change nothing; two empty ones clear the plot and
    // set the last value to 0.
    if (values == nullptr || channels == nullptr || values->size() != channels->size())
        return 0;
    m_lastValue = 0.0;
    if (!m_traceMade)
        return 0;
    CDC& dc = m_traceLayer;
    dc.FillRect(&m_plot, &m_backgroundBrush);
    CPen* oldPen = dc.SelectObject(&m_tracePen);
    if (CanPlot()) {
        const int count = static_cast<int>(values->size());
        int current = -1;
        int previousX = m_plot.right + 1, previousY = 0;
        const CRect above(0, 0, m_client.right, m_plot.top + 1);
        const CRect below(0, m_plot.bottom + 1, m_client.right, m_client.bottom);
        for (int i = count - 1; i >= 0; --i) {
            const int s = NextStep();
            // Runs from the newest value at the right edge to older ones. At 4 pixels per value s
            // is 4 and the added offset 6, so the points fall at right + 2, right - 2, right - 6
            // and so on, until one reaches the left edge.
            const int x = static_cast<int>(m_plot.right - (count - i) * m_xPixelsPerUnit +
                                           static_cast<double>(s + s / 2));
            if (x <= m_plot.left)
                break;
            m_currentValue = static_cast<double>((*values)[static_cast<std::size_t>(i)]);
            const int y = YOf(m_currentValue);
            if (i == count - 1) {
                // AppendValue continues from the newest value. Using its height as the starting
                // height too makes the first segment horizontal.
                m_lastValue = m_currentValue;
                previousY = y;
            }
            const int channel = (*channels)[static_cast<std::size_t>(i)];
            // The pen changes only when the channel does. A channel without a pen keeps the one in
            // use, at first the trace pen.
            if (channel != current && static_cast<unsigned>(channel) < m_channelCount &&
                m_channelPens[static_cast<std::size_t>(channel)] != nullptr) {
                dc.SelectObject(m_channelPens[static_cast<std::size_t>(channel)].get());
                current = channel;
            }
            dc.MoveTo(previousX, previousY);
            dc.LineTo(x, y);
            // Segments to values outside the range run over the plot's edges, so the strips above
            // and below are wiped after each one.
            dc.FillRect(&above, &m_backgroundBrush);
            dc.FillRect(&below, &m_backgroundBrush);
            previousX = x;
            previousY = y;
        }
    }
    // Leaves no channel pen selected, since SetChannelColor deletes a pen's object before making a
    // new one.
    dc.SelectObject(oldPen);
    Invalidate(FALSE);
    return 0;
}

void CSignalGraph::AppendValue(double value) {
    if (!m_traceMade || !CanPlot())
        return;
    CDC& dc = m_traceLayer;
    const int s = NextStep();
    // Moves the trace left by s to make room for the new segment. While fractions are still
    // gathering s can be 0, and then nothing moves.
    dc.BitBlt(m_plot.left, m_plot.top + 1, m_plotWidth + 4, m_plotHeight, &dc, m_plot.left + s,
              m_plot.top + 1, SRCCOPY);
    const CRect strip(m_plot.right - s, m_plot.top, m_plot.right, m_plot.bottom);
    dc.FillRect(&strip, &m_backgroundBrush);
    CPen* oldPen = dc.SelectObject(&m_tracePen);
    const int y0 = YOf(m_lastValue), y1 = YOf(value);
    // Starts where the last segment's end now lies after the shift. With steps of 4 that end was
    // at right - 4 and has moved to right - 8, and the new segment runs from there to right - 4.
    dc.MoveTo(m_plot.right - m_stepAndAHalf - 2, y0);
    dc.LineTo(m_plot.right - m_halfStep - 2, y1);
    dc.SelectObject(oldPen);
    // Only a segment that touches or crosses an edge needs wiping outside the plot, and only
    // around its own columns.
    if (y0 <= m_plot.top || y1 <= m_plot.top) {
        const CRect top(m_plot.right - m_stepAndAHalf - 7, m_client.top, m_plot.right - m_halfStep + 3,
                        m_plot.top + 2);
        dc.FillRect(&top, &m_backgroundBrush);
    }
    if (y0 >= m_plot.bottom || y1 >= m_plot.bottom) {
        // A pixel wider on each side than the segment: a wide pen reaches past
        // its end points.
        const CRect bottom(m_plot.right - m_stepAndAHalf - 3, m_plot.bottom + 1,
                           m_plot.right - m_halfStep + 1, m_client.bottom + 1);
        dc.FillRect(&bottom, &m_backgroundBrush);
    }
    m_lastValue = value;
    Invalidate(TRUE);
}
