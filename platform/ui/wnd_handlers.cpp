// The handlers a message map names on CWnd itself: each does the window's
// default handling of the message being handled.
#include "platform/ui/wnd.h"

// Default takes no arguments, so the parameters stay unnamed here and in the handlers below. An
// override that changes its arguments before calling the base handler does not change what the
// default handling works with.
void CWnd::OnTimer(UINT_PTR) {
    Default();
}

void CWnd::OnPaint() {
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnClose() {
    // DefWindowProc answers WM_CLOSE with DestroyWindow, so an override that wants to keep its
    // window open must not let the message get that far.
    Default();
}

void CWnd::OnSize(UINT, int, int) {
    Default();
}

void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}

void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}

void CWnd::OnSetFocus(CWnd*) {
    Default();
}

void CWnd::OnKillFocus(CWnd*) {
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}

void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) {
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) {
    Default();
}
