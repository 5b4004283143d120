// The device context's shapes, fills and copies, to the pixel, and the
// lifetime of the objects it draws with.
#include "platform/ui/draw/draw_recording.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/tests/draw_test_support.h"

#include <gtest/gtest.h>

#include <string>

using draw_test::Canvas;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 128);
// Appears as 0xC80A0A where a test reads the surface directly.
constexpr COLORREF kFill = RGB(200, 10, 10);

// The pixels of one row from x0 to x1 (exclusive) that are not white.
std::string Row(const Canvas& c, int y, int x0, int x1) {
    // Draws the row as text, '.' for white and '#' for any other colour, so that a failed
    // comparison shows the line's shape.
    std::string row;
    for (int x = x0; x < x1; ++x) row += c.At(x, y) == kWhite ? '.' : '#';
    return row;
}

} // namespace

// The expected rows follow from a line whose end point is left out first and which the pen widens
// afterwards. From 1 to 5 the points are 1 to 4. Width 2 adds the pixel to the right of and below
// each, giving columns 1 to 5 on rows 5 and 6. Width 3 adds one on every side, giving columns 0 to
// 5 on rows 4 to 6. Drawn from 5 to 1 the points are 5 to 2, which width 3 widens to columns 1 to
// 6.
TEST(DeviceContext, LinesLeaveOutTheirEndPointForEveryPenWidth) {
    struct Case {
        int width;
        int fromX, toX;
        const char* row4;
        const char* row5;
        const char* row6;
    };
    // Width 0 and 1 draw one pixel; 2 adds the row below, 3 the rows on
    // both sides; drawn leftwards, the line leaves out its left end.
    for (const Case c : {Case{0, 1, 5, "........", ".####...", "........"},
                         Case{1, 1, 5, "........", ".####...", "........"},
                         Case{2, 1, 5, "........", ".#####..", ".#####.."},
                         Case{3, 1, 5, "######..", "######..", "######.."},
                         Case{1, 5, 1, "........", "..####..", "........"},
                         Case{2, 5, 1, "........", "..#####.", "..#####."},
                         Case{3, 5, 1, ".######.", ".######.", ".######."}}) {
        Canvas canvas(8, 10);
        CPen pen(PS_SOLID, c.width, kInk);
        CPen* old = canvas.dc.SelectObject(&pen);
        canvas.dc.MoveTo(c.fromX, 5);
        canvas.dc.LineTo(c.toX, 5);
        // The pen is destroyed before the canvas, so the old one is selected again first.
        canvas.dc.SelectObject(old);
        const std::string line = "width " + std::to_string(c.width) + " from " + std::to_string(c.fromX);
        EXPECT_EQ(Row(canvas, 4, 0, 8), c.row4) << line;
        EXPECT_EQ(Row(canvas, 5, 0, 8), c.row5) << line;
        EXPECT_EQ(Row(canvas, 6, 0, 8), c.row6) << line;
    }
    // Vertical lines both ways, a slanted one, and the current position.
    Canvas canvas(4, 6);
    // No pen was selected on this canvas, so the lines come out in the default black.
    canvas.dc.MoveTo(2, 0);
    canvas.dc.LineTo(2, 3);
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(2, 3), kWhite);
    // MoveTo returns the previous position: the line's end (2, 3), although that pixel was not
    // drawn.
    EXPECT_EQ(canvas.dc.MoveTo(0, 0), CPoint(2, 3));
    canvas.dc.MoveTo(0, 5);
    // Upwards it is the top pixel that is left out: rows 5, 4 and 3 are drawn, row 2 is not.
    canvas.dc.LineTo(0, 2);
    EXPECT_EQ(canvas.At(0, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(0, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(0, 2), kWhite);
    canvas.dc.MoveTo(1, 3);
    canvas.dc.LineTo(3, 5);
    EXPECT_EQ(canvas.At(1, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(2, 4), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(3, 5), kWhite);
}

TEST(DeviceContext, RectanglesFillsAndTheNullPen) {
    Canvas canvas(10, 8);
    CBrush brush(kFill);
    canvas.dc.SelectObject(&brush);
    canvas.dc.Rectangle(1, 1, 6, 5); // outline 1..5 x 1..4, inside filled
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(5, 4), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(6, 4), kWhite);
    EXPECT_EQ(canvas.At(3, 3), kFill);

    Canvas bare(10, 8);
    bare.dc.SelectObject(&brush);
    CGdiObject* oldPen = bare.dc.SelectStockObject(NULL_PEN);
    bare.dc.Rectangle(1, 1, 6, 5); // without a pen the fill stops one short
    bare.dc.SelectObject(oldPen);
    bare.dc.MoveTo(7, 0);
    bare.dc.LineTo(7, 2);
    EXPECT_EQ(bare.At(7, 1), RGB(0, 0, 0)) << "the black pen is back";
    EXPECT_EQ(bare.At(1, 1), kFill);
    EXPECT_EQ(bare.At(4, 3), kFill);
    // With the null pen the fill covers columns 1 to 4 and rows 1 to 3. The outline's last column
    // and row, 5 and 4, stay white.
    EXPECT_EQ(bare.At(5, 3), kWhite);
    EXPECT_EQ(bare.At(4, 4), kWhite);

    Canvas fills(6, 6);
    // Right and bottom are exclusive: columns 1 and 2, rows 1 to 3.
    const CRect area(1, 1, 3, 4);
    fills.dc.FillRect(&area, &brush);
    EXPECT_EQ(Row(fills, 1, 0, 6), ".##...");
    EXPECT_EQ(Row(fills, 4, 0, 6), "......");
    fills.dc.FillRect(&area, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))); // paints nothing
    EXPECT_EQ(fills.At(1, 1), kFill);
}

