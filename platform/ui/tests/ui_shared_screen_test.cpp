// Two programs of the layer on one display server of the device's size: the
// second program's window lies in front of the first's, a topmost window of
// the first lies above both, and the second is in front again once it is
// gone; the desktop shows where no window is.
#include "platform/os/tests/build_bin.h"
#include "platform/ui/desktop.h"
#include "platform/ui/testing/filled_window.h"
#include "platform/ui/testing/screen.h"
#include "platform/ui/wnd.h"
#include "ui_test_support.h"

#include <QImage>
#include <QProcess>

namespace {

constexpr COLORREF kFirst = RGB(0x20, 0xA0, 0x40);
constexpr COLORREF kSecond = RGB(0x20, 0x40, 0xC0);
constexpr COLORREF kTopmost = RGB(0xC0, 0x20, 0x20);

class SharedScreenTest : public ui_test::GuiTest {};

TEST_F(SharedScreenTest, TheSecondProgramLiesInFrontAndTopmostWindowsAboveBoth) {
    if (!platform::ui::OnDisplayServer())
        GTEST_SKIP() << "needs an X display server";
    // The first program's main window, as DeviceHost's main dialog.
    ui_testing::FilledWindow first(kFirst);
    ASSERT_TRUE(
        first.CreateEx(0, nullptr, u"First", WS_POPUP | WS_VISIBLE, CRect(40, 100, 440, 400), nullptr, 0));
    // The second program's window over the lower part, as the panel.
    QProcess second;
    second.start(QString::fromStdString(platform::testing::BuildBin() + "/platform_ui_screen_peer"),
                 {QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("480"), QStringLiteral("440"),
                  QStringLiteral("2040c0")});
    ASSERT_TRUE(second.waitForStarted());
    const auto shows = [](const QImage& screen, std::initializer_list<std::pair<QPoint, COLORREF>> expected) {
        for (const auto& [point, colour] : expected)
            if (screen.pixel(point) != ui_testing::PixelOf(colour))
                return false;
        return true;
    };
    const QPoint upper(240, 150);  // the first's alone
    const QPoint middle(240, 300); // both, and the topmost window
    const QPoint lower(240, 500);  // the second's alone
    const QPoint corner(10, 10);   // no window
    const COLORREF desktop = RGB(0x00, 0x80, 0x80);
    const auto behind = {std::pair{upper, kFirst}, std::pair{middle, kSecond}, std::pair{lower, kSecond},
                         std::pair{corner, desktop}};
    QImage screen = ui_testing::GrabScreenWhen([&](const QImage& shot) { return shows(shot, behind); });
    EXPECT_TRUE(shows(screen, behind)) << "the first's window behind the second's";

    {
        // A topmost window of the first, as a message box or the shut-down
        // progress window.
        ui_testing::FilledWindow topmost(kTopmost);
        ASSERT_TRUE(topmost.CreateEx(WS_EX_TOPMOST, nullptr, u"Topmost", WS_POPUP | WS_VISIBLE,
                                     CRect(100, 250, 380, 350), nullptr, 0));
        const auto above = {std::pair{upper, kFirst}, std::pair{middle, kTopmost}, std::pair{lower, kSecond}};
        screen = ui_testing::GrabScreenWhen([&](const QImage& shot) { return shows(shot, above); });
        EXPECT_TRUE(shows(screen, above)) << "the topmost window above both";
        // The first program raising its main window keeps it below the topmost one.
        first.SetForegroundWindow();
        const auto raised = {std::pair{upper, kFirst}, std::pair{middle, kTopmost},
                             std::pair{QPoint(60, 390), kFirst}};
        screen = ui_testing::GrabScreenWhen([&](const QImage& shot) { return shows(shot, raised); });
        EXPECT_TRUE(shows(screen, raised)) << "raised, the first's window stays below the topmost one";
    }
    // Once the topmost window closes, the second is in front where it was raised last.
    const auto after = {std::pair{QPoint(60, 390), kFirst}, std::pair{lower, kSecond}};
    screen = ui_testing::GrabScreenWhen([&](const QImage& shot) { return shows(shot, after); });
    EXPECT_TRUE(shows(screen, after));
    second.kill();
    EXPECT_TRUE(second.waitForFinished());
}

} // namespace
