// The progress bar and the needle gauge of the Status page: the bar's shades
// and the end of its fill for positions in and out of range, and the
// gauge's needle for values in and out of its scale; the blinking label's
// colours in its modes and phases, and the lamp's timer.
#include "operator_panel/widgets/blink_label.h"
#include "operator_panel/widgets/indicators/gauge.h"
#include "operator_panel/widgets/indicators/progress_bar.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/screen.h"
#include "widgets_test_support.h"

#include <QImage>

#include <cmath>

namespace {

// Checks indicators by what they draw or would draw: pixels of grabbed windows for the bar and the
// lamp, needle points for the gauge, and the brush and text colour a label hands to its parent.
// Expected values are worked out here or written as constants, so they do not lean on the drawing
// code, except that the bar's fill shade comes from LightenColor, which has its own test first.
// Blink phases are stepped by sending WM_TIMER with id 100 instead of waiting, and KillTimer's
// result tells whether a timer was running.
const ui_testing::GoldenFolder kGoldens(WIDGETS_GOLDEN_DIR);

TEST(ProgressBarColours, ChannelsThatWouldLeaveTheirRangeKeepTheirValue) {
    // Each channel is shifted by n on its own, and one that would pass 0 or 255 stays as it was
    // instead of stopping at the limit. With n = 20, 0xEC (236) would become 256 and so stays
    // 0xEC, while 0x0A becomes 0x1E; darkening takes 0xEC to 0xD8 but leaves 0x0A and 0x10 alone.
    struct Case {
        COLORREF colour;
        BYTE n;
        COLORREF lighter;
        COLORREF darker;
    } cases[] = {
        {0x00FF8000, 20, 0x00FF9414, 0x00EB6C00},
        {0x00EC0A10, 20, 0x00EC1E24, 0x00D80A10},
        {0x00FFFFFF, 1, 0x00FFFFFF, 0x00FEFEFE},
        {0x00000000, 1, 0x00010101, 0x00000000},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(CAnimatedProgressCtrl::LightenColor(test.colour, test.n), test.lighter)
            << std::hex << test.colour;
        EXPECT_EQ(CAnimatedProgressCtrl::DarkenColor(test.colour, test.n), test.darker)
            << std::hex << test.colour;
    }
}

// Adds nothing to its base; the controls below are made as children of the base's m_owner.
class IndicatorsTest : public widgets_test::OwnerWindowTest {
protected:
};

TEST_F(IndicatorsTest, TheBarFillsToItsPositionWithItsShadowAfterTheEnd) {
    CAnimatedProgressCtrl bar;
    ASSERT_TRUE(bar.Create(u"msctls_progress32", nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 30),
                           &m_owner, 5));
    const COLORREF base = GetSysColor(COLOR_HIGHLIGHT);
    // Two steps are not the same as one of 50, since a channel can take the first and refuse the
    // second: 210 goes to 230 and stays there, whereas a single step of 50 would leave it at 210.
    const COLORREF fill =
        CAnimatedProgressCtrl::LightenColor(CAnimatedProgressCtrl::LightenColor(base, 20), 30);
    const QRgb trough = ui_testing::PixelOf(0xDBDBDB);
    struct Case {
        const char* name;
        int lower, upper, position;
        // The bar is 200 pixels wide, so 37 of 100 ends at 74, and 150 in the range 100 to 300 is
        // a quarter, ending at 50. A range of no width counts as empty.
        int end; // where the fill ends, from an independent computation
    } cases[] = {
        {"empty", 0, 100, 0, 0},    {"part", 0, 100, 37, 74},
        {"full", 0, 100, 100, 200}, {"over: held at the end", 0, 100, 150, 200},
        {"no range", 5, 5, 5, 0},   {"offset range", 100, 300, 150, 50},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // One bar serves all the cases, so range and position are both set anew, the range first.
        bar.SetRange32(test.lower, test.upper);
        bar.SetPos(test.position);
        const QImage picture = GrabWindow(bar);
        // The expected ends hold for this width only.
        ASSERT_EQ(picture.width(), 200);
        const int middle = picture.height() / 2;
        // An empty bar shows bare trough across the whole row, with neither the lit edge nor the
        // shadow.
        if (test.end == 0) {
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(picture.pixel(x, middle), trough) << x;
            continue;
        }
        // Inside the fill, away from its shaded border.
        EXPECT_EQ(picture.pixel(std::min(test.end, 200) / 2, middle), ui_testing::PixelOf(fill));
        EXPECT_EQ(picture.pixel(0, middle), ui_testing::PixelOf(base)) << "the lit left edge";
        // For an end of 74 the shadow is at 75 and the trough starts again at 76. A full bar has
        // no room for either.
        if (test.end + 1 < 200) {
            EXPECT_EQ(picture.pixel(test.end + 1, middle), ui_testing::PixelOf(GetSysColor(COLOR_BTNSHADOW)));
            EXPECT_EQ(picture.pixel(test.end + 2, middle), trough);
        }
    }
}

