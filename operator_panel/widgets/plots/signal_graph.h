#pragma once

// A scrolling strip chart of one detector signal: a value scale on the left,
// a time scale below, a dotted centre line, a title on each axis, and a
// trace whose pen follows each point's channel (the detector mode). It is
// filled in bulk from a history (newest at the right edge) or one value at a
// time, each new value scrolling the chart left by whole pixels. The frame
// and the traces are two layers, so a new value never redraws the frame.
// A zero range, division or label count draws nothing of its part.
#include <array>
#include <memory>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"

class CSignalGraph : public CWnd {
public:
    static constexpr unsigned kMaxChannels = 10;

    CSignalGraph();
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Range in values across the plot; the label range (-1: the range) is the
    // value printed at the right end of the time scale. No redraw.
    void SetXRange(int range, int labelRange = -1);
    int SetXAxisGrid(bool shown, short divisions, short labelCount);
    int SetYAxisGrid(bool shown, short divisions, bool labelsShown);
    void SetYRange(double minimum, double maximum, int labelDecimals);
    void SetXAxisTitle(const CString& title);
    void SetYAxisTitle(const CString& title);
    void SetGridColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    void SetBackgroundColor(COLORREF colour);
    BOOL SetTracePen(COLORREF colour, int width);
    // 0, or -1 above ten channels (the old pens stay).
    int SetChannelCount(unsigned count);
    // 0; -1 for a channel not below the count, -2 for a missing pen.
    int SetChannelColor(unsigned channel, COLORREF colour);
    // The frame drawn anew and the traces cleared.
    void Redraw();
    // The whole trace, oldest first; arrays of different lengths draw nothing.
    int PlotData(const std::vector<DWORD>* values, const std::vector<BYTE>* channels);
    // One value at the right edge, the chart scrolled left.
    void AppendValue(double value);

    // The plotting area (its left edge follows the labels) and the last value.
    const CRect& GetPlotRect() const { return m_plot; }
    double GetLastValue() const { return m_lastValue; }
    double GetXPixelsPerUnit() const { return m_xPixelsPerUnit; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int width, int height);
    DECLARE_MESSAGE_MAP()

private:
    void Layout(int width, int height);
    bool MakeLayer(CDC& layer, CBitmap& bitmap);
    // The next whole-pixel step; the fraction carries over.
    int NextStep();
    // The y of a value, kept within a sane distance of the plot.
    int YOf(double value) const;
    // Whether values can be placed: a range on both axes.
    bool CanPlot() const { return m_xPixelsPerUnit > 0 && m_yRange != 0; }
    CString Label(double value) const;

    double m_xPixelsPerUnit = 4.0;
    double m_stepRemainder = 0.0;
    int m_labelDecimals = 3;
    CString m_xTitle;
    bool m_xScaleShown = false;
    short m_xDivisions = 10;
    int m_xLabelRange = 0;
    short m_xLabelCount = 0;
    CString m_yTitle;
    bool m_yScaleShown = false;
    short m_yDivisions = 10;
    bool m_yLabelsShown = false;
    COLORREF m_background = 0x000000;
    COLORREF m_grid = 0xFFFF00;
    COLORREF m_traceColour = 0xFFFFFF;
    COLORREF m_text = 0xFFFFFF;
    unsigned m_channelCount = 0;
    std::array<std::unique_ptr<CPen>, kMaxChannels> m_channelPens;
    double m_currentValue = 0.0;
    double m_lastValue = 0.0;
    int m_halfStep = 2;
    int m_stepAndAHalf = 6;
    int m_windowHeight = 0;
    int m_windowWidth = 0;
    int m_plotHeight = 0;
    int m_plotWidth = 0;
    double m_yMinimum = -10.0;
    double m_yMaximum = 10.0;
    double m_yRange = 20.0;
    double m_yPixelsPerUnit = 0.0;
    CRect m_client;
    CRect m_plot;
    CPen m_tracePen;
    CBrush m_backgroundBrush;
    CDC m_frameLayer, m_traceLayer;
    CBitmap m_frameBitmap, m_traceBitmap;
    bool m_frameMade = false, m_traceMade = false;
    CFont m_labelFont, m_titleFont;
};