TEST(DeviceContext, BlockCopiesCombineAsTheirRasterOperationSays) {
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // The channels are chosen so that each operation gives another result. For red, F0 and 3C give
    // 30 when ANDed and FC when ORed; for blue, 55 and AA share no bit, so they give 00 and FF.
    const COLORREF source = RGB(0xF0, 0x0F, 0x55);
    const COLORREF target = RGB(0x3C, 0x3C, 0xAA);
    for (const Case c : {Case{SRCCOPY, source}, Case{SRCAND, RGB(0x30, 0x0C, 0x00)},
                         Case{SRCPAINT, RGB(0xFC, 0x3F, 0xFF)}}) {
        Canvas from(4, 4, source);
        Canvas to(6, 6, target);
        // The copy covers 1 to 4 in both directions, so the corners at 0 and 5 must keep the
        // target's colour.
        EXPECT_TRUE(to.dc.BitBlt(1, 1, 4, 4, &from.dc, 0, 0, c.rop));
        EXPECT_EQ(to.At(2, 2), c.expected) << std::hex << c.rop;
        EXPECT_EQ(to.At(0, 0), target);
        EXPECT_EQ(to.At(5, 5), target);
    }
}

TEST(DeviceContext, ACopyWithinOneSurfaceScrollsWhatWasThere) {
    Canvas canvas(6, 1);
    for (int x = 0; x < 6; ++x) canvas.dc.SetPixel(x, 0, RGB(x * 10, 0, 0));
    // Source and target overlap by four pixels. Every pixel must take its right neighbour's old
    // value, so 10, 20, 30, 40, 50 is expected; copying from the right end without a buffer would
    // spread the 50 over all five.
    canvas.dc.BitBlt(0, 0, 5, 1, &canvas.dc, 1, 0, SRCCOPY);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetRValue(canvas.At(x, 0)), (x + 1) * 10);
}

