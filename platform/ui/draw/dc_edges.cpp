// The three-dimensional edges and the frame controls (check boxes, push
// buttons) drawn in the fixed system colours.
#include "platform/ui/draw/dc.h"

#include "platform/ui/draw/record_line.h"
#include "platform/ui/draw/system_metrics.h"

#include <algorithm>

using platform::gdi::Line;
using platform::gdi::RectText;

namespace {

// The two colours of one ring: the upper left sides and the lower right sides.
struct RingColours {
    COLORREF topLeft;
    COLORREF bottomRight;
};

// The raised bit decides, so an edge word that carries both outer bits is drawn raised. PaintEdge
// asks only when at least one of them is set.
RingColours OuterColours(UINT edge) {
    return edge & BDR_RAISEDOUTER ? RingColours{GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)}
                                  : RingColours{GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT)};
}

RingColours InnerColours(UINT edge) {
    return edge & BDR_RAISEDINNER ? RingColours{GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW)}
                                  : RingColours{GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)};
}

// The check mark: for each of its seven columns the top of a run of three
// pixels, in a 7 x 7 cell.
constexpr int kTickTops[7] = {2, 3, 4, 3, 2, 1, 0};

} // namespace

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    // Recorded before painting, because BF_ADJUST lets PaintEdge overwrite the rectangle that the
    // line names.
    Record([&] { return "DrawEdge " + RectText(*rect) + Line(" 0x%X 0x%X", edge, flags); });
    PaintEdge(rect, edge, flags);
    return TRUE;
}

// Draws up to two rings from the outside in, each one pixel wide, on a copy of the rectangle. With
// EDGE_RAISED and BF_RECT, (0,0)-(20,10) shrinks to (1,1)-(19,9) after the outer ring and to
// (2,2)-(18,8) after the inner one; BF_MIDDLE fills what is left.
void CDC::PaintEdge(LPRECT rect, UINT edge, UINT flags) {
    CRect box(*rect);
    const auto ring = [&](RingColours colours) {
        // Top and left first; the bottom and right sides own the corners
        // they share with them.
        if (flags & BF_LEFT) FillBox(CRect(box.left, box.top, box.left + 1, box.bottom), colours.topLeft);
        if (flags & BF_TOP) FillBox(CRect(box.left, box.top, box.right, box.top + 1), colours.topLeft);
        if (flags & BF_RIGHT) FillBox(CRect(box.right - 1, box.top, box.right, box.bottom), colours.bottomRight);
        if (flags & BF_BOTTOM) FillBox(CRect(box.left, box.bottom - 1, box.right, box.bottom), colours.bottomRight);
        // Only sides that were drawn move inwards, so the inner ring and the middle reach the
        // rectangle's border where a side is left out.
        if (flags & BF_LEFT) ++box.left;
        if (flags & BF_TOP) ++box.top;
        if (flags & BF_RIGHT) --box.right;
        if (flags & BF_BOTTOM) --box.bottom;
    };
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) ring(OuterColours(edge));
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) ring(InnerColours(edge));
    if (flags & BF_MIDDLE) FillBox(box, GetSysColor(COLOR_3DFACE));
    if (flags & BF_ADJUST) *rect = box;
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
    if (!rect || type != DFC_BUTTON) return FALSE;
    Record([&] { return "DrawFrameControl " + RectText(*rect) + Line(" %u 0x%X", type, state); });
    const CRect area(*rect);
    const bool pushed = state & DFCS_PUSHED;
    const bool inactive = state & DFCS_INACTIVE;
    if (state & DFCS_BUTTONPUSH) {
        CRect face(area);
        // Calls PaintEdge rather than DrawEdge, so the recording gets no extra DrawEdge line for
        // the control.
        PaintEdge(&face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        return TRUE;
    }
    // DFCS_BUTTONCHECK is zero and cannot be tested as a bit; the low four bits must all be clear.
    if ((state & 0xF) != DFCS_BUTTONCHECK) return FALSE;
    // A square box at the left, centred vertically.
    const int side = std::min(area.Width(), area.Height());
    // The sunken edge takes two pixels on each side, so a smaller box could not hold it.
    if (side < 4) return FALSE;
    // An area 13 wide and 20 high gives side 13 and a top offset of (20 - 13) / 2 = 3.
    CRect box(area.left, area.top + (area.Height() - side) / 2, 0, 0);
    box.right = box.left + side;
    box.bottom = box.top + side;
    PaintEdge(&box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillBox(box, GetSysColor(pushed || inactive ? COLOR_BTNFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
        const COLORREF ink = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        // BF_ADJUST has reduced the box to its interior: a 13 pixel box leaves 9, and the 7 pixel
        // mark starts (9 - 7) / 2 = 1 pixel in.
        const int left = box.left + (box.Width() - 7) / 2;
        const int top = box.top + (box.Height() - 7) / 2;
        for (int column = 0; column < 7; ++column) {
            FillBox(CRect(left + column, top + kTickTops[column], left + column + 1, top + kTickTops[column] + 3), ink);
        }
    }
    return TRUE;
}
