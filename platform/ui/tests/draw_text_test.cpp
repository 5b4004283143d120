// Fonts and text: the Arial substitute at 96 dpi, measuring and laying out
// with the DrawText formats, turned text, and no antialiasing.
#include "platform/ui/draw/fonts.h"
#include "platform/ui/tests/draw_test_support.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <set>

using draw_test::Canvas;

namespace {

// Checks fonts and text by measuring and by looking at the pixels drawn. DrawTextTest gives its
// tests a 14 pixel Arial selected into a white 200 x 100 canvas; Arial builds further font
// descriptions and Ink finds the area that was painted. Sizes are compared with what GetTextExtent
// and GetTextMetrics report, so the expected boxes follow the font and few pixel numbers are fixed
// here. White has to stay the background, because Ink takes it for empty.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A negative height is that of the characters and a positive one that of the whole cell. The
// escapement is in tenths of a degree, 900 being a quarter turn anticlockwise. The copied range
// includes the closing zero of the face name.
LOGFONT Arial(LONG height, LONG escapement = 0) {
    LOGFONT font;
    font.lfHeight = height;
    font.lfEscapement = escapement;
    font.lfWeight = FW_NORMAL;
    const char16_t face[] = u"Arial";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

// The bounding box of every pixel that is not white.
CRect Ink(const Canvas& c) {
    // Starts inside out, so the first painted pixel sets all four sides; a canvas with no ink
    // gives this box back unchanged.
    CRect box(1 << 20, 1 << 20, -1, -1);
    const QImage& image = c.Image();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (c.At(x, y) == kWhite) continue;
            // One is added to x and y because the right and bottom lie outside the box: a lone
            // pixel at (5, 7) gives (5, 7, 6, 8).
            box.SetRect(std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                        std::max<LONG>(box.bottom, y + 1));
        }
    }
    return box;
}

// Loads the fonts before creating one, then selects it for both measuring and drawing. The font
// member stands before the canvas, so the canvas, whose context has the font selected, is
// destroyed first.
class DrawTextTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::EnsureUiFonts());
        font_.CreateFontIndirect(&arial_);
        canvas_.dc.SelectObject(&font_);
    }
    LOGFONT arial_ = Arial(-14);
    CFont font_;
    Canvas canvas_{200, 100};
};

} // namespace

TEST_F(DrawTextTest, ArialIsTheLiberationFaceInPixelsWithoutAntialiasing) {
    const QFont font = platform::ui::QFontFromLogFont(arial_);
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), 14);
    // A positive height is the cell: ascent and descent together.
    EXPECT_EQ(platform::ui::QFontFromLogFont(Arial(16)).pixelSize(), 14);
    // 8 points at 96 dpi are 11 pixels (10.67 rounded).
    CFont point;
    point.CreatePointFont(80, u"Arial");
    LOGFONT described;
    point.GetLogFont(&described);
    EXPECT_EQ(described.lfHeight, -11);

    canvas_.dc.SetTextColor(RGB(0, 0, 0xFF));
    canvas_.dc.SetBkMode(TRANSPARENT);
    canvas_.dc.TextOut(5, 5, u"Wag 0.25 ml");
    // Smoothed letters would add blends of blue and white to the set. Exactly two colours also
    // proves that something was drawn.
    std::set<COLORREF> colours;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) colours.insert(canvas_.At(x, y));
    }
    EXPECT_EQ(colours, (std::set<COLORREF>{kWhite, RGB(0, 0, 0xFF)}));
}

