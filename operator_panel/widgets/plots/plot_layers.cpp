/*
 * Buffers a graph in two memory bitmaps and merges them at paint time. Make has to succeed before
 * either context is drawn on, and until then Paint leaves the window's picture alone. Once made,
 * the layers stay and further calls return at once.
 */
#include "operator_panel/widgets/plots/plot_layers.h"

#include <utility>

#include "platform/ui/paint_dc.h"

bool CPlotLayers::Make(CWnd& window) {
    if (m_made)
        return true;
    if (window.GetSafeHwnd() == nullptr)
        return false;
    CRect client;
    window.GetClientRect(&client);
    CClientDC screen(&window);
    for (auto [layer, bitmap] : {std::pair{&m_frame, &m_frameBitmap}, std::pair{&m_plot, &m_plotBitmap}}) {
        layer->CreateCompatibleDC(&screen);
        bitmap->CreateCompatibleBitmap(&screen, client.Width(), client.Height());
        layer->SelectObject(bitmap);
    }
    m_made = true;
    return true;
}

void CPlotLayers::Paint(CWnd& window, COLORREF background) {
    // Built before the early return because it validates the update region; without that Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(&window);
    if (!m_made)
        return;
    CRect client;
    window.GetClientRect(&client);
    CDC scratch;
    scratch.CreateCompatibleDC(&dc);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* old = scratch.SelectObject(&picture);
    scratch.BitBlt(0, 0, client.Width(), client.Height(), &m_frame, 0, 0, SRCCOPY);
    // White under AND and black under OR leave the frame's pixels as they are.
    scratch.BitBlt(0, 0, client.Width(), client.Height(), &m_plot, 0, 0, background == 0 ? SRCPAINT : SRCAND);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &scratch, 0, 0, SRCCOPY);
    scratch.SelectObject(old);
}