TEST_F(IndicatorsTest, ProgressBarGoldens) {
    CAnimatedProgressCtrl bar;
    ASSERT_TRUE(bar.Create(u"msctls_progress32", nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 30),
                           &m_owner, 5));
    bar.SetRange32(0, 100);
    for (auto [name, position] :
         {std::pair{"empty", 0}, std::pair{"part", 37}, std::pair{"full", 100}, std::pair{"over", 150}}) {
        bar.SetPos(position);
        kGoldens.ExpectPng(std::string("progress_") + name + ".png", GrabWindow(bar));
    }
}

TEST_F(IndicatorsTest, TheNeedleFollowsTheValueWithinTheScale) {
    const CPoint centre(69, 75);
    // The needle is 60 long and sweeps from 5 to 175 degrees for values 0 to 2000; angles are
    // measured from the left, so 1000 gives 5 + 170 / 2 = 90.
    CGaugeCtrl gauge(193, 60, 5, 175, 2000, centre, 8, 0x0000FF);
    // The needle's tip for an angle, computed here from the definition.
    auto tip = [&](double degrees) {
        // 22/7 stands in for pi, and it shows in the result: at 90 degrees the sine falls just
        // short of 1, so 60 times it truncates to 59. A more exact pi could move the expected tip
        // by a pixel.
        const double radians = degrees * 22.0 / 7.0 / 180.0;
        return CPoint(centre.x - static_cast<int>(60 * std::cos(radians)),
                      centre.y - static_cast<int>(60 * std::sin(radians)));
    };
    const struct {
        int value;
        int shown;
        double angle;
    } cases[] = {{0, 0, 5}, {-5, 0, 5}, {1000, 1000, 90}, {2000, 2000, 175}, {2500, 2000, 175}};
    for (const auto& test : cases) {
        gauge.SetValue(test.value);
        // The value itself is held to the scale, not just the needle: -5 reads back as 0 and 2500
        // as 2000.
        EXPECT_EQ(gauge.GetValue(), test.shown);
        EXPECT_EQ(gauge.GetNeedle()[0], tip(test.angle)) << test.value;
    }
    // Value 0 points just above the left, half scale straight up.
    gauge.SetValue(0);
    // At 5 degrees the offsets truncate to 59 across and 5 up, which puts the tip at (10, 70).
    EXPECT_LT(gauge.GetNeedle()[0].x, centre.x - 55);
    EXPECT_LT(gauge.GetNeedle()[0].y, centre.y);
    gauge.SetValue(1000);
    EXPECT_EQ(gauge.GetNeedle()[0].y, centre.y - 59) << "60 at 90.05 degrees, truncated";
    // The needle's other two points lie level when it stands upright.
    EXPECT_EQ(gauge.GetNeedle()[1].y, gauge.GetNeedle()[2].y);
}

// The colours a label's parent sees: the brush's colour and the text colour.
struct LabelColours {
    // Null when the label leaves the colours to its parent; fill is then 0xFFFFFFFF, which no
    // plain RGB COLORREF equals.
    HBRUSH brush;
    COLORREF fill;
    COLORREF text;
};

// The colour request as the layer reflects it to the label.
LabelColours AskColours(CBlinkLabel& label) {
    // The label answers in two ways: it returns the brush and sets the text colour in this device
    // context.
    CDC dc;
    const auto brush = reinterpret_cast<HBRUSH>(label.SendMessage(
        WM_REFLECT_BASE + WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), static_cast<LPARAM>(CTLCOLOR_STATIC)));
    return {brush, brush != nullptr ? SolidBrushColor(brush).value_or(0xFFFFFFFF) : 0xFFFFFFFF,
            dc.GetTextColor()};
}