TEST(DeviceContext, DrawingStaysInsideTheClipAndTheSurface) {
    QImage surface(8, 8, QImage::Format_RGB32);
    surface.fill(0xFFFFFFFFu);
    CDC dc;
    // The clip takes in the pixels 2 to 5 each way, which leaves a border of two that must stay
    // white.
    dc.AttachImage(surface, CRect(2, 2, 6, 6));
    CRect box;
    EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(2, 2, 6, 6));
    dc.FillSolidRect(-100, -100, 300, 300, kFill);
    dc.MoveTo(-50, 3);
    dc.LineTo(50, 3);
    EXPECT_EQ(surface.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(surface.pixel(6, 6), 0xFFFFFFFFu);
    EXPECT_EQ(surface.pixel(2, 2) & 0xFFFFFF, 0xC80A0Au);
    const CRect inner(3, 3, 4, 4);
    // The narrower clip lasts until RestoreDC; -1 names the state saved last.
    dc.SaveDC();
    dc.IntersectClipRect(&inner);
    dc.GetClipBox(&box);
    EXPECT_EQ(box, inner);
    dc.RestoreDC(-1);
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(2, 2, 6, 6));
    // Coordinates at the ends of their range: quick, and only the clip drawn.
    CPen blue(PS_SOLID, 2, RGB(0, 0, 0xFF));
    dc.SelectObject(&blue);
    // The two ends lie 4000000000 apart, more than a signed 32-bit integer holds, so the length
    // cannot be worked out in one.
    dc.MoveTo(-2000000000, 4);
    dc.LineTo(2000000000, 4);
    EXPECT_EQ(surface.pixel(3, 4) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(surface.pixel(1, 4), 0xFFFFFFFFu);
    dc.MoveTo(-2000000000, -2000000000);
    dc.LineTo(2000000000, 2000000000);
    // This pixel was black from the line along row 3, so blue shows that the slanted line did
    // reach the clip.
    EXPECT_EQ(surface.pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
    // The start plus the width passes the 32-bit range too. Nothing of the target falls inside the
    // clip, yet the call reports success.
    EXPECT_TRUE(dc.BitBlt(0x7FFFFFF0, 0, 0x7FFFFFFF, 0x7FFFFFFF, &dc, -0x7FFFFFFF, 0, SRCCOPY));
    dc.DetachImage();
    EXPECT_EQ(dc.GetClipBox(&box), NULLREGION);
    dc.LineTo(0, 0); // no surface: nothing happens
}

TEST(DeviceContext, SavedStatesComeBackWithTheirObjectsAndColours) {
    Canvas canvas(4, 4);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    canvas.dc.SetTextColor(RGB(1, 2, 3));
    const int saved = canvas.dc.SaveDC();
    canvas.dc.SelectObject(&red);
    canvas.dc.SetTextColor(RGB(9, 9, 9));
    canvas.dc.SetBkMode(TRANSPARENT);
    // Restoring by number brings back pen, text colour and background mode together. The checks
    // below expect the first text colour, the initial OPAQUE mode, and black from the pen that
    // `red` had replaced.
    EXPECT_TRUE(canvas.dc.RestoreDC(saved));
    EXPECT_EQ(canvas.dc.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
    canvas.dc.MoveTo(0, 0);
    canvas.dc.LineTo(2, 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
    EXPECT_FALSE(canvas.dc.RestoreDC(saved)); // used up
}

TEST(DeviceContext, DeletedObjectsAreGoneButWhatIsSelectedStaysUsable) {
    Canvas canvas(4, 4);
    HGDIOBJ first = nullptr;
    {
        CPen pen(PS_SOLID, 1, kInk);
        // Kept outside the block because the pen object is gone when its handle is asked about.
        first = pen.GetSafeHandle();
        canvas.dc.SelectObject(&pen);
    } // deleted while selected
    LOGPEN description;
    // The size 0 shows that the handle no longer names an object, while the line drawn next still
    // has the deleted pen's colour.
    EXPECT_EQ(GetObject(first, sizeof description, &description), 0);
    canvas.dc.MoveTo(0, 1);
    canvas.dc.LineTo(3, 1);
    EXPECT_EQ(canvas.At(1, 1), kInk);
    CPen next(PS_SOLID, 1, kInk);
    EXPECT_NE(next.GetSafeHandle(), first); // handles are never given out twice
    // The old object comes back for selecting it again, also in a long-lived
    // layer that selects a new pen at every redraw.
    Canvas layer(4, 4);
    CPen kept(PS_SOLID, 1, kInk);
    layer.dc.SelectObject(&kept);
    for (int redraw = 0; redraw < 1000; ++redraw) {
        CPen fresh(PS_SOLID, 1, RGB(redraw % 256, 0, 0));
        // SelectObject has to return the pen selected before in every round, although each earlier
        // `fresh` has been destroyed by then.
        CPen* old = layer.dc.SelectObject(&fresh);
        ASSERT_NE(old, nullptr);
        layer.dc.SelectObject(old);
    }
    CPen other(PS_SOLID, 1, 0);
    // After the thousand rounds the pen selected is still `kept`, since each round put it back.
    EXPECT_EQ(layer.dc.SelectObject(&other)->GetSafeHandle(), kept.GetSafeHandle());
    // Stock objects survive a delete.
    EXPECT_FALSE(DeleteObject(nullptr));
    DeleteObject(GetStockObject(BLACK_PEN));
    // The full size as the answer shows that the stock pen can still be described after
    // DeleteObject was called on it.
    EXPECT_EQ(GetObject(GetStockObject(BLACK_PEN), sizeof description, &description),
              static_cast<int>(sizeof description));
}

TEST(DeviceContext, BrushColoursForControlColourAnswers) {
    CBrush page(RGB(0xE6, 0xE6, 0xE6));
    EXPECT_EQ(SolidBrushColor(page), RGB(0xE6, 0xE6, 0xE6));
    EXPECT_EQ(SolidBrushColor(GetSysColorBrush(COLOR_BTNFACE)), GetSysColor(COLOR_BTNFACE));
    // A null brush paints nothing and has no colour to report; the answer is empty, not black.
    EXPECT_FALSE(SolidBrushColor(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))).has_value());
    EXPECT_FALSE(SolidBrushColor(nullptr).has_value());
    CFont font;
    font.CreatePointFont(80, u"Arial");
    // A valid handle of the wrong kind, forced into a brush handle by the cast, must give no
    // colour either.
    EXPECT_FALSE(SolidBrushColor(reinterpret_cast<HBRUSH>(font.GetSafeHandle())).has_value());
}

TEST(DeviceContext, TheRecordListsEveryCallOfEveryContext) {
    // Set up before either canvas exists, so that the calls on both contexts fall within its
    // lifetime and end up in one text.
    platform::ui::ScopedDrawRecording recording;
    Canvas layer(20, 10);
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0x80));
    layer.dc.SelectObject(&pen);
    layer.dc.MoveTo(0, 5);
    layer.dc.LineTo(19, 5);
    const POINT needle[] = {{2, 2}, {8, 2}, {5, 8}};
    layer.dc.Polygon(needle, 3);
    Canvas window(20, 10);
    // Copies the layer onto the window with AND, so where the window is white the layer's colours
    // come through unchanged.
    window.dc.BitBlt(0, 0, 20, 10, &layer.dc, 0, 0, SRCAND);
    draw_test::kGoldens.ExpectText("draw_calls_layers.txt", recording.Text());
}
