#pragma once

// The status indicators: a label shown plain, blinking or steadily
// highlighted, and a round red lamp that is lit, dark or blinking. Both blink
// on window timer 100, which runs only while they blink.
#include "platform/ui/controls.h"
#include "platform/ui/draw/gdi_object.h"

class CBlinkLabel : public CStatic {
public:
    enum Mode { kPlain = 0, kBlinking = 1, kSteady = 2 };

    CBlinkLabel();
    void SetMode(int mode);
    void SetTextAndMode(LPCTSTR text, int mode);
    void SetBlinkBkColor(COLORREF colour);
    void SetBlinkTextColor(COLORREF colour);
    void SetSteadyBkColor(COLORREF colour);
    void SetSteadyTextColor(COLORREF colour);
    int GetMode() const { return m_mode; }
    // The brush of the last colour request: null in plain mode and in the
    // plain phase of blinking, so that the parent's colours show.
    HBRUSH GetCurrentBrush() const { return m_currentBrush; }

protected:
    HBRUSH CtlColor(CDC* dc, UINT kind);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    // Stops the blink timer while `change` runs and starts it again after.
    template <class Change> void WithTimerPaused(Change change);

    int m_mode = kPlain;
    int m_phase = 0;
    CBrush m_blinkBrush;
    CBrush m_steadyBrush;
    COLORREF m_blinkText = 0x00FFFF;
    COLORREF m_steadyText = 0x00FFFF;
    UINT m_blinkPeriod = 500;
    HBRUSH m_currentBrush = nullptr;
};

// A window of its own, drawn rather than a text label, over the template's
// static.
class CLedIndicator : public CWnd {
public:
    // Blink period (ms) and whether lighting the lamp makes it blink.
    int m_nBlinkPeriod = 500;
    BOOL m_bBlinking = FALSE;

    CLedIndicator();
    void SetActive(BOOL active);
    BOOL IsActive() const { return m_active; }

protected:
    // Painted with the background: 0xC9C9C9 around the ellipse.
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_active = FALSE;
    CPen m_brightPen;
    CBrush m_brightBrush;
    CPen m_darkPen;
    CBrush m_darkBrush;
};
