// On a display server of the device's size (the test run starts one at
// 480x640): the layer's desktop is the whole screen, and a window painted
// through the layer shows on the server's screen at its place.
#include "platform/ui/desktop.h"
#include "platform/ui/testing/filled_window.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screen.h"
#include "platform/ui/wnd.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr COLORREF kFill = RGB(0x20, 0xA0, 0x40);

class ScreenTest : public ui_test::GuiTest {};

TEST_F(ScreenTest, WindowShowsOnTheDisplayServersScreen) {
    if (!platform::ui::OnDisplayServer())
        GTEST_SKIP() << "needs an X display server";
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), QRect(0, 0, platform::ui::kScreenWidth, platform::ui::kScreenHeight));

    ui_testing::FilledWindow window(kFill);
    ASSERT_TRUE(
        window.CreateEx(0, nullptr, u"Filled", WS_POPUP | WS_VISIBLE, CRect(40, 300, 140, 380), nullptr, 0));
    const QRgb fill = ui_testing::PixelOf(kFill);
    const QRgb desktop = qRgb(0x00, 0x80, 0x80);
    // The server shows the window once it has been mapped and painted.
    const QImage shot = ui_testing::GrabScreenWhen(
        [&](const QImage& image) { return image.pixel(40, 300) == fill && image.pixel(139, 379) == fill; });
    ASSERT_EQ(shot.pixel(40, 300), fill);
    EXPECT_EQ(shot.size(), QSize(platform::ui::kScreenWidth, platform::ui::kScreenHeight));
    EXPECT_EQ(shot.pixel(39, 300), desktop);
    EXPECT_EQ(shot.pixel(140, 379), desktop);
    EXPECT_EQ(shot.pixel(479, 639), desktop);
}

TEST_F(ScreenTest, AWindowMovedWhileHiddenShowsWhereItWasMoved) {
    if (!platform::ui::OnDisplayServer())
        GTEST_SKIP() << "needs an X display server";
    // As the panel's main window sets itself up: made hidden at its
    // template's place, moved to fill the screen, then shown.
    ui_testing::FilledWindow window(kFill);
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"Moved", WS_POPUP, CRect(0, 0, 300, 400), nullptr, 0));
    window.MoveWindow(0, 0, platform::ui::kScreenWidth, platform::ui::kScreenHeight);
    // Brought forward while still hidden, as the panel's main window does,
    // and the server's answers taken before it shows.
    window.SetForegroundWindow();
    ui_testing::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    window.ShowWindow(SW_SHOW);
    const QRgb fill = ui_testing::PixelOf(kFill);
    const auto filled = [&](const QImage& image) {
        return image.pixel(0, 0) == fill && image.pixel(240, 600) == fill && image.pixel(479, 639) == fill;
    };
    EXPECT_TRUE(filled(ui_testing::GrabScreenWhen(filled)));
}

} // namespace
