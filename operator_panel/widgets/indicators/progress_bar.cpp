/*
 * Paints a horizontal progress bar whose shaded fill is as wide as the position's share of the
 * range. The constructor reads the system colours once, derives the lighter and darker shades from
 * them and makes the pens; painting then only uses these. Each paint builds the trough, the flat
 * fill and the edge lines, in that order, in an off-screen bitmap and copies it to the window in
 * one step.
 */
#include "operator_panel/widgets/indicators/progress_bar.h"

#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/paint_dc.h"

namespace {

constexpr COLORREF kTrough = 0xDBDBDB;
// Indexes into m_pens; the order must match the colour list in the constructor.
enum Pen { kBase, kBase2, kLight1, kDark1, kDark2, kDarkShadow, kMiddleShadow, kShadow };

// Applies the function to the three colour bytes separately, so nothing carries from one channel
// into the next; the top byte comes out 0.
template <class Channel> COLORREF EachChannel(COLORREF colour, Channel channel) {
    COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= static_cast<COLORREF>(channel(static_cast<int>((colour >> shift) & 0xFF))) << shift;
    return result;
}

} // namespace

BEGIN_MESSAGE_MAP(CAnimatedProgressCtrl, CProgressCtrl)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

COLORREF CAnimatedProgressCtrl::LightenColor(COLORREF colour, BYTE n) {
    // Lightening 0xFF8000 by 20 gives 0xFF9414: the full channel stays, the others rise.
    return EachChannel(colour, [n](int v) { return v + n <= 255 ? v + n : v; });
}

COLORREF CAnimatedProgressCtrl::DarkenColor(COLORREF colour, BYTE n) {
    return EachChannel(colour, [n](int v) { return v >= n ? v - n : v; });
}

// m_light2 builds on m_light1 and m_dark2 on m_dark1, so the fields must stay declared in that
// order.
CAnimatedProgressCtrl::CAnimatedProgressCtrl()
    : m_base(GetSysColor(COLOR_HIGHLIGHT)), m_light1(LightenColor(m_base, 20)),
      m_light2(LightenColor(m_light1, 30)), m_dark1(DarkenColor(m_base, 15)),
      m_dark2(DarkenColor(m_dark1, 20)), m_shadow(GetSysColor(COLOR_BTNSHADOW)),
      m_darkShadow(GetSysColor(COLOR_3DDKSHADOW)) {
    // Halfway from the shadow to the dark shadow, rounding down.
    m_middleShadow = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int s = static_cast<int>((m_shadow >> shift) & 0xFF);
        const int k = static_cast<int>((m_darkShadow >> shift) & 0xFF);
        // A negative difference is rounded away from zero to round the sum down: from 10 to 5
        // gives 10 - 3 = 7, where plain division would give 8.
        const int difference = k - s;
        m_middleShadow |=
            static_cast<COLORREF>(s + (difference >= 0 ? difference / 2 : -((-difference + 1) / 2))) << shift;
    }
    const COLORREF colours[] = {m_base,  m_base,       m_light1,       m_dark1,
                                m_dark2, m_darkShadow, m_middleShadow, m_shadow};
    for (std::size_t i = 0; i < m_pens.size(); ++i)
        m_pens[i].CreatePen(PS_SOLID, 1, colours[i]);
}

// Reports the background as erased without drawing, because OnPaint covers the whole client area;
// erasing first would flicker.
BOOL CAnimatedProgressCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CAnimatedProgressCtrl::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, kTrough);
    int lower = 0;
    int upper = 0;
    // With a range of 0 to 200, position 50 and a width of 300, the fill ends 75 pixels from the
    // left.
    GetRange(lower, upper);
    // An empty range fills nothing.
    const int x1 = upper == lower
                       ? client.left
                       : client.left + static_cast<int>(static_cast<float>(GetPos() - lower) *
                                                        static_cast<float>(client.right - client.left) /
                                                        static_cast<float>(upper - lower));
    memory.FillSolidRect(CRect(client.left, client.top, x1, client.bottom), m_light2);
    if (x1 != client.left)
        DrawShading(memory, client.left, client.top, x1, client.bottom);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory DC, so it must be deselected first.
    memory.SelectObject(oldBitmap);
}

// x1 and y1 lie just outside the fill, and GDI lines leave out their end point. Later strokes
// cover earlier ones where they meet, so the order matters.
void CAnimatedProgressCtrl::DrawShading(CDC& dc, int x0, int y0, int x1, int y1) {
    auto line = [&](int ax, int ay, int bx, int by) {
        dc.MoveTo(ax, ay);
        dc.LineTo(bx, by);
    };
    auto polyline = [&](std::initializer_list<POINT> points) {
        dc.Polyline(points.begin(), static_cast<int>(points.size()));
    };
    CPen* oldPen = dc.SelectObject(&m_pens[kBase]);
    line(x0 + 2, y1 - 4, x1 - 2, y1 - 4);
    line(x0 + 2, y0 + 2, x1 - 2, y0 + 2);
    dc.SetPixel(x0 + 1, y1 - 3, m_base);
    dc.SetPixel(x0 + 1, y0 + 1, m_base);

    dc.SelectObject(&m_pens[kLight1]);
    polyline({{x0 + 2, y1 - 5}, {x1 - 3, y1 - 5}, {x1 - 3, y0 + 3}, {x0 + 1, y0 + 3}});
    dc.SetPixel(x0 + 1, y1 - 4, m_light1);
    dc.SetPixel(x0 + 1, y0 + 2, m_light1);

    dc.SelectObject(&m_pens[kBase2]);
    polyline({{x0, y1 - 1}, {x0, y0}, {x0 + 2, y0}});
    dc.SetPixel(x0 + 1, y1 - 2, m_base);
    line(x0 + 2, y1 - 3, x1 - 2, y1 - 3);
    line(x0 + 2, y0 + 1, x1 - 1, y0 + 1);

    dc.SelectObject(&m_pens[kDark1]);
    polyline({{x0 + 2, y1 - 2}, {x1 - 2, y1 - 2}, {x1 - 2, y0 + 1}});
    line(x0 + 2, y0, x1, y0);
    dc.SetPixel(x0 + 1, y1 - 1, m_dark1);

    dc.SelectObject(&m_pens[kDark2]);
    polyline({{x0 + 2, y1 - 1}, {x1 - 1, y1 - 1}, {x1 - 1, y0}});

    dc.SelectObject(&m_pens[kMiddleShadow]);
    // These two columns fall on the trough right of the fill; at full width they lie outside the
    // bitmap and vanish.
    line(x1, y0, x1, y1);
    dc.SelectObject(&m_pens[kShadow]);
    line(x1 + 1, y0, x1 + 1, y1);
    dc.SelectObject(oldPen);
}
