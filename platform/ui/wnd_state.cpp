// A window's text, place, visibility, focus and scroll state.
#include "platform/ui/wnd.h"

#include "platform/core/cstring.h"
#include "platform/os/thread.h"
#include "platform/ui/application.h"
#include "platform/ui/desktop.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/fonts.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_windows.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

using namespace platform::ui;
using namespace platform::ui::detail;

namespace {

// The right and bottom edges are built from width and height because QRect::right() is left +
// width - 1, while a RECT's right edge lies just past the last pixel. A QRect at x = 10 with width
// 5 becomes left 10, right 15.
CRect ToRect(const QRect& rect) {
    return CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

QPoint ScreenOrigin(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(0, 0));
}

} // namespace

// These objects serve as markers for SetWindowPos, which compares the address of wndTopMost and
// wndNoTopMost with its insertAfter argument. A copy of one would not be recognised. Passing
// wndTop leaves the topmost bit as it is.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CString CWnd::QueryText() const {
    return m_text;
}

// Messages without a case here return 0 and change nothing. Text and font are kept in members as
// well as being shown by the widget, so WM_GETFONT and QueryText answer without asking the GUI
// thread.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        m_text = CString(reinterpret_cast<LPCTSTR>(lParam));
        const QString caption = QString::fromStdU16String(m_text.Utf16());
        // The callback borrows the local caption by reference, so RunOnGui must have finished with
        // it before this case returns. The same holds for the other callbacks in this file that
        // capture locals or write results into them.
        RunOnGui([this, &caption] {
            // Only a window with a FrameWidget has a caption to change. For other windows the cast
            // gives null and the new text lives in m_text alone.
            if (auto* frame = dynamic_cast<FrameWidget*>(m_frame))
                frame->SetCaption(caption);
        });
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SETFONT: {
        LOGFONT font{};
        // A null handle, or one GetObject cannot describe, leaves both the kept font and the
        // widget's font as they were.
        if (wParam == 0 || ::GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof font, &font) == 0)
            return 0;
        // Only the handle is kept, and WM_GETFONT gives the same one back. Nothing here takes over
        // the font object, so it has to stay alive while the window may still report it.
        m_font = reinterpret_cast<HFONT>(wParam);
        const QFont shown = QFontFromLogFont(font);
        RunOnGui([&] {
            m_widget->setFont(shown);
            if (lParam != 0)
                m_widget->update();
        });
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_ERASEBKGND:
        // wParam holds a CDC pointer here, not a raw device context handle, so a sender must pass
        // the object itself. With a null pointer nothing is filled, yet the message still counts
        // as handled.
        if (auto* dc = reinterpret_cast<CDC*>(wParam); dc != nullptr) {
            CRect client;
            GetClientRect(&client);
            dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        }
        return TRUE;
    default:
        return 0;
    }
}

// A null font is sent as a zero wParam, which DefWindowProc ignores: it does not bring back a
// default font.
void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font == nullptr ? nullptr : static_cast<HFONT>(*font)),
                static_cast<LPARAM>(redraw));
}

// Null text is replaced by an empty string before sending, so a WM_SETTEXT handler gets a readable
// pointer from this path.
void CWnd::SetWindowText(LPCTSTR text) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text == nullptr ? u"" : text));
}

void CWnd::GetWindowText(CString& text) const {
    text = QueryText();
}

int CWnd::GetWindowTextLength() const {
    return QueryText().GetLength();
}

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

