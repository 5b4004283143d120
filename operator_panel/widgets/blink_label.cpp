/*
 * Draws two status indicators and blinks them from a window timer. A mode change or timer tick
 * invalidates the label, and the repaint asks CtlColor, which picks brush and text colour from the
 * mode and the phase that OnTimer flips. The lamp has no separate phase: its timer toggles the
 * same flag that SetActive sets, and the erase handler paints from it.
 */
#include "operator_panel/widgets/blink_label.h"

#include "platform/ui/draw/dc.h"

namespace {

constexpr UINT_PTR kBlinkTimer = 100;
constexpr COLORREF kLampBackground = 0xC9C9C9, kBright = 0x0000FA, kDark = 0x000096;

} // namespace

BEGIN_MESSAGE_MAP(CBlinkLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CBlinkLabel::CBlinkLabel() : m_blinkBrush(0x0000FF), m_steadyBrush(0xFF0000) {}

void CBlinkLabel::SetMode(int mode) {
    // The timer is stopped by the old mode, so this test must come before m_mode changes. The
    // phase is not reset: blinking resumes in the phase where it stopped.
    if (m_mode == kBlinking)
        KillTimer(kBlinkTimer);
    m_mode = mode;
    if (m_mode == kBlinking)
        SetTimer(kBlinkTimer, m_blinkPeriod, nullptr);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CBlinkLabel::SetTextAndMode(LPCTSTR text, int mode) {
    SetWindowText(text);
    SetMode(mode);
}

template <class Change> void CBlinkLabel::WithTimerPaused(Change change) {
    const bool blinking = m_mode == kBlinking;
    if (blinking)
        KillTimer(kBlinkTimer);
    change();
    if (blinking)
        SetTimer(kBlinkTimer, m_blinkPeriod, nullptr);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CBlinkLabel::SetBlinkBkColor(COLORREF colour) {
    WithTimerPaused([&] {
        // The old brush is released first, because creating one attaches a new handle to the same
        // object.
        m_blinkBrush.DeleteObject();
        m_blinkBrush.CreateSolidBrush(colour);
    });
}

void CBlinkLabel::SetBlinkTextColor(COLORREF colour) {
    WithTimerPaused([&] { m_blinkText = colour; });
}

void CBlinkLabel::SetSteadyBkColor(COLORREF colour) {
    m_steadyBrush.DeleteObject();
    m_steadyBrush.CreateSolidBrush(colour);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CBlinkLabel::SetSteadyTextColor(COLORREF colour) {
    m_steadyText = colour;
}

HBRUSH CBlinkLabel::CtlColor(CDC* dc, UINT) {
    // Null hands the colours back to the parent. The handle returned otherwise still belongs to
    // the label's brush member, so a receiver must not delete it.
    m_currentBrush = nullptr;
    if (m_mode == kBlinking && m_phase == 0) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(m_blinkText);
        m_currentBrush = m_blinkBrush;
    } else if (m_mode == kSteady) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(m_steadyText);
        m_currentBrush = m_steadyBrush;
    }
    return m_currentBrush;
}

void CBlinkLabel::OnTimer(UINT_PTR id) {
    if (id != kBlinkTimer)
        return;
    m_phase = m_phase == 0 ? 1 : 0;
    Invalidate(TRUE);
}

BEGIN_MESSAGE_MAP(CLedIndicator, CWnd)
ON_WM_ERASEBKGND()
ON_WM_TIMER()
END_MESSAGE_MAP()

CLedIndicator::CLedIndicator()
    : m_brightPen(PS_SOLID, 1, kBright), m_brightBrush(kBright), m_darkPen(PS_SOLID, 1, kDark),
      m_darkBrush(kDark) {}

// Reads m_bBlinking to start or stop the timer, so set that flag beforehand and change it only
// while the lamp is off. While blinking, IsActive alternates with each tick.
void CLedIndicator::SetActive(BOOL active) {
    if (m_bBlinking) {
        if (active)
            SetTimer(kBlinkTimer, static_cast<UINT>(m_nBlinkPeriod), nullptr);
        else
            KillTimer(kBlinkTimer);
    }
    m_active = active;
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CLedIndicator::OnTimer(UINT_PTR id) {
    if (id != kBlinkTimer)
        return;
    m_active = m_active ? FALSE : TRUE;
    Invalidate(TRUE);
}

BOOL CLedIndicator::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kLampBackground);
    // The pens and brushes are members that outlive this call, so the device context gets its old
    // ones back. All drawing happens in the erase, which is why the lamp invalidates with TRUE.
    CPen* oldPen = dc->SelectObject(m_active ? &m_brightPen : &m_darkPen);
    CBrush* oldBrush = dc->SelectObject(m_active ? &m_brightBrush : &m_darkBrush);
    dc->Ellipse(&client);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    return TRUE;
}
