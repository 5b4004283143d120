// Edges, frame controls and image lists in the fixed system colours, and a
// small composed picture compared with its golden PNG.
#include "platform/ui/draw/fonts.h"
#include "platform/ui/draw/image_list.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/tests/draw_test_support.h"

#include <gtest/gtest.h>

using draw_test::Canvas;

namespace {
// Draws with the CDC layer into memory canvases and reads the pixels back through Canvas::At, so
// the edge, check box and image list rules are stated as exact colours at exact points. Expected
// colours of edges and controls come from GetSysColor, not from literals. The composed panel and
// the text block are compared as whole images with PNG goldens instead, and they need
// EnsureUiFonts to succeed before text is drawn. Rectangles leave out their right and bottom, so a
// box ending at 11 has its last pixel at 10.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kMask = RGB(255, 255, 255);
} // namespace

// An edge is two rings, one pixel wide each. For the box (1, 1, 11, 11) the outer ring lies at x =
// 1 and x = 10, the inner one at x = 2 and x = 9, and BF_ADJUST moves the box in by both to (3, 3,
// 9, 9).
TEST(DrawEdges, RaisedAndSunkenRingsInTheSystemColours) {
    struct Case {
        UINT edge;
        int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
        {EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (const auto& c : cases) {
        Canvas canvas(12, 12);
        CRect box(1, 1, 11, 11);
        ASSERT_TRUE(canvas.dc.DrawEdge(&box, c.edge, BF_RECT | BF_ADJUST));
        EXPECT_EQ(box, CRect(3, 3, 9, 9)) << "BF_ADJUST leaves the inside";
        EXPECT_EQ(canvas.At(1, 5), GetSysColor(c.outerTopLeft));
        EXPECT_EQ(canvas.At(10, 5), GetSysColor(c.outerBottomRight));
        EXPECT_EQ(canvas.At(10, 1), GetSysColor(c.outerBottomRight)) << "the right side owns the corner";
        EXPECT_EQ(canvas.At(2, 5), GetSysColor(c.innerTopLeft));
        EXPECT_EQ(canvas.At(9, 5), GetSysColor(c.innerBottomRight));
        EXPECT_EQ(canvas.At(5, 5), kWhite) << "no BF_MIDDLE: the inside is left";
    }
    // Only the sides asked for.
    Canvas canvas(6, 6);
    CRect box(0, 0, 6, 6);
    // BDR_SUNKENINNER alone is one ring, in the colour that EDGE_SUNKEN has for its inner top
    // left. Without BF_ADJUST the box comes back unchanged.
    canvas.dc.DrawEdge(&box, BDR_SUNKENINNER, BF_TOP);
    EXPECT_EQ(canvas.At(3, 0), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(0, 3), kWhite);
    EXPECT_EQ(box, CRect(0, 0, 6, 6));
}

// Both canvases get the same box and differ only in DFCS_CHECKED, so comparing them pixel by pixel
// cancels the frame and leaves the mark alone: 7 columns of 3 pixels make 21.
TEST(DrawEdges, CheckBoxesShowTheirStateAndUnknownKindsAreRefused) {
    Canvas off(20, 20), on(20, 20);
    CRect box(2, 2, 15, 15);
    ASSERT_TRUE(off.dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK));
    ASSERT_TRUE(on.dc.DrawFrameControl(&box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
    int marked = 0;
    for (int y = 2; y < 15; ++y) {
        for (int x = 2; x < 15; ++x) {
            if (on.At(x, y) != off.At(x, y)) {
                EXPECT_EQ(on.At(x, y), GetSysColor(COLOR_WINDOWTEXT));
                ++marked;
            }
        }
    }
    EXPECT_EQ(marked, 21); // the seven columns of three pixels of the mark
    // The box covers 2 to 14 both ways, so (8, 8) is its centre, which shows the window colour
    // while unchecked.
    EXPECT_EQ(off.At(8, 8), GetSysColor(COLOR_WINDOW));
    EXPECT_FALSE(off.dc.DrawFrameControl(&box, 3 /* a scroll bar part */, 0));
}

TEST(ImageList, CutsAStripAndLeavesTheMaskColourOut) {
    // A strip of three 4 x 4 images: red, green, blue, each with a white
    // (masked) top-left pixel.
    Canvas strip(12, 4);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        strip.dc.FillSolidRect(4 * i, 0, 4, 4, colours[i]);
        strip.dc.SetPixel(4 * i, 0, kMask);
    }
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 3, 5));
    // Add cuts the 12 pixel strip into 12 / 4 = 3 images and returns the index of the first one
    // added, 0 in an empty list.
    EXPECT_EQ(list.Add(&strip.bitmap, kMask), 0);
    EXPECT_EQ(list.GetImageCount(), 3);
    IMAGEINFO info;
    // Images lie side by side, so index 2 starts at x = 2 * 4 = 8. Indices count from 0, which
    // makes 3 the first one refused.
    ASSERT_TRUE(list.GetImageInfo(2, &info));
    EXPECT_EQ(CRect(info.rcImage), CRect(8, 0, 12, 4));
    EXPECT_FALSE(list.GetImageInfo(3, &info));

    // The grey fill is neither the mask nor a strip colour, so a pixel that Draw left alone can be
    // told from one it painted.
    Canvas target(10, 10, RGB(9, 9, 9));
    // Image 1 drawn at (3, 3) covers 3 to 6 both ways: (3, 3) is its masked corner, (6, 6) its
    // last pixel and (7, 7) the first one outside.
    EXPECT_TRUE(list.Draw(&target.dc, 1, CPoint(3, 3), ILD_NORMAL));
    EXPECT_EQ(target.At(3, 3), RGB(9, 9, 9)) << "masked pixel";
    EXPECT_EQ(target.At(4, 3), RGB(0, 255, 0));
    EXPECT_EQ(target.At(6, 6), RGB(0, 255, 0));
    EXPECT_EQ(target.At(7, 7), RGB(9, 9, 9));
    EXPECT_FALSE(list.Draw(&target.dc, 3, CPoint(0, 0), ILD_NORMAL));
    EXPECT_FALSE(list.Draw(&target.dc, -1, CPoint(0, 0), ILD_NORMAL));

    // A bitmap narrower than one image adds nothing.
    Canvas narrow(3, 4);
    EXPECT_EQ(list.Add(&narrow.bitmap, kMask), -1);
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
}