// The text is cleared first, so a missing control gives an empty string and length 0 instead of
// what the caller had in it.
int CWnd::GetDlgItemText(int id, CString& text) const {
    text = CString();
    if (const CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

// The same 32 bits are shown either way: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
// unsigned.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    CString text;
    if (isSigned)
        text.Format(u"%d", static_cast<int>(value));
    else
        text.Format(u"%u", value);
    SetDlgItemText(id, text);
}

// Accepts optional spaces, a minus sign if isSigned, at least one digit and optional spaces, up to
// the end of the text. Anything else, a plus sign included, gives 0 with translated set to FALSE.
// As a valid "0" also returns 0, only translated tells the two apart. Signed " -12 " collects 12,
// is negated and comes back as 0xFFFFFFF4.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    CString text;
    GetDlgItemText(id, text);
    const std::string digits = text.ToUtf8();
    std::size_t at = 0;
    while (at < digits.size() && digits[at] == ' ')
        ++at;
    const bool negative = isSigned && at < digits.size() && digits[at] == '-';
    if (negative)
        ++at;
    long long value = 0;
    bool any = false;
    bool fits = true;
    for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) {
        any = true;
        value = value * 10 + (digits[at] - '0');
        fits = fits && value <= (isSigned ? 0x80000000LL : 0xFFFFFFFFLL);
    }
    while (at < digits.size() && digits[at] == ' ')
        ++at;
    // The loop lets a signed value reach 0x80000000, which fits only when negative. So
    // "-2147483648" is accepted here, while "2147483648" is refused when signed and accepted when
    // unsigned.
    const bool ok = any && fits && at == digits.size() && (negative || !isSigned || value <= 0x7FFFFFFF);
    if (translated != nullptr)
        *translated = ok ? TRUE : FALSE;
    if (!ok)
        return 0;
    return static_cast<UINT>(negative ? -value : value);
}

DWORD CWnd::GetStyle() const {
    return m_style;
}

DWORD CWnd::GetExStyle() const {
    return m_exStyle;
}

// Changes only the stored bits and does not touch the widget, so turning WS_VISIBLE or WS_DISABLED
// on here neither shows nor disables anything; ShowWindow and EnableWindow do that. A bit named in
// both masks ends up set, because add is applied last.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    const DWORD style = (m_style & ~remove) | add;
    if (style == m_style)
        return FALSE;
    m_style = style;
    return TRUE;
}

BOOL CWnd::ShowWindow(int command) {
    if (m_hWnd == nullptr)
        return FALSE;
    const bool wasVisible = (m_style & WS_VISIBLE) != 0;
    // Every command except SW_HIDE simply shows the window; minimising or maximising commands get
    // no treatment of their own.
    const bool show = command != SW_HIDE;
    m_style = show ? (m_style | WS_VISIBLE) : (m_style & ~WS_VISIBLE);
    // A control uses one widget as both frame and client, while a top-level window has a separate
    // frame around its client widget. The other methods here tell the two apart by the same
    // comparison.
    const bool topLevel = m_frame != m_widget;
    const bool activates = (m_exStyle & WS_EX_NOACTIVATE) == 0;
    RunOnGui([&] {
        m_frame->setVisible(show);
        if (show && topLevel)
            RestackTopLevels(command == SW_SHOWNA ? nullptr : m_frame, activates);
    });
    return wasVisible ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    if (m_hWnd == nullptr)
        return FALSE;
    // The walk climbs only through WS_CHILD windows, so a control inside a hidden dialog counts as
    // hidden, but a popup stays visible when its owner is hidden.
    for (const CWnd* window = this; window != nullptr;
         window = (window->m_style & WS_CHILD) ? window->m_parent : nullptr)
        if ((window->m_style & WS_VISIBLE) == 0)
            return FALSE;
    return TRUE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (m_hWnd == nullptr)
        return FALSE;
    const bool wasDisabled = (m_style & WS_DISABLED) != 0;
    // The style bit has to be updated before ShowEnabled runs, because ShowEnabled reads it to
    // decide what to apply.
    m_style = enable ? (m_style & ~WS_DISABLED) : (m_style | WS_DISABLED);
    RunOnGui([&] { ShowEnabled(); });
    return wasDisabled ? TRUE : FALSE;
}

