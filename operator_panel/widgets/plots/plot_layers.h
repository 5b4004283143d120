#pragma once

// The two memory layers of a graph widget, each of the window's client size:
// the frame (axes, labels) and what is plotted on it. Drawing goes to the
// layers when data change; painting only combines them.
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/wnd.h"

class CPlotLayers {
public:
    // Makes both layers at the window's client size the first time; false
    // while the window does not exist.
    bool Make(CWnd& window);
    bool Made() const { return m_made; }
    CDC& Frame() { return m_frame; }
    CDC& Plot() { return m_plot; }
    // WM_PAINT: the frame, the plot combined over it (AND over a light
    // background, OR over black), copied to the window in one transfer.
    void Paint(CWnd& window, COLORREF background);

private:
    CDC m_frame, m_plot;
    CBitmap m_frameBitmap, m_plotBitmap;
    bool m_made = false;
};
