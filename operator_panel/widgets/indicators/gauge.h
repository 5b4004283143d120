#pragma once

// A round needle gauge over a semicircular dial picture. Angles in degrees:
// 0 points left, 90 up, 180 right. A tap (stylus release) is told to the
// parent as a command with the gauge's id.
#include <array>

#include "platform/ui/draw/gdi_types.h"
#include "platform/ui/wnd.h"

class CGaugeCtrl : public CWnd {
public:
    CGaugeCtrl(UINT dialBitmap, int radius, int startAngle, int endAngle, int fullScale, CPoint centre,
               int needleWidth, COLORREF needleColour);

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void SetCenter(int x, int y);
    // Clamped to 0 and the full scale; the needle follows.
    void SetValue(int value);
    int GetValue() const { return m_value; }
    // Tip, first and second base point of the needle.
    const std::array<CPoint, 3>& GetNeedle() const { return m_needle; }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    UINT m_dialBitmap;
    int m_radius;
    int m_startAngle;
    int m_endAngle;
    int m_fullScale;
    CPoint m_centre;
    int m_needleWidth;
    COLORREF m_needleColour;
    int m_value = 0;
    float m_degreesPerUnit = 0;
    std::array<CPoint, 3> m_needle;
};