void CWnd::ShowEnabled() {
    const bool enabled = (m_style & WS_DISABLED) == 0;
    // A disabled top-level window only takes no input: its controls look as
    // they are, as on the device. A disabled control looks disabled.
    if (m_frame != m_widget)
        SetScreenWindowEnabled(m_frame, enabled);
    else
        m_widget->setEnabled(enabled);
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd != nullptr && (m_style & WS_DISABLED) == 0;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    if (m_hWnd == nullptr)
        return;
    RunOnGui([&] {
        // With a frame, the given size is the outer one, and the client widget is laid out inside
        // it by ClientGeometry. Without a frame the single widget takes the place itself, with its
        // height passed through ShownHeight. Negative sizes become 0 in both cases.
        if (auto* frame = dynamic_cast<FrameWidget*>(m_frame)) {
            m_frame->setGeometry(x, y, std::max(0, width), std::max(0, height));
            m_widget->setGeometry(
                frame->ClientGeometry(QRect(0, 0, std::max(0, width), std::max(0, height))));
        } else {
            m_frame->setGeometry(x, y, std::max(0, width), ShownHeight(std::max(0, height)));
        }
    });
    // WM_SIZE goes out after the geometry is set and carries the client size read back from the
    // widget, not the size asked for. Width is in the low word and height in the high word: 320 by
    // 240 gives 0x00F00140. It is delivered even when the size did not change.
    Deliver(
        WM_SIZE, 0,
        static_cast<LPARAM>(MAKEWPARAM(static_cast<UINT>(ClientWidth()), static_cast<UINT>(ClientHeight()))),
        nullptr);
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    const CRect place(rect);
    MoveWindow(place.left, place.top, place.Width(), place.Height(), repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (m_hWnd == nullptr)
        return FALSE;
    if ((flags & SWP_NOZORDER) == 0) {
        if (insertAfter == &wndTopMost)
            m_exStyle |= WS_EX_TOPMOST;
        else if (insertAfter == &wndNoTopMost)
            m_exStyle &= ~WS_EX_TOPMOST;
    }
    CRect place;
    GetWindowRect(&place);
    // GetWindowRect answers in screen coordinates, but a control is placed relative to its
    // parent's client area. Without this conversion a control that keeps its position (SWP_NOMOVE)
    // would jump by the parent's offset on the screen.
    if (m_frame == m_widget && m_parent != nullptr)
        m_parent->ScreenToClient(&place);
    // Shifting the whole rectangle keeps its size: (10,10)-(60,30) moved to x = 100, y = 50
    // becomes (100,50)-(150,70). A new size is then measured from that moved corner.
    if ((flags & SWP_NOMOVE) == 0)
        place.OffsetRect(x - place.left, y - place.top);
    if ((flags & SWP_NOSIZE) == 0)
        place = CRect(place.left, place.top, place.left + cx, place.top + cy);
    // This runs even with both SWP_NOMOVE and SWP_NOSIZE, so each call on an existing window also
    // delivers WM_SIZE. A size handler that calls SetWindowPos on its own window has to guard
    // against recursion.
    MoveWindow(place);
    const bool topmost = (m_exStyle & WS_EX_TOPMOST) != 0;
    RunOnGui([&] {
        if (m_frame == m_widget)
            return;
        SetTopmost(m_frame, topmost);
        if ((flags & SWP_NOZORDER) == 0)
            RestackTopLevels(m_frame);
    });
    // Visibility changes last, so a window being shown appears at its new place. If both flags are
    // given, the hide wins because it runs second.
    if ((flags & SWP_SHOWWINDOW) != 0)
        ShowWindow(SW_SHOWNA);
    if ((flags & SWP_HIDEWINDOW) != 0)
        ShowWindow(SW_HIDE);
    return TRUE;
}

int CWnd::ClientWidth() const {
    CRect rect;
    GetClientRect(&rect);
    return rect.Width();
}

int CWnd::ClientHeight() const {
    CRect rect;
    GetClientRect(&rect);
    return rect.Height();
}

// The result is zeroed first, so a window that does not exist has an empty client area, and
// ClientWidth and ClientHeight then return 0.
void CWnd::GetClientRect(RECT* rect) const {
    *rect = RECT{};
    if (m_hWnd == nullptr)
        return;
    RunOnGui([&] { *rect = RECT{0, 0, m_widget->width(), m_widget->height()}; });
}

void CWnd::GetWindowRect(RECT* rect) const {
    *rect = RECT{};
    if (m_hWnd == nullptr)
        return;
    RunOnGui([&] {
        const QPoint origin = ScreenOrigin(m_frame);
        *rect = ToRect(QRect(origin, m_frame->size()));
    });
}

void CWnd::ClientToScreen(POINT* point) const {
    if (m_hWnd == nullptr)
        return;
    RunOnGui([&] {
        const QPoint origin = ScreenOrigin(m_widget);
        point->x += origin.x();
        point->y += origin.y();
    });
}

void CWnd::ScreenToClient(POINT* point) const {
    if (m_hWnd == nullptr)
        return;
    RunOnGui([&] {
        const QPoint origin = ScreenOrigin(m_widget);
        point->x -= origin.x();
        point->y -= origin.y();
    });
}

// Only the top-left corner is converted, and its shift is applied to all four edges, which keeps
// the size. With the client origin at (100,50), (10,10)-(30,20) becomes (110,60)-(130,70). Without
// a window the shift is 0 and the rectangle is unchanged.
void CWnd::ClientToScreen(RECT* rect) const {
    CPoint topLeft(rect->left, rect->top);
    ClientToScreen(&topLeft);
    const LONG dx = topLeft.x - rect->left;
    const LONG dy = topLeft.y - rect->top;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
}

void CWnd::ScreenToClient(RECT* rect) const {
    CPoint topLeft(rect->left, rect->top);
    ScreenToClient(&topLeft);
    const LONG dx = topLeft.x - rect->left;
    const LONG dy = topLeft.y - rect->top;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    // The area to centre in is the given owner, else the parent, else the whole screen. A 200 wide
    // window over an area from 0 to 640 lands at x = 220; one wider than the area sticks out on
    // both sides.
    CWnd* owner = alternateOwner != nullptr ? alternateOwner : m_parent;
    CRect area(0, 0, kScreenWidth, kScreenHeight);
    if (owner != nullptr)
        owner->GetWindowRect(&area);
    CRect place;
    GetWindowRect(&place);
    const int x = area.left + (area.Width() - place.Width()) / 2;
    const int y = area.top + (area.Height() - place.Height()) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CWnd::Invalidate(BOOL) {
    if (m_hWnd == nullptr)
        return;
    // ApplyCtlColor runs before the repaint is queued. InvalidateRect does not call it, so a
    // change that depends on it needs Invalidate.
    ApplyCtlColor();
    RunOnGui([&] { m_widget->update(); });
}

void CWnd::InvalidateRect(const RECT* rect, BOOL) {
    if (m_hWnd == nullptr)
        return;
    RunOnGui([&] {
        if (rect == nullptr) {
            m_widget->update();
        } else {
            const CRect area(*rect);
            m_widget->update(area.left, area.top, area.Width(), area.Height());
        }
    });
}

void CWnd::UpdateWindow() {
    if (m_hWnd == nullptr)
        return;
    // A window is painted through its own thread. When that is a worker and
    // the worker is here, a paint at once would wait for the worker itself:
    // the window paints when the worker next takes its messages.
    const bool ownWorker = !IsGuiThread() && WindowAccess::OwnerThread(*this) == platform::CurrentThreadId();
    RunOnGui([&] {
        if (ownWorker)
            m_widget->update();
        else
            m_widget->repaint();
    });
}

BOOL CWnd::RedrawWindow(const RECT* rect, void*, UINT flags) {
    if (m_hWnd == nullptr)
        return FALSE;
    // The area is marked before UpdateWindow, so that an immediate paint includes it.
    if ((flags & RDW_INVALIDATE) != 0)
        InvalidateRect(rect);
    if ((flags & RDW_UPDATENOW) != 0)
        UpdateWindow();
    return TRUE;
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_hWnd == nullptr)
        return old;
    // The focus moves into another window of the screen: it becomes the active one.
    const bool activates = (GetTopLevelParent()->m_exStyle & WS_EX_NOACTIVATE) == 0;
    // In Qt, setFocus inside an inactive window takes hold only once that window becomes active,
    // so the window is activated first. Windows under a WS_EX_NOACTIVATE top level skip that step.
    RunOnGui([&] {
        if (activates && OnDisplayServer() && !m_widget->isActiveWindow())
            m_widget->activateWindow();
        m_widget->setFocus(Qt::OtherFocusReason);
    });
    return old;
}

CWnd* CWnd::GetFocus() {
    CWnd* focus = nullptr;
    RunOnGui([&] { focus = WindowOfWidget(QApplication::focusWidget()); });
    return focus;
}

BOOL CWnd::SetForegroundWindow() {
    if (m_hWnd == nullptr)
        return FALSE;
    // The call may come from a control, but it is the enclosing top-level window that gets
    // restacked.
    CWnd* top = GetTopLevelParent();
    const bool activates = (top->m_exStyle & WS_EX_NOACTIVATE) == 0;
    RunOnGui([&] { RestackTopLevels(top->m_frame, activates); });
    return TRUE;
}

void CWnd::BringWindowToTop() {
    SetForegroundWindow();
}

CWnd* CWnd::SetCapture() {
    CWnd* old = GetCapture();
    if (m_hWnd != nullptr)
        RunOnGui([&] { m_widget->grabMouse(); });
    return old;
}

CWnd* CWnd::GetCapture() {
    CWnd* capture = nullptr;
    RunOnGui([&] { capture = WindowOfWidget(QWidget::mouseGrabber()); });
    return capture;
}

BOOL ReleaseCapture() {
    // The capturing window is remembered before the release, since afterwards it could no longer
    // be found to be told. Its WM_CAPTURECHANGED goes out once the mouse is free, so a handler
    // that asks for the capture does not find the old one. When the grab belongs to no CWnd,
    // nothing is released.
    CWnd* capture = CWnd::GetCapture();
    if (capture == nullptr)
        return FALSE;
    RunOnGui([&] {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    });
    capture->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (CWnd* item = GetDlgItem(id))
        item->SendMessage(BM_SETCHECK, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    // A missing control reads as 0, the same value as BST_UNCHECKED.
    return item == nullptr ? 0 : static_cast<UINT>(item->SendMessage(BM_GETCHECK, 0, 0));
}

// Each id in the inclusive range is set, so the group must have consecutive ids with no unrelated
// check box between them. Ids without a control are skipped, and a checkId outside the range
// clears the whole group.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    return 0;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL) {
    ScrollState& state = m_scroll[bar == SB_VERT ? 1 : 0];
    const int old = state.pos;
    // std::clamp needs its lower bound to be no greater than the upper one, so a range with maxPos
    // below minPos is treated as the single position minPos. In a range of 0 to 10, asking for 15
    // stores 10.
    state.pos = std::clamp(pos, state.minPos, std::max(state.minPos, state.maxPos));
    return old;
}

int CWnd::GetScrollPos(int bar) const {
    return m_scroll[bar == SB_VERT ? 1 : 0].pos;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL) {
    ScrollState& state = m_scroll[bar == SB_VERT ? 1 : 0];
    state.minPos = minPos;
    state.maxPos = maxPos;
    // The position is pulled into the new range at once: position 80 becomes 50 when the range
    // changes to 0 to 50. Neither this nor SetScrollPos sends a scroll message.
    state.pos = std::clamp(state.pos, minPos, std::max(minPos, maxPos));
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
    const ScrollState& state = m_scroll[bar == SB_VERT ? 1 : 0];
    *minPos = state.minPos;
    *maxPos = state.maxPos;
}

// The previous handle is handed back and not destroyed here, so its owner can still dispose of it.
// Slot 1 holds the big icon and slot 0 the small one.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    HICON& kept = m_icons[bigIcon ? 1 : 0];
    const HICON old = kept;
    kept = icon;
    return old;
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
    return m_icons[bigIcon ? 1 : 0];
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ShowMessageBox(this, text, caption, type);
}