TEST_F(IndicatorsTest, TheLabelHighlightsInItsModesAndPhases) {
    CBlinkLabel label;
    ASSERT_TRUE(
        label.Create(u"STATIC", u"Status", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 30), &m_owner, 1021));
    EXPECT_EQ(AskColours(label).brush, nullptr) << "plain: the parent's colours";
    label.SetMode(CBlinkLabel::kSteady);
    LabelColours steady = AskColours(label);
    EXPECT_EQ(steady.fill, 0xFF0000u) << "blue by default";
    EXPECT_EQ(steady.text, 0x00FFFFu);
    EXPECT_EQ(label.GetCurrentBrush(), steady.brush);

    label.SetMode(CBlinkLabel::kBlinking);
    EXPECT_EQ(AskColours(label).fill, 0x0000FFu) << "red, highlighted phase first";
    // Stands for one tick of the blink timer, which turns the highlighted phase into the plain
    // one.
    label.SendMessage(WM_TIMER, 100, 0);
    EXPECT_EQ(AskColours(label).brush, nullptr) << "plain phase";
    EXPECT_EQ(label.GetCurrentBrush(), nullptr);
    // A new blink colour keeps it blinking: one timer, running.
    label.SetBlinkBkColor(0x0080FF);
    label.SetBlinkTextColor(0x000000);
    label.SendMessage(WM_TIMER, 100, 0);
    const LabelColours highlighted = AskColours(label);
    EXPECT_EQ(highlighted.fill, 0x0080FFu);
    EXPECT_EQ(highlighted.text, 0x000000u);
    label.SetMode(CBlinkLabel::kBlinking);
    // KillTimer succeeds only if the timer exists, so success followed by failure shows that one
    // was running and none is left.
    EXPECT_TRUE(label.KillTimer(100)) << "mode 1 again restarts the one timer";
    EXPECT_FALSE(label.KillTimer(100));

    label.SetTextAndMode(_T("Plain"), CBlinkLabel::kPlain);
    CString text;
    label.GetWindowText(text);
    EXPECT_EQ(text, CString(_T("Plain")));
    EXPECT_EQ(AskColours(label).brush, nullptr);
}

TEST_F(IndicatorsTest, TheLampBlinksOnlyWhileLitAndIsDarkWhenSwitchedOff) {
    CLedIndicator lamp;
    ASSERT_TRUE(lamp.Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 40), &m_owner, 1030));
    // Period and blinking are set before the lamp is lit, since SetActive is what starts the
    // timer.
    lamp.m_nBlinkPeriod = 400;
    lamp.m_bBlinking = TRUE;
    const auto centre = [&] {
        const QImage picture = GrabWindow(lamp);
        return picture.pixel(picture.width() / 2, picture.height() / 2);
    };
    lamp.SetActive(FALSE);
    EXPECT_EQ(centre(), ui_testing::PixelOf(0x000096));
    // The corner lies outside the round lamp and shows the background.
    EXPECT_EQ(GrabWindow(lamp).pixel(0, 0), ui_testing::PixelOf(0xC9C9C9));
    lamp.SetActive(TRUE);
    EXPECT_EQ(centre(), ui_testing::PixelOf(0x0000FA));
    lamp.SendMessage(WM_TIMER, 100, 0);
    // IsActive reports the phase of the blink, so it is false here although the lamp has not been
    // switched off.
    EXPECT_FALSE(lamp.IsActive()) << "the blink's dark phase";
    // The lamp already counts as inactive in its dark phase, yet this call must still stop the
    // timer; skipping it as no change would let the next tick light the lamp again.
    lamp.SetActive(FALSE);
    EXPECT_FALSE(lamp.KillTimer(100)) << "switching off stopped the timer";
    EXPECT_EQ(centre(), ui_testing::PixelOf(0x000096));

    CLedIndicator steady;
    ASSERT_TRUE(steady.Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(50, 10, 80, 40), &m_owner, 1031));
    steady.SetActive(TRUE);
    EXPECT_FALSE(steady.KillTimer(100)) << "a lamp that does not blink has no timer";
}

} // namespace
