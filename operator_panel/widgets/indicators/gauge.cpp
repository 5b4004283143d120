/*
 * Draws a dial bitmap with a needle for a value and reports a click to the parent. SetValue turns
 * the value into the needle's three corners, which OnPaint only draws. The dial is painted in the
 * erase step, so it always lies beneath the needle.
 */
#include "operator_panel/widgets/indicators/gauge.h"

#include <cmath>

#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/paint_dc.h"

namespace {

constexpr COLORREF kOutline = 0x000080;
// Degrees to radians with pi taken as 22/7, as the dials are drawn for.
constexpr double kRadiansPerDegree = 0.01746031746031746;

CPoint Offset(int length, float degrees) {
    return CPoint(static_cast<int>(length * std::cos(degrees * kRadiansPerDegree)),
                  static_cast<int>(length * std::sin(degrees * kRadiansPerDegree)));
}

} // namespace

BEGIN_MESSAGE_MAP(CGaugeCtrl, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CGaugeCtrl::CGaugeCtrl(UINT dialBitmap, int radius, int startAngle, int endAngle, int fullScale,
                       CPoint centre, int needleWidth, COLORREF needleColour)
    : m_dialBitmap(dialBitmap), m_radius(radius), m_startAngle(startAngle), m_endAngle(endAngle),
      m_fullScale(fullScale > 0 ? fullScale : 1), m_centre(centre), m_needleWidth(needleWidth),
      m_needleColour(needleColour) {
    // Must precede SetValue, which needs the degrees per unit computed here.
    SetCenter(centre.x, centre.y);
    SetValue(0);
}

BOOL CGaugeCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CGaugeCtrl::SetCenter(int x, int y) {
    m_centre = CPoint(x, y);
    // The constructor keeps the full scale at 1 or more, so this never divides by zero.
    m_degreesPerUnit = static_cast<float>(m_endAngle - m_startAngle) / static_cast<float>(m_fullScale);
}

void CGaugeCtrl::SetValue(int value) {
    m_value = value < 0 ? 0 : (value > m_fullScale ? m_fullScale : value);
    const float angle = static_cast<float>(m_value) * m_degreesPerUnit + static_cast<float>(m_startAngle);
    // Offsets are subtracted, so 0 degrees points left, 90 up and 180 right. With angles 0 to 180
    // and full scale 100, value 50 gives 90 degrees. The base corners lie on both sides of the
    // centre, twice m_needleWidth apart.
    m_needle = {m_centre - Offset(m_radius, angle), m_centre - Offset(m_needleWidth, angle - 90),
                m_centre - Offset(m_needleWidth, angle + 90)};
    // Erasing is requested so that the dial covers the old needle.
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

BOOL CGaugeCtrl::OnEraseBkgnd(CDC* dc) {
    CBitmap dial;
    if (!dial.LoadBitmap(m_dialBitmap))
        return TRUE;
    BITMAP size{};
    dial.GetBitmap(&size);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&dial);
    dc->BitBlt(client.left + (client.Width() - size.bmWidth) / 2,
               client.top + (client.Height() - size.bmHeight) / 2, size.bmWidth, size.bmHeight, &memory, 0, 0,
               SRCCOPY);
    memory.SelectObject(old);
    return TRUE;
}

void CGaugeCtrl::OnPaint() {
    CPaintDC dc(this);
    CPen outline(PS_SOLID, 2, kOutline);
    CBrush fill(m_needleColour);
    CPen* oldPen = dc.SelectObject(&outline);
    CBrush* oldBrush = dc.SelectObject(&fill);
    dc.Polygon(m_needle.data(), static_cast<int>(m_needle.size()));
    CPen line(PS_SOLID, 1, kOutline);
    dc.SelectObject(&line);
    dc.MoveTo(m_centre);
    dc.LineTo(m_needle[0]);
    // The pens and the brush are destroyed before dc, so they are deselected first. oldPen dates
    // from before both pen changes.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CGaugeCtrl::OnLButtonUp(UINT, CPoint) {
    // Sent with a zero notification code and no window handle, like a menu command.
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}
