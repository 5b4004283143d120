#pragma once

// The status labels (stand-ins): a label shown plain, blinking or steadily
// highlighted in its colours (the stand-in does not blink: both highlighted
// modes show the steady colours), and the LED of the system error.
#include "platform/ui/controls.h"
#include "platform/ui/draw/gdi_object.h"

class CBlinkLabel : public CStatic {
public:
    enum Mode { kPlain = 0, kBlinking = 1, kSteady = 2 };

    void SetSteadyBkColor(COLORREF colour);
    void SetSteadyTextColor(COLORREF colour);
    void SetBlinkBkColor(COLORREF colour);
    void SetBlinkTextColor(COLORREF colour);
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    COLORREF GetSteadyBkColor() const { return m_steadyBk; }
    COLORREF GetSteadyTextColor() const { return m_steadyText; }
    // The brush for the colour request; null in plain mode.
    HBRUSH GetCurrentBrush() const;

protected:
    HBRUSH CtlColor(CDC* dc, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    int m_mode = kPlain;
    COLORREF m_steadyBk = RGB(255, 255, 255);
    COLORREF m_steadyText = RGB(0, 0, 0);
    COLORREF m_blinkBk = RGB(255, 255, 255);
    COLORREF m_blinkText = RGB(0, 0, 0);
    CBrush m_brush;
};

class CLedIndicator : public CStatic {
public:
    // Blink period (ms) and blinking mode, as the owner sets them.
    int m_nBlinkPeriod = 0;
    BOOL m_bBlinking = FALSE;

    void SetActive(BOOL active);
    BOOL IsActive() const { return m_active; }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_active = FALSE;
};
