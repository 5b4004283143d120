#include "operator_panel/widgets/blink_label.h"

#include "operator_panel/widgets/stand_in_calls.h"
#include "platform/ui/draw/dc.h"

BEGIN_MESSAGE_MAP(CBlinkLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CBlinkLabel::SetSteadyBkColor(COLORREF colour) {
    m_steadyBk = colour;
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(colour);
}

void CBlinkLabel::SetSteadyTextColor(COLORREF colour) {
    m_steadyText = colour;
}

void CBlinkLabel::SetBlinkBkColor(COLORREF colour) {
    m_blinkBk = colour;
}

void CBlinkLabel::SetBlinkTextColor(COLORREF colour) {
    m_blinkText = colour;
}

void CBlinkLabel::SetMode(int mode) {
    stand_in::Record("CBlinkLabel::SetMode " + std::to_string(GetDlgCtrlID()) + " " + std::to_string(mode));
    m_mode = mode;
    Invalidate();
}

HBRUSH CBlinkLabel::GetCurrentBrush() const {
    return m_mode == kPlain || m_brush.GetSafeHandle() == nullptr ? nullptr : static_cast<HBRUSH>(m_brush);
}

HBRUSH CBlinkLabel::CtlColor(CDC* dc, UINT) {
    const HBRUSH brush = GetCurrentBrush();
    if (brush != nullptr) {
        dc->SetTextColor(m_steadyText);
        dc->SetBkColor(m_steadyBk);
    }
    return brush;
}

BEGIN_MESSAGE_MAP(CLedIndicator, CStatic)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CLedIndicator::SetActive(BOOL active) {
    stand_in::Record(std::string("CLedIndicator::SetActive ") + (active ? "1" : "0"));
    m_active = active;
    Invalidate();
}

BOOL CLedIndicator::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_active ? RGB(0xE0, 0x20, 0x20) : RGB(0x60, 0x60, 0x60));
    return TRUE;
}