// A gauge-like face: a framed panel, a lamp, a needle, a check box, a push
// button and a vertical title, drawn through a memory layer and copied.
TEST(DrawPicture, ComposedPanelMatchesItsGolden) {
    // The panel's title is text, so its golden only holds once the fonts are in place; the
    // assertion ends the test before anything is drawn without them.
    ASSERT_TRUE(platform::ui::EnsureUiFonts());
    Canvas layer(120, 80, RGB(0xE6, 0xE6, 0xE6));
    CDC& dc = layer.dc;
    CRect frame(0, 0, 120, 80);
    dc.DrawEdge(&frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    CPen dark(PS_SOLID, 1, RGB(0x96, 0, 0));
    CBrush lamp(RGB(0xFA, 0, 0));
    // The pen and brush selected first are kept for the end. The second pair is selected without
    // keeping the result, since that would only give back dark and lamp.
    CPen* oldPen = dc.SelectObject(&dark);
    CBrush* oldBrush = dc.SelectObject(&lamp);
    dc.Ellipse(8, 8, 24, 24);
    CPen needlePen(PS_SOLID, 2, RGB(0x80, 0, 0));
    CBrush needleBrush(RGB(0xFF, 0, 0));
    dc.SelectObject(&needlePen);
    dc.SelectObject(&needleBrush);
    // The tip is (60, 60) and the base runs from (56, 30) to (64, 30), so the needle points down,
    // 30 pixels long.
    const POINT needle[] = {{60, 60}, {56, 30}, {64, 30}};
    dc.Polygon(needle, 3);
    // Puts the first pen and brush back before the control drawing. The local pens and brushes are
    // also destroyed before layer, which is declared ahead of them, so the context must not still
    // hold them then.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    CRect check(30, 8, 43, 21);
    dc.DrawFrameControl(&check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    CRect button(30, 50, 52, 70);
    dc.DrawFrameControl(&button, DFC_BUTTON, DFCS_BUTTONPUSH);
    CFont title;
    // Angles are in tenths of a degree: 900 is a quarter turn, so the title runs upwards from the
    // point given to TextOut.
    title.CreateFont(12, 0, 900, 900, FW_LIGHT, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, u"Arial");
    CFont* oldFont = dc.SelectObject(&title);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, 70, u"ppm C");
    dc.SelectObject(oldFont);

    Canvas window(120, 80);
    // The golden is checked against the copy, not the layer, so a wrong BitBlt fails this test as
    // a wrong drawing would.
    window.dc.BitBlt(0, 0, 120, 80, &dc, 0, 0, SRCCOPY);
    draw_test::kGoldens.ExpectPng("draw_panel.png", window.Image());
}

// A wrapped, centred block and an opaque single line, as the pages' labels
// and live value boxes draw them.
TEST(DrawPicture, TextBlockMatchesItsGolden) {
    ASSERT_TRUE(platform::ui::EnsureUiFonts());
    Canvas canvas(160, 60, RGB(0xE6, 0xE6, 0xE6));
    CFont font;
    // The size is in tenths of a point: 80 is 8 points, 11 pixels at 96 dpi.
    font.CreatePointFont(80, u"Arial");
    canvas.dc.SelectObject(&font);
    canvas.dc.SetBkMode(TRANSPARENT);
    CRect block(4, 2, 156, 40);
    canvas.dc.DrawText(u"[E.02.0205] Unable to load Image File : si_Chamber_Default.bmp", &block,
                       DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    // Mode and colours belong to the context and last until changed, so they are set only after
    // the wrapped block, which keeps the default text colour and the canvas fill behind it.
    canvas.dc.SetBkMode(OPAQUE);
    canvas.dc.SetBkColor(RGB(0, 0x63, 0x84));
    canvas.dc.SetTextColor(RGB(0xFF, 0xFF, 0));
    CRect value(4, 42, 156, 58);
    // DT_VCENTER works only together with DT_SINGLELINE.
    canvas.dc.DrawText(u"1234.5 ppb", &value, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    draw_test::kGoldens.ExpectPng("draw_text_block.png", canvas.Image());
}
