// The two scroll bars the grid draws inside its own window (the layer's
// windows have none): their layout of arrows, track and thumb, their
// picture, and the presses and drags on them, which reach the grid as the
// scroll messages a bar of the platform would send.
#include "grid/grid_ctrl.h"

#include "platform/ui/draw/system_metrics.h"

#include <algorithm>

namespace {

// Splits each bar into rectangles and turns the pointer's place in them into scroll codes or a
// thumb position. BarLayoutOf works out the rectangles from the current range, page and position,
// and drawing, hit testing and dragging all use it, so they agree. A press is stored in
// m_barPress, whose negative bar means that none is under way, and lasts from OnBarPress to
// OnBarRelease. Between them OnBarMove follows the thumb while OnBarRepeat repeats lines and
// pages. The codes go through SendBarCode to the grid's own scroll handlers, which change the
// position.
constexpr int kMinThumb = 8;
constexpr UINT kBarRepeatInterval = 60; // milliseconds between repeated lines or pages

// Only the arrows and the two track halves have a code here. The thumb is handled apart, because
// its messages carry a position, and the callers leave before this point when it is pressed.
UINT CodeOf(CGridCtrl::BarPart part) {
    switch (part) {
    case CGridCtrl::BarPart::LineUp:
        return SB_LINEUP;
    case CGridCtrl::BarPart::PageUp:
        return SB_PAGEUP;
    case CGridCtrl::BarPart::PageDown:
        return SB_PAGEDOWN;
    case CGridCtrl::BarPart::LineDown:
        return SB_LINEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

// A small solid triangle pointing away from the track, in the button's middle.
void DrawArrow(CDC& dc, const CRect& button, bool vertical, bool towardsStart) {
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    constexpr int kRows = 4;
    // The four lines are 1, 3, 5 and 7 pixels long. Towards the start the shortest comes first,
    // otherwise last, so one loop draws all four directions.
    for (int i = 0; i < kRows; ++i) {
        const int step = towardsStart ? i : kRows - 1 - i;
        const int offset = i - kRows / 2;
        const CRect line = vertical ? CRect(cx - step, cy + offset, cx + step + 1, cy + offset + 1)
                                    : CRect(cx + offset, cy - step, cx + offset + 1, cy + step + 1);
        dc.FillSolidRect(&line, ink);
    }
}

} // namespace

// Returns false, with the layout untouched, for a hidden bar. True does not promise a thumb, so
// callers that need one must test it for being empty.
bool CGridCtrl::BarLayoutOf(int bar, BarLayout* layout) const {
    if (m_hWnd == nullptr || !IsScrollBarShown(bar))
        return false;
    CRect window;
    GetClientRect(&window);
    const CRect client = ClientArea();
    const bool vertical = bar == SB_VERT;
    BarLayout& out = *layout;
    // Each bar fills the strip between the client area and the window edge and ends where the
    // client area ends. With both shown, this leaves the corner to neither.
    out.whole = vertical ? CRect(client.right, window.top, window.right, client.bottom)
                         : CRect(window.left, client.bottom, client.right, window.bottom);
    const int length = vertical ? out.whole.Height() : out.whole.Width();
    // In a short bar the arrows share the length: 20 pixels with arrows of 17 give two of 10 and
    // an empty track.
    const int arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
    out.lineUp = out.whole;
    out.lineDown = out.whole;
    out.track = out.whole;
    if (vertical) {
        out.lineUp.bottom = out.whole.top + arrow;
        out.lineDown.top = out.whole.bottom - arrow;
        out.track.top = out.lineUp.bottom;
        out.track.bottom = out.lineDown.top;
    } else {
        out.lineUp.right = out.whole.left + arrow;
        out.lineDown.left = out.whole.right - arrow;
        out.track.left = out.lineUp.right;
        out.track.right = out.lineDown.left;
    }
    // The thumb is as long as the page is of the whole, placed as the
    // position is of the positions there are; none in a track too short.
    out.thumb = CRect();
    const int trackLength = vertical ? out.track.Height() : out.track.Width();
    if (trackLength < kMinThumb)
        return true;
    // The products of track length and content size are formed in 64 bits, as they can pass the
    // range of an int with long content.
    const long long maximum = ScrollMax(bar);
    const long long page = std::max(1, ScrollPage(bar));
    // A track of 200 with maximum 399 and page 100 gives 200 * 100 / 400 = 50. Very long content
    // would make the thumb too small to grasp, so it keeps at least kMinThumb pixels.
    const int thumb =
        static_cast<int>(std::clamp<long long>(trackLength * page / (maximum + 1), kMinThumb, trackLength));
    const long long travel = trackLength - thumb;
    // At least 1, since it is a divisor below and a page as large as the content would make it 0.
    const long long range = std::max<long long>(1, maximum + 1 - page);
    // With travel 150 and range 300, position 150 puts the thumb 75 pixels down the track. During
    // a drag the tracked position is used, so the picture follows the pointer.
    const int offset =
        static_cast<int>(std::min(travel, ScrollPos(bar, IsThumbDragged(bar)) * travel / range));
    out.thumb = vertical ? CRect(out.track.left, out.track.top + offset, out.track.right,
                                 out.track.top + offset + thumb)
                         : CRect(out.track.left + offset, out.track.top, out.track.left + offset + thumb,
                                 out.track.bottom);
    return true;
}

void CGridCtrl::DrawScrollBars(CDC& dc) {
    for (const int bar : {SB_VERT, SB_HORZ}) {
        BarLayout layout;
        if (!BarLayoutOf(bar, &layout))
            continue;
        const bool vertical = bar == SB_VERT;
        dc.FillSolidRect(&layout.whole, GetSysColor(COLOR_SCROLLBAR));
        for (const bool start : {true, false}) {
            CRect button = start ? layout.lineUp : layout.lineDown;
            if (button.IsRectEmpty())
                continue;
            // The button stays sunken until the release even if the pointer leaves it, as the
            // stored press does not change on a move.
            const bool pressed =
                m_barPress.bar == bar && m_barPress.part == (start ? BarPart::LineUp : BarPart::LineDown);
            dc.DrawEdge(&button, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
            DrawArrow(dc, button, vertical, start);
        }
        if (!layout.thumb.IsRectEmpty()) {
            CRect knob = layout.thumb;
            dc.DrawEdge(&knob, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
    }
    // Neither bar's layout covers the corner, so it is filled here when both are shown.
    if (IsScrollBarShown(SB_VERT) && IsScrollBarShown(SB_HORZ)) {
        CRect window;
        GetClientRect(&window);
        const CRect client = ClientArea();
        const CRect corner(client.right, client.bottom, window.right, window.bottom);
        dc.FillSolidRect(&corner, GetSysColor(COLOR_BTNFACE));
    }
}

// The background need not be erased, because DrawScrollBars fills the whole strip first. A hidden
// bar has no layout and is passed over.
void CGridCtrl::InvalidateBar(int bar) {
    BarLayout layout;
    if (m_allowDraw && BarLayoutOf(bar, &layout))
        InvalidateRect(&layout.whole, FALSE);
}

// The buttons are tested before the thumb, and what remains of the track is a page up or down
// depending on the side of the thumb. Without a thumb there are no sides, so the part is None
// although the bar is named.
CGridCtrl::BarHit CGridCtrl::ScrollBarHit(CPoint point) const {
    BarHit hit;
    for (const int bar : {SB_VERT, SB_HORZ}) {
        BarLayout layout;
        if (!BarLayoutOf(bar, &layout) || !layout.whole.PtInRect(point))
            continue;
        hit.bar = bar;
        const bool vertical = bar == SB_VERT;
        if (layout.lineUp.PtInRect(point))
            hit.part = BarPart::LineUp;
        else if (layout.lineDown.PtInRect(point))
            hit.part = BarPart::LineDown;
        else if (layout.thumb.IsRectEmpty())
            hit.part = BarPart::None;
        else if (layout.thumb.PtInRect(point))
            hit.part = BarPart::Thumb;
        else if (vertical ? point.y < layout.thumb.top : point.x < layout.thumb.left)
            hit.part = BarPart::PageUp;
        else
            hit.part = BarPart::PageDown;
        return hit;
    }
    return hit;
}

void CGridCtrl::SendBarCode(int bar, UINT code, int pos) {
    // The message has room for 16 bits of position only: 70000 would arrive as 4464. The scroll
    // handlers therefore read m_trackPos during a drag.
    SendMessage(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<UINT>(pos) & 0xFFFF),
                0);
}

// True means that the press belonged to the bars' room and must not reach the cells; false leaves
// it to the grid.
bool CGridCtrl::OnBarPress(CPoint point) {
    CRect window;
    GetClientRect(&window);
    if (!window.PtInRect(point) || ClientArea().PtInRect(point))
        return false;
    // The corner between two bars and a track without a thumb take the
    // press and do nothing with it.
    const BarHit hit = ScrollBarHit(point);
    if (hit.bar < 0 || hit.part == BarPart::None)
        return true;
    m_barPress = hit;
    m_barPoint = point;
    // With the mouse captured, moves and the release arrive even when the pointer has left the
    // window.
    SetCapture();
    if (hit.part == BarPart::Thumb) {
        BarLayout layout;
        BarLayoutOf(hit.bar, &layout);
        m_thumbGrab = hit.bar == SB_VERT ? point.y - layout.thumb.top : point.x - layout.thumb.left;
        // Tracking starts from the settled position, so a thumb pressed and released without a
        // move reports the position it already had.
        m_trackPos[hit.bar == SB_VERT ? 1 : 0] = ScrollPos(hit.bar);
        return true;
    }
    // The first step comes at once and the timer brings the later ones. The press is already
    // stored, so the redraw shows the button sunken.
    SendBarCode(hit.bar, CodeOf(hit.part));
    InvalidateBar(hit.bar);
    SetTimer(kBarRepeatTimer, kBarRepeatInterval, nullptr);
    return true;
}

bool CGridCtrl::OnBarMove(CPoint point) {
    if (m_barPress.bar < 0)
        return false;
    // The point is kept for arrows and pages too, because OnBarRepeat compares it with the pressed
    // part.
    m_barPoint = point;
    if (m_barPress.part != BarPart::Thumb)
        return true;
    const int bar = m_barPress.bar;
    const bool vertical = bar == SB_VERT;
    BarLayout layout;
    if (!BarLayoutOf(bar, &layout) || layout.thumb.IsRectEmpty())
        return true;
    const long long travel = vertical ? layout.track.Height() - layout.thumb.Height()
                                      : layout.track.Width() - layout.thumb.Width();
    const long long range = std::max<long long>(1, ScrollMax(bar) + 1 - std::max(1, ScrollPage(bar)));
    const long long offset = std::clamp<long long>(
        (vertical ? point.y - layout.track.top : point.x - layout.track.left) - m_thumbGrab, 0, travel);
    // This reverses the placing in BarLayoutOf: with travel 150 and range 300 an offset of 75
    // gives position 150. A thumb that fills the track has no travel, and the position is then 0
    // without a division.
    const int position = travel > 0 ? static_cast<int>(offset * range / travel) : 0;
    int& tracked = m_trackPos[vertical ? 1 : 0];
    if (position != tracked) {
        // Stored before the message goes out, since the scroll handler takes the position from
        // here. Moves that give the same position send nothing.
        tracked = position;
        SendBarCode(bar, SB_THUMBTRACK, position);
        InvalidateBar(bar);
    }
    return true;
}

bool CGridCtrl::OnBarRelease() {
    if (m_barPress.bar < 0)
        return false;
    KillTimer(kBarRepeatTimer);
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    // A copy is needed because the press is cleared before the last message and the redraw, which
    // then shows the button raised.
    const BarHit press = m_barPress;
    // The thumb's last place is taken while the drag is still known.
    if (press.part == BarPart::Thumb)
        SendBarCode(press.bar, SB_THUMBPOSITION, m_trackPos[press.bar == SB_VERT ? 1 : 0]);
    m_barPress = BarHit();
    SendBarCode(press.bar, SB_ENDSCROLL);
    InvalidateBar(press.bar);
    return true;
}

void CGridCtrl::OnBarRepeat() {
    if (m_barPress.bar < 0 || m_barPress.part == BarPart::Thumb) {
        KillTimer(kBarRepeatTimer);
        return;
    }
    // A page press stops once the thumb has come under the pointer.
    const BarHit now = ScrollBarHit(m_barPoint);
    // While the pointer is off the pressed part nothing is sent, but the timer runs on, so the
    // repeat resumes when the pointer comes back.
    if (now.bar == m_barPress.bar && now.part == m_barPress.part)
        SendBarCode(m_barPress.bar, CodeOf(m_barPress.part));
}