TEST_F(DrawTextTest, MeasuringAgreesWithTheExtentAndBreaksWords) {
    const CSize extent = canvas_.dc.GetTextExtent(u"Sample results");
    TEXTMETRIC metrics;
    ASSERT_TRUE(canvas_.dc.GetTextMetrics(&metrics));
    EXPECT_EQ(extent.cy, metrics.tmHeight);
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);

    // DT_CALCRECT draws nothing: it keeps the top left corner, moves the right and bottom to fit
    // the text and returns the height. An empty box at (10, 10) therefore grows to the extent.
    CRect one(10, 10, 10, 10);
    EXPECT_EQ(canvas_.dc.DrawText(u"Sample results", &one, DT_CALCRECT | DT_SINGLELINE), extent.cy);
    EXPECT_EQ(one, CRect(10, 10, 10 + extent.cx, 10 + extent.cy));

    // Wrapped in a box narrower than the text: one word a line, as wide as
    // the wider word; line feeds break too, and a single line ignores them.
    const LONG wider =
        std::max(canvas_.dc.GetTextExtent(u"Sample").cx, canvas_.dc.GetTextExtent(u"results").cx);
    // Two pixels more than the wider word leave no room for both words, so the lines are Sample,
    // results and log. The width then shrinks from wider + 2 to wider.
    CRect wrapped(0, 0, wider + 2, 0);
    EXPECT_EQ(canvas_.dc.DrawText(u"Sample results\nlog", &wrapped, DT_CALCRECT | DT_WORDBREAK), 3 * extent.cy);
    EXPECT_EQ(wrapped.Width(), wider);
    CRect flat(0, 0, 1, 0);
    EXPECT_EQ(canvas_.dc.DrawText(u"Sample\nlog", &flat, DT_CALCRECT | DT_SINGLELINE), extent.cy);

    // Mnemonic marks are not shown unless the format says so.
    CRect plain(0, 0, 0, 0), marked(0, 0, 0, 0), raw(0, 0, 0, 0);
    canvas_.dc.DrawText(u"A&B", &plain, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    canvas_.dc.DrawText(u"A&&B", &marked, DT_CALCRECT | DT_SINGLELINE);
    // A single mark is dropped, even the last one with nothing after it, leaving AB; the doubled
    // mark above counts as one ampersand.
    canvas_.dc.DrawText(u"&A&B&", &raw, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(marked.Width(), plain.Width());
    EXPECT_EQ(raw.Width(), canvas_.dc.GetTextExtent(u"AB").cx);
}

TEST_F(DrawTextTest, AlignmentPlacesTheTextInItsBox) {
    const CSize extent = canvas_.dc.GetTextExtent(u"Wg");
    struct Case {
        UINT format;
        int left;
        int top;
    };
    const CRect box(20, 10, 180, 90);
    // The box is 160 x 80, and centring halves what the text leaves free: a text 40 wide would
    // start at 20 + (160 - 40) / 2 = 80.
    for (const Case c : {Case{DT_SINGLELINE, 20, 10}, Case{DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 180 - extent.cx, 90 - extent.cy},
                         Case{DT_SINGLELINE | DT_CENTER | DT_VCENTER, 20 + (160 - extent.cx) / 2, 10 + (80 - extent.cy) / 2}}) {
        // A new canvas for each format keeps the ink of the one before out of the measured box.
        Canvas canvas(200, 100);
        canvas.dc.SelectObject(&font_);
        // With only the letters painted, Ink would give their shapes, which are smaller than the
        // cell that alignment works with.
        canvas.dc.SetBkColor(RGB(0, 0xFF, 0)); // opaque: the text's cell is painted
        CRect r(box);
        canvas.dc.DrawText(u"Wg", &r, c.format);
        EXPECT_EQ(Ink(canvas), CRect(c.left, c.top, c.left + extent.cx, c.top + extent.cy)) << c.format;
    }
    // Clipped to the box unless DT_NOCLIP.
    CRect tight(10, 10, 14, 30);
    canvas_.dc.DrawText(u"Wide text", &tight, DT_SINGLELINE);
    const CRect ink = Ink(canvas_);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 14);
}

TEST_F(DrawTextTest, AnEscapementOf900RunsUpwardsAndMinus900Downwards) {
    // Measured with the level font of the same height: the length of the level text bounds the
    // height of the turned one.
    const CSize extent = canvas_.dc.GetTextExtent(u"Signal");
    for (const LONG escapement : {900, -900}) {
        Canvas canvas(100, 100);
        CFont turned;
        const LOGFONT font = Arial(-14, escapement);
        turned.CreateFontIndirect(&font);
        canvas.dc.SelectObject(&turned);
        canvas.dc.SetBkMode(TRANSPARENT);
        canvas.dc.TextOut(50, 50, u"Signal");
        const CRect ink = Ink(canvas);
        EXPECT_GT(ink.Height(), ink.Width()) << escapement;
        EXPECT_LE(ink.Height(), extent.cx) << escapement;
        // Ink's bottom is exclusive, so at most 50 means the last painted row is 49 or higher up.
        if (escapement > 0) EXPECT_LE(ink.bottom, 50); // from the point upwards
        else EXPECT_GE(ink.top, 50);
    }
}
