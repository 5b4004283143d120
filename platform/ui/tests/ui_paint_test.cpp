// Painting through the layer: the background from WM_ERASEBKGND, a
// custom-drawn window through CPaintDC, a label's colours from its parent's
// WM_CTLCOLOR answer, and the whole screen as a picture.
#include "platform/ui/dialog.h"
#include "platform/ui/draw/draw_recording.h"
#include "platform/ui/draw/gdi_object.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/screen.h"
#include "ui_test_support.h"

#include <QImage>

namespace {

constexpr COLORREF kFace = RGB(0xE6, 0xE6, 0xE6);
constexpr COLORREF kMark = RGB(0x00, 0x00, 0xFF);
constexpr COLORREF kLabel = RGB(0x84, 0x63, 0x00);

class Painted : public CWnd {
protected:
    BOOL OnEraseBkgnd(CDC* dc) {
        CRect client;
        GetClientRect(&client);
        dc->FillSolidRect(&client, kFace);
        return TRUE;
    }
    void OnPaint() {
        CPaintDC dc(this);
        dc.FillSolidRect(10, 10, 20, 20, kMark);
    }
    HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT kind) {
        if (kind != CTLCOLOR_STATIC)
            return CWnd::OnCtlColor(dc, nullptr, kind);
        dc->SetTextColor(RGB(0xFF, 0, 0));
        return m_brush;
    }
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brush{kLabel};
};

BEGIN_MESSAGE_MAP(Painted, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class PaintTest : public ui_test::GuiTest {};

TEST_F(PaintTest, WindowPaintsThroughItsHandlersAndColoursItsControls) {
    Painted window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"Painted", WS_POPUP | WS_VISIBLE, CRect(40, 40, 140, 120), nullptr, 0));
    CStatic label;
    ASSERT_TRUE(label.Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(50, 50, 90, 70), &window, 5));
    platform::ui::ScopedDrawRecording recording;
    window.UpdateWindow();
    const QImage image = GrabWindow(window);
    ASSERT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.pixel(5, 5), ui_testing::PixelOf(kFace));
    EXPECT_EQ(image.pixel(15, 15), ui_testing::PixelOf(kMark));
    EXPECT_EQ(image.pixel(30, 30), ui_testing::PixelOf(kFace)); // the fill leaves out its right and bottom edges
    EXPECT_EQ(image.pixel(60, 60), ui_testing::PixelOf(kLabel));
    ASSERT_GE(recording.Lines().size(), 2u);
    EXPECT_NE(recording.Text().find("FillSolidRect"), std::string::npos);

    const QImage screen = GrabScreen();
    EXPECT_EQ(screen.size(), QSize(480, 640));
    EXPECT_EQ(screen.pixel(55, 55), ui_testing::PixelOf(kMark));
}

// A client context made before the window's first paint, with nothing drawn
// through it (as a graph makes its memory layers when it is created), leaves
// the first paint to the window's handlers: the client image it showed held
// no paint yet, and a page first shown then showed it black.
TEST_F(PaintTest, AClientContextBeforeTheFirstPaintLeavesThatPaintToTheHandlers) {
    Painted window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"Painted", WS_POPUP, CRect(40, 40, 140, 120), nullptr, 0));
    { CClientDC unused(&window); }
    window.ShowWindow(SW_SHOW);
    const QImage image = GrabWindow(window);
    ASSERT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.pixel(5, 5), ui_testing::PixelOf(kFace));
    EXPECT_EQ(image.pixel(15, 15), ui_testing::PixelOf(kMark));
}

} // namespace
